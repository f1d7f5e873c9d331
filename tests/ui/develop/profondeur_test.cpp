// The develop view's depth tools with model doubles: the expected map path
// and laying it into settings, the estimation with its result, failure and
// late cancel, the lens-blur section's states, focus pick and brush, the
// canvas point, the depth view with its held D, and the installer texts.

#include "tests/support/installation_pilotee.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/core_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "ai/estimateur_profondeur.h"
#include "catalog/resources/catalog_resources.h"
#include "ai/installation/model_installer.h"
#include "ai/reserve_modeles.h"
#include "engine/model/depth_map.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/slider_row.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/catalog/resources/test_png.h"

namespace vantorel {
namespace {

using arl_dev::attendre;
using arl_dev::DevTest;

// depth = row / (H - 1) at the plane's size; may wait for a release or fail.
class EstimateurRampe final : public ai::EstimateurProfondeur {
public:
    // While true, estimer() stays in its loop of 2 ms sleeps until the flag is cleared or a stop
    // is asked. It is atomic because a test changes it while a run is in progress on another
    // thread.
    std::atomic<bool> retenir{false};
    // True while estimer() is in its hold loop. A test that has set retenir and then sees this
    // flag knows the run has reached the model and can be stopped there.
    std::atomic<bool> enAttente{false};
    // When not empty, a run that isn't stopped fails with this text. It is a plain string, so set
    // or clear it between runs, not during one.
    std::string echec;
    // The stop is tested before echec, so a stopped run returns false and leaves *erreur and
    // *carte untouched. progression, arret and mesure may be null; carte is written without a
    // check, and erreur must be given once echec is set.
    bool estimer(const ai::PlanF32& image, ai::CarteProfondeur* carte, ai::MesureProfondeur* mesure,
                 ai::ArretProfondeur* arret, std::atomic<int>* progression, std::string* erreur) override {
        if (progression) progression->store(2);
        enAttente = true;
        while (retenir && !(arret && arret->demande())) QThread::msleep(2);
        enAttente = false;
        // The hold loop ends for either of two reasons, so the stop is asked for again here. This
        // also catches a stop in a run that was not held.
        if (arret && arret->demande()) return false;
        if (!echec.empty()) {
            *erreur = echec;
            return false;
        }
        *carte = {image.width, image.height, {}};
        // Values go in row by row, width values per row. A plane 40 rows high runs from 0/39 = 0
        // to 39/39 = 1; the division needs at least two rows.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) carte->valeurs.push_back(float(y) / float(image.height - 1));
        // A fixed size, unrelated to the image given. The estimation test finds these two numbers
        // again in the success message.
        if (mesure) *mesure = {770, 518};
        return true;
    }
};

// Hands out one shared estimator in place of a real model, so a test can hold it, make it fail or
// watch it from outside the view.
class FabriqueRampe final : public ai::FabriqueOutilsIA {
public:
    // Shared ownership keeps the flags readable after the view is destroyed, which the test of the
    // view gone during a run relies on.
    std::shared_ptr<EstimateurRampe> estimateur = std::make_shared<EstimateurRampe>();
    std::shared_ptr<ai::EstimateurProfondeur> profondeur(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>*) override {
        return estimateur;
    }
    // Any id other than 14 is reported absent. With the factory installed, the section therefore
    // offers estimation instead of installation.
    bool present(const ai::ModelStore&, ai::ModelId id) const override { return id == 14; }
};

class Profondeur : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // Set before the view is created and pointing inside the test's own folder, so the model
        // store does not depend on what the machine has installed. TearDown removes the variable
        // again.
        qputenv("ARL_PROFONDEUR_MAGASIN", QByteArray::fromStdString(dossier.file("magasin")));
        ai::ReserveModeles::instance()->liberer();
        c = catalogue();
        original = dossier.file("a.dng");
        // Three bytes that cannot be decoded as a photo. The file still has to exist, because the
        // expected map path is derived from its size and modification time.
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original);
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
        // The lens-blur section, made after the first frame, is there.
        vue->construction().avancerTout(true);
        // The 3:2 shape matters later: without a map, the brush grid takes its proportions from
        // this image.
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    void TearDown() override {
        // A run still in progress is allowed to end before the view goes. The check on vue is
        // needed because one test destroys the view itself, and e() would then dereference null.
        if (vue) attendre([&] { return !e().estimationLancee; });
        vue.reset();
        // The factory was installed by address and is a member of this fixture, so it is withdrawn
        // before the fixture is destroyed, and after the view that uses it.
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        qunsetenv("ARL_PROFONDEUR_MAGASIN");
    }
    // Dereferences vue, so it must not be called after vue.reset().
    OutilProfondeur& e() { return vue->outil<OutilProfondeur>(); }
    // Gives direct access to the settings. Writing through it does not refresh the section, which
    // is why the tests call majEtatFlouObjectif() afterwards.
    engine::DevelopParams::FlouObjectif& flou() { return vue->session().params().flouObjectif; }
    // Asked again at each call, so the result follows the current photo and its file. Keep a copy
    // before changing photo if the earlier path is still needed.
    std::string attendu() { return vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString(); }
    // Label of the newest history step, or an empty string without any. Pending writes are waited
    // for first, otherwise the step just made could be missing from the catalogue.
    std::string derniere() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }
    void poserBase() {
        // The decode of the stand-in file fails and clears the base: after that.
        EXPECT_TRUE(attendre([&] { return !vue->chargement().enCours(); }));
        // The estimation reads this base. Its 40 rows are what the height of the written map is
        // compared with.
        auto base = std::make_shared<ImageBuffer>();
        base->width = 60, base->height = 40;
        base->pixels.assign(60 * 40 * 3, 20000);
        vue->scheduler().base() = base;
    }
    // Runs one estimation to its end. pourFlou is set before the launch and decides whether the
    // result also switches the lens blur on.
    void estimer(bool pourFlou) {
        e().estimationPourFlou = pourFlou;
        vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
        // Both conditions are needed: the launch flag has dropped and the phase is back to 0, so
        // the outcome has been handled and its message can be read. phase is tested for null
        // before it is loaded.
        ASSERT_TRUE(attendre([&] { return !e().estimationLancee && e().phase && e().phase->load() == 0; }));
    }
    // Writes the same ramp as the estimator: 3 x 2 gives 0, 0, 0, 1, 1, 1. h must be at least 2
    // because of the division by h - 1.
    void ecrireRampe(const std::string& chemin, int w, int h) {
        ai::CarteProfondeur m{w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.valeurs.push_back(float(y) / float(h - 1));
        std::string erreur;
        ASSERT_TRUE(ai::ecrireCarteProfondeurPng(chemin, m, &erreur, false)) << erreur;
    }
    // The map at the expected path, laid into the lens blur and switched on.
    void carteFlouPrete(int w = 3, int h = 2) {
        // The file comes first, since the fingerprint set below is computed from it. The refresh
        // comes last, so that the section sees path, fingerprint and switch together.
        ecrireRampe(attendu(), w, h);
        flou().carte = attendu();
        flou().empreinteCarte = ai::empreinteCarteProfondeur(attendu());
        flou().actif = true;
        vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    }
    // Follows Qt's rules for mouse events: a move names no button but lists b as held, and a
    // release names b but lists none as held. sendEvent delivers at once, so the effect can be
    // checked on the next line.
    void souris(QEvent::Type t, const QPointF& p, Qt::MouseButton b = Qt::LeftButton) {
        QMouseEvent ev(t, p, vue->mapToGlobal(p), t == QEvent::MouseMove ? Qt::NoButton : b,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
        QApplication::sendEvent(vue.get(), &ev);
    }
    // Sends the key straight to the view, without Qt's shortcut handling. repetee marks the event
    // as an auto-repeat of a key held down.
    void touche(QEvent::Type t, int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repetee = false) {
        QKeyEvent ev(t, k, m, QStringLiteral("d"), repetee);
        QApplication::sendEvent(vue.get(), &ev);
    }
    // Turns a fraction of the photo's rectangle into a position in the view, the reverse of
    // pointNormaliseMasques(). For example, (0.5, 0.6) is the middle across and 60 % of the way
    // down.
    QPointF ecran(double u, double v) {
        const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
        return vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::string original;
    std::unique_ptr<DevelopView> vue;
    FabriqueRampe fabrique;
};

// ---- Paths and laying a map into settings

// A photo of a restored catalogue: the view shows only a map its binding
// handed out for that photo and its original, never reads a path the
// settings name, and takes the group's map for the empty path; a change to
// the resource file ends it.
TEST_F(DevTest, RestoredCatalogueShowsOnlyTheMapsItsBindingHandedOut) {
    testres::TempDir racine;
    testres::RecoverySet jeu(racine.path());
    const std::filesystem::path original = racine.path() / "a.raw";
    testres::writeFile(original, "raw photo content");
    const std::string cle = jeu.addResource("depth", testpng::greyPng16(2, 2, {0, 100, 60000, 65535}, {2}));
    // This value serves as a key into the binding. The test creates no file at that path, so a map
    // returned for it can only come from the restored set.
    const std::string valeur = "/Photos/Lib.vtcat.profondeur/7-0123456789abcdef.png";
    // The use ties the map to photo 7 and to the hash of the original's content, so these bytes
    // must be the ones written to a.raw above.
    jeu.addDepthUse(cle, valeur, 7, resources::sha256("raw photo content"));
    jeu.seal();
    std::string chemin = (jeu.dir / "catalogue.vtcat").string();
    std::string erreur;
    const std::shared_ptr<const resources::CatalogResources> liaison =
        resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(liaison) << erreur;
    // A valid map outside the set, which settings could name.
    const std::string dehors = (racine.path() / "dehors.png").string();
    ai::CarteProfondeur rampe{3, 2, {0.f, 0.f, 0.f, 1.f, 1.f, 1.f}};
    ASSERT_TRUE(ai::ecrireCarteProfondeurPng(dehors, rampe, &erreur, false)) << erreur;

    PhotoRecord r;
    r.id = 7;
    r.file_path = original.string();
    r.resources = liaison;
    DevelopView vue;
    vue.setPhoto(r);
    vue.session().params().flouObjectif.carte = valeur;
    EXPECT_EQ(vue.outil<OutilProfondeur>().chargerCarteProfondeurUi(valeur), nullptr);  // not handed out yet
    EXPECT_EQ(vue.outil<OutilProfondeur>().chargerCarteProfondeurUi(dehors), nullptr);

    // This call is the handing out. Before it the view answers null for the same value; after it
    // the view returns the very same object, since the comparison is between pointers.
    const auto carte = liaison->depth(valeur, "", 7, original.string(), &erreur);
    ASSERT_TRUE(carte) << erreur;
    EXPECT_EQ(vue.outil<OutilProfondeur>().chargerCarteProfondeurUi(valeur), carte);
    EXPECT_EQ(vue.outil<OutilProfondeur>().chargerCarteProfondeurUi(""), carte);
    EXPECT_EQ(vue.outil<OutilProfondeur>().chargerCarteProfondeurUi(dehors), nullptr);
    PhotoRecord autre = r;
    autre.id = 8;  // not the map's owner
    DevelopView vueAutre;
    vueAutre.setPhoto(autre);
    vueAutre.session().params().flouObjectif.carte = valeur;
    EXPECT_EQ(vueAutre.outil<OutilProfondeur>().chargerCarteProfondeurUi(valeur), nullptr);

    // Without a binding the same outside file is read.
    PhotoRecord libre = r;
    libre.resources = nullptr;
    DevelopView vueLibre;
    vueLibre.setPhoto(libre);
    const auto lue = vueLibre.outil<OutilProfondeur>().chargerCarteProfondeurUi(dehors);
    ASSERT_NE(lue, nullptr);
    EXPECT_EQ(lue->largeur, 3);

    // substr(6) drops the first six characters of the key, and the file name gets its own "depth-"
    // instead. The map is still held by carte here, yet the view must stop returning it once the
    // file has changed.
    testres::writeFile(jeu.dir / ("external-resources/depth-" + cle.substr(6) + ".png"), "changed");
    EXPECT_EQ(vue.outil<OutilProfondeur>().chargerCarteProfondeurUi(valeur), nullptr);
}

// Recomputes the file name independently of the tool, then goes through the cases of
// poserCarteProfondeur(): file absent, file present, fingerprint taken from the settings, pair
// already complete, and photo file gone.
TEST_F(Profondeur, ExpectedPathIsTheCataloguesWithThePhotoFingerprint) {
    struct stat st {};
    ASSERT_EQ(::stat(original.c_str(), &st), 0);
    // FNV-1a on 64 bits, fed with the size, the modification time and then the bytes of the path.
    // The order is part of the result: swapping two inputs gives another file name.
    uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3ULL;
    };
    mix(uint64_t(st.st_size));
    // Whole nanoseconds, so a file rewritten within the same second still gets another path where
    // the file system records fractions.
    mix(uint64_t(int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec));
    for (unsigned char ch : original) h = (h ^ ch) * 0x100000001b3ULL;
    // Sixteen digits and the closing zero. The padding in the format keeps the leading zeros, so
    // the name has a constant width.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(attendu(), c->catalogPath() + ".profondeur/" + std::to_string(r.id) + "-" + hex + ".png");

    // Expected file absent: false, pair unchanged.
    std::string chemin = "x", empreinte = "y";
    EXPECT_FALSE(vue->outil<OutilProfondeur>().poserCarteProfondeur(&chemin, &empreinte));
    EXPECT_EQ(chemin + empreinte, "xy");
    // Present: the path, and the file's fingerprint or the group's for the same path.
    ecrireRampe(attendu(), 3, 2);
    chemin.clear(), empreinte.clear();
    ASSERT_TRUE(vue->outil<OutilProfondeur>().poserCarteProfondeur(&chemin, &empreinte));
    EXPECT_EQ(chemin, attendu());
    EXPECT_EQ(empreinte, ai::empreinteCarteProfondeur(attendu()));
    flou().carte = attendu();
    // Deliberately not the file's own fingerprint: finding it in the result shows that the group's
    // value was taken over rather than computed from the file.
    flou().empreinteCarte = "0123456789abcdef";
    empreinte.clear();
    ASSERT_TRUE(vue->outil<OutilProfondeur>().poserCarteProfondeur(&chemin, &empreinte));
    EXPECT_EQ(empreinte, "0123456789abcdef");
    // Holding the path and a fingerprint: true without touching the file.
    std::filesystem::remove(attendu());
    // chemin still holds the expected path from the call before, so with this value the pair is
    // complete.
    empreinte = "ffff";
    EXPECT_TRUE(vue->outil<OutilProfondeur>().poserCarteProfondeur(&chemin, &empreinte));
    EXPECT_EQ(empreinte, "ffff");

    // The photo file gone: no expected path, so no map and no estimation.
    std::filesystem::remove(original);
    EXPECT_EQ(attendu(), "");
    chemin.clear();
    EXPECT_FALSE(vue->outil<OutilProfondeur>().poserCarteProfondeur(&chemin, &empreinte));
    // With a base in place, the launch gets past the check for a first render, and the message is
    // the one about the missing original.
    poserBase();
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    EXPECT_FALSE(e().estimationLancee);
    EXPECT_EQ(e().message, QStringLiteral("La carte ne peut pas être conservée\u00a0: l'original ou le dossier du "
                                          "catalogue est introuvable."));
}

// ---- Estimation

TEST_F(Profondeur, EstimationWritesTheMapAndLaysItWhereItIsUsed) {
    ai::installerFabriqueOutilsIA(&fabrique);
    // No base has been set yet, so the launch gives only the request to wait for the first render.
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    EXPECT_EQ(e().message, QStringLiteral("Attendez le premier rendu de la photo, puis estimez sa profondeur."));
    poserBase();
    vue->session().params().lumiereProfondeur.avant = 0.5;  // in use: gets the map
    vue->session().params().masks.push_back({});
    vue->session().params().masks.back().type = engine::LocalMask::Type::Depth;
    // Launched as if from the button: the map is laid into the lens blur, but actif keeps its
    // value of false.
    estimer(false);
    // The time taken varies from run to run, so only the text before and after it is compared.
    ASSERT_TRUE(e().message.startsWith(QStringLiteral("Carte de profondeur estimée en "))) << e().message.toStdString();
    EXPECT_TRUE(e().message.endsWith(QStringLiteral(" s (entrée du modèle 770 × 518).")));
    const std::string chemin = attendu();
    ai::CarteProfondeur lue;
    ASSERT_TRUE(ai::lireCarteProfondeurPng(chemin, &lue, nullptr));
    // The rows of the base, not the 1000 of the displayed image.
    EXPECT_EQ(lue.hauteur, 40);
    EXPECT_FLOAT_EQ(lue.valeurs.back(), 1.f);
    const engine::DevelopParams& p = vue->session().params();
    EXPECT_EQ(p.flouObjectif.carte, chemin);
    EXPECT_EQ(p.flouObjectif.empreinteCarte, ai::empreinteCarteProfondeur(chemin));
    EXPECT_FALSE(p.flouObjectif.actif);  // a button's run leaves the blur as it was
    EXPECT_EQ(p.lumiereProfondeur.carte, chemin);
    EXPECT_EQ(p.atmosphere.carte, "");  // density 0, no map: untouched
    EXPECT_EQ(p.masks.back().depth.map, chemin);
    // The path also went to the lens blur and the light, but the newest history step carries the
    // mask's label.
    EXPECT_EQ(derniere(), "Masque Depth · carte posée");
    // The tool keeps the estimator it obtained from the factory after the run has ended.
    EXPECT_EQ(e().estimateur, fabrique.estimateur);

    // The automatic re-estimation switches the blur on under its own label.
    estimer(true);
    EXPECT_TRUE(vue->session().params().flouObjectif.actif);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The label may be on either of the two newest steps, so both are read. The size is asserted
    // first because h[1] is indexed below.
    const auto h = c->developHistory(r.id, 2);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_TRUE(h[0].label == "Flou d'objectif · profondeur estimée" || h[1].label == "Flou d'objectif · profondeur estimée");
}

TEST_F(Profondeur, FailureCancelAndLateCancelLeaveThePhotoAlone) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    vue->session().params().masks.push_back({});
    vue->session().params().masks.back().type = engine::LocalMask::Type::Depth;
    // The writes are completed before counting, so a step still on its way cannot arrive later and
    // distort the comparison at the end.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const std::size_t pas = c->developHistory(r.id, 100).size();

    fabrique.estimateur->echec = "image incohérente (RGB attendu)";
    estimer(false);
    // The estimator's own text reaches the user unchanged.
    EXPECT_EQ(e().message, QStringLiteral("image incohérente (RGB attendu)"));
    fabrique.estimateur->echec.clear();

    // Cancel while the model runs; a second launch meanwhile is ignored.
    fabrique.estimateur->retenir = true;
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    ASSERT_TRUE(attendre([&] { return fabrique.estimateur->enAttente.load(); }));
    // Kept for comparison: if the second launch is really ignored, the running estimation still
    // has this same stop object.
    const auto arret = e().arret;
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    EXPECT_EQ(e().arret, arret);
    vue->outil<OutilProfondeur>().annulerEstimationProfondeur();
    // The stop button is disabled once the stop has been asked for, and is available again after
    // the run has ended.
    EXPECT_FALSE(e().arreter->isEnabled());
    // retenir is still true here, so it is the stop that lets the held model leave its loop.
    ASSERT_TRUE(attendre([&] { return !e().estimationLancee && e().phase->load() == 0; }));
    EXPECT_TRUE(e().arreter->isEnabled());
    EXPECT_EQ(e().message, QStringLiteral("Estimation abandonnée. La photo n'a pas été modifiée."));
    // Without this the next run would be held again and would not reach the writing of its map.
    fabrique.estimateur->retenir = false;

    // Cancel after the map was written: the map stays on disk, nothing is laid.
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    // The loop below sleeps without running the event loop. The worker can finish and write the
    // map, while its outcome is not yet handled on this thread, and a stop asked at that moment is
    // the late one. The limit of 20 s keeps a stuck worker from blocking the test.
    QElapsedTimer t;
    t.start();
    while (e().tacheEstimation.enCours() && t.elapsed() < 20000) QThread::msleep(2);
    e().arret->demander();
    ASSERT_TRUE(attendre([&] { return e().phase->load() == 0; }));
    // This is what sets the late stop apart from the earlier one: the file exists, although
    // neither the settings nor the history mention it.
    EXPECT_TRUE(std::filesystem::exists(attendu()));
    EXPECT_EQ(e().message, QStringLiteral("Estimation abandonnée. La photo n'a pas été modifiée."));
    EXPECT_EQ(vue->session().params().flouObjectif.carte, "");
    EXPECT_EQ(vue->session().params().masks.back().depth.map, "");
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 100).size(), pas);
}

TEST_F(Profondeur, ResultForAPhotoLeftMeanwhileIsDropped) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    fabrique.estimateur->retenir = true;
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    ASSERT_TRUE(attendre([&] { return fabrique.estimateur->enAttente.load(); }));
    // Taken before the change of photo, since attendu() then answers for the new one.
    const std::string ancien = attendu();
    const PhotoRecord autre = photo(*c, original);
    vue->setPhoto(autre);
    // Released only once the other photo is in place, so the result is certain to arrive for a
    // photo that has been left.
    fabrique.estimateur->retenir = false;
    ASSERT_TRUE(attendre([&] { return !e().estimationLancee && e().phase->load() == 0; }));
    EXPECT_TRUE(std::filesystem::exists(ancien));
    EXPECT_EQ(vue->session().params().flouObjectif.carte, "");
}

TEST_F(Profondeur, TheViewGoneDuringAnEstimationStopsItAndChangesNothing) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const std::size_t pas = c->developHistory(r.id, 100).size();
    fabrique.estimateur->retenir = true;
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    ASSERT_TRUE(attendre([&] { return fabrique.estimateur->enAttente.load(); }));
    // The held model sees the stop; the view waits for it and goes.
    vue.reset();
    // Still readable because the fixture shares the estimator. retenir has not been cleared yet,
    // so the model left its loop through the stop and not by being released.
    EXPECT_FALSE(fabrique.estimateur->enAttente.load());
    fabrique.estimateur->retenir = false;
    // Whatever the task still posted is then delivered by processEvents(). With the view gone, it
    // must not add a history step.
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    EXPECT_EQ(c->developHistory(r.id, 100).size(), pas);
}

// ---- Lens-blur section

TEST_F(Profondeur, SectionStatesFollowTheModelAndTheMap) {
    // No factory is installed yet, so the section sees no model and offers the installation
    // instead of the estimation.
    vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    EXPECT_EQ(e().etat->text().toStdString(),
              "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la section Flou "
              "d'objectif, une fois (92 Mo).");
    EXPECT_FALSE(e().installer->isHidden());
    EXPECT_EQ(e().installer->text(), QStringLiteral("Installer le modèle (92 Mo)"));
    EXPECT_TRUE(e().estimer->isHidden());

    ai::installerFabriqueOutilsIA(&fabrique);
    vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    EXPECT_TRUE(e().installer->isHidden());
    EXPECT_FALSE(e().estimer->isHidden());
    EXPECT_EQ(e().etat->text(), QStringLiteral("Aucune carte de profondeur pour cette photo. Le flou ne s'applique pas."));
    // The model alone is not enough: without a map the settings stay disabled.
    EXPECT_FALSE(e().reglages->isEnabled());

    carteFlouPrete();
    // The text is set even though the label is hidden. Once the map is ready the line carries no
    // warning and takes no room.
    EXPECT_EQ(e().etat->text(), QStringLiteral("Carte de profondeur prête (3 × 2)."));
    EXPECT_TRUE(e().etat->isHidden());
    EXPECT_TRUE(e().reglages->isEnabled());
    EXPECT_EQ(e().estimer->text(), QStringLiteral("Estimer de nouveau"));
    // The six values sort to 0, 0, 0, 1, 1, 1. The upper of the two middle ones is 1, which the
    // slider shows as 100.
    EXPECT_EQ(e().plan->value(), 100.0);  // plan < 0: the map's upper median (row 1 of 2)

    // Each case damages one thing in a map that was ready: its fingerprint, its file or its path.
    // All three must disable the settings, each with its own explanation.
    struct Cas {
        const char* nom;
        std::function<void()> poser;
        QString texte;
    } const cas[] = {
        {"replaced", [&] { flou().empreinteCarte = "0000000000000000"; },
         QStringLiteral("La carte de profondeur a été remplacée\u00a0: estimez-la de nouveau. Le flou ne s'applique pas.")},
        {"deleted", [&] { std::filesystem::remove(attendu()); },
         QStringLiteral("Carte de profondeur introuvable\u00a0: estimez-la de nouveau. Le flou ne s'applique pas.")},
        {"stale", [&] { flou().carte = dossier.file("ancienne.png"); },
         QStringLiteral("La photo a changé depuis l'estimation\u00a0: la carte n'est plus valable. Le flou ne s'applique "
                        "pas tant qu'elle n'est pas recalculée.")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Rebuilds the complete state at each pass, because the case before has removed the file
        // or changed the path.
        carteFlouPrete();
        k.poser();
        // Matters to the "stale" case: the file it names must exist, otherwise the map would count
        // as not found instead of out of date.
        ecrireRampe(dossier.file("ancienne.png"), 3, 2);
        flou().actif = false;  // no automatic re-estimation here
        vue->outil<OutilProfondeur>().majEtatFlouObjectif();
        EXPECT_EQ(e().etat->text(), k.texte);
        EXPECT_FALSE(e().etat->isHidden());
        EXPECT_FALSE(e().reglages->isEnabled());
    }
}

TEST_F(Profondeur, StaleMapReestimatesOncePerPhoto) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    ecrireRampe(dossier.file("ancienne.png"), 3, 2);
    flou().carte = dossier.file("ancienne.png");
    // The blur is on and the model present, so the refresh below starts the estimation by itself,
    // without a click.
    flou().actif = true;
    vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    ASSERT_TRUE(attendre([&] { return flou().carte == attendu(); })) << e().message.toStdString();
    EXPECT_EQ(derniere(), "Flou d'objectif · profondeur estimée");
    // An unchanged number after the second refresh shows that no other re-estimation was scheduled
    // for this photo.
    const quint64 gen = e().generationReestimation;
    flou().carte = dossier.file("ancienne.png");
    vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    // Runs the event loop for a moment, so that a launch put off until later would have begun
    // before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(e().estimationLancee);
    EXPECT_EQ(e().generationReestimation, gen);
}

TEST_F(Profondeur, ToolResetUnchecksItsButtonAndFocusPickSetsThePlane) {
    ai::installerFabriqueOutilsIA(&fabrique);
    // Four rows give the depths 0, 1/3, 2/3 and 1, so the focus pick can land on a value between
    // the ends.
    carteFlouPrete(3, 4);
    // The signal is emitted directly because activated stands for a choice by the user; setting
    // the index from code does not send it.
    emit e().modePinceau->activated(0);
    // In outil, 0 means no tool, 1 the sharp brush, 2 the blur brush and 3 the focus pick.
    EXPECT_EQ(e().outil, 1);
    EXPECT_TRUE(e().ajouter->isChecked());
    // Switching the blur off must also drop the tool in use, and the button and the list must then
    // show that none is selected.
    flou().actif = false;
    vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    EXPECT_EQ(e().outil, 0);
    EXPECT_FALSE(e().ajouter->isChecked());
    EXPECT_EQ(e().modePinceau->currentIndex(), -1);

    flou().actif = true;
    vue->outil<OutilProfondeur>().majEtatFlouObjectif();
    e().pipette->setChecked(true);
    EXPECT_EQ(e().outil, 3);
    // The press alone sets the plane and ends the pick; no release is needed.
    souris(QEvent::MouseButtonPress, ecran(0.5, 0.6));
    EXPECT_EQ(e().outil, 0);
    EXPECT_FALSE(e().pipette->isChecked());
    EXPECT_FLOAT_EQ(float(flou().plan), 2.f / 3.f);  // row trunc(0.6 * 4) = 2 of a 4-row ramp
    EXPECT_EQ(derniere(), "Flou d'objectif · plan net");
}

TEST_F(Profondeur, BrushStrokeIsOneStepAndEscapeOrOtherButtonsBehave) {
    ai::installerFabriqueOutilsIA(&fabrique);
    carteFlouPrete();
    flou().carte = "";  // no map to size the grid: 512 x 341 from the displayed image
    flou().empreinteCarte = "";
    e().outil = 1;
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const std::size_t pas = c->developHistory(r.id, 100).size();
    // The last argument is true for the first dab and false for one that continues the same
    // stroke.
    vue->outil<OutilProfondeur>().peindreCorrectionFlou(QPointF(0.0, 0.5), true);  // half outside on the left
    // The long side gets 512 cells and the short one follows the shape of the image: 512 x 1000 /
    // 1500 = 341.3, cut to 341.
    EXPECT_EQ(e().grilleL, 512);
    EXPECT_EQ(e().grilleH, 341);
    // The weights are stored row by row. A height of 0.5 falls in row 170 of 341, and column 0 is
    // the centre of the dab, while column 200 lies outside its reach.
    EXPECT_GT(e().poidsNette[170 * 512 + 0], 0.99f);
    EXPECT_EQ(e().poidsNette[170 * 512 + 200], 0.f);
    // The settings receive the weights while the stroke is still going on. The history step comes
    // with terminerTraitFlou().
    EXPECT_GT(flou().nette.width, 0);
    EXPECT_TRUE(flou().floue.weights.empty());
    e().outil = 2;
    vue->outil<OutilProfondeur>().peindreCorrectionFlou(QPointF(0.0, 0.5), false);  // the blur brush takes the sharp weights back
    EXPECT_EQ(e().poidsNette[170 * 512 + 0], 0.f);
    EXPECT_GT(e().poidsFloue[170 * 512 + 0], 0.99f);
    EXPECT_GT(flou().floue.width, 0);
    vue->outil<OutilProfondeur>().terminerTraitFlou();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // Two dabs, with a change of brush between them, still make one step. Its label is that of the
    // sharp zone the stroke began with, although outil was 2 at the end.
    EXPECT_EQ(c->developHistory(r.id, 100).size(), pas + 1);
    EXPECT_EQ(derniere(), "Flou d'objectif · zone nette au pinceau");

    // A right click is not the tool's; Escape without a stroke leaves the tool.
    carteFlouPrete();
    e().outil = 1;
    // Given straight to the filter instead of being sent, so its answer can be read: false lets
    // the event pass on, true keeps it for the tool.
    QMouseEvent droit(QEvent::MouseButtonPress, ecran(0.5, 0.5), vue->mapToGlobal(ecran(0.5, 0.5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    EXPECT_FALSE(vue->outil<OutilProfondeur>().filtrerEvenementFlouObjectif(&droit));
    QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(vue->outil<OutilProfondeur>().filtrerEvenementFlouObjectif(&echap));
    EXPECT_EQ(e().outil, 0);
    // Erasing empties the painted zones, and the button is disabled because nothing is left to
    // erase.
    e().effacer->click();
    EXPECT_TRUE(flou().floue.weights.empty());
    EXPECT_FALSE(e().effacer->isEnabled());
}

// ---- Canvas point

TEST_F(Profondeur, CanvasPointOnTheFrameAndOutside) {
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    const QPointF dernier = vue->outil<OutilMasques>().pointNormaliseMasques(vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.right(), rr.top())));
    // QRect::right() is the last pixel inside, left + width - 1, so the fraction stays just below
    // 1. With a width of 900 it would be 899/900.
    EXPECT_DOUBLE_EQ(dernier.x(), double(rr.width() - 1) / rr.width());
    EXPECT_DOUBLE_EQ(dernier.y(), 0.0);
    // One pixel further is outside the photo, which is reported as (-1, -1) and not as a fraction
    // of 1 or more.
    EXPECT_EQ(vue->outil<OutilMasques>().pointNormaliseMasques(vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.right() + 1, rr.top()))), QPointF(-1, -1));
    // No room to show a photo: an empty display rectangle.
    DevelopView vide;
    vide.resize(0, 0);
    // Checks that the case really occurs. An empty rectangle leaves no width to divide by, so
    // every point must give the value for outside.
    ASSERT_TRUE(vide.outil<OutilMasques>().afficheMasques().isEmpty());
    for (const QPointF& p : {QPointF(0, 0), QPointF(700, 450)}) EXPECT_EQ(vide.outil<OutilMasques>().pointNormaliseMasques(p), QPointF(-1, -1));
}

// ---- Depth view

TEST_F(Profondeur, HeldDShowsTheMapUnlessTypingAndShiftDToggles) {
    // Shortcuts and keyboard focus need an active window, and both are used further down.
    vue->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vue.get()));
    QAction* action = vue->findChild<QAction*>(QStringLiteral("actionVueProfondeur"));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_D));
    // No map: nothing switches on.
    action->trigger();
    EXPECT_FALSE(vue->outil<OutilProfondeur>().vueActive);
    touche(QEvent::KeyPress, Qt::Key_D);
    EXPECT_FALSE(vue->outil<OutilProfondeur>().vueActive);
    // Closes the press above, so the next part begins with the key up.
    touche(QEvent::KeyRelease, Qt::Key_D);

    // A 3 x 2 map, depth 0.25 on its first row: byte 191.
    ai::CarteProfondeur m{3, 2, {0.25f, 0.25f, 0.25f, 1.f, 0.f, 0.5f}};
    ASSERT_TRUE(ai::ecrireCarteProfondeurPng(attendu(), m, nullptr, false));
    // A key held down can produce repeated releases and presses. The depth view must survive them
    // and end only with the real release.
    struct Pas {
        QEvent::Type type;
        bool repetee;
        bool active;
    } const pas[] = {{QEvent::KeyPress, false, true},
                     {QEvent::KeyRelease, true, true},
                     {QEvent::KeyPress, true, true},
                     {QEvent::KeyRelease, false, false}};
    for (const Pas& p : pas) {
        touche(p.type, Qt::Key_D, Qt::NoModifier, p.repetee);
        EXPECT_EQ(vue->outil<OutilProfondeur>().vueActive, p.active);
    }
    touche(QEvent::KeyPress, Qt::Key_D);
    const QImage img = vue->outil<OutilProfondeur>().image;
    // The picture has the size of the map, not that of the display.
    ASSERT_EQ(img.size(), QSize(3, 2));
    ASSERT_EQ(img.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(img.constScanLine(0)[0], 191);
    EXPECT_EQ(img.constScanLine(1)[0], 0);
    EXPECT_EQ(img.constScanLine(1)[1], 255);
    touche(QEvent::KeyRelease, Qt::Key_D);

    // Ctrl+D is let through; Shift+D reaches the action's toggle.
    touche(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(vue->outil<OutilProfondeur>().vueActive);
    // keyClick goes through Qt's shortcut handling, which touche() does not, so this reaches the
    // action bound to Shift+D.
    QTest::keyClick(vue.get(), Qt::Key_D, Qt::ShiftModifier);
    EXPECT_TRUE(vue->outil<OutilProfondeur>().vueActive);
    QTest::keyClick(vue.get(), Qt::Key_D, Qt::ShiftModifier);
    EXPECT_FALSE(vue->outil<OutilProfondeur>().vueActive);
    // D typed in a text field is the field's letter.
    auto* champ = new QLineEdit(vue.get());
    champ->show();
    champ->setFocus();
    // The focus may arrive late, and until then the letter would not be tested in the field.
    ASSERT_TRUE(attendre([&] { return QApplication::focusWidget() == champ; }, 2000));
    QTest::keyClick(champ, Qt::Key_D);
    EXPECT_EQ(champ->text(), QStringLiteral("d"));
    EXPECT_FALSE(vue->outil<OutilProfondeur>().vueActive);
    // The action still works while the text field has the focus; what the field keeps for itself
    // is the typed letter.
    action->trigger();
    EXPECT_TRUE(vue->outil<OutilProfondeur>().vueActive);
    // The map gone: the view falls back to the photo.
    std::filesystem::remove(attendu());
    vue->outil<OutilProfondeur>().majVueProfondeur();
    EXPECT_FALSE(vue->outil<OutilProfondeur>().vueActive);
    EXPECT_TRUE(vue->outil<OutilProfondeur>().image.isNull());
}

TEST_F(Profondeur, DepthImageFollowsTheCrop) {
    ai::CarteProfondeur m{100, 50, std::vector<float>(5000, 0.f)};
    ASSERT_TRUE(ai::ecrireCarteProfondeurPng(attendu(), m, nullptr, false));
    vue->outil<OutilProfondeur>().basculerVueProfondeur(true);
    ASSERT_EQ(vue->outil<OutilProfondeur>().image.size(), QSize(100, 50));
    vue->session().params().geometry.angleDeg = 5;  // straightening alone keeps the image
    // A QImage gets another cache key when its content is changed or replaced, so an equal key
    // shows that the picture was not built again.
    const qint64 cle = vue->outil<OutilProfondeur>().image.cacheKey();
    vue->outil<OutilProfondeur>().majVueProfondeur();
    EXPECT_EQ(vue->outil<OutilProfondeur>().image.cacheKey(), cle);
    // Cutting off the left half leaves 50 of the 100 columns and all 50 rows. The angle of 5
    // degrees is still set and does not alter that size.
    vue->session().params().geometry.cropLeft = 0.5;
    vue->outil<OutilProfondeur>().majVueProfondeur();
    EXPECT_EQ(vue->outil<OutilProfondeur>().image.size(), QSize(50, 50));
}

// ---- Busy indicator

TEST_F(Profondeur, BusyIndicatorSitsAfterItsButtonAndRepeatsTheLabel) {
    QWidget colonne;
    auto* lv = new QVBoxLayout(&colonne);
    // In a vertical layout, as outside any layout, the call with no label adds no indicator.
    auto* seul = new QPushButton(QStringLiteral("b"), &colonne);
    seul->setObjectName(QStringLiteral("seul"));
    lv->addWidget(seul);
    attacherRondEtat(seul, nullptr);
    attacherRondEtat(new QPushButton(&colonne), nullptr);  // outside any layout
    EXPECT_EQ(colonne.findChildren<AttenteRonde*>().size(), 0);

    QWidget ligne;
    auto* lh = new QHBoxLayout(&ligne);
    auto* b = new QPushButton(QStringLiteral("Annuler"), &ligne);
    b->setObjectName(QStringLiteral("arret"));
    auto* apres = new QPushButton(QStringLiteral("x"), &ligne);
    lh->addWidget(b);
    lh->addWidget(apres);
    QLabel label(QStringLiteral("Estimation en cours… 2 s"));
    b->hide();  // hidden before it was ever shown
    attacherRondEtat(b, &label);
    // The container takes the button's object name followed by "Rond", so "arret" gives
    // "arretRond".
    auto* conteneur = ligne.findChild<QWidget*>(QStringLiteral("arretRond"));
    ASSERT_TRUE(conteneur);
    // The button is at 0 and the indicator comes directly after it, which moves the other button
    // to 2.
    EXPECT_EQ(lh->indexOf(conteneur), 1);
    // Shown before the visibility checks: in a parent that is not shown, isVisible() would be
    // false whatever the button's state.
    ligne.show();
    EXPECT_FALSE(conteneur->isVisible());
    b->show();
    EXPECT_TRUE(conteneur->isVisible());
    b->hide();
    EXPECT_FALSE(conteneur->isVisible());
    auto* rond = conteneur->findChild<AttenteRonde*>();
    ASSERT_TRUE(rond);
    EXPECT_EQ(rond->toolTip(), label.text());
    label.setText(QStringLiteral("Annulation en cours…"));
    // Stands for the pointer resting on the indicator. After this event the tooltip repeats the
    // label's current text, not the one it had when attached.
    QHelpEvent aide(QEvent::ToolTip, QPoint(1, 1), rond->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(rond, &aide);
    EXPECT_EQ(rond->toolTip(), QStringLiteral("Annulation en cours…"));
}

// ---- Installation

TEST_F(Profondeur, InstallerTextsFollowProgressAndOutcome) {
    // The test plays the installer's part: it decides when progress, failure and success arrive.
    // As a local object it must outlast its use, hence the reset on the last line.
    arl_test::InstallationPilotee transport;
    ModelInstaller::remplacerInstallateur(transport.fonction());
    vue->outil<OutilProfondeur>().installerModeleProfondeur();
    // Shown as soon as the call returns, before any progress has been reported.
    EXPECT_EQ(e().message, QStringLiteral("Téléchargement…"));
    ASSERT_TRUE(transport.attendreAppels(1));
    const QString libelle = QString::fromStdString(ai::infoDuModele(14)->titre) + QString::fromUtf8(" · Téléchargement");
    // A total of 0 means the size is not known, so no amounts are shown. Otherwise both are cut to
    // whole units of 1048576 bytes: 1048575 is one byte short of the first and reads 0.
    struct Cas {
        qint64 fait, total;
        QString texte;
    } const cas[] = {{5, 0, libelle + QStringLiteral("…")},
                     {10 << 20, 92 << 20, libelle + QStringLiteral("\u00a0: 10 Mo sur 92")},
                     {1048575, 92 << 20, libelle + QStringLiteral("\u00a0: 0 Mo sur 92")}};
    for (const Cas& k : cas) {
        transport.progression(ai::PhaseInstallation::Telechargement, k.fait, k.total);
        // Progress reaches the message through the event loop, so the text is waited for. The
        // limit of 2 s makes a wrong text fail quickly.
        ASSERT_TRUE(attendre([&] { return e().message == k.texte; }, 2000)) << e().message.toStdString();
    }
    vue->outil<OutilProfondeur>().installerModeleProfondeur();  // busy: ignored
    EXPECT_EQ(e().message, cas[2].texte);
    transport.finir(ai::EtatInstallation::SourceIndisponible, "source muette");
    const QString echec = QString::fromStdString(ai::infoDuModele(14)->titre) + QStringLiteral("\u00a0: source muette");
    ASSERT_TRUE(attendre([&] { return e().message == echec; }, 2000)) << e().message.toStdString();
    // After a failure the button offers another try, and the launch below is accepted again.
    EXPECT_EQ(e().installer->text(), QStringLiteral("Réessayer"));
    // With a null first argument the text comes back alone, without a model title in front.
    EXPECT_EQ(ModelInstaller::libelleInstallation(nullptr, QStringLiteral("x")), QStringLiteral("x"));
    vue->outil<OutilProfondeur>().installerModeleProfondeur();
    ASSERT_TRUE(transport.attendreAppels(2));
    transport.finir(ai::EtatInstallation::Installe);
    ASSERT_TRUE(attendre(
        [&] { return e().message == QStringLiteral("Modèle installé. Estimez la profondeur de la photo."); }, 2000));
    // Takes the double out before transport goes out of scope, so that later installations do not
    // call into it.
    ModelInstaller::remplacerInstallateur({});
}

}  // namespace
}  // namespace vantorel
