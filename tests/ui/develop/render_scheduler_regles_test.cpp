// The render scheduler's rules without the view: linked to a session and a
// canvas, it takes requests with a reason and decides which result reaches
// the screen (the newest request wins, a refusal is told once, a result of
// the photo left or older than an undo is never shown, a gesture preview
// shows the newest request at once).

#include <QSignalSpy>

#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;

// Links a scheduler to a real session and canvas, with a test engine doing the renders. The
// fixture answers each finished preview as a view would and keeps the verdicts for the tests.
class ReglesOrdonnanceur : public ::testing::Test {
protected:
    ReglesOrdonnanceur() {
        arl_rendu::application();
        rendu::MoteurRendu::installer(moteur_.moteur());
        LiensRendu liens;
        // Reads the session at each call, so the scheduler gets the settings of that moment and
        // not those of the time it was linked.
        liens.reglages = [this] { return session_.params(); };
        ordo_.relier(&session_, &toile_, std::move(liens));
        ordo_.base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(120, 80));
        // The view's part: take each preview result, then go on.
        QObject::connect(&ordo_, &RenderScheduler::apercuFini, &ordo_, [this](const SortieRendu& s, bool perime) {
            // Taking the result decides whether it is shown; going on with that verdict lets the
            // scheduler continue with what still waits. The verdict is stored first, so back() is
            // the one just given.
            verdicts_.push_back(ordo_.prendreApercu(s, perime));
            ordo_.poursuivreApercu(verdicts_.back());
        });
    }
    // Tasks may still call moteur_ after the stop, so they are waited for before the engine is
    // taken out and the members go.
    ~ReglesOrdonnanceur() override {
        ordo_.arreter();
        taches::attendreTout();
        rendu::MoteurRendu::installer(nullptr);
    }

    // The session is changed before the request, so that the settings passed here and those read
    // through the link agree.
    void demander(double exposition, RaisonRendu raison = RaisonRendu::Reglage) {
        session_.params().exposure = exposition;
        ordo_.demanderRendu(session_.params(), raison);
    }
    bool attendreFin() {
        // A verdict is required as well: without it the wait could end before the render had even
        // started.
        return attendreRendu([&] { return !verdicts_.empty() && !ordo_.apercuEnCours() && !ordo_.gesteEnCours(); });
    }
    // Gives -1 without an image, a value no red level from 0 to 255 can take.
    int grisAffiche() const { return ordo_.image().isNull() ? -1 : qRed(ordo_.image().pixel(0, 0)); }

    arl_rendu::MoteurTest moteur_;
    DevelopSession session_;
    DevelopCanvas toile_;
    RenderScheduler ordo_;
    std::vector<VerdictApercu> verdicts_;
};

TEST_F(ReglesOrdonnanceur, TheNewestRequestWinsAndTheRenderItInterruptedShowsNothing) {
    // Long enough for the second request to arrive while the first render is still in the engine.
    moteur_.delaiMs = 3000;
    demander(0.0);
    ASSERT_TRUE(attendreRendu([&] { return moteur_.enCours.load() > 0; }));
    demander(1.0);
    ASSERT_TRUE(attendreRendu([&] { return moteur_.annules.load() > 0; })) << "the older render stops";
    moteur_.delaiMs = 0;
    ASSERT_TRUE(attendreRendu([&] { return !ordo_.image().isNull() && !ordo_.apercuEnCours(); }));
    EXPECT_EQ(grisAffiche(), 140) << "the settings of the newest request are on screen";
    EXPECT_EQ(ordo_.revisions().affichee, ordo_.revisions().demandee);
    // The interrupted render still reports its end, so there are two verdicts, of which only the
    // second reached the screen.
    ASSERT_EQ(verdicts_.size(), 2u);
    EXPECT_FALSE(verdicts_[0].affiche);
    EXPECT_TRUE(verdicts_[1].affiche);
    EXPECT_EQ(ordo_.revisions().refusee, 0u) << "an interrupted render is no refusal";
}

TEST_F(ReglesOrdonnanceur, ARefusedRenderIsToldOnceAndShowsNothing) {
    std::vector<std::string> refus;
    QObject::connect(&ordo_, &RenderScheduler::renduRefuse, &ordo_,
                     [&](const std::string& e) { refus.push_back(e); });
    {
        // The engine's thread may read this text, so it is written under the engine's lock.
        std::lock_guard<std::mutex> l(moteur_.verrou);
        moteur_.erreur = "refus du moteur";
    }
    demander(0.5);
    ASSERT_TRUE(attendreFin());
    ASSERT_EQ(refus.size(), 1u);
    EXPECT_EQ(refus[0], "refus du moteur");
    EXPECT_TRUE(ordo_.image().isNull());
    EXPECT_EQ(ordo_.revisions().refusee, ordo_.revisions().demandee);
    EXPECT_FALSE(verdicts_.back().rendu);
}

// Each case changes the scheduler's state while a render is running, then checks that its result
// is dropped.
TEST_F(ReglesOrdonnanceur, NoResultReachesTheScreenWhenItIsStaleOrOlderThanAnUndo) {
    struct Cas {
        const char* nom;
        std::function<void(RenderScheduler&)> pendant;  // while the render runs
        bool perime;                                    // the verdict
    };
    const std::vector<Cas> cas = {
        {"another photo", [](RenderScheduler& o) { o.nouvellePhoto(); }, true},
        {"a refusal since", [](RenderScheduler& o) { o.refuser(); }, true},
        {"an undo asked newer settings only", [](RenderScheduler& o) { o.revisions().minimale = o.revisions().demandee + 1; },
         false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        verdicts_.clear();
        // Every case starts without an image, so a null image at its end means that nothing was
        // shown during this case.
        ordo_.image() = QImage();
        ordo_.revisions().affichee = ordo_.revisions().rendue;
        moteur_.delaiMs = 150;
        demander(0.25);
        ASSERT_TRUE(attendreRendu([&] { return moteur_.enCours.load() > 0; }));
        c.pendant(ordo_);
        ASSERT_TRUE(attendreRendu([&] { return !verdicts_.empty() && !ordo_.apercuEnCours(); }));
        // The undo case is not stale: if the request has revision 3, minimale becomes 4 and the
        // result is merely too old to show. In the other two cases the result itself is out of
        // date.
        EXPECT_EQ(verdicts_.back().perime, c.perime);
        EXPECT_FALSE(verdicts_.back().affiche);
        EXPECT_TRUE(ordo_.image().isNull());
        ordo_.revisions().minimale = 0;
    }
}

TEST_F(ReglesOrdonnanceur, AGestureShowsAReducedPreviewOfTheNewestRequestBeforeTheRender) {
    // With delays of a minute the ordinary render cannot start during the test, so whatever
    // appears comes from the gesture.
    ordo_.changerDelais(60000, 60000);
    QSignalSpy montre(&ordo_, &RenderScheduler::apercuGesteAffiche);
    demander(0.5);
    demander(1.0, RaisonRendu::Geste);
    // Two requests, one showing: the gesture preview takes the settings of the second, as the grey
    // below confirms.
    ASSERT_TRUE(attendreRendu([&] { return montre.count() == 1 && !ordo_.gesteEnCours(); }));
    EXPECT_EQ(grisAffiche(), 140);
    EXPECT_TRUE(ordo_.affichageProvisoire()) << "no preview render came yet";
    EXPECT_EQ(moteur_.rendus.load(), 0) << "the half-size render still waits for its delay";
    EXPECT_TRUE(ordo_.apercuEnAttente());
}

TEST_F(ReglesOrdonnanceur, NothingIsAskedBeforeTheBaseOrWithoutALinkedView) {
    ordo_.base().reset();
    demander(0.5);
    EXPECT_EQ(ordo_.revisions().demandee, 0u);
    EXPECT_FALSE(ordo_.apercuEnAttente());

    // The reverse of the case above: this scheduler has a base but was never linked. Each of the
    // two conditions is enough to have the request ignored, and no revision is counted.
    RenderScheduler seul;
    seul.base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(8, 8));
    seul.demanderRendu(engine::DevelopParams{}, RaisonRendu::Reglage);
    EXPECT_EQ(seul.revisions().demandee, 0u);
    EXPECT_FALSE(seul.apercuEnAttente());
}

}  // namespace
}  // namespace vantorel
