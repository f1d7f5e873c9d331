// The AI denoise and deblur previews: a neural-stage runner double that
// box-blurs, holds until released or cancelled, fails or throws stands for
// the models; the view's ordinary renders come from the engine double.

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <mutex>
#include <stdexcept>

#include "ai/image_tools.h"
#include "engine/ops/detail/neural_detail.h"
#include "tests/ai/presence_executeur.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/apercus_ia/apercus_ia.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// Each call notes its number and image size, waits while it is held, and then ends as cancelled,
// failed, thrown or blurred. The switches are atomic because a test changes them while a call runs
// on another thread.
class CoureurDouble : public ai::ExecuteurModeles {
public:
    // Flou succeeds, Echec returns false with a message and Exception throws, which gives the view
    // the three ways a run can end apart from being cancelled.
    enum Mode { Flou, Echec, Exception };
    std::atomic<bool> modeles{true};
    // Read after the hold, not on entry, so a test can choose how a call ends while that call is
    // already waiting.
    std::atomic<int> mode{Flou};
    std::atomic<bool> retenir{false};
    std::atomic<int> retenirDesLAppel{0};  // above 0: calls from that one on are held too
    std::atomic<int> appels{0};
    // Calls currently inside the hold loop. Tests wait for it to rise to know that a run has
    // really reached the model before they cancel it, change photo or close the view.
    std::atomic<int> enAttente{0};

    // Only the two models these previews use are reported, and both disappear together when
    // modeles is false.
    bool present(const ai::ModelStore&, ai::ModelId id) const override {
        return modeles.load() && (id == ai::kModeleDebruitage || id == ai::kModeleDeflou);
    }
    bool executer(const ai::ModelStore&, ai::ModelId, const ai::PlanF32& in, ai::PlanF32* out, std::string* error,
                  const CancelToken* cancel) override {
        // Numbers start at 1, which matches retenirDesLAppel: with 2 there, the first call passes
        // and the second is held.
        const int numero = ++appels;
        {
            // Recorded before the hold, so calls that end cancelled or failed are listed too.
            std::lock_guard<std::mutex> l(verrou);
            tailles.emplace_back(in.width, in.height);
        }
        ++enAttente;
        // Reads the switches afresh at each turn of the loop, so a release takes effect within
        // about a millisecond.
        const auto tenu = [&] {
            const int des = retenirDesLAppel.load();
            return retenir.load() || (des > 0 && numero >= des);
        };
        while (tenu() && !cancelRequested(cancel)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Lowered before the outcome is decided, so a cancelled call no longer counts as waiting.
        --enAttente;
        // Comes before the mode, so a cancelled call reports the cancel whatever outcome was set.
        if (cancelRequested(cancel)) {
            if (error != nullptr) *error = "traitement annule";
            return false;
        }
        if (mode.load() == Echec) {
            if (error != nullptr) *error = "le modele a echoue";
            return false;
        }
        if (mode.load() == Exception) throw std::runtime_error("refus du moteur");
        // A 3 x 3 box blur that also darkens, so the preview differs from any render.
        *out = in;
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    float s = 0;
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            // Coordinates are clamped at the edges, so n is 9 for every pixel; at
                            // the top left corner the corner pixel itself is counted four times.
                            const int xx = std::clamp(x + dx, 0, in.width - 1), yy = std::clamp(y + dy, 0, in.height - 1);
                            s += in.data[(size_t(yy) * in.width + xx) * 3 + c];
                            ++n;
                        }
                    // Halves the mean: a flat area at 0.8 comes out at 0.4. Sums are read from in
                    // and written to out, so pixels already blurred do not feed the next ones.
                    out->data[(size_t(y) * in.width + x) * 3 + c] = 0.5f * s / n;
                }
        return true;
    }
    // Returns a copy taken under the lock, since a run may still be adding sizes.
    std::vector<std::pair<int, int>> taillesVues() {
        std::lock_guard<std::mutex> l(verrou);
        return tailles;
    }

private:
    std::mutex verrou;
    std::vector<std::pair<int, int>> tailles;
};

// Opens a photo in a real view, with doubles for the model runner and the engine, and swaps in a
// small uniform base image so that sizes and pixels are known. Runs are followed with marque()
// before the launch and attendreFin() after it, which works whatever the speed of the run.
class ApercusIa : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        // These caches outlive a view and a test. A result left by another test could spare a
        // model call and upset the counts and sizes checked here.
        engine::ops::viderCacheDebruitage();
        engine::ops::viderCacheDeflou();
        // Both doubles are in place before the view exists, so that nothing the view starts while
        // opening a photo reaches the real ones.
        arl_test::installerExecuteurEtPresence(&coureur);
        rendu::MoteurRendu::installer(moteur_.moteur());
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"));
        autre = photo(*c, dossier.file("b.dng"));
        vue = std::make_unique<DevelopView>();
        vue->resize(1200, 800);
        vue->scheduler().changerDelais(0, 280);
        vue->setCatalog(c);
        ouvrir(r);
    }
    void TearDown() override {
        // A test that stopped at a failed assertion may leave a call held. The holds are lifted
        // first so that the waits below can end.
        coureur.retenir = false;
        coureur.retenirDesLAppel = 0;
        // The view goes first so that it starts nothing more, then the tasks and pools are
        // drained, and only then are the doubles removed. Work still running would otherwise use a
        // runner or an engine that belongs to this fixture and is about to be destroyed.
        vue.reset();
        taches::attendreTout();
        QThreadPool::globalInstance()->waitForDone();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
        arl_test::installerExecuteurEtPresence(nullptr);
        engine::ops::viderCacheDebruitage();
        engine::ops::viderCacheDeflou();
    }

    // Opens a photo and leaves the view at rest with a w by h base image. The default of 60 x 40
    // is the full size that the model sees in the tests.
    void ouvrir(const PhotoRecord& p, int w = 60, int h = 40) {
        vue->setPhoto(p);
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().chargementBaseEnCours(); }));
        // The stand-in file's failed decode and camera preparation answer
        // first: a late answer would drop the base set below.
        taches::attendreTout();
        QThreadPool::globalInstance()->waitForDone();
        vantorel::taches::attendrePool(vue->scheduler().poolDecodage());
        // Finished tasks hand their answers over through the event loop, so waiting for the
        // threads is not enough; a few turns deliver what is queued.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Replaces the base behind the view's back, which is why a render is requested and both
        // sections are refreshed by hand afterwards.
        vue->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(w, h));
        vue->scheduleRender();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().image().isNull() && calme(); }));
        vue->outil<OutilApercusIA>().majEtatDebruitage();
        vue->outil<OutilApercusIA>().majEtatDeflou();
    }
    // No preview render and no gesture render is under way, so the image on show will not be
    // replaced by either.
    bool calme() const { return !vue->scheduler().apercuEnCours() && !vue->scheduler().gesteEnCours(); }

    enum Calcul { Debruitage, Deflou };
    // Picks the task of one kind. Its generation grows with each launch, which is what marque()
    // and attendreFin() compare.
    taches::DerniereTache& tache(Calcul c) {
        auto& e = vue->outil<OutilApercusIA>().etat();
        return c == Debruitage ? *e.tacheDebruitage : *e.tacheDeflou;
    }
    // The number of runs of that kind started so far.
    std::uint64_t marque(Calcul c) { return tache(c).generation(); }
    // Waits for a run started after the mark to have had its result handled
    // by the view.
    bool attendreFin(Calcul c, std::uint64_t avant) {
        // Neither half is enough alone: the generation rises as soon as the run starts, and the
        // running flag is also false before the launch. With a mark of 3, the wait ends once the
        // generation is at least 4 and the flag has dropped again.
        return arl_rendu::attendreRendu([&] {
            const auto& e = vue->outil<OutilApercusIA>().etat();
            return tache(c).generation() > avant && !(c == Debruitage ? e.debruitageEnCours() : e.deflouEnCours());
        });
    }
    bool lancerEtAttendreDebruitage() {
        // The mark must be taken before the launch. Taken after it, the wait would look for a
        // further run that never comes.
        const std::uint64_t fin = marque(Debruitage);
        vue->outil<OutilApercusIA>().appliquerDebruitage();
        return attendreFin(Debruitage, fin);
    }
    // Labels of the photo's history steps, oldest first, so back() is the latest step. The
    // session's writes are waited for first, or a step just committed could be missing.
    std::vector<std::string> etapes() {
        std::vector<std::string> libelles;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        auto h = c->developHistory(r.id, 100);
        for (auto it = h.rbegin(); it != h.rend(); ++it) libelles.push_back(it->label);
        return libelles;
    }
    // Sets the exposure live, as a slider does.
    void exposer(double ev) {
        // Changes the settings without committing them, so it adds no history step and a test can
        // count the steps made by a run alone.
        vue->session().params().exposure = ev;
        vue->panneauEdition().montrerReglages();
        vue->onParamsEdited();
    }
    PanneauEdition& pe() { return vue->panneauEdition(); }
    QString info() { return pe().infoDebruitage->text(); }

    // The doubles are declared before the view, and members are destroyed in reverse order, so the
    // view never outlives them.
    CoureurDouble coureur;
    arl_rendu::MoteurTest moteur_;
    std::shared_ptr<Catalog> c;
    PhotoRecord r, autre;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(ApercusIa, FirstPreviewSwitchesTheDenoiseOnInOneStepAndIsShown) {
    ASSERT_FALSE(vue->session().params().detail.neuralNoise);
    QPushButton* comparer = vue->findChild<QPushButton*>(QStringLiteral("neuralCompareBtn"));
    ASSERT_NE(comparer, nullptr);
    EXPECT_TRUE(comparer->isHidden());  // no preview to compare yet
    // Held so that the state during the run can be read without racing the result.
    coureur.retenir = true;
    const std::uint64_t fin = marque(Debruitage);
    vue->outil<OutilApercusIA>().appliquerDebruitage();
    EXPECT_EQ(info(), QStringLiteral("Débruitage IA en cours… 0 s"));
    EXPECT_EQ(vue->scheduler().messageRendu(), QStringLiteral("Débruitage IA…"));
    EXPECT_FALSE(pe().annulerDebruitage->isHidden());
    EXPECT_FALSE(pe().calculDebruitage->isEnabled());
    EXPECT_TRUE(pe().minuteurDebruitage->isActive());
    // Counted while the model is still held; the step that switches the denoise on must come with
    // the result, not with the launch.
    const size_t avant = etapes().size();
    coureur.retenir = false;
    ASSERT_TRUE(attendreFin(Debruitage, fin));

    // Denoising calls the model once for this image, with no quick pass such as the deblur has.
    EXPECT_EQ(coureur.appels.load(), 1);
    EXPECT_TRUE(vue->session().params().detail.neuralNoise);
    EXPECT_TRUE(pe().debruitage->isChecked());
    // Launching the preview and switching the setting on make a single step, so one undo takes
    // back both.
    ASSERT_EQ(etapes().size(), avant + 1);
    EXPECT_EQ(etapes().back(), "Débruitage IA");
    EXPECT_TRUE(vue->outil<OutilApercusIA>().cacheValide());
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return calme(); }));
    // The double darkens the image, so this equality cannot come from an ordinary render that
    // happens to look the same.
    EXPECT_EQ(vue->scheduler().image(), vue->outil<OutilApercusIA>().apercuDebruitage());
    EXPECT_EQ(info(), QStringLiteral("Aperçu débruité à jour. L'export appliquera le même traitement en pleine "
                                     "résolution."));
    EXPECT_FALSE(pe().minuteurDebruitage->isActive());
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());
    EXPECT_TRUE(pe().annulerDebruitage->isHidden());
    EXPECT_FALSE(comparer->isHidden());
    EXPECT_EQ(comparer->text(), QStringLiteral("Voir l’avant"));
    // A later render of the same settings keeps showing the preview.
    vue->scheduleRender();
    // The count is read before waiting for a higher one, so the check below sees the image after a
    // new render and not the one already on show.
    const int rendus = moteur_.rendus.load();
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return moteur_.rendus.load() > rendus && calme(); }));
    EXPECT_EQ(vue->scheduler().image(), vue->outil<OutilApercusIA>().apercuDebruitage());
}

TEST_F(ApercusIa, AnEditDuringTheRunCommitsNothingAndMovingBackMakesTheCacheCurrent) {
    // The denoise is on and committed beforehand, so the run has no switch to make and any
    // additional step would be one it should not have committed.
    vue->session().params().detail.neuralNoise = true;
    vue->onParamsCommitted(QStringLiteral("Débruitage IA"));
    const size_t avant = etapes().size();
    coureur.retenir = true;
    const std::uint64_t fin = marque(Debruitage);
    vue->outil<OutilApercusIA>().appliquerDebruitage();
    // The model is working on an exposure of 0 while the settings move to 0.7, so the result
    // arrives already out of date.
    exposer(0.7);
    coureur.retenir = false;
    ASSERT_TRUE(attendreFin(Debruitage, fin));
    EXPECT_EQ(etapes().size(), avant);
    // An outdated result is kept, not thrown away: it is held in the cache but is neither valid
    // nor shown.
    EXPECT_FALSE(vue->outil<OutilApercusIA>().apercuDebruitage().isNull());
    EXPECT_FALSE(vue->outil<OutilApercusIA>().cacheValide());
    EXPECT_NE(vue->scheduler().image(), vue->outil<OutilApercusIA>().apercuDebruitage());
    EXPECT_TRUE(info().startsWith(QStringLiteral("Un réglage a changé depuis le dernier calcul"))) << info().toStdString();

    // Back at 0 the kept result is valid again at once, without another run. Validity therefore
    // comes from comparing settings, not from a mark set at the first change.
    exposer(0.0);
    EXPECT_TRUE(vue->outil<OutilApercusIA>().cacheValide());
    const int rendus = moteur_.rendus.load();
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return moteur_.rendus.load() > rendus && calme(); }));
    EXPECT_EQ(vue->scheduler().image(), vue->outil<OutilApercusIA>().apercuDebruitage());
}

TEST_F(ApercusIa, CancelledOrFailedRunsLeaveTheSettingsAlone) {
    // A cancelled run is held at the model and then stopped; a failed run goes straight through
    // and returns an error. Both must leave the settings, the history and the cache as they were,
    // and differ only in their text.
    struct Cas {
        CoureurDouble::Mode mode;
        bool annuler;
        const char* texte;
    };
    const Cas cas[] = {
        {CoureurDouble::Flou, true, "Débruitage IA annulé. L'image n'a pas été modifiée."},
        {CoureurDouble::Echec, false, "Le débruitage IA n'a pas abouti. L'image n'a pas été modifiée."},
    };
    for (const Cas& k : cas) {
        coureur.mode = k.mode;
        coureur.retenir = k.annuler;
        const size_t avant = etapes().size();
        const std::uint64_t fin = marque(Debruitage);
        vue->outil<OutilApercusIA>().appliquerDebruitage();
        if (k.annuler) {
            // The cancel has to reach a call that is already inside the model, not a run that has
            // yet to start.
            ASSERT_TRUE(arl_rendu::attendreRendu([&] { return coureur.enAttente.load() > 0; }));
            vue->outil<OutilApercusIA>().annulerDebruitage();
            EXPECT_EQ(info(), QStringLiteral("Annulation en cours…"));
            EXPECT_FALSE(pe().annulerDebruitage->isEnabled());
            // The elapsed time must stop here, so that nothing ticks over the cancelling message.
            EXPECT_FALSE(pe().minuteurDebruitage->isActive());
        }
        ASSERT_TRUE(attendreFin(Debruitage, fin));
        EXPECT_EQ(info(), QString::fromUtf8(k.texte));
        // The setting is switched on only by a result, so there is nothing to take back after a
        // cancel or a failure.
        EXPECT_FALSE(vue->session().params().detail.neuralNoise);
        EXPECT_FALSE(pe().debruitage->isChecked());
        EXPECT_EQ(etapes().size(), avant);
        EXPECT_TRUE(vue->outil<OutilApercusIA>().apercuDebruitage().isNull());
        EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());
    }
}

TEST_F(ApercusIa, AResultForAPhotoLeftIsDropped) {
    coureur.retenir = true;
    const std::uint64_t fin = marque(Debruitage);
    vue->outil<OutilApercusIA>().appliquerDebruitage();
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return coureur.enAttente.load() > 0; }));
    // The photo changes while the model is held, so the result belongs to a photo no longer shown.
    vue->setPhoto(autre);
    coureur.retenir = false;
    // The run still has to end for the view, even though its result is dropped; otherwise the
    // section would stay busy on the new photo.
    ASSERT_TRUE(attendreFin(Debruitage, fin));
    EXPECT_TRUE(vue->outil<OutilApercusIA>().apercuDebruitage().isNull());
    EXPECT_FALSE(vue->session().params().detail.neuralNoise);
    EXPECT_FALSE(pe().minuteurDebruitage->isActive());
    // The new photo may have a message of its own, so only the denoise text is ruled out.
    EXPECT_NE(vue->scheduler().messageRendu(), QStringLiteral("Débruitage IA…"));
    // etapes() reads the history of the first photo, the one the run was launched for; no denoise
    // step may appear there either.
    EXPECT_TRUE(etapes().empty() || etapes().back() != "Débruitage IA");
}

TEST_F(ApercusIa, TheViewGoneDuringARunStopsItAndDropsItsResult) {
    for (const Calcul k : {Debruitage, Deflou}) {
        SCOPED_TRACE(k == Debruitage ? "denoise" : "deblur");
        // The first round destroys the view, so the second builds it again as SetUp does.
        if (!vue) {
            vue = std::make_unique<DevelopView>();
            vue->resize(1200, 800);
            vue->scheduler().changerDelais(0, 280);
            vue->setCatalog(c);
            ouvrir(r);
        }
        coureur.retenir = true;
        // Kept as a starting level, to see this run's call arrive and later to see it gone.
        const int attente = coureur.enAttente.load();
        if (k == Debruitage) vue->outil<OutilApercusIA>().appliquerDebruitage();
        else vue->outil<OutilApercusIA>().appliquerDeflou();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return coureur.enAttente.load() > attente; }));
        // The held model sees its run stopped, and the view goes without a
        // result handed to it.
        vue.reset();
        // The hold is still on at this point, so the call can only have left it through a cancel,
        // and it did so before the destructor returned.
        EXPECT_EQ(coureur.enAttente.load(), attente);
        ASSERT_TRUE(taches::attendreTout());
        // Gives a late result the chance to be delivered; the empty history checked below shows
        // that none was committed.
        QCoreApplication::processEvents();
        coureur.retenir = false;
        EXPECT_TRUE(c->developHistory(r.id, 10).empty());
    }
}

TEST_F(ApercusIa, TheTwoPreviewsExcludeEachOther) {
    coureur.retenir = true;
    const std::uint64_t fin = marque(Debruitage);
    vue->outil<OutilApercusIA>().appliquerDebruitage();
    ASSERT_TRUE(vue->outil<OutilApercusIA>().etat().debruitageEnCours());
    // With a denoise held, both the other kind and a second denoise are refused rather than
    // queued. The single model call counted after the release confirms it.
    vue->outil<OutilApercusIA>().appliquerDeflou();
    vue->outil<OutilApercusIA>().appliquerDebruitage();
    EXPECT_FALSE(vue->outil<OutilApercusIA>().etat().deflouEnCours());
    // The section of the other kind is closed too, button and switch, so the refusal is visible
    // before a click.
    EXPECT_FALSE(pe().calculDeflou->isEnabled());
    EXPECT_FALSE(pe().deflou->isEnabled());
    coureur.retenir = false;
    ASSERT_TRUE(attendreFin(Debruitage, fin));
    EXPECT_EQ(coureur.appels.load(), 1);

    // The same rule the other way round: a deblur under way refuses a denoise.
    coureur.retenir = true;
    const std::uint64_t finDeflou = marque(Deflou);
    vue->outil<OutilApercusIA>().appliquerDeflou();
    ASSERT_TRUE(vue->outil<OutilApercusIA>().etat().deflouEnCours());
    vue->outil<OutilApercusIA>().appliquerDebruitage();
    EXPECT_FALSE(vue->outil<OutilApercusIA>().etat().debruitageEnCours());
    EXPECT_FALSE(pe().calculDebruitage->isEnabled());
    coureur.retenir = false;
    ASSERT_TRUE(attendreFin(Deflou, finDeflou));
}

TEST_F(ApercusIa, TheCompareButtonFollowsTheBeforeAfterState) {
    // The compare button is hidden until a preview exists, so one is computed first.
    ASSERT_TRUE(lancerEtAttendreDebruitage());
    QPushButton* b = vue->findChild<QPushButton*>(QStringLiteral("neuralCompareBtn"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->toolTip(), QStringLiteral("Compare avec la référence Avant/Après, sans modifier les réglages "
                                           "enregistrés."));
    EXPECT_FALSE(b->isEnabled());  // no before image yet
    vue->outil<OutilAvantApres>().basculerAffichage();     // the view's own toggle asks for it
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->outil<OutilAvantApres>().image().isNull(); }));
    // The button takes its state from the before/after tool when the section is refreshed, so the
    // refresh comes after the before image has arrived.
    vue->outil<OutilApercusIA>().majEtatDebruitage();
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(b->text(), QStringLiteral("Voir l’après"));
    // Clicking flips the check mark, and the before/after display must follow it.
    b->click();  // back to the after image
    EXPECT_FALSE(vue->outil<OutilAvantApres>().actif());
    vue->outil<OutilApercusIA>().majEtatDebruitage();
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(b->text(), QStringLiteral("Voir l’avant"));
    // A toggle that agrees with the view changes nothing.
    emit b->toggled(false);
    EXPECT_FALSE(vue->outil<OutilAvantApres>().actif());
    b->click();
    EXPECT_TRUE(vue->outil<OutilAvantApres>().actif());
    // The signal is sent again with the state already in force. A handler that merely flipped the
    // display would turn it off here; it has to compare the two states first.
    emit b->toggled(true);
    EXPECT_TRUE(vue->outil<OutilAvantApres>().actif());
}

TEST_F(ApercusIa, WithoutModelsTheSectionsOfferTheInstallationOrSayWhyNot) {
    coureur.modeles = false;
    // Two situations without models: reference fingerprints exist, so an installation can be
    // offered, or there are none and the section has to explain why it cannot.
    for (const bool sources : {true, false}) {
        SCOPED_TRACE(sources);
        // Sets the table of reference fingerprints for the whole process. The values are
        // placeholders, as nothing is installed in this test.
        ASSERT_TRUE(ai::poserEmpreintesDeReference(
            sources ? std::map<std::string, std::string>{{"denoise-nafnet.dtmodel", std::string(64, 'a')},
                                                         {"deflou-nafnet-gopro.dtmodel", std::string(64, 'a')}}
                    : std::map<std::string, std::string>{}));
        vue->outil<OutilApercusIA>().majEtatDebruitage();
        vue->outil<OutilApercusIA>().majEtatDeflou();
        EXPECT_FALSE(pe().installerDebruitage->isHidden());
        EXPECT_FALSE(pe().calculDebruitage->isEnabled());
        EXPECT_FALSE(pe().installerDeflou->isHidden());
        EXPECT_FALSE(pe().calculDeflou->isEnabled());
        // The install button is shown in both cases but can be used only when there is a
        // fingerprint to check the model against.
        EXPECT_EQ(pe().installerDebruitage->isEnabled(), sources);
        EXPECT_EQ(pe().installerDeflou->isEnabled(), sources);
        if (sources) {
            EXPECT_TRUE(info().startsWith(QStringLiteral("Le modèle de débruitage n'est pas encore sur cet ordinateur")))
                << info().toStdString();
            EXPECT_TRUE(pe().infoDeflou->text().startsWith(
                QStringLiteral("Le modèle de défloutage n'est pas encore sur cet ordinateur")));
        } else {
            EXPECT_EQ(info(), ModelInstaller::texteNonInstallable());
            EXPECT_EQ(pe().infoDeflou->text(), ModelInstaller::texteNonInstallable());
            EXPECT_EQ(pe().installerDebruitage->toolTip(), ModelInstaller::texteNonInstallable());
        }
        // Called directly, past the disabled buttons, so the tool itself has to refuse. The call
        // count stays at 0 over both rounds.
        vue->outil<OutilApercusIA>().appliquerDebruitage();
        vue->outil<OutilApercusIA>().appliquerDeflou();
        EXPECT_FALSE(vue->outil<OutilApercusIA>().etat().debruitageEnCours());
        EXPECT_FALSE(vue->outil<OutilApercusIA>().etat().deflouEnCours());
        EXPECT_EQ(coureur.appels.load(), 0);
    }
}

// Covers the two free functions behind the quick pass, the side it works at and the reduction to
// that side, with no view or fixture.
TEST(ApercuDeflou, QuickPassSideAndReduction) {
    struct Cas {
        const char* valeur;
        int cote;
    };
    // Only a positive number replaces the default side of 1344. Zero, a negative number, text that
    // is not a number and an unset variable all fall back to it.
    const Cas cas[] = {{"800", 800}, {"0", 1344}, {"-5", 1344}, {"abc", 1344}, {"", 1344}, {nullptr, 1344}};
    for (const Cas& k : cas) {
        if (k.valeur != nullptr) qputenv("ARL_DEFLOU_APERCU_COTE", k.valeur);
        else qunsetenv("ARL_DEFLOU_APERCU_COTE");
        EXPECT_EQ(apercus_ia::coteApercuDeflou(), k.cote) << (k.valeur ? k.valeur : "(unset)");
    }
    // The environment belongs to the process, so the variable is removed or later tests would
    // inherit the last value.
    qunsetenv("ARL_DEFLOU_APERCU_COTE");

    ImageBuffer grand;
    grand.width = 4000;
    grand.height = 3000;
    grand.colorState = ImageBuffer::LinearRec2020;
    grand.pixels.assign(size_t(4000) * 3000 * 3, 1000);
    // The longer side becomes the requested one and the other keeps the proportions: 4000 x 3000
    // at 800 gives 3000 x 800 / 4000 = 600, and at 1344 it gives 1008. The colour state has to be
    // carried over with the pixels.
    const ImageBuffer r800 = apercus_ia::reduireParBoites(grand, 800);
    EXPECT_EQ(r800.width, 800);
    EXPECT_EQ(r800.height, 600);
    EXPECT_EQ(r800.colorState, ImageBuffer::LinearRec2020);
    EXPECT_EQ(r800.pixels.size(), size_t(800) * 600 * 3);
    const ImageBuffer r1344 = apercus_ia::reduireParBoites(grand, 1344);
    EXPECT_EQ(r1344.width, 1344);
    EXPECT_EQ(r1344.height, 1008);

    // Averages of each block, rounded: 5 x 2 to 2 x 1 (blocks of 2.5 columns:
    // columns 0-1 and 2-4).
    ImageBuffer petit;
    petit.width = 5;
    petit.height = 2;
    petit.channels = 1;
    petit.pixels = {0, 1, 2, 3, 4, 10, 11, 12, 13, 65535};
    const ImageBuffer p = apercus_ia::reduireParBoites(petit, 2);
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 1);
    // Half the count is added before dividing, to round to nearest. The left block sums to 22, and
    // 24 / 4 is 6 for a mean of 5.5; the right one sums to 65569, and 65572 / 6 gives 10928. That
    // second sum is beyond 16 bits, so the total must be kept in a wider type than the pixels.
    EXPECT_EQ(p.pixels, (std::vector<uint16_t>{(0 + 1 + 10 + 11 + 2) / 4, (2 + 3 + 4 + 12 + 13 + 65535 + 3) / 6}));
    // Not larger than the side: unchanged.
    EXPECT_EQ(apercus_ia::reduireParBoites(petit, 5), petit);
}

TEST_F(ApercusIa, DeblurShowsAQuickPassThenCachesTheFullOne) {
    // Set before the launch and below the base width of 60, so that the quick pass really works on
    // a smaller image.
    qputenv("ARL_DEFLOU_APERCU_COTE", "20");
    const std::uint64_t fin = marque(Deflou);
    QSignalSpy images(vue.get(), &DevelopView::displayImageChanged);
    vue->outil<OutilApercusIA>().appliquerDeflou();
    EXPECT_EQ(pe().infoDeflou->text(), QStringLiteral("Aperçu du défloutage… 0 s"));
    EXPECT_FALSE(pe().barreDeflou->isHidden());
    ASSERT_TRUE(attendreFin(Deflou, fin));
    qunsetenv("ARL_DEFLOU_APERCU_COTE");
    // Quick pass first, then the full one. At a side of 20, the 60 x 40 base becomes 20 x 13,
    // since 40 x 20 / 60 is 13.3.
    EXPECT_EQ(coureur.taillesVues(), (std::vector<std::pair<int, int>>{{20, 13}, {60, 40}}));
    EXPECT_TRUE(vue->session().params().detail.neuralDeblur);
    EXPECT_EQ(etapes().back(), "Défloutage IA");
    EXPECT_TRUE(vue->outil<OutilApercusIA>().cacheValide());
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return calme(); }));
    // The deblurred image is read through the same accessor as the denoised one: both kinds share
    // one cached preview.
    EXPECT_EQ(vue->scheduler().image(), vue->outil<OutilApercusIA>().apercuDebruitage());
    EXPECT_GE(images.count(), 1);
    EXPECT_TRUE(pe().barreDeflou->isHidden());
    EXPECT_EQ(pe().infoDeflou->text(),
              QStringLiteral("Aperçu défloué à jour. L'export appliquera le même traitement en pleine résolution."));
    EXPECT_FALSE(vue->findChild<QPushButton*>(QStringLiteral("deflouCompareBtn"))->isHidden());
    // On and current: a new launch only refreshes the section.
    vue->outil<OutilApercusIA>().appliquerDeflou();
    EXPECT_FALSE(vue->outil<OutilApercusIA>().etat().deflouEnCours());
    // With an image of this photo in the cache, no quick pass.
    engine::ops::viderCacheDeflou();
    // Remembered so that only the sizes of the second run are compared below.
    const size_t vues = coureur.taillesVues().size();
    // A new strength makes the cached preview out of date. Without this change, the launch would
    // find it current and only refresh the section.
    vue->session().params().detail.neuralDeblurStrength = 50;
    vue->panneauEdition().montrerReglages();
    vue->onParamsEdited();
    EXPECT_FALSE(vue->outil<OutilApercusIA>().cacheValide());
    const std::uint64_t fin2 = marque(Deflou);
    vue->outil<OutilApercusIA>().appliquerDeflou();
    ASSERT_TRUE(attendreFin(Deflou, fin2));
    const std::vector<std::pair<int, int>> tailles = coureur.taillesVues();
    using Tailles = std::vector<std::pair<int, int>>;
    // The image already held serves while waiting, so the model sees the full size only.
    EXPECT_EQ(Tailles(tailles.begin() + long(vues), tailles.end()), (Tailles{{60, 40}}));
}

// A quick preview must not remain on screen as if it were the result when the full pass fails or
// throws. Each case lets the first call through, holds the second, sets its outcome and then
// releases it.
TEST_F(ApercusIa, DeblurEndingWithoutAnImageReplacesTheQuickPreview) {
    struct Cas {
        CoureurDouble::Mode mode;
        const char* texte;  // empty: a refusal
    };
    const Cas cas[] = {{CoureurDouble::Echec, "Le défloutage IA n'a pas abouti. L'image n'a pas été modifiée."},
                       {CoureurDouble::Exception, ""}};
    for (const Cas& k : cas) {
        // Puts a new base and a settled view back for each case, so the second does not start from
        // what the first left on screen.
        ouvrir(r);
        engine::ops::viderCacheDeflou();
        qputenv("ARL_DEFLOU_APERCU_COTE", "20");
        coureur.mode = CoureurDouble::Flou;
        // The hold goes by call number, so the count restarts here: call 1 is the quick pass and
        // call 2 the full one.
        coureur.appels = 0;
        coureur.retenirDesLAppel = 2;
        // The quick pass runs; the full pass is held, then made to fail.
        const std::uint64_t fin = marque(Deflou);
        QSignalSpy images(vue.get(), &DevelopView::displayImageChanged);
        vue->outil<OutilApercusIA>().appliquerDeflou();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return vue->outil<OutilApercusIA>().etat().apercuRapideAffiche; }));
        // The quick pass is computed at the reduced size but shown at the size of the base, so the
        // view does not jump when the full image replaces it.
        EXPECT_EQ(vue->scheduler().image().size(), QSize(60, 40));
        const QImage rapide = vue->scheduler().image();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return coureur.enAttente.load() > 0; }));
        // The outcome is set before the hold is lifted; in the other order, the full pass could
        // leave the loop and still succeed.
        coureur.mode = k.mode;
        coureur.retenirDesLAppel = 0;
        ASSERT_TRUE(attendreFin(Deflou, fin));
        qunsetenv("ARL_DEFLOU_APERCU_COTE");
        EXPECT_FALSE(vue->outil<OutilApercusIA>().etat().apercuRapideAffiche);
        EXPECT_FALSE(vue->session().params().detail.neuralDeblur);
        if (*k.texte != '\0') {
            EXPECT_EQ(pe().infoDeflou->text(), QString::fromUtf8(k.texte));
        } else {
            // The refusal was shown: the canvas emptied once.
            bool vide = false;
            // The view announces each image it shows, and an emptied canvas is announced as a null
            // image. One among the announcements is enough, because an ordinary render follows it.
            for (const QList<QVariant>& i : images) vide = vide || i.at(0).value<QImage>().isNull();
            EXPECT_TRUE(vide);
        }
        // The ordinary render comes back in place of the quick image.
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().image().isNull() && calme(); }));
        EXPECT_NE(vue->scheduler().image(), rapide);
        // The outcome is set back so that the next round does not start with a failing model.
        coureur.mode = CoureurDouble::Flou;
    }
}

}  // namespace
}  // namespace vantorel
