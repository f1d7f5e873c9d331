// The automatic edits' background bodies over a worker double, the group
// they run in, and the "preuve A" lines on standard error.

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/support/porte_essai.h"
#include "tests/ui/develop/attente_support.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/tools/auto/outil_auto.h"
#include "ui/develop/tools/auto/taches_auto.h"

namespace vantorel {
namespace {

// Records what it was asked; can fail, and can be held at its gate.
class OuvrierDouble : public CalculsAuto {
public:
    // Makes the computations return false, but they still count the call and fill their outputs. A
    // caller therefore has to go by the returned value, not by whether the outputs look filled.
    bool echoue = false;
    arl_essai::Porte porte;  // where each computation waits
    // The counters are atomic because the group runs computations on pool threads while the test
    // thread reads them. This one and the next tell which path was taken; auPlus keeps the highest
    // value enCours has reached.
    std::atomic<int> surApercu{0};
    std::atomic<int> pourPhoto{0};
    std::atomic<int> enCours{0};
    std::atomic<int> auPlus{0};
    QString cheminVu;
    // The starting address is a marker that is never dereferenced. Since it is not null, a null
    // found here later can only come from a call that passed null.
    const ImageBuffer* baseVue = reinterpret_cast<const ImageBuffer*>(1);

    bool modeAutoPourPhoto(const QString& chemin, double iso, double focale, const autoedit::StyleProfile& profil,
                           engine::DevelopParams* out, autoedit::Suggestion*) override {
        cheminVu = chemin;
        // Each input leaves its own trace in the sum: 400, 50 and a palier of 2 give 4 + 0.05 + 2
        // = 6.05, so a dropped or swapped argument changes the result.
        out->exposure = iso / 100 + focale / 1000 + profil.palier;
        return !echoue;
    }
    bool autoSurApercu(const ImageBuffer& base, double, const ReglagesAuto& r, engine::DevelopParams* out,
                       autoedit::ResultatAuto* resultat, const QString&) override {
        ++surApercu;
        return calculer(r, out, resultat, base.width);
    }
    bool autoPourPhoto(const QString&, double, const ReglagesAuto& r, engine::DevelopParams* out,
                       autoedit::ResultatAuto* resultat) override {
        ++pourPhoto;
        return calculer(r, out, resultat, 0);
    }
    // Not used by these tasks.
    bool baseForPhoto(const QString&, double, double, const autoedit::StyleProfile&, engine::DevelopParams*,
                      autoedit::Suggestion*) override {
        return false;
    }
    // The path is part of the message, which lets the tests check that the reason was asked for
    // the right photo.
    QString raisonMesureImpossible(const QString& chemin) override { return "illisible : " + chemin; }
    std::optional<ReferenceAuto> referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams&,
                                                 const ImageBuffer* base) override {
        // Recorded before the failure check, so the pointer is known even when no reference is
        // returned.
        baseVue = base;
        if (echoue) return std::nullopt;
        ReferenceAuto r;
        r.nomFichier = QString::fromStdString(photo.file_name.str());
        return r;
    }

private:
    bool calculer(const ReglagesAuto& r, engine::DevelopParams* out, autoedit::ResultatAuto* resultat, int largeur) {
        const int n = ++enCours;
        // Raises the maximum to n without a lock. When the exchange fails, v is reloaded with the
        // stored value, so the loop ends once another thread has stored n or more: a thread with n
        // = 1 stops as soon as it sees 2.
        for (int v = auPlus; n > v && !auPlus.compare_exchange_weak(v, n);) {
        }
        // The wait sits between the increment and the decrement, so a computation held at the gate
        // counts as running.
        porte.passer();
        --enCours;
        // The contrast carries the base's width, or 0 on the photo path, so the result itself
        // shows which path produced it.
        out->contrast = largeur;
        resultat->presetApplique = r.preset == kPresetAutoDefaut;
        resultat->referenceUtilisee = r.avecReference;
        return !echoue;
    }
};

// The sample count is given apart from the size, which lets a test build a base whose pixels do
// not match its dimensions.
std::shared_ptr<const ImageBuffer> base(int w, int h, size_t echantillons) {
    auto b = std::make_shared<ImageBuffer>();
    b->width = w;
    b->height = h;
    b->pixels.resize(echantillons);
    return b;
}

TEST(TachesAuto, TheAutoMeasuresACoherentBaseElseDecodesThePhoto) {
    OuvrierDouble o;
    engine::DevelopParams depart;
    // The double never writes exposure on this path, so finding 0.3 in the result shows that the
    // computation started from these settings.
    depart.exposure = 0.3;
    ReglagesAuto reglages;
    reglages.avecReference = true;
    reglages.reference.nomFichier = "charte.dng";
    struct Cas {
        const char* nom;
        std::shared_ptr<const ImageBuffer> base;
        bool surApercu;
    };
    // A coherent base has three samples per pixel: 4 x 3 x 3 = 36. One sample fewer, no base at
    // all or a width of 0 must each send the task to the photo instead.
    const Cas cas[] = {
        {"coherent", base(4, 3, 36), true},
        {"none", nullptr, false},
        {"short of samples", base(4, 3, 35), false},
        {"empty", base(0, 3, 0), false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The double is shared by the cases, so its counts start again from zero for each.
        o.surApercu = o.pourPhoto = 0;
        const ResultatTacheAuto r = tacheAuto(o, depart, reglages, k.base, 200, "/p/a.dng");
        EXPECT_EQ(o.surApercu.load(), k.surApercu ? 1 : 0);
        EXPECT_EQ(o.pourPhoto.load(), k.surApercu ? 0 : 1);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.avant, depart);
        EXPECT_DOUBLE_EQ(r.apres.contrast, k.surApercu ? 4 : 0);
        EXPECT_DOUBLE_EQ(r.apres.exposure, 0.3);
        EXPECT_EQ(r.preset, kPresetAutoDefaut);
        EXPECT_TRUE(r.presetApplique);
        EXPECT_EQ(r.reference, "charte.dng");
        EXPECT_TRUE(r.referenceUtilisee);
        EXPECT_TRUE(r.raison.isEmpty());
    }
    o.echoue = true;
    const ResultatTacheAuto r = tacheAuto(o, depart, ReglagesAuto(), nullptr, 200, "/p/a.dng");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.raison, "illisible : /p/a.dng");
    EXPECT_TRUE(r.reference.isEmpty());
}

TEST(TachesAuto, ModeAutoAndFittingReportTheWorkersAnswer) {
    OuvrierDouble o;
    autoedit::StyleProfile profil;
    profil.palier = 2;
    const ResultatReglagesAuto m = tacheModeAuto(o, "/p/b.dng", 400, 50, profil, engine::DevelopParams());
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(o.cheminVu, "/p/b.dng");
    EXPECT_DOUBLE_EQ(m.apres.exposure, 4 + 0.05 + 2);
    EXPECT_DOUBLE_EQ(m.avant.exposure, 0);

    PhotoRecord photo;
    photo.file_name = "b.dng";
    // 2 x 2 pixels need 12 samples, so this base is handed on, while the one with 11 is replaced
    // by null.
    EXPECT_EQ(tacheCalage(o, photo, {}, base(2, 2, 12)).value("nomFichier").toString(), "b.dng");
    EXPECT_NE(o.baseVue, nullptr);
    tacheCalage(o, photo, {}, base(2, 2, 11));  // incoherent: not passed
    EXPECT_EQ(o.baseVue, nullptr);

    o.echoue = true;
    const ResultatReglagesAuto echec = tacheModeAuto(o, "/p/b.dng", 400, 50, profil, engine::DevelopParams());
    EXPECT_FALSE(echec.ok);
    EXPECT_EQ(echec.raison, "illisible : /p/b.dng");
    EXPECT_TRUE(tacheCalage(o, photo, {}, nullptr).isEmpty());
}

TEST(TachesAuto, TheGroupRunsTwoAutosAtOnceAtMostAndDeliversEach) {
    arl_dev::application();
    OuvrierDouble o;
    // The gate is closed before anything is launched, so the first computations stay held and the
    // group's limit can be observed.
    o.porte.fermer();
    int livres = 0;  // on this thread only
    std::atomic<int> commencees{0};
    for (int i = 0; i < 5; ++i)
        groupeTachesAuto().lancer(
            [&o, &commencees](const CancelToken&) {
                ++commencees;
                return tacheAuto(o, engine::DevelopParams(), ReglagesAuto(), nullptr, 100, "/p/c.dng");
            },
            [&livres](const ResultatTacheAuto& r) { livres += r.ok ? 1 : 0; });
    ASSERT_TRUE(arl_dev::attendre([&] { return o.porte.enAttente() == 2; }));
    // With a thread of the pool to spare, work queued behind the five runs
    // once the pool has started all it was handed before: the held-back
    // three were never handed over.
    if (taches::fils(taches::Pool::RendusInteractifs) > 2) {
        // Two threads of the pool are blocked at the gate, so this marker needs a third. With two
        // it could not run until the gate opens, and the wait would fail.
        std::atomic<bool> apres{false};
        taches::lancer(taches::Pool::RendusInteractifs, [&apres] { apres = true; });
        ASSERT_TRUE(arl_dev::attendre([&] { return apres.load(); }));
    }
    EXPECT_EQ(commencees.load(), 2);
    o.porte.ouvrir();
    ASSERT_TRUE(arl_dev::attendre([&] { return livres == 5; }));
    EXPECT_EQ(o.pourPhoto.load(), 5);
    // Equality checks both sides over the whole run: two computations did overlap, and a third
    // never joined them, even while the held-back ones were taking their turn.
    EXPECT_EQ(o.auPlus.load(), 2);
    EXPECT_EQ(groupeTachesAuto().limite(), 2);
}

// Standard error, captured into a temporary file while `f` runs.
template <class F>
std::string erreurStandard(F f) {
    // Text already buffered must go to the real standard error before the descriptor is swapped,
    // or it would land in the capture.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // The swap is made on the descriptor, so text is caught whether it comes through stdio or is
    // written straight to it. This duplicate keeps the original open so that it can be put back.
    const int sauve = dup(fileno(stderr));
    dup2(fileno(capture), fileno(stderr));
    f();
    // Flushed again while the capture is still in place, otherwise the last buffered text of f
    // would escape to the real standard error.
    std::fflush(stderr);
    dup2(sauve, fileno(stderr));
    close(sauve);
    // The duplicated descriptor shares its file position with the capture, which now stands at the
    // end of what was written, so reading has to start from the beginning again.
    std::rewind(capture);
    std::string texte;
    char tampon[512];
    for (size_t n; (n = std::fread(tampon, 1, sizeof tampon, capture)) > 0;) texte.append(tampon, n);
    std::fclose(capture);
    return texte;
}

using PreuveTest = arl_dev::VuePipettesTest;

TEST_F(PreuveTest, TheLinesOfTheStoredSettingsGoToStandardErrorByteForByte) {
    engine::DevelopParams p;
    // Fractions, negatives and whole numbers are mixed to pin the number format: 1.5 keeps its
    // decimal and 3 is written without one.
    p.hsl[0] = {1.5, -20, 3};
    p.hsl[1] = {0, 12.25, -7};
    p.master = {{0, 0}, {255, 255}};
    p.red = {{0, 10}, {128, 140.5}, {255, 250}};
    ASSERT_TRUE(c->setDevelopParams(r.id, engine::toJson(p)));
    EXPECT_EQ(erreurStandard([&] { vue->outil<OutilAuto>().verifierPreuveA(); }),
              "preuve A, catalogue hsl rouge : hue=1.5 sat=-20 lum=3 ; orange : hue=0 sat=12.25 lum=-7\n"
              "preuve A, catalogue courbes : maitre 2 points, rouge 3, vert 0, bleu 0\n"
              "preuve A, rouge : (0, 10)\n"
              "preuve A, rouge : (128, 140.5)\n"
              "preuve A, rouge : (255, 250)\n");

    // Text that does not parse gives one line saying so, and a view without a photo, below, prints
    // nothing at all.
    ASSERT_TRUE(c->setDevelopParams(r.id, "{pas du json"));
    EXPECT_EQ(erreurStandard([&] { vue->outil<OutilAuto>().verifierPreuveA(); }), "preuve A : catalogue illisible\n");
    vue->clearPhoto();
    EXPECT_EQ(erreurStandard([&] { vue->outil<OutilAuto>().verifierPreuveA(); }), "");
}

}  // namespace
}  // namespace vantorel
