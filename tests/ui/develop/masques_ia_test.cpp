// The AI masks of the develop view with model doubles: the waiting row and
// the pointing hint, pointing mode with its refusals in order, and the masks
// made from depth (the depth mask's volume both ways, the planes of a stored
// map, the atmosphere's map reference).

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/support/apres_minuteur.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <QThread>

#include <cmath>
#include <fstream>
#include <mutex>

#include "ai/installation/service_preparation.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur_semantique.h"
#include "engine/model/depth_map.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/paysage/elements_paysage.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/outil_profondeur_creative.h"
#include "ui/shell/widgets/theme.h"

#include "tests/ai/installation/preparation_retenue.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {
namespace {

using Type = engine::LocalMask::Type;

// Encodes to the picture's size and answers a disc around the last
// point; each step can be held; counts and keeps what it is given.
class SegmenteurDisque final : public ai::Segmenteur {
public:
    // The holds are polled by the thread doing the work while the test sets them from its own,
    // hence the atomics. A call finding its flag raised sleeps in 2 ms steps until the test lowers
    // it.
    std::atomic<bool> retenirEncodage{false};
    std::atomic<bool> retenirDecodage{false};
    std::atomic<int> encodages{0};
    std::atomic<int> largeurEncodee{0}, hauteurEncodee{0};
    // Guards prompts, which decodes append to while a test may be counting them through
    // decodages(). Tests index prompts without the lock once they have seen the designation idle.
    std::mutex verrou;
    std::vector<std::vector<ai::PointDeSelection>> prompts;

    std::unique_ptr<ai::ImageEncodee> encoder(const ai::PlanF32& image, std::string*) override {
        while (retenirEncodage) QThread::msleep(2);
        // Counted after the hold, so an encode still being held does not show in the count yet.
        ++encodages;
        largeurEncodee = image.width, hauteurEncodee = image.height;
        // Nothing is computed: the encoded image just carries the picture's size. Decoded points
        // are therefore in pixels of that picture, and a test can compare them with the place it
        // clicked.
        return std::make_unique<ai::ImageEncodee>(image.width, image.height);
    }
    // Answers from the last point alone and ignores whether it includes or excludes. What matters
    // to the tests is the recorded list of points and that a different last click gives a
    // different mask.
    bool segmenter(const ai::ImageEncodee& image, const std::vector<ai::PointDeSelection>& points,
                   ai::MasqueSelection* sortie, std::string*) override {
        while (retenirDecodage) QThread::msleep(2);
        {
            // The lock covers just the append, and the append comes after the hold: a held decode
            // is absent from prompts until it is released.
            std::lock_guard<std::mutex> l(verrou);
            prompts.push_back(points);
        }
        const int w = image.largeurOrigine(), h = image.hauteurOrigine();
        sortie->masque = {w, h, 1, std::vector<float>(size_t(w) * size_t(h), 0.0f)};
        // Weight 1 strictly within 100 pixels of the last point, 0 elsewhere. On a 1024 x 682
        // picture a click in the middle gives a disc centred near (512, 341), covering rows 242 to
        // 440 or so.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::hypot(x - points.back().x, y - points.back().y) < 100) sortie->masque.data[size_t(y) * w + x] = 1;
        sortie->score = 0.9f;
        return true;
    }
    // Number of decodes that got past their hold, one entry of prompts for each.
    std::size_t decodages() {
        std::lock_guard<std::mutex> l(verrou);
        return prompts.size();
    }
};

// A 60 x 40 grid at the analysed size: sky over the top half, trees on the
// bottom left, a wall (neither above 1/3) on the bottom right. Counts its
// runs; may be held until stopped.
class PaysageDouble final : public ai::SegmenteurSemantique {
public:
    // Goes up for runs that get past the hold without being stopped, so a cancelled analysis
    // leaves it unchanged. The tests use it to tell a kept analysis from a new one.
    std::atomic<int> analyses{0};
    std::atomic<bool> retenir{false};
    // Puts the sky probability of the top half at 0. The wall keeps its 0.3, so the sky class is
    // then weak everywhere rather than missing from the result.
    bool sansCiel = false;
    bool analyser(const ai::PlanF32& image, ai::AnalyseSemantique* a, ai::ArretSemantique* arret,
                  std::atomic<int>* progression, std::string*) override {
        // Reported before the hold, so a held analysis has already given some progress.
        if (progression) progression->store(2);
        while (retenir && !(arret && arret->demande())) QThread::msleep(2);
        // A stop leaves before the result is touched: the caller gets false and its analysis as it
        // was.
        if (arret && arret->demande()) return false;
        ++analyses;
        *a = ai::AnalyseSemantique{};
        // The analysed size and the size of the probability grid are separate: the grid stays 60 x
        // 40 whatever picture comes in, so a click has to be scaled to cells.
        a->largeur = image.width, a->hauteur = image.height;
        a->largeurMasques = 60, a->hauteurMasques = 40;
        for (auto& p : a->probabilites) p.assign(60 * 40, 0.0f);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                // Row by row index: cell (12, 32) is 32 x 60 + 12 = 1932. The trees fill 20 rows
                // of 30 cells, 600 of the 2400, which is the 25.0 % the landscape test reads in
                // the message.
                const size_t i = size_t(y) * 60 + size_t(x);
                if (y < 20)
                    a->probabilites[0][i] = sansCiel ? 0.0f : 0.95f;
                else if (x < 30)
                    a->probabilites[1][i] = 0.9f;
                else
                    a->probabilites[0][i] = a->probabilites[1][i] = 0.3f;
            }
        // Each class scores high overall, so a refusal in the tests comes from the probabilities
        // at the clicked cell or over the grid, not from a low score.
        a->scores.fill(0.9f);
        return true;
    }
};

// Says which models are there; hands out the segmenter doubles, the point
// segmenter's load can be held until cancelled.
class FabriquePresence final : public ai::FabriqueOutilsIA {
public:
    // Model ids as plain integers, compared with int(id) in present(). It starts empty: a test
    // that needs a model declared as installed fills it before the step that asks.
    QSet<int> presents;
    // Shared with the view, which receives the same object through segmenteur(). The fixture can
    // thus change holds and read counts while the view is using it.
    std::shared_ptr<SegmenteurDisque> segmenteurDouble = std::make_shared<SegmenteurDisque>();
    std::shared_ptr<PaysageDouble> paysageDouble = std::make_shared<PaysageDouble>();
    std::shared_ptr<ai::SegmenteurSemantique> paysage(const ai::ModelStore&, std::string*,
                                                      const std::atomic<bool>*) override {
        // Handed out whatever presents contains. A missing landscape model is therefore simulated
        // through present() alone.
        return paysageDouble;
    }
    // Keeps segmenteur() from returning, which stands for a slow model load. The loop also ends
    // when the caller's cancel flag is raised, so a cancelled load finishes with the hold still
    // on.
    std::atomic<bool> retenirChargement{false};
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return presents.contains(int(id)); }
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore&, std::string* erreur,
                                               const std::atomic<bool>* annule) override {
        while (retenirChargement && !(annule && annule->load())) QThread::msleep(2);
        // Tested after the loop, since the loop ends both on release and on cancellation.
        // Cancelled gives null and a message; released gives the double.
        if (annule && annule->load()) {
            if (erreur) *erreur = "abandonné";
            return nullptr;
        }
        return segmenteurDouble;
    }
};

// Opens a view on a photo whose file cannot be decoded, then puts a base and a displayed image in
// place by hand. A test sets up the doubles, calls ouvrir(), and drives the view through its
// buttons or its tools. TearDown lifts each hold, so a test may end with one still on.
class MasquesIA : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // The reserve is shared by the whole process. It is emptied on both sides of a test so
        // that a tool loaded with one fixture's doubles is not handed to the next.
        ai::ReserveModeles::instance()->liberer();
        // Installs the address of a member of this fixture, which TearDown has to take back before
        // the fixture is destroyed.
        ai::installerFabriqueOutilsIA(&fabrique);
        // The three model stores point into the test's own folder, so models installed on the
        // machine do not change the outcome.
        qputenv("ARL_DETOURAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        qputenv("ARL_PAYSAGE_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        qputenv("ARL_PROFONDEUR_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
    }
    void TearDown() override {
        // Lowered before the waits below. A test that stops at a failed ASSERT can leave a hold
        // on, and the waits would then run until their time limit.
        fabrique.retenirChargement = false;
        fabrique.segmenteurDouble->retenirEncodage = false;
        fabrique.segmenteurDouble->retenirDecodage = false;
        fabrique.paysageDouble->retenir = false;
        // Running work is waited for while the view, the doubles and the factory still exist. The
        // view may be null if opening it failed.
        if (vue) arl_dev::attendre([&] { return !vue->outil<ElementsPaysage>().selectionSemantiqueEnCours(); });
        if (vue) arl_dev::attendre([&] { return !vue->outil<OutilSelectionsIA>().designation().occupee; });
        // The view goes before the factory is uninstalled and before the fixture's members are
        // destroyed, because its tools use both.
        vue.reset();
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        // Environment variables belong to the process and would otherwise reach the tests that
        // follow.
        for (const char* v : {"ARL_DETOURAGE_MAGASIN", "ARL_PAYSAGE_MAGASIN", "ARL_PROFONDEUR_MAGASIN"}) qunsetenv(v);
    }
    // nombreMasques default masks are stored with the photo, so they are there as soon as it is
    // opened. With avecRendu false the view stays without base or displayed image, the state in
    // which pointing is refused.
    void ouvrir(int nombreMasques = 0, bool avecRendu = true) {
        engine::DevelopParams p;
        p.masks.resize(size_t(nombreMasques));
        c = catalogue();
        const std::string original = dossier.file("a.dng");
        // Three bytes that are no raw picture: the file exists, but its decode is bound to fail.
        std::ofstream(original, std::ios::binary) << "raw";
        // The settings travel as JSON through the photo record, the way a stored edit reaches the
        // view.
        r = photo(*c, original, engine::toJson(p));
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        // The mask tools have to be the open panel, since montre() asks whether a widget is
        // visible inside the view.
        vue->onToolRailSelected(QStringLiteral("masks"));
        vue->show();
        QCoreApplication::processEvents();
        if (avecRendu) ouvrirBase();
    }
    // A 3:2 base and a displayed render, once the stand-in file's decode
    // has failed and cleared the base.
    void ouvrirBase() {
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
        auto base = std::make_shared<ImageBuffer>();
        base->width = 60, base->height = 40;
        // Three 16-bit samples per pixel, 60 x 40 x 3 = 7200, all the same mid-level value: the
        // doubles look at the size and not at the content.
        base->pixels.assign(60 * 40 * 3, 20000);
        vue->scheduler().base() = base;
        // Same 3:2 shape as the base, 1500 x 1000 against 60 x 40, so a fraction of the displayed
        // photo is the same fraction of the base.
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    // Polled by the waits: the widget found once is asked again while it
    // lives under its name, instead of a walk of the whole view per pass.
    bool montre(const char* nom) {
        // The pointer becomes null by itself when its widget is deleted, as happens when a test
        // drops the view and opens another. The next call then searches again instead of using a
        // dead widget.
        QPointer<QWidget>& vu = vus[QLatin1String(nom)];
        if (vu == nullptr || vu->objectName() != QLatin1String(nom) || !vue->isAncestorOf(vu)) vu = w(nom);
        // Visibility relative to the view: a widget inside a hidden panel counts as hidden, and
        // whether the window itself is on screen does not matter.
        return vu != nullptr && vu->isVisibleTo(vue.get());
    }
    QHash<QString, QPointer<QWidget>> vus;
    QString ligne() const { return w<QLabel>("maskEnCoursNom")->text(); }
    QString consigne() const { return w<QLabel>("maskPointageInfo")->text(); }
    // A reference into the current view: it has to be asked for again after vue has been reset,
    // which is why the tests call it each time.
    EtatMasquesIA& e() { return vue->outil<OutilSelectionsIA>().masquesIA(); }
    engine::DevelopParams& params() { return vue->session().params(); }
    // Label of the newest history step, or an empty string without one. Pending writes are waited
    // for first, because the history is read from the catalogue and not from the session.
    std::string derniere() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }
    // Writes a depth map at the path where the view looks for the current photo's map, so the
    // photo must be open first. valeurs holds l x h depths, row by row.
    void ecrireCarte(const std::vector<float>& valeurs, int l, int h) {
        std::string erreur;
        ASSERT_TRUE(ai::ecrireCarteProfondeurPng(vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString(),
                                                 ai::CarteProfondeur{l, h, valeurs}, &erreur, false))
            << erreur;
    }

    // Turns fractions of the displayed photo into a position in the view: (0.5, 0.5) is the
    // middle, and a value below 0 or above 1 falls outside the photo. The position goes through
    // the mask tool's own frame conversion, so it stays right when the photo is turned.
    QPointF ecran(double u, double v) {
        const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
        return vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    }
    OutilSelectionsIA::Designation& d() { return vue->outil<OutilSelectionsIA>().designation(); }
    SegmenteurDisque& seg() { return *fabrique.segmenteurDouble; }
    // Waits for the click selection to have no task left; false when the wait runs out of time.
    bool auRepos() { return arl_dev::attendre([&] { return !d().occupee; }); }
    // Counts the steps with this label among the latest 100, after pending writes are done. It
    // tells one committed step from several, which the newest label alone cannot show.
    int etapes(const std::string& libelle) {
        int n = 0;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& h : c->developHistory(r.id, 100)) n += h.label == libelle;
        return n;
    }

    // Declared before vue, so it is destroyed after it: members go in reverse order.
    FabriquePresence fabrique;
    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

// ---- Waiting row

TEST_F(MasquesIA, WaitingRowNamesTheNextMaskAndItsKind) {
    // Two masks exist, so the row announces number 3: the count plus one.
    ouvrir(2);
    struct Cas {
        bool inverse, personne, objet;
        const char* genre;
    };
    // The third case sets both inverse and personne and still reads as the background, so
    // inversion wins over the person when the kind is named.
    const Cas cas[] = {{false, false, false, "Sujet"},
                       {false, true, false, "Personne"},
                       {true, true, false, "Arrière-plan"},
                       {false, false, true, "Objet"}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.genre);
        e().detourageInverse = k.inverse, e().detouragePersonne = k.personne, e().detourageObjet = k.objet;
        vue->outil<OutilSelectionsIA>().montrerMasqueEnCours(true);
        EXPECT_EQ(ligne(), QStringLiteral("Masque 3 · ") + QString::fromUtf8(k.genre));
        EXPECT_TRUE(montre("maskEnCours"));
        EXPECT_TRUE(w("maskEnCoursAnnuler")->isEnabled());
        vue->outil<OutilSelectionsIA>().montrerMasqueEnCours(false);
        EXPECT_FALSE(montre("maskEnCours"));
        // The cancel button is disabled along with the row, not just hidden with it.
        EXPECT_FALSE(w("maskEnCoursAnnuler")->isEnabled());
    }
}

TEST_F(MasquesIA, AutomaticSelectionWaitNeverHidesARunningCutOut) {
    ouvrir();
    vue->outil<OutilSelectionsIA>().montrerAttenteSeg(true);
    // attenteSeg records that the row is up for the automatic selection. It is what later allows
    // montrerAttenteSeg(false) to take the row down.
    EXPECT_TRUE(e().attenteSeg);
    EXPECT_TRUE(ligne().startsWith(QStringLiteral("Sélection automatique · ")));
    EXPECT_TRUE(montre("maskEnCours"));
    vue->outil<OutilSelectionsIA>().montrerAttenteSeg(false);
    EXPECT_FALSE(montre("maskEnCours"));

    // A cut-out shows its row: a wait request changes nothing, its end hides nothing.
    e().detourageEnCours = true;
    vue->outil<OutilSelectionsIA>().montrerMasqueEnCours(true);
    vue->outil<OutilSelectionsIA>().montrerAttenteSeg(true);
    EXPECT_EQ(ligne(), QStringLiteral("Masque 1 · Sujet"));
    EXPECT_FALSE(e().attenteSeg);
    // attenteSeg stayed false while the cut-out owned the row, so ending the wait finds nothing of
    // its own to hide.
    vue->outil<OutilSelectionsIA>().montrerAttenteSeg(false);
    EXPECT_TRUE(montre("maskEnCours"));
    EXPECT_EQ(ligne(), QStringLiteral("Masque 1 · Sujet"));
}

TEST_F(MasquesIA, CancellingTheSelectionWaitRaisesItsFlagAndHidesTheRow) {
    ouvrir(1);
    OutilSelectionsIA::Designation& d = vue->outil<OutilSelectionsIA>().designation();
    // Stands for the flag a running load would poll. The test keeps the designation's reference to
    // it to see that cancelling raises it.
    d.arret = std::make_shared<std::atomic<bool>>(false);
    vue->outil<OutilSelectionsIA>().montrerAttenteSeg(true);
    vue->scheduler().messageRendu() = QStringLiteral("Analyse de la photo pour la sélection automatique…");
    w<QPushButton>("maskEnCoursAnnuler")->click();
    EXPECT_TRUE(d.arret->load());
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());
    EXPECT_FALSE(montre("maskEnCours"));
    EXPECT_FALSE(e().attenteSeg);
    // The mask the photo was opened with is still there: cancelling a wait leaves the list alone.
    EXPECT_EQ(params().masks.size(), 1u);

    // A task running on an encoding already made is not the wait: the flag stays.
    d.arret = std::make_shared<std::atomic<bool>>(false);
    d.occupee = true;
    // An encoding already present is what separates a decode in progress from the wait for the
    // model or for the first encoding.
    d.encodage = std::make_shared<ai::ImageEncodee>(8, 8);
    vue->outil<OutilPointage>().annulerAttente();
    EXPECT_FALSE(d.arret->load());
    // Set by hand with no task behind it, so nothing else would clear it and the wait in TearDown
    // would run to its limit.
    d.occupee = false;
}

// ---- Pointing

TEST_F(MasquesIA, PointingHintPerKind) {
    fabrique.presents = {11, 15};
    ouvrir();
    const QString echap = QStringLiteral(" Échap pour annuler.");
    const std::pair<OutilPointage::Genre, QString> cas[] = {
        {OutilPointage::Sujet, QStringLiteral("Cliquez sur le sujet dans la photo.")},
        {OutilPointage::Ciel, QStringLiteral("Cliquez sur le ciel dans la photo.")},
        {OutilPointage::ArrierePlan,
         QStringLiteral("Cliquez sur le sujet dans la photo\u00a0: tout le reste sera masqué.")},
        {OutilPointage::Personne, QStringLiteral("Cliquez sur une personne dans la photo.")},
        {OutilPointage::ElementPaysage, QStringLiteral("Cliquez sur le ciel ou la végétation dans la photo.")},
    };
    const char* const boutons[] = {"maskSujetBtn", "maskCielBtn", "maskArrierePlanBtn", "maskFaceBtn"};
    for (const auto& [genre, texte] : cas) {
        SCOPED_TRACE(int(genre));
        vue->outil<OutilPointage>().armer(genre);
        // Arming the next kind replaces the previous one directly; no disarming step is needed
        // between two cases.
        EXPECT_EQ(vue->outil<OutilPointage>().genre(), genre);
        EXPECT_EQ(consigne(), texte + echap);
        EXPECT_TRUE(montre("maskPointageInfo"));
        EXPECT_EQ(vue->cursor().shape(), Qt::CrossCursor);
        // The buttons follow the order of the kinds, starting at 1: the button at index 0 goes
        // with Sujet, index 3 with Personne. ElementPaysage matches none of the four, so all of
        // them must be unchecked for it.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w<QAbstractButton>(boutons[i])->isChecked(), i + 1 == int(genre));
    }
    // A second press on the armed kind turns pointing off without a click.
    vue->outil<OutilPointage>().armer(OutilPointage::ElementPaysage);
    // The loop ended with ElementPaysage armed, so arming the same kind again acts as a switch.
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
    EXPECT_FALSE(montre("maskPointageInfo"));
    w<QAbstractButton>("maskCielBtn")->click();
    EXPECT_TRUE(w<QAbstractButton>("maskCielBtn")->isChecked());
    w<QAbstractButton>("maskCielBtn")->click();
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
    EXPECT_FALSE(w<QAbstractButton>("maskCielBtn")->isChecked());
}

// Each AI mask button is locked while its own tool's model is prepared: a
// press is swallowed and moves that tool to the front.
TEST_F(MasquesIA, AIMaskButtonsLockWhileTheirModelIsPrepared) {
    ouvrir();
    const std::pair<const char*, ai::OutilIA> cas[] = {
        {"maskSujetBtn", ai::OutilIA::Detourage},    {"maskCielBtn", ai::OutilIA::Paysage},
        {"maskArrierePlanBtn", ai::OutilIA::Detourage}, {"maskFaceBtn", ai::OutilIA::Detourage},
        {"maskSegBtn", ai::OutilIA::Objet},          {"maskPaysageBtn", ai::OutilIA::Paysage},
        {"maskProfondeurBtn", ai::OutilIA::Profondeur}, {"maskVisageBtn", ai::OutilIA::Visage},
    };
    qputenv("ARL_PREPARATION", "1");
    // Shared with the preparation thread: m guards its fields, and cv wakes the held preparation
    // once libre is set. It has to outlive the service's use of it.
    Barriere b;
    ServicePreparation* s = ServicePreparation::instance();
    s->demarrerAvec(std::make_unique<PreparationRetenue>(&b));
    // The preparation starts in the background, so the lock on the buttons has to be waited for
    // before any press is tried.
    QTRY_VERIFY(s->bloque(ai::OutilIA::Detourage));
    for (const auto& [nom, outil] : cas) {
        SCOPED_TRACE(nom);
        auto* bouton = w<QAbstractButton>(nom);
        ASSERT_NE(bouton, nullptr);
        QSignalSpy clics(bouton, &QAbstractButton::clicked);
        QTest::mouseClick(bouton, Qt::LeftButton);
        // The press is swallowed before the button emits clicked, so the action behind it does not
        // start.
        EXPECT_EQ(clics.count(), 0);
        // The list of priorities is filled from the service's side; it is read under the lock, and
        // its last entry is the one caused by this press.
        std::lock_guard v(b.m);
        ASSERT_FALSE(b.priorises.empty());
        EXPECT_EQ(b.priorises.back(), outil);
    }
    // Watching starts before the preparation is let go, so its end cannot slip by between the two.
    QSignalSpy fins(s, &ServicePreparation::terminee);
    {
        std::lock_guard v(b.m);
        // Changed under the mutex and announced after it is released, so the waiting thread cannot
        // miss the change between its test and its sleep.
        b.libre = true;
    }
    b.cv.notify_all();
    QTRY_COMPARE(fins.count(), 1);
    // Ready: the press goes through again.
    QSignalSpy clics(w<QAbstractButton>("maskProfondeurBtn"), &QAbstractButton::clicked);
    QTest::mouseClick(w<QAbstractButton>("maskProfondeurBtn"), Qt::LeftButton);
    EXPECT_EQ(clics.count(), 1);
    // The service was given a preparation holding a pointer to b, so it is stopped while b still
    // exists.
    s->arreter();
    qunsetenv("ARL_PREPARATION");
}

TEST_F(MasquesIA, PointingRefusalsInTheirOrder) {
    // The models asked for are declared present, which leaves the missing render as the one reason
    // to refuse.
    fabrique.presents = {11, 15};
    const QString premierRendu = QStringLiteral("Attendez le premier rendu de la photo, puis choisissez le masque.");
    // No render yet.
    ouvrir(0, false);
    vue->outil<OutilPointage>().armer(OutilPointage::Sujet);
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
    EXPECT_EQ(consigne(), premierRendu);
    EXPECT_TRUE(montre("maskPointageInfo"));
    // The render is there, a cut-out and an analysis run: the render comes first, then each kind's own.
    vue.reset();
    // A second view on a fresh catalogue, this time with its base and displayed image.
    ouvrir();
    // Both states are set by hand and no task runs, so they last until the test changes them.
    e().detourageEnCours = true;
    e().analysePaysageEnCours = true;
    // The waiting row is shown first to check that a refusal takes it down and leaves its place to
    // the hint.
    vue->outil<OutilSelectionsIA>().montrerMasqueEnCours(true);
    for (auto genre : {OutilPointage::Sujet, OutilPointage::ArrierePlan, OutilPointage::Personne}) {
        vue->outil<OutilPointage>().armer(genre);
        EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
        EXPECT_EQ(consigne(), QStringLiteral("Un détourage est déjà en cours, attendez sa fin."));
        EXPECT_FALSE(montre("maskEnCours"));
    }
    // Both states are still set, yet the sky is refused for the analysis: a running cut-out does
    // not concern it.
    vue->outil<OutilPointage>().armer(OutilPointage::Ciel);
    EXPECT_EQ(consigne(), QStringLiteral("Une analyse du paysage est déjà en cours, attendez sa fin."));
    // The sky while only a cut-out runs is allowed.
    e().analysePaysageEnCours = false;
    vue->outil<OutilPointage>().armer(OutilPointage::Ciel);
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Ciel);
}

TEST_F(MasquesIA, PointingWithoutTheCutOutModelWaitsForItsInstallation) {
    ouvrir();
    vue->outil<OutilPointage>().armer(OutilPointage::Sujet);
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
    // The wish to point is remembered while the model is missing, which is what the install button
    // and the hint then rely on.
    EXPECT_TRUE(e().attentePointageModele);
    EXPECT_TRUE(montre("maskPointageInstaller"));
    // Installing: the hint says so and the button goes.
    e().installationDetourage = true;
    // The hint is worked out again from the current state, so the test changes one input at a time
    // and asks for a refresh.
    vue->outil<OutilPointage>().majConsigne();
    EXPECT_EQ(consigne(), QStringLiteral("Installation du modèle de détourage en cours… Le masque se crée ensuite "
                                         "d'un clic."));
    EXPECT_FALSE(montre("maskPointageInstaller"));
    // Installed, no cut-out and no message: hint and button hidden.
    e().installationDetourage = false;
    fabrique.presents = {15};
    vue->outil<OutilPointage>().majConsigne();
    EXPECT_TRUE(consigne().isEmpty());
    EXPECT_FALSE(montre("maskPointageInfo"));
    EXPECT_FALSE(montre("maskPointageInstaller"));
    // The cut-out's message of the photo shown comes back on the hint.
    vue->outil<OutilDetourage>().lancerDetourage();  // no matting double: the run ends with the pool's message
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilDetourage>().etat().enVol; }));
    // Delivers what the finished run has posted to the interface, before the message is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(vue->outil<OutilDetourage>().messageDetourage().isEmpty());
    EXPECT_EQ(consigne(), vue->outil<OutilDetourage>().messageDetourage());
    // The sky without the landscape model is not armed: the menu offers the model.
    vue->outil<OutilPointage>().armer(OutilPointage::Ciel);
    // Pointing at the sky needs the landscape model; having the cut-out model is not enough.
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
    auto* menu = w<QMenu>("maskPaysageMenu");
    ASSERT_NE(menu, nullptr);
    // The menu is open while the test goes on, so opening it does not block the caller.
    EXPECT_TRUE(menu->isVisible());
    EXPECT_NE(menu->findChild<QAction*>(QStringLiteral("paysageInstaller")), nullptr);
    EXPECT_TRUE(montre("maskPaysageInfo"));
    menu->close();
}

TEST_F(MasquesIA, PointingClickOutsideThePhotoKeepsItArmed) {
    fabrique.presents = {15};
    ouvrir();
    vue->outil<OutilPointage>().armer(OutilPointage::ArrierePlan);
    // A point outside the photo is ignored rather than moved to the nearest edge, unlike a click
    // of the automatic selection.
    vue->outil<OutilPointage>().pointer(QPointF(-50, -50));
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::ArrierePlan);
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    vue->outil<OutilPointage>().pointer(vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.center())));
    EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
    // The background is the cut-out of the subject turned inside out: the click on the subject
    // sets the inversion and leaves the person choice off.
    EXPECT_TRUE(e().detourageInverse);
    EXPECT_FALSE(e().detouragePersonne);
}

// ---- Click selection

TEST_F(MasquesIA, QuickClicksDuringTheEncodingMakeOneDecodeAndOneStep) {
    ouvrir();
    // Raised before the button is pressed, because arming the tool is what starts the encoding.
    seg().retenirEncodage = true;
    w<QAbstractButton>("maskSegBtn")->click();
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().designationArmee());
    EXPECT_TRUE(w<QAbstractButton>("maskSegBtn")->isChecked());
    EXPECT_EQ(vue->scheduler().messageRendu(), QStringLiteral("Analyse de la photo pour la sélection automatique…"));
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.25, 0.5), true);
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.5, 0.5), true);
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(-0.5, 0.75), false);  // outside: the nearest edge
    seg().retenirEncodage = false;
    // Both conditions are needed: the mask shows that the result was applied, occupee that no
    // further decode is running.
    ASSERT_TRUE(arl_dev::attendre([&] { return params().masks.size() == 1 && !d().occupee; }));
    EXPECT_EQ(seg().encodages.load(), 1);
    // The photo in the mask frame at 1024 px on its long side (the base is 3:2).
    EXPECT_EQ(seg().largeurEncodee.load(), 1024);
    // 1024 x 40 / 60 = 682.67, cut to 682. The click at (0.25, 0.5) is then expected near x = 0.25
    // x 1024 = 256 and y = 0.5 x 682 = 341.
    EXPECT_EQ(seg().hauteurEncodee.load(), 682);
    // The three clicks waited for the encoding together and went out as a single list, in click
    // order.
    ASSERT_EQ(seg().decodages(), 1u);
    const auto& p = seg().prompts[0];
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0].x, 256, 1.5);
    EXPECT_NEAR(p[0].y, 341, 1.5);
    // The click at -0.5 of the width is brought back to x = 0 and kept as an excluding point.
    EXPECT_NEAR(p[2].x, 0, 1e-3);
    EXPECT_FALSE(p[2].inclus);
    EXPECT_EQ(p[0].genre, 0);
    const engine::LocalMask& m = params().masks[0];
    EXPECT_EQ(m.type, Type::Raster);
    EXPECT_TRUE(m.name.empty());
    EXPECT_GT(m.raster.width, 0);
    EXPECT_EQ(m.raster.weights.size(), size_t(m.raster.width) * size_t(m.raster.height));
    // One decode, one commit: the history gets a step per result and not per click.
    EXPECT_EQ(etapes("Sélection automatique"), 1);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());

    // Disarming and arming again starts a new mask without a new encoding.
    w<QAbstractButton>("maskSegBtn")->click();
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().designationArmee());
    w<QAbstractButton>("maskSegBtn")->click();
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.7, 0.3), true);
    ASSERT_TRUE(arl_dev::attendre([&] { return params().masks.size() == 2 && !d().occupee; }));
    // The encoding belongs to the photo and survives disarming. What starts afresh is the list of
    // clicks and the mask they write.
    EXPECT_EQ(seg().encodages.load(), 1);
}

TEST_F(MasquesIA, AClickDuringADecodeGivesExactlyOneMoreWithEveryClick) {
    ouvrir();
    w<QAbstractButton>("maskSegBtn")->click();
    // The encoding must be finished first, otherwise the clicks would gather behind it and make
    // one decode, as in the test above.
    ASSERT_TRUE(arl_dev::attendre([&] { return d().encodage && !d().occupee; }));
    seg().retenirDecodage = true;
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.3, 0.3), true);
    EXPECT_TRUE(d().occupee);
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.4, 0.3), true);
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.5, 0.3), false);
    // The two later clicks share one pending mark instead of queueing a decode each.
    EXPECT_TRUE(d().decodageEnAttente);
    seg().retenirDecodage = false;
    ASSERT_TRUE(arl_dev::attendre([&] { return seg().decodages() == 2 && !d().occupee; }));
    // Leaves time for a surplus third decode to show up, which the wait above would not notice
    // since it ends at two.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(seg().decodages(), 2u);
    EXPECT_EQ(seg().prompts[0].size(), 1u);
    // Each decode receives the whole list so far: one point the first time, then all three, not
    // just the two new ones.
    EXPECT_EQ(seg().prompts[1].size(), 3u);
    EXPECT_EQ(params().masks.size(), 1u);
    // The second result rewrites the same mask, so there is still one mask but two history steps.
    EXPECT_EQ(etapes("Sélection automatique"), 2);
}

TEST_F(MasquesIA, TheWaitingRowShowsAfterASecondOnlyWhileTheSegmenterLoads) {
    ouvrir();
    fabrique.retenirChargement = true;
    w<QAbstractButton>("maskSegBtn")->click();
    // Directly after the click the row is not there yet, so a quick load would not make it flash.
    EXPECT_FALSE(montre("maskEnCours"));
    ASSERT_TRUE(arl_dev::attendre([&] { return montre("maskEnCours"); }, 5000));
    EXPECT_TRUE(ligne().startsWith(QStringLiteral("Sélection automatique · ")));
    fabrique.retenirChargement = false;
    ASSERT_TRUE(auRepos());
    EXPECT_FALSE(montre("maskEnCours"));
    // Another photo: the segmenter is held, a slow encoding shows no row.
    vue->setPhoto(r);
    seg().retenirEncodage = true;
    // Opening the photo again drops the base once its decode fails, so a new one has to be put in
    // place before the tool is used.
    ouvrirBase();
    w<QAbstractButton>("maskSegBtn")->click();
    ASSERT_TRUE(d().occupee);
    // The row would come a second after the click.
    ASSERT_TRUE(arl_attente::apresMinuteur(1000));
    // The encoding is still held at this point: more than a second of work without a row, because
    // the segmenter itself was already loaded. TearDown releases it.
    EXPECT_FALSE(montre("maskEnCours"));
}

TEST_F(MasquesIA, CancellingWhileTheModelLoadsDisarmsAndForgetsTheClicks) {
    ouvrir();
    fabrique.retenirChargement = true;
    w<QAbstractButton>("maskSegBtn")->click();
    // A click made before the model is there is remembered, which gives the cancellation something
    // to forget.
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.5, 0.5), true);
    ASSERT_TRUE(arl_dev::attendre([&] { return montre("maskEnCours"); }, 5000));
    w<QPushButton>("maskEnCoursAnnuler")->click();
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().designationArmee());
    EXPECT_FALSE(montre("maskEnCours"));
    // retenirChargement is still raised, so the load can end only if the cancel flag reached the
    // factory.
    ASSERT_TRUE(auRepos());
    EXPECT_TRUE(d().clics.isEmpty());
    EXPECT_FALSE(d().encodage);
    EXPECT_TRUE(params().masks.empty());
}

TEST_F(MasquesIA, AResultOfAnotherPhotoIsDropped) {
    ouvrir();
    w<QAbstractButton>("maskSegBtn")->click();
    ASSERT_TRUE(arl_dev::attendre([&] { return d().encodage && !d().occupee; }));
    seg().retenirDecodage = true;
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.5, 0.5), true);
    // The same record opened again counts as another photo: the running decode belongs to the
    // earlier opening, and equal ids do not make its result acceptable.
    vue->setPhoto(r);
    seg().retenirDecodage = false;
    ASSERT_TRUE(auRepos());
    // Gives a late result a chance to be delivered before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(params().masks.empty());
    EXPECT_EQ(etapes("Sélection automatique"), 0);
}

TEST_F(MasquesIA, TheDesignatedMaskFollowsTheListAndTheContent) {
    ouvrir(1);
    // Turned a quarter and cropped: the analysis still sees the whole photo in the mask frame.
    params().geometry.quarterTurns = 1;
    params().geometry.cropLeft = 0.2;
    params().geometry.cropRight = 0.9;
    // What the turned render on display looks like: upright.
    arl_dev::poserImageAffichee(*vue, QImage(700, 1500, QImage::Format_RGB32));
    w<QAbstractButton>("maskSegBtn")->click();
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.25, 0.5), true);
    ASSERT_TRUE(arl_dev::attendre([&] { return params().masks.size() == 2 && !d().occupee; }));
    // Same size as for the unturned photo: neither the quarter turn nor the crop to 0.2 - 0.9
    // reaches the picture given to the segmenter.
    EXPECT_EQ(seg().largeurEncodee.load(), 1024);
    EXPECT_EQ(seg().hauteurEncodee.load(), 682);
    EXPECT_NEAR(seg().prompts[0][0].x, 256, 1.5);
    EXPECT_NEAR(seg().prompts[0][0].y, 341, 1.5);
    // A copy, since the mask itself is rewritten by the next decode.
    const engine::ops::RasterMaskData premier = params().masks[1].raster;
    // The mask before it goes: the designation now writes index 0.
    vue->outil<OutilMasques>().deleteMaskAt(0);
    // The designated mask moved from index 1 to 0 in the list, and the designation's index has to
    // follow or the next result would go to the wrong place.
    EXPECT_EQ(d().masque, 0);
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.75, 0.5), true);
    ASSERT_TRUE(arl_dev::attendre([&] { return seg().decodages() == 2 && !d().occupee; }));
    ASSERT_EQ(params().masks.size(), 1u);
    // The last click is now at three quarters of the width, so the double's disc, and with it the
    // raster, has moved.
    EXPECT_FALSE(params().masks[0].raster == premier);
    // Its own mask deleted: the next decode makes a new one.
    vue->outil<OutilMasques>().deleteMaskAt(0);
    EXPECT_EQ(d().masque, -1);
    // The new brush mask takes index 0, the place the designated mask had. The next result must
    // add a mask of its own and leave the brush as it is.
    vue->outil<OutilMasques>().addMask(Type::Brush);
    vue->outil<OutilSelectionsIA>().clicDesignation(ecran(0.5, 0.5), true);
    ASSERT_TRUE(arl_dev::attendre([&] { return seg().decodages() == 3 && !d().occupee; }));
    ASSERT_EQ(params().masks.size(), 2u);
    EXPECT_EQ(params().masks[0].type, Type::Brush);
    EXPECT_EQ(params().masks[1].type, Type::Raster);
}

// ---- Landscape elements

TEST_F(MasquesIA, LandscapeClassUnderTheClickAndOneAnalysisPerPhoto) {
    fabrique.presents = {11};
    ouvrir();
    const auto info = [&] { return w<QLabel>("maskPaysageInfo")->text(); };
    // One full round: the button arms the tool, the click disarms it at once, and the analysis or
    // the kept result is then waited for.
    const auto cliquer = [&](double u, double v) {
        w<QAbstractButton>("maskPaysageBtn")->click();
        EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::ElementPaysage);
        vue->outil<OutilPointage>().pointer(ecran(u, v));
        EXPECT_EQ(vue->outil<OutilPointage>().genre(), OutilPointage::Aucun);
        EXPECT_TRUE(arl_dev::attendre([&] { return !vue->outil<ElementsPaysage>().selectionSemantiqueEnCours(); }));
        QCoreApplication::processEvents();
    };
    // The tree: vegetation, analysed now.
    cliquer(0.2, 0.8);
    // (0.2, 0.8) falls near cell (12, 32), in the bottom left where vegetation is at 0.9.
    ASSERT_EQ(params().masks.size(), 1u);
    EXPECT_EQ(params().masks[0].name, "Végétation");
    EXPECT_EQ(derniere(), "Végétation");
    ASSERT_EQ(params().masks[0].components.size(), 1u);
    // The raster sits in a component of the mask, where the click selection above writes it on the
    // mask itself.
    EXPECT_EQ(params().masks[0].components[0].type, Type::Raster);
    EXPECT_GT(params().masks[0].components[0].raster.width, 0);
    // Either decimal mark is accepted, as it depends on the locale the test runs under.
    EXPECT_TRUE(info().startsWith(QStringLiteral("Végétation : 25,0 % de l'image, en ")) ||
                info().startsWith(QStringLiteral("Végétation : 25.0 % de l'image, en ")))
        << info().toStdString();
    EXPECT_TRUE(info().endsWith(QStringLiteral(" s.")));
    // The sky at the top corner (2 x 2 cells there), from the kept analysis.
    cliquer(0.0, 0.0);
    ASSERT_EQ(params().masks.size(), 2u);
    EXPECT_EQ(params().masks[1].name, "Ciel");
    EXPECT_TRUE(info().endsWith(QStringLiteral(" % de l'image, analyse déjà faite."))) << info().toStdString();
    // The second click was answered from the first analysis, which holds the probabilities of both
    // classes.
    EXPECT_EQ(fabrique.paysageDouble->analyses.load(), 1);
    // The wall: no class above a third, nothing added.
    cliquer(0.8, 0.8);
    // (0.8, 0.8) falls near cell (48, 32), where both classes are at 0.3, under the third a class
    // needs to be recognised.
    EXPECT_EQ(params().masks.size(), 2u);
    EXPECT_EQ(info(), QStringLiteral("Aucun élément du paysage reconnu à cet endroit. Cliquez sur le ciel ou la "
                                     "végétation."));
    // Another photo is analysed again.
    vue->setPhoto(r);
    ouvrirBase();
    vue->outil<ElementsPaysage>().lancerSelectionSemantique(ai::ClasseSemantique::Vegetation, false, 0, 0);
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<ElementsPaysage>().selectionSemantiqueEnCours(); }));
    QCoreApplication::processEvents();
    // Opening a photo again, even the same record, drops the kept analysis.
    EXPECT_EQ(fabrique.paysageDouble->analyses.load(), 2);
}

TEST_F(MasquesIA, LandscapeWithoutSkyCancelAndMissingModel) {
    fabrique.presents = {11};
    fabrique.paysageDouble->sansCiel = true;
    ouvrir();
    vue->outil<ElementsPaysage>().selectionnerCiel();
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<ElementsPaysage>().selectionSemantiqueEnCours(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(params().masks.empty());
    // An absent class has its own message, taken from the same function the view uses so that the
    // wording is not repeated here.
    EXPECT_EQ(w<QLabel>("maskPaysageInfo")->text().toStdString(),
              ai::messageClasseAbsente(ai::ClasseSemantique::Ciel));
    // Cancelled during the analysis of another photo.
    vue->setPhoto(r);
    vue->onToolRailSelected(QStringLiteral("masks"));
    ouvrirBase();
    // Not lowered again in this test: the analysis can end only through the stop raised by the
    // cancel button.
    fabrique.paysageDouble->retenir = true;
    vue->outil<ElementsPaysage>().lancerSelectionSemantique(ai::ClasseSemantique::Vegetation, false, 0, 0);
    ASSERT_TRUE(vue->outil<ElementsPaysage>().selectionSemantiqueEnCours());
    EXPECT_TRUE(montre("maskPaysageCancelBtn"));
    w<QPushButton>("maskPaysageCancelBtn")->click();
    // The stop is a request. Until the analysis notices it, the label says it is pending and the
    // button is locked against a second press.
    EXPECT_EQ(w<QLabel>("maskPaysageInfo")->text(), QStringLiteral("Annulation en cours…"));
    EXPECT_FALSE(w("maskPaysageCancelBtn")->isEnabled());
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<ElementsPaysage>().selectionSemantiqueEnCours(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w<QLabel>("maskPaysageInfo")->text(), QStringLiteral("Analyse abandonnée. La photo n'a pas été modifiée."));
    EXPECT_TRUE(params().masks.empty());
    // Without the model the menu offers the installation.
    fabrique.presents.clear();
    // The caller owns the menu that is built here; the pointer deletes it at the end or when it is
    // replaced.
    std::unique_ptr<QMenu> menu(vue->outil<ElementsPaysage>().construireMenuPaysage());
    const QList<QAction*> actions = menu->actions();
    // A disabled line stating the situation, then the action that installs the model.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Modèle non installé"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("paysageInstaller"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Installer le modèle (160 Mo)"));
    // With it, the offered classes.
    fabrique.presents = {11};
    // Presence is read when the menu is built, so a new menu is needed to see the change.
    menu.reset(vue->outil<ElementsPaysage>().construireMenuPaysage());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Ciel"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Végétation"));
}

// ---- Depth masks

TEST_F(MasquesIA, DepthMaskTakesTheDepthLightAndGivesItBack) {
    ouvrir();
    // A reference into the session's settings: resetting l below resets the stored group, and what
    // selecting the mask writes is read through it.
    auto& l = params().lumiereProfondeur;
    l.porteeProfondeur = 30, l.sourceProfondeur = 0.6, l.sourceX = 0.25, l.sourceY = 0.75, l.porteeImage = 45;
    vue->outil<OutilMasques>().addMask(Type::Depth);
    ASSERT_EQ(params().masks.size(), 1u);
    const engine::LocalMask& m = params().masks[0];
    // The reach is the full width in percent, centred on the light's depth: 0.6 - 0.30 / 2 = 0.45
    // and 0.6 + 0.30 / 2 = 0.75.
    EXPECT_NEAR(m.depth.min, 0.45, 1e-12);
    EXPECT_NEAR(m.depth.max, 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(m.depth.feather, 0.1);
    EXPECT_DOUBLE_EQ(m.depth.volume.x, 0.25);
    EXPECT_DOUBLE_EQ(m.depth.volume.y, 0.75);
    // The image reach is a percentage and the radius a fraction: 45 becomes 0.45.
    EXPECT_DOUBLE_EQ(m.depth.volume.radius, 0.45);
    EXPECT_TRUE(m.depth.map.empty());  // no map yet

    l = engine::DevelopParams::LumiereProfondeur{};
    vue->outil<OutilMasques>().selectMask(0);
    // The way back: the middle of 0.45 and 0.75 is 0.6, and their distance 0.30 gives a reach of
    // 30.
    EXPECT_DOUBLE_EQ(l.sourceProfondeur, 0.6);
    EXPECT_DOUBLE_EQ(l.porteeProfondeur, 30);
    EXPECT_DOUBLE_EQ(l.porteeImage, 45);
    EXPECT_DOUBLE_EQ(l.sourceX, 0.25);

    // Without a volume nothing is read back.
    params().masks[0].depth.volume.radius = 0;
    // A radius of 0 means the mask has no volume, and its depth range alone must not move the
    // light.
    l = engine::DevelopParams::LumiereProfondeur{};
    vue->outil<OutilProfondeurCreative>().lireVolumeDepth();
    EXPECT_EQ(l, engine::DevelopParams::LumiereProfondeur{});
}

TEST_F(MasquesIA, DepthPlanesOfTheStoredMap) {
    ouvrir();
    // 0, 0.33, 0.5, 1 of a 4 x 1 map: full, edge, middle, far.
    ecrireCarte({0.0f, 0.33f, 0.5f, 1.0f}, 4, 1);
    struct Cas {
        // Numbers outside 0 to 2 are brought to the nearest plane: -3 gives the foreground and 7
        // the background.
        int plan;
        const char* nom;
        // Expected weights of the four map cells. In each cell the three planes add up to 255, as
        // 128 + 127 + 0 at depth 0.33, so neighbouring planes join without a gap or an overlap.
        std::vector<uint8_t> poids;
    };
    // At 0.33 the two neighbour planes meet at half weight each.
    const Cas cas[] = {{-3, "Profondeur\u00a0: premier plan", {255, 128, 0, 0}},
                       {1, "Profondeur\u00a0: plan moyen", {0, 127, 255, 0}},
                       {7, "Profondeur\u00a0: arrière-plan", {0, 0, 0, 255}}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.plan);
        const size_t avant = params().masks.size();
        vue->outil<OutilProfondeur>().ajouterMasqueProfondeur(k.plan);
        ASSERT_EQ(params().masks.size(), avant + 1);
        const engine::LocalMask& m = params().masks.back();
        EXPECT_EQ(m.type, Type::Raster);
        EXPECT_EQ(m.name, k.nom);
        ASSERT_EQ(m.components.size(), 1u);
        EXPECT_EQ(m.components[0].type, Type::Raster);
        EXPECT_EQ(m.components[0].raster.width, 4);
        // The 16-bit map rounds 0.33 to 21627 / 65535: within one level.
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(int(m.components[0].raster.weights[i]), int(k.poids[i]), 1) << i;
        // The new mask is selected; its index is the number of masks there were before.
        EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), int(avant));
        EXPECT_EQ(derniere(), k.nom);
    }
}

TEST_F(MasquesIA, DepthPlaneOfAFlatMapAndWithoutAMap) {
    std::vector<float> plat(12, 0.4f);
    for (int plan = 0; plan < 3; ++plan) {
        const engine::ops::RasterMaskData r = rasterPlanProfondeur(plat.data(), 4, 3, plan);
        ASSERT_EQ(r.weights.size(), 12u);
        // A map of one single depth has no planes to separate: the foreground takes the whole
        // image and the two others stay empty, though 0.4 lies beyond the 0.33 edge of the test
        // above.
        for (uint8_t p : r.weights) EXPECT_EQ(p, plan == 0 ? 255 : 0);
    }
    // No map, no depth model: explained, nothing committed.
    ouvrir();
    vue->outil<OutilProfondeur>().ajouterMasqueProfondeur(0);
    EXPECT_TRUE(params().masks.empty());
    EXPECT_EQ(vue->scheduler().messageRendu(),
              QStringLiteral("Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la "
                             "section Flou d'objectif, une fois (92 Mo)."));
    // An unreadable map counts as none.
    std::ofstream(vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString(), std::ios::binary) << "pas une carte";
    vue->outil<OutilProfondeur>().ajouterMasqueProfondeur(0);
    // The file exists at the expected path but cannot be read as a map, so nothing is added to the
    // list.
    EXPECT_TRUE(params().masks.empty());
}

TEST_F(MasquesIA, AtmosphereKeepsAMapReferenceOnlyWhileAMaskUsesFog) {
    ouvrir();
    ecrireCarte({0.2f, 0.8f}, 2, 1);
    const std::string carte = vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString();
    params().masks.resize(1);
    // A fog density above 0 on one mask is enough to need the depth map, even with the photo's own
    // atmosphere group at rest.
    params().masks[0].effets.atmosphere.densite = 20;
    // The lens blur refers to the map already: nothing added.
    params().flouObjectif.carte = carte;
    // Fills or clears the atmosphere group's map reference from the current settings. It is called
    // again after each change below, as changing the settings alone does not update it.
    vue->outil<OutilProfondeurCreative>().assurerCarteAtmosphereMasques();
    EXPECT_TRUE(params().atmosphere.carte.empty());
    params().flouObjectif.carte.clear();
    vue->outil<OutilProfondeurCreative>().assurerCarteAtmosphereMasques();
    EXPECT_EQ(params().atmosphere.carte, carte);
    // The path and the fingerprint of the map are stored together.
    EXPECT_FALSE(params().atmosphere.empreinteCarte.empty());
    // No mask uses fog: a resting group loses its stale reference, a used one keeps it.
    params().masks[0].effets.atmosphere.densite = 0;
    // The group's own density now uses the map, so its reference stays although the mask no longer
    // needs it.
    params().atmosphere.densite = 5;
    vue->outil<OutilProfondeurCreative>().assurerCarteAtmosphereMasques();
    EXPECT_EQ(params().atmosphere.carte, carte);
    params().atmosphere.densite = 0;
    vue->outil<OutilProfondeurCreative>().assurerCarteAtmosphereMasques();
    // Compared as a whole group: path and fingerprint are both gone, and an unused atmosphere is
    // again equal to its defaults.
    EXPECT_EQ(params().atmosphere, engine::AtmosphereSettings{});
}

}  // namespace
}  // namespace vantorel
