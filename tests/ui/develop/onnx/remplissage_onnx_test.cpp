// The develop view's generative fill and deblur on the runtime: the fixture
// graphs installed as the models in a store under a temporary
// $XDG_DATA_HOME, the fill and its preparation installed as the program
// installs them, the deblur through the program's runner.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>

#include <algorithm>
#include <thread>

#include "ai/avancement_deflou.h"
#include "ai/model_store.h"
#include "ai/runtime/outil_generatif.h"
#include "ai/runtime/restauration.h"
#include "engine/ops/detail/neural_detail.h"
#include "tests/ai/runtime/graphes_test_support.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/apercus_ia/apercus_ia.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

using ai::essai::copierGraphe;

// The program's runner, with the deblur's tile counters sampled while it runs.
class ExecuteurEchantillonne final : public ai::ExecuteurModeles {
public:
    bool present(const ai::ModelStore& store, ai::ModelId id) const override { return onnx.present(store, id); }
    // Runs the wrapped runner on the calling thread while a second thread polls the deblur's
    // counters. The call blocks until the model is done, so the counters' passing values can only
    // be caught from another thread. The result, the output plane and the error text are the
    // wrapped runner's own.
    bool executer(const ai::ModelStore& store, ai::ModelId id, const ai::PlanF32& in, ai::PlanF32* out,
                  std::string* error, const CancelToken* cancel) override {
        // The flag is a local that the sampling thread reads by reference, so that thread has to
        // be joined before this function returns.
        std::atomic<bool> fini{false};
        std::thread echantillons([&] {
            while (!fini.load()) {
                int faites = 0, total = 0;
                ai::avancementDeflou(&faites, &total);
                // The maxima are members, not locals: they run over every call made during a test,
                // so a later pass with fewer tiles can't lower what an earlier one reached.
                totalMax = std::max(totalMax.load(), total);
                faitesMax = std::max(faitesMax.load(), faites);
                if (faites > total) incoherent = true;
                std::this_thread::yield();
            }
        });
        const bool ok = onnx.executer(store, id, in, out, error, cancel);
        // Set before the join: the sampling loop has no other way out, and joining first would
        // wait for ever.
        fini = true;
        echantillons.join();
        // Counted once the run is over and whatever its result, so a failed run counts as a call
        // too.
        ++appels;
        return ok;
    }
    ai::ExecuteurOnnx onnx;
    // Atomic because the sampling thread writes the maxima and the flag while the test's own
    // thread may read them.
    std::atomic<int> appels{0}, totalMax{0}, faitesMax{0};
    std::atomic<bool> incoherent{false};
};

// Holds the temporary store, the sampled runner and the render engine that the view works with.
// SetUp hands out raw pointers to these members and a callback that captures the fixture, so
// TearDown has to take them all back before the members are destroyed.
class VueSurLeRuntime : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        // The members are built before SetUp runs, so XDG_DATA_HOME already names the temporary
        // directory when the default root is asked for here.
        const ai::ModelStore store(ai::ModelStore::racineParDefaut());
        copierGraphe("generatif_encodeur.onnx", store.cheminAmont(ai::kModeleGeneratifEncodeur));
        copierGraphe("generatif_denoiseur.onnx", store.cheminAmont(ai::kModeleGeneratifDenoiseur));
        copierGraphe("generatif_decodeur.onnx", store.cheminAmont(ai::kModeleGeneratifDecodeur));
        copierGraphe("deflou_nafnet.onnx", store.cheminAmont(ai::kModeleDeflou));
        // As the program does at start-up.
        installerRemplissageGeneratif(
            [](const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie, std::string* erreur,
               const CancelToken* annulation, std::atomic<int>* avancement, uint32_t graine,
               ai::RelevePhasesGeneratif* releve) {
                // The arguments change order here: the tool passes the image first and the seed
                // near the end, while the function takes the store, the seed and the progress
                // counter first.
                return ai::remplir(ai::ModelStore(ai::ModelStore::racineParDefaut()), graine, avancement, image,
                                   masque, sortie, erreur, annulation, releve);
            },
            [this](const CancelToken* annulation) {
                std::string erreur;
                const bool ok = ai::preparerSessionsGeneratif(ai::ModelStore(ai::ModelStore::racineParDefaut()),
                                                              &erreur, annulation);
                // Raised after the sessions were tried and whether or not they opened, so a count
                // of 1 means that the preparer has finished, not that it succeeded.
                ++preparations;
                return ok;
            });
        // The runner and the factory are registered by address. Both are members of the fixture,
        // and the pointers stay registered until TearDown puts null in their place.
        ai::installerExecuteurModeles(&executeur);
        ai::installerFabriqueOutilsIA(&fabrique);
        // Emptied before and after each test: a deblurred result left from another one could spare
        // the runner a pass, and the deblur test counts exactly two calls.
        engine::ops::viderCacheDeflou();
        rendu::MoteurRendu::installer(moteurRendu.moteur());
        c = catalogue();
        a = photo(*c, dossier.file("a.dng"));
        vue = std::make_unique<DevelopView>();
        vue->resize(1200, 800);
        vue->scheduler().changerDelais(0, 280);
        vue->setCatalog(c);
    }
    // The order matters. The view goes first so that it starts no more work, then the task queues
    // and pools are drained, and only then are the engine, the runner, the factory and the
    // callbacks withdrawn, since a job still running could be using them.
    void TearDown() override {
        vue.reset();
        taches::attendreTout();
        QThreadPool::globalInstance()->waitForDone();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
        ai::installerExecuteurModeles(nullptr);
        ai::installerFabriqueOutilsIA(nullptr);
        installerRemplissageGeneratif(nullptr, nullptr);
        engine::ops::viderCacheDeflou();
    }
    // Opens the photo the normal way, then swaps its decoded base for a uniform buffer of the
    // given size. The tests thus choose the picture's size, 320 by 240 or 800 by 600, without
    // needing a file of that size.
    void ouvrir(int w, int h) {
        vue->setPhoto(a);
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().chargementBaseEnCours(); }));
        // Everything the opening started has to end before the base is replaced; a decode
        // finishing later could put its own picture back over the uniform one.
        taches::attendreTout();
        QThreadPool::globalInstance()->waitForDone();
        vantorel::taches::attendrePool(vue->scheduler().poolDecodage());
        // Work finished on other threads may have posted its result to this one. A few short
        // rounds of the event loop deliver those before the base is touched.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        vue->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(w, h));
        // Replacing the base draws nothing by itself, so a render is asked for and waited on until
        // there is an image and the scheduler is idle.
        vue->scheduleRender();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().image().isNull() && calme(); }));
    }
    bool calme() const { return !vue->scheduler().apercuEnCours() && !vue->scheduler().gesteEnCours(); }
    // Gives a reference to the tool's live state, fetched again at each call, so the lambdas that
    // wait on it see the values change.
    const OutilRemplissageGeneratif::Etat& e() { return vue->outil<OutilRemplissageGeneratif>().etat(); }
    // Paints one horizontal stroke at mid-height, from 0.4 to 0.6 across, through the same three
    // calls as a drag: start, extend, end. It stays well away from the top left corner, whose
    // pixel later serves as the reference grey.
    void peindre() {
        vue->outil<OutilRemplissageGeneratif>().commencerTrait(QPointF(0.4, 0.5));
        vue->outil<OutilRemplissageGeneratif>().prolongerTrait(QPointF(0.6, 0.5));
        vue->outil<OutilRemplissageGeneratif>().terminerTrait();
    }

    // Declared before the environment guard, whose initialiser takes the directory's path. Members
    // are destroyed in reverse, so the guard goes before the directory does.
    ai::essai::DossierTemporaire donnees{"vue-runtime"};
    ai::essai::Environnement xdg{"XDG_DATA_HOME", donnees.chemin().c_str()};
    ExecuteurEchantillonne executeur;
    ai::FabriqueOutilsOnnx fabrique;
    // Atomic because the preparer raises it in the background while the test polls it.
    std::atomic<int> preparations{0};
    arl_rendu::MoteurTest moteurRendu;
    std::shared_ptr<Catalog> c;
    PhotoRecord a;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(VueSurLeRuntime, AFillRunsTheModelsToTheEndAndStoresItsPatch) {
    ouvrir(320, 240);
    vue->outil<OutilRemplissageGeneratif>().entrer();
    // Checks that the three copied graphs are where the tool looks for its weights; without them
    // there would be nothing to prepare or run.
    ASSERT_TRUE(vue->outil<OutilRemplissageGeneratif>().poidsPresents());
    // The installed preparer opens the three graphs in the background.
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return preparations.load() == 1 && !e().preparationLancee; },
                                         60000));
    // Read only after both conditions of the wait: the counter is raised inside the preparer,
    // before the tool has dealt with its result, so the counter alone would be too early a signal.
    EXPECT_TRUE(e().preparationReussie);
    peindre();
    // Taken before the launch. The generation has to pass this value for the wait below to know
    // that this run has ended, and not an earlier state.
    const std::uint64_t fin = e().tache->generation();
    int pasVus = 0;
    vue->outil<OutilRemplissageGeneratif>().lancer();
    ASSERT_TRUE(vue->outil<OutilRemplissageGeneratif>().calculVisible());
    ASSERT_TRUE(arl_rendu::attendreRendu(
        [&] {
            // Qt shows a bar whose range is 0 to 0 as busy, with no step to read, so the value is
            // sampled only once the maximum is set.
            if (e().barre->maximum() > 0) pasVus = std::max(pasVus, e().barre->value());
            return e().tache->generation() > fin && !e().calculLance;
        },
        120000));
    // Every step of the schedule ran and was counted.
    EXPECT_EQ(e().pasTotal, int(ai::pasDeTempsGeneratif(20, 0.99f, nullptr).size()));
    // The expected total comes from the schedule function itself, so the test follows the number
    // of steps it really yields for these arguments.
    EXPECT_EQ(e().avancement->load(), e().pasTotal);
    // Only an upper bound: the bar is looked at between events, and quick steps can pass unseen.
    EXPECT_LE(pasVus, e().pasTotal);
    ASSERT_EQ(vue->session().params().genFills.size(), 1u) << vue->outil<OutilRemplissageGeneratif>().message().toStdString();
    const engine::DevelopParams::GenFill& f = vue->session().params().genFills[0];
    EXPECT_GT(f.side, 0u);
    // The patch is a square with three values for each pixel: a side of 64 would need 64 x 64 x 3
    // = 12288 of them. Its mask has the same side.
    EXPECT_EQ(f.px.size(), size_t(f.side) * f.side * 3);
    EXPECT_EQ(f.mask.width, int32_t(f.side));
    // The models changed the painted pixels: the photo is a single grey.
    const QColor gris = vue->scheduler().image().pixelColor(0, 0);
    // Keeps the largest gap of any channel to the reference grey over the whole patch. Asking for
    // more than 2 leaves room for rounding, which alone could shift a grey by a level.
    int ecartMax = 0;
    for (size_t i = 0; i + 2 < f.px.size(); i += 3)
        ecartMax = std::max({ecartMax, std::abs(int(f.px[i]) - gris.red()), std::abs(int(f.px[i + 1]) - gris.green()),
                             std::abs(int(f.px[i + 2]) - gris.blue())});
    EXPECT_GT(ecartMax, 2);
}

// Cancels right after the launch and checks both sides of the outcome: no patch in the parameters,
// and the painted zone still there for another try.
TEST_F(VueSurLeRuntime, ACancelledFillStoresNothing) {
    ouvrir(320, 240);
    vue->outil<OutilRemplissageGeneratif>().entrer();
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !e().preparationLancee; }, 60000));
    peindre();
    const std::uint64_t fin = e().tache->generation();
    vue->outil<OutilRemplissageGeneratif>().lancer();
    ASSERT_TRUE(vue->outil<OutilRemplissageGeneratif>().calculVisible());
    vue->outil<OutilRemplissageGeneratif>().annuler();
    // The token is set at once, but the computation stops only when it next looks at it, hence the
    // wait that follows.
    EXPECT_TRUE(e().annulation->cancelled());
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return e().tache->generation() > fin && !e().calculLance; }, 120000));
    EXPECT_LT(e().avancement->load(), e().pasTotal);  // stopped before the end
    EXPECT_TRUE(vue->session().params().genFills.empty());
    // The message promises that the zone is kept, so the mask is checked along with the text.
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().masquePeint());
    EXPECT_EQ(vue->outil<OutilRemplissageGeneratif>().message(),
              QStringLiteral("Remplissage annulé, la zone est conservée\u00a0: relancez ou effacez-la."));
    EXPECT_FALSE(vue->outil<OutilRemplissageGeneratif>().calculVisible());
}

// Follows the deblur from the card's button state to the picture on screen, with the sampled
// runner counting the passes and the tiles.
TEST_F(VueSurLeRuntime, TheDeblurCardRunsTheInstalledGraphTileByTile) {
    // Limits the quick pass's side, so that it differs from the full pass on the 800 by 600 base.
    // The guard is local to this test.
    ai::essai::Environnement cote{"ARL_DEFLOU_APERCU_COTE", "200"};
    ouvrir(800, 600);  // two by two tiles of the full pass
    vue->outil<OutilApercusIA>().majEtatDeflou();
    PanneauEdition& pe = vue->panneauEdition();
    // isHidden is used because the view is never shown here: isVisible would be false for every
    // widget and prove nothing.
    ASSERT_TRUE(pe.installerDeflou->isHidden());
    // Kept for the last check, which compares it with the picture shown after the deblur.
    const QImage avant = vue->scheduler().image();
    vue->outil<OutilApercusIA>().appliquerDeflou();
    // Set at the start, cleared once the full result was handled.
    ASSERT_TRUE(vue->outil<OutilApercusIA>().etat().deflouEnCours());
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->outil<OutilApercusIA>().etat().deflouEnCours(); }, 120000));
    // The quick pass and the full one, the full one over several tiles.
    EXPECT_EQ(executeur.appels.load(), 2);
    // Lower bounds, not exact counts: the sampler reads the counters at arbitrary moments and can
    // miss values, even though the full pass has four tiles.
    EXPECT_GE(executeur.totalMax.load(), 2);
    EXPECT_GE(executeur.faitesMax.load(), 1);
    EXPECT_FALSE(executeur.incoherent.load());
    // Started at -1 so that the zeros expected below can only have been written by the call.
    int faites = -1, total = -1;
    ai::avancementDeflou(&faites, &total);
    EXPECT_EQ(faites, 0);
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(vue->session().params().detail.neuralDeblur);
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return calme(); }));
    EXPECT_EQ(pe.infoDeflou->text(),
              QStringLiteral("Aperçu défloué à jour. L'export appliquera le même traitement en pleine résolution."));
    // The graph's output, not the grey base, is on screen.
    const QImage affiche = vue->outil<OutilApercusIA>().apercuDebruitage();
    // The deblurred picture is read from the same preview slot as the denoised one.
    ASSERT_FALSE(affiche.isNull());
    EXPECT_EQ(affiche.size(), QSize(800, 600));
    // Both sides are brought to one format first: images of different formats compare as unequal
    // whatever their pixels, which would let the check pass for nothing.
    EXPECT_NE(affiche.convertToFormat(QImage::Format_RGB888), avant.convertToFormat(QImage::Format_RGB888));
}

}  // namespace
}  // namespace vantorel
