// Generative fill in the develop view: the launch's refusals, a fill laid on
// the displayed photo or stored on the photo left, cancel and relaunch, the
// panel's texts, and the zone's mask and the patch a run makes. A fill
// engine double paints the masked pixels with the window's mean colour and
// can be held until released or cancelled; a preparer double is held too.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <mutex>

#include "ai/installation/model_installer.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/remplissage_generatif/remplissage_generatif.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

// Stands in for the fill model. A call is counted, held while retenir is set, then ends as
// cancelled, failed or filled, in that order of priority. The fields are atomic because tests
// change and read them while a run is going on another thread.
struct MoteurMoyenne {
    std::atomic<bool> retenir{false};
    // maxEnCours keeps the highest number of runs seen at the same time; a value of 1 proves that
    // no two overlapped.
    std::atomic<int> appels{0}, enCours{0}, maxEnCours{0}, finis{0};
    std::atomic<int> debutsApresFin{0};  // calls that began after an earlier one had ended
    std::atomic<bool> echouer{false};
    std::atomic<bool> sourd{false};  // held runs notice the cancel only once released

    bool operator()(const ai::PlanF32& image, const ai::PlanF32& masque, ai::PlanF32* sortie, std::string* erreur,
                    const CancelToken* annulation, std::atomic<int>* avancement) {
        // The call has just counted itself, so finis equal to appels - 1 means that all earlier
        // calls are over. For a second call, appels is 2: with finis at 1 it is counted, with
        // finis at 0 the first run is still going and it is not.
        if (appels.fetch_add(1) > 0 && finis.load() == appels.load() - 1) ++debutsApresFin;
        const int n = ++enCours;
        // Raises the maximum without a lock. A failed exchange reloads m, so the loop ends when n
        // is stored or when another run has already stored as much.
        for (int m = maxEnCours.load(); n > m && !maxEnCours.compare_exchange_weak(m, n);) {
        }
        // Its destructor runs on each return path, so a cancelled or failed run is counted as
        // ended too. enCours goes down before finis goes up: a run seen in finis has already left
        // enCours.
        struct Fin {
            MoteurMoyenne& m;
            ~Fin() {
                --m.enCours;
                ++m.finis;
            }
        } fin{*this};
        // Leaves on release or, unless sourd is set, on cancel. A deaf run stays here after the
        // cancel and meets it in the check below once released.
        while (retenir.load() && (sourd.load() || !annulation->cancelled()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Tested after the hold and before echouer, so a run that is both cancelled and set to
        // fail reports the cancel.
        if (annulation->cancelled()) {
            *erreur = "traitement annule";
            return false;
        }
        if (echouer.load()) {
            *erreur = "le denoiseur a echoue";
            return false;
        }
        ai::FenetreGeneratif f;
        // A mask that no window can take fails here, with the reason written by fenetreDuMasque.
        // Otherwise f is a square of side cote with its corner at (x, y).
        if (!ai::fenetreDuMasque(masque, ai::ParametresGeneratif(), &f, erreur)) return false;
        double somme[3] = {0, 0, 0};
        // The sum covers the whole window, masked pixels included, which is why the divisor below
        // is cote x cote.
        for (int y = f.y; y < f.y + f.cote; ++y)
            for (int x = f.x; x < f.x + f.cote; ++x)
                for (int c = 0; c < 3; ++c) somme[c] += image.data[(size_t(y) * image.width + x) * 3 + c];
        *sortie = image;
        // Only pixels with a mask of at least 0.5 are painted; the soft edge below that keeps the
        // image's own values, copied just above.
        for (size_t i = 0; i < masque.data.size(); ++i)
            if (masque.data[i] >= 0.5f)
                for (int c = 0; c < 3; ++c) sortie->data[i * 3 + c] = float(somme[c] / (double(f.cote) * f.cote));
        // Five steps are counted whatever total the panel announces, hence the "(5 pas)" in the
        // message at the end of a fill.
        for (int i = 0; i < 5; ++i) ++*avancement;
        return true;
    }
};

// Runs the real view on a catalogue of two photos, a and b, with doubles for the render engine and
// the fill engine. Each test starts with a open and its preview rendered.
class Remplissage : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        rendu::MoteurRendu::installer(moteurRendu.moteur());
        c = catalogue();
        a = photo(*c, dossier.file("a.dng"));
        b = photo(*c, dossier.file("b.dng"));
        vue = std::make_unique<DevelopView>();
        vue->resize(1200, 800);
        vue->scheduler().changerDelais(0, 280);
        vue->setCatalog(c);
        // The lambda calls the fixture's own engine instead of giving the tool a copy: the atomics
        // make it impossible to copy, and the tests must read the counters of the engine that
        // really ran.
        vue->outil<OutilRemplissageGeneratif>().poserMoteur([this](const ai::PlanF32& i, const ai::PlanF32& m, ai::PlanF32* s, std::string* e,
                                    const CancelToken* an, std::atomic<int>* av) {
            return moteur(i, m, s, e, an, av);
        });
        ouvrir(a);
    }
    // The order matters. The hold is lifted so that a run can end, the view goes, then the
    // remaining tasks and the preview writes are waited for. The render engine is taken out last,
    // when no task can still call it.
    void TearDown() override {
        moteur.retenir = false;
        vue.reset();
        taches::attendreTout();
        QThreadPool::globalInstance()->waitForDone();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
    }
    // The base is replaced by a flat 120 x 80 buffer only once the loading has ended, then a
    // render is asked for. Returning with an image and no render going matters, because a launch
    // without a preview is refused. A failed assertion leaves this function only, not the test
    // that called it.
    void ouvrir(const PhotoRecord& p) {
        vue->setPhoto(p);
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().chargementBaseEnCours(); }));
        vue->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(120, 80));
        vue->scheduleRender();
        ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !vue->scheduler().image().isNull() && calme(); }));
    }
    bool calme() const { return !vue->scheduler().apercuEnCours() && !vue->scheduler().gesteEnCours(); }
    // A stroke of two points in the middle of the photo.
    void peindre() {
        // Points are fractions of the photo, not pixels: this stroke spans a tenth of the width at
        // mid height.
        vue->outil<OutilRemplissageGeneratif>().commencerTrait(QPointF(0.45, 0.5));
        vue->outil<OutilRemplissageGeneratif>().prolongerTrait(QPointF(0.55, 0.5));
        vue->outil<OutilRemplissageGeneratif>().terminerTrait();
    }
    const OutilRemplissageGeneratif::Etat& e() { return vue->outil<OutilRemplissageGeneratif>().etat(); }
    // fin is the generation read before the launch and n is how far it must have moved since: 1
    // for a single run, 2 for a cancelled run and its relaunch. calculLance must be down as well,
    // so that the wait does not end while a run is still going.
    bool attendreFin(std::uint64_t fin, int n = 1) {
        return arl_rendu::attendreRendu([&] { return e().tache->generation() >= fin + std::uint64_t(n) && !e().calculLance; });
    }
    // Waits for the pending writes, then walks the history from its end, so that back() is the
    // latest step.
    std::vector<std::string> etapes(int64_t id) {
        std::vector<std::string> l;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        auto h = c->developHistory(id, 100);
        for (auto it = h.rbegin(); it != h.rend(); ++it) l.push_back(it->label);
        return l;
    }
    // Reads the settings back from the catalogue after the pending writes, which shows what was
    // stored and not just what the session holds.
    engine::DevelopParams stockes(int64_t id) {
        engine::DevelopParams p;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        EXPECT_TRUE(engine::fromCatalogJson(stocke(*c, id), &p, nullptr));
        return p;
    }

    // Declared before vue and so destroyed after it, since the view's tool keeps a function that
    // calls this engine.
    MoteurMoyenne moteur;
    arl_rendu::MoteurTest moteurRendu;
    std::shared_ptr<Catalog> c;
    PhotoRecord a, b;
    std::unique_ptr<DevelopView> vue;
};

// The cases build on each other and their order matters: each one clears the obstacle of the case
// before and sets the next, so that a launch gets one check further each time.
TEST_F(Remplissage, RefusalsStartNothing) {
    vue->outil<OutilRemplissageGeneratif>().lancer();  // mode off: ignored
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().message().isEmpty());
    vue->outil<OutilRemplissageGeneratif>().entrer();
    ASSERT_TRUE(vue->outil<OutilRemplissageGeneratif>().actif());
    EXPECT_EQ(vue->outilsCurseur().outil(), QStringLiteral("genfill"));
    QSignalSpy barre(vue.get(), &DevelopView::messageRetoucheGenerative);
    struct Cas {
        std::function<void()> preparer;
        QString texte;
    };
    const Cas cas[] = {
        {[] {}, QStringLiteral("Peignez d'abord la zone à effacer.")},
        {[&] {
             // The stroke stays for the following cases, which would otherwise all stop at the
             // request to paint a zone.
             peindre();
             vue->scheduler().image() = QImage();
         },
         QStringLiteral("L'aperçu n'est pas prêt.")},
        {[&] { vue->scheduler().image() = QImage(7, 40, QImage::Format_RGB32); }, QStringLiteral("L'aperçu est trop petit.")},
        {[&] {
             // The stroke runs from 0.1 to 0.9 of 300 px, so about 240 px wide, in a preview 20 px
             // high: no square window inside the image can hold it.
             vue->scheduler().image() = QImage(300, 20, QImage::Format_RGB32);
             vue->outil<OutilRemplissageGeneratif>().commencerTrait(QPointF(0.1, 0.5));
             vue->outil<OutilRemplissageGeneratif>().prolongerTrait(QPointF(0.9, 0.5));
             vue->outil<OutilRemplissageGeneratif>().terminerTrait();
         },
         QStringLiteral("Zone impossible à remplir\u00a0: le masque (")},
        {[&] { vue->outil<OutilRemplissageGeneratif>().poserMoteur(nullptr); }, QStringLiteral("Le modèle de retouche générative n'est pas installé.")},
    };
    for (const Cas& k : cas) {
        k.preparer();
        vue->outil<OutilRemplissageGeneratif>().lancer();
        // Only the beginning is compared, as the refusal of the mask goes on with details in
        // brackets.
        EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().message().startsWith(k.texte)) << vue->outil<OutilRemplissageGeneratif>().message().toStdString();
        EXPECT_FALSE(e().calculLance);
        EXPECT_EQ(e().aide->text(), vue->outil<OutilRemplissageGeneratif>().message());
    }
    EXPECT_EQ(moteur.appels.load(), 0);
    EXPECT_EQ(barre.count(), 0);  // refusals are not said in the status line
    // Without the model the panel offers it.
    vue->outil<OutilRemplissageGeneratif>().majEtat();
    EXPECT_TRUE(e().lancer->isHidden());
    EXPECT_FALSE(e().installer->isHidden());
    // No known source for it here: shown, disabled, and it says why.
    EXPECT_FALSE(e().installer->isEnabled());
    EXPECT_EQ(e().installer->toolTip(), ModelInstaller::texteNonInstallable());
}

// Two fills in a row show that the second is added to the first. The zone is painted again in each
// round because a finished fill clears it.
TEST_F(Remplissage, FillsLandOnTheDisplayedPhotoAndTheLastOneCanBeRemoved) {
    vue->outil<OutilRemplissageGeneratif>().entrer();
    const QSize apercu = vue->scheduler().image().size();
    for (int n = 1; n <= 2; ++n) {
        peindre();
        const std::uint64_t fin = e().tache->generation();
        // Held across the launch, so the run cannot end before calculVisible is checked.
        moteur.retenir = true;
        vue->outil<OutilRemplissageGeneratif>().lancer();
        EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().calculVisible());
        moteur.retenir = false;
        ASSERT_TRUE(attendreFin(fin));
        ASSERT_EQ(vue->session().params().genFills.size(), size_t(n));
        EXPECT_FALSE(vue->outil<OutilRemplissageGeneratif>().masquePeint());
        EXPECT_EQ(etapes(a.id).back(), "Remplissage génératif");
    }
    // A reference into the session's list: the checks on f have to stay above retirerDernier,
    // which removes this very element.
    const engine::DevelopParams::GenFill& f = vue->session().params().genFills.back();
    EXPECT_EQ(f.model, "moebius");
    // The least window side, lowered to the preview's smaller side.
    EXPECT_EQ(f.side, uint32_t(std::min({128, apercu.width(), apercu.height()})));
    EXPECT_TRUE(engine::ops::genFillUtilisable(f));
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().message().startsWith(QStringLiteral("Remplissage effectué en ")));
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().message().endsWith(QStringLiteral(" s (5 pas).")));
    EXPECT_EQ(vue->outil<OutilRemplissageGeneratif>().mentionEtiquette(), QStringLiteral("Contenu généré\u00a0: 2 remplissages"));
    EXPECT_FALSE(e().mention->isHidden());
    EXPECT_FALSE(e().retirer->isHidden());
    // Takes off the newest fill only, 2 down to 1, and the removal is a history step of its own
    // that is stored as well.
    vue->outil<OutilRemplissageGeneratif>().retirerDernier();
    EXPECT_EQ(vue->session().params().genFills.size(), 1u);
    EXPECT_EQ(etapes(a.id).back(), "Remplissage génératif retiré");
    EXPECT_EQ(vue->outil<OutilRemplissageGeneratif>().mentionEtiquette(), QStringLiteral("Contenu généré\u00a0: 1 remplissage"));
    EXPECT_EQ(stockes(a.id).genFills.size(), 1u);
}

// The run is started on a and held while b is opened, so its result arrives when another photo is
// on screen. It must follow the photo it was launched for.
TEST_F(Remplissage, AFillForAPhotoLeftIsStoredOnItsRecord) {
    vue->outil<OutilRemplissageGeneratif>().entrer();
    peindre();
    moteur.retenir = true;
    const std::uint64_t fin = e().tache->generation();
    QSignalSpy poses(vue.get(), &DevelopView::remplissageGeneratifApplique);
    vue->outil<OutilRemplissageGeneratif>().lancer();
    ouvrir(b);
    // Opening another photo leaves the mode and drops the strokes, though the run itself goes on.
    EXPECT_FALSE(vue->outil<OutilRemplissageGeneratif>().actif());
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().traits().isEmpty());
    moteur.retenir = false;
    ASSERT_TRUE(attendreFin(fin));
    // Stored behind the catalogue's writes, then said (perhaps while the
    // task's end was awaited).
    ASSERT_TRUE(QTest::qWaitFor([&] { return poses.count() >= 1; }, 30000));
    ASSERT_EQ(poses.count(), 1);
    // The signal's first argument is the photo that received the fill, here a and not the
    // displayed b.
    EXPECT_EQ(poses.at(0).at(0).toLongLong(), a.id);
    EXPECT_EQ(stockes(a.id).genFills.size(), 1u);  // on top of the default settings of "{}"
    EXPECT_EQ(etapes(a.id).back(), "Remplissage génératif");
    // b stays untouched both in the session and in its record.
    EXPECT_TRUE(vue->session().params().genFills.empty());
    EXPECT_TRUE(stockes(b.id).genFills.empty());
    const QString m = vue->outil<OutilRemplissageGeneratif>().message();
    EXPECT_TRUE(m.startsWith(QStringLiteral("Remplissage génératif posé sur «\u00a0a.dng\u00a0» en "))) << m.toStdString();
    EXPECT_TRUE(m.contains(QRegularExpression(QStringLiteral("en \\d+\\.\\d s\\.$")))) << m.toStdString();

    // The record gone meanwhile: the reason is named, nothing stored.
    ouvrir(a);
    // The mode has to be entered again, since opening a photo turned it off.
    vue->outil<OutilRemplissageGeneratif>().entrer();
    peindre();
    moteur.retenir = true;
    vue->outil<OutilRemplissageGeneratif>().lancer();
    ouvrir(b);
    // The record is removed while the run is held, so the run succeeds and it is the storing that
    // fails.
    ASSERT_EQ(c->removeFromCatalog({a.id}), 1);
    moteur.retenir = false;
    // Two generations on from fin, which was read before the first launch of this test.
    ASSERT_TRUE(attendreFin(fin, 2));
    // Said once the catalogue's writer refused it.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // Still the one signal of the first fill: a fill that could not be stored is not announced as
    // applied.
    EXPECT_EQ(poses.count(), 1);
    EXPECT_EQ(vue->outil<OutilRemplissageGeneratif>().message(),
              QStringLiteral("Le remplissage de «\u00a0a.dng\u00a0» n'a pas pu être posé\u00a0: la photo n'est plus au même "
                             "endroit dans le catalogue"));
}

TEST_F(Remplissage, CancelKeepsTheZoneAndARelaunchStartsWhenTheOldRunEnds) {
    vue->outil<OutilRemplissageGeneratif>().entrer();
    peindre();
    moteur.retenir = true;
    const std::uint64_t fin = e().tache->generation();
    vue->outil<OutilRemplissageGeneratif>().lancer();
    // Waits until the engine is really inside its call, so the cancel below meets a run under way
    // and not one about to start.
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return moteur.enCours.load() == 1; }));
    // A run that is slow to notice the cancel: the flag is read only when released.
    moteur.sourd = true;
    // Keeps this run's own token, so that the check after annuler does not depend on what the
    // tool's state holds by then.
    std::shared_ptr<CancelToken> drapeau = e().annulation;
    vue->outil<OutilRemplissageGeneratif>().annuler();
    EXPECT_TRUE(drapeau->cancelled());
    EXPECT_EQ(vue->outil<OutilRemplissageGeneratif>().message(),
              QStringLiteral("Remplissage annulé, la zone est conservée\u00a0: relancez ou effacez-la."));
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().masquePeint());
    // The old run is still held at this point, so there is nothing more to cancel and the button
    // says why.
    EXPECT_FALSE(e().annuler->isEnabled());
    EXPECT_EQ(e().annuler->toolTip(), QStringLiteral("Annulation en cours…"));

    // Withdrawn relaunch, then a kept one.
    vue->outil<OutilRemplissageGeneratif>().lancer();
    // A launch while the old run is ending is only noted. appels is still 1 further down, before
    // the release.
    EXPECT_TRUE(e().relanceEnAttente);
    // With a relaunch waiting, annuler withdraws that relaunch; the run under way was already
    // cancelled.
    vue->outil<OutilRemplissageGeneratif>().annuler();
    EXPECT_FALSE(e().relanceEnAttente);
    vue->outil<OutilRemplissageGeneratif>().lancer();
    EXPECT_TRUE(e().relanceEnAttente);
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().calculVisible());
    EXPECT_EQ(moteur.appels.load(), 1);
    // Releases both runs: the old one now sees its cancel and returns false, and the relaunch
    // finds no hold and goes straight through.
    moteur.retenir = false;
    ASSERT_TRUE(attendreFin(fin, 2));
    EXPECT_EQ(moteur.appels.load(), 2);
    EXPECT_EQ(moteur.maxEnCours.load(), 1);
    // The second call began with appels at 2 and finis at 1, so after the first had ended.
    // Together with a maximum of 1, this shows the runs never shared the engine.
    EXPECT_EQ(moteur.debutsApresFin.load(), 1);
    EXPECT_EQ(vue->session().params().genFills.size(), 1u);  // the cancelled result was dropped
}

// retenir stays set until the view is gone, so only the cancel can end the run. enCours at 0 right
// after the reset shows that the destruction waited for it.
TEST_F(Remplissage, TheViewGoneDuringARunStopsItAndStoresNothing) {
    vue->outil<OutilRemplissageGeneratif>().entrer();
    peindre();
    moteur.retenir = true;
    vue->outil<OutilRemplissageGeneratif>().lancer();
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return moteur.enCours.load() == 1; }));
    // The held run sees its cancel; the view waits for it and goes.
    vue.reset();
    EXPECT_EQ(moteur.enCours.load(), 0);
    moteur.retenir = false;
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    EXPECT_EQ(moteur.appels.load(), 1);
    engine::DevelopParams p;
    // Read straight from the catalogue: stockes() and etapes() go through the view's session,
    // which no longer exists.
    ASSERT_TRUE(engine::fromCatalogJson(stocke(*c, a.id), &p, nullptr));
    EXPECT_TRUE(p.genFills.empty());
    EXPECT_TRUE(c->developHistory(a.id, 10).empty());
}

TEST_F(Remplissage, PanelTextsFollowThePreparationAndTheRun) {
    std::atomic<bool> libere{false};
    // The preparation ends on release or on cancel, so closing the view does not have to wait for
    // libere.
    vue->outil<OutilRemplissageGeneratif>().poserPreparateur([&](const CancelToken* annulation) {
        while (!libere.load() && !annulation->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    vue->outil<OutilRemplissageGeneratif>().entrer();
    EXPECT_TRUE(e().preparationLancee);
    EXPECT_FALSE(e().lancer->isHidden());
    EXPECT_FALSE(e().lancer->isEnabled());  // nothing painted
    EXPECT_EQ(e().aide->text(),
              QStringLiteral("Peignez la zone à effacer, puis cliquez sur «\u00a0Retoucher\u00a0». Comptez une dizaine de secondes."));
    // The test does nothing to cause this change: while the preparation lasts, the text moves on
    // by itself from the first advice to this one.
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return e().aide->text().endsWith(QStringLiteral("Peignez la zone en attendant.")); }, 5000));
    peindre();
    EXPECT_TRUE(e().aide->text().startsWith(QStringLiteral("Zone prête. "))) << e().aide->text().toStdString();
    // A painted zone is enough to launch, even while the preparation is still going.
    EXPECT_TRUE(e().lancer->isEnabled());
    libere = true;
    ASSERT_TRUE(arl_rendu::attendreRendu([&] { return !e().preparationLancee; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(e().aide->text(), QStringLiteral("Zone prête. Le remplissage prend une dizaine de secondes."));

    moteur.retenir = true;
    vue->outil<OutilRemplissageGeneratif>().lancer();
    EXPECT_EQ(e().pasTotal, 19);
    EXPECT_FALSE(e().barre->isHidden());
    EXPECT_EQ(e().barre->maximum(), 0);  // busy until a step is counted
    EXPECT_EQ(e().aide->text(), QStringLiteral("Remplissage… 0 s"));
    *e().avancement = 3;
    // The refresh is called by hand so as not to wait for the panel's own. The engine is held and
    // has not added its five steps, so the counter is exactly the 3 written by the test.
    vue->outil<OutilRemplissageGeneratif>().majEtat();
    EXPECT_EQ(e().aide->text(), QStringLiteral("Retouche\u00a0: 3 sur 19"));
    EXPECT_EQ(e().barre->value(), 3);
    EXPECT_EQ(e().barre->maximum(), 19);
    // The run is left to end in TearDown; nothing after this depends on its result.
    moteur.retenir = false;
}

// Calls the two functions directly, without a view or an engine. The mask is checked on chosen
// pixels and against the full formula, then the patch on its size, its bytes and its place.
TEST(RemplissageZone, MaskDiscsAndThePatch) {
    // One point of radius 0.05 x 100 = 5 px at (50, 20).
    QList<TraitGenFill> traits{TraitGenFill{{QPointF(0.5, 0.5)}, 0.05}};
    const ai::PlanF32 m = remplissage::rasteriserZone(traits, 100, 40);
    ASSERT_EQ(m.data.size(), 4000u);
    const auto v = [&](int x, int y) { return m.data[size_t(y) * 100 + x]; };
    EXPECT_FLOAT_EQ(v(50, 20), 1.0f);
    // The centre of this pixel is 4.5 px and 0.5 px from the point, so about 4.53 px away, and the
    // value is 5.5 - 4.53, about 0.97. Full cover ends half a pixel inside the radius and falls to
    // zero half a pixel outside it.
    EXPECT_NEAR(v(54, 20), 5.5 - std::hypot(4.5, 0.5), 1e-6);  // pixel centres at +0.5
    EXPECT_NEAR(v(55, 20), 0.0f, 1e-6);  // 5.5 px away
    EXPECT_FLOAT_EQ(v(70, 20), 0.0f);
    // On the diagonal, 3.5 px each way is about 4.95 px away, which gives about 0.55: the shape is
    // a disc and not a square.
    EXPECT_GT(v(53, 23), 0.0f);
    // Every pixel as the disc formula gives it, for radii around the span's edges.
    for (double rayon : {0.004, 0.0071, 0.013, 0.05, 0.12}) {
        // On 97 px these radii are about 0.39, 0.69, 1.26, 4.85 and 11.64 px. The points are about
        // 21.4 px apart, so only the largest discs overlap and test the maximum.
        QList<TraitGenFill> t{TraitGenFill{{QPointF(0.313, 0.47), QPointF(0.52, 0.61)}, rayon}};
        const ai::PlanF32 r = remplissage::rasteriserZone(t, 97, 53);
        double ecart = 0;
        for (int y = 0; y < 53; ++y)
            for (int x = 0; x < 97; ++x) {
                double attendu = 0;
                for (const QPointF& q : t[0].points) {
                    // The radius is scaled by the width alone, while positions use the width for x
                    // and the height for y. Scaling the radius by the height as well would turn
                    // the discs into ellipses.
                    const double d = std::hypot(x + 0.5 - q.x() * 97, y + 0.5 - q.y() * 53);
                    // Overlapping discs keep the larger value instead of adding up, and nothing is
                    // painted between two points.
                    attendu = std::max(attendu, std::clamp(rayon * 97 + 0.5 - d, 0.0, 1.0));
                }
                ecart = std::max(ecart, std::abs(attendu - r.data[size_t(y) * 97 + x]));
            }
        EXPECT_LT(ecart, 1e-6) << rayon;
    }
    // A zero radius paints nothing; a second stroke keeps the maximum.
    traits.append(TraitGenFill{{QPointF(0.1, 0.1)}, 0.0});
    EXPECT_EQ(remplissage::rasteriserZone(traits, 100, 40).data, m.data);

    // A window wider than 512 px: a 512 patch whose place still covers it.
    ai::PlanF32 sortie{1000, 800, 3, std::vector<float>(size_t(1000) * 800 * 3, 0.25f)};
    ai::PlanF32 masque{1000, 800, 1, std::vector<float>(size_t(1000) * 800, 1.0f)};
    // The place is stored as fractions of the image: x is 100 / 1000, y is 40 / 800 and the side
    // is 700 / 1000, taken on the width. It still describes the 700 px window although the patch
    // is reduced to 512.
    const engine::DevelopParams::GenFill f = remplissage::decouperPatch(sortie, masque, {100, 40, 700});
    EXPECT_EQ(f.side, 512u);
    EXPECT_EQ(f.px.size(), size_t(512) * 512 * 3);
    EXPECT_EQ(f.px[0], uint8_t(64));  // 0.25 x 255 + 0.5
    EXPECT_DOUBLE_EQ(f.wx, 0.1);
    EXPECT_DOUBLE_EQ(f.wy, 0.05);
    EXPECT_DOUBLE_EQ(f.ws, 0.7);
    EXPECT_EQ(f.model, "moebius");
    EXPECT_TRUE(engine::ops::genFillUtilisable(f));
    // A window below the limit keeps its own size, 200 px, and is not enlarged.
    const engine::DevelopParams::GenFill petit = remplissage::decouperPatch(sortie, masque, {0, 0, 200});
    EXPECT_EQ(petit.side, 200u);
}

}  // namespace
}  // namespace vantorel
