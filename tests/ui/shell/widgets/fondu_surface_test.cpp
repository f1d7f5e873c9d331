/*
 * Exercises the fade of a widget in and out and the waiting ring, both driven by time. The fade
 * goes through an opacity effect and hides the widget at the end; a new appearance cancels a
 * disappearance under way. Waits watch for a state with a generous limit instead of sleeping for a
 * fixed time, so a slow machine does not fail them. Under the --selftest argument, both widgets
 * skip their animation.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/fondu_surface.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include "tests/support/attente_evenements.h"

using vantorel::AttenteRonde;
using vantorel::FonduSurface;

namespace {

} // namespace

class FonduTest : public ::testing::Test {
protected:
    void SetUp() override {
        arl_test::application();
        vantorel::FonduSuperposition::animationsInertes();  // decided outside any proof argument
        hote.resize(200, 200);
        hote.show();
    }
    QApplication& app_ = arl_test::application();  // before any widget member
    QWidget hote;
};

namespace {

// Blocks the thread without running the event loop, so no timer can fire meanwhile; a sleep that
// processes events would let the ring keep turning.
void figer(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
    }
}

} // namespace

TEST_F(FonduTest, FadeOutHidesWithinTwoHundredMsAndFadeInCancelsIt) {
    auto* w = new QWidget(&hote);
    auto* f = new FonduSurface(w);
    w->show();
    EXPECT_FALSE(f->effet()->isEnabled());  // fully shown: painted without the effect
    QElapsedTimer t;
    t.start();
    f->disparaitre();
    EXPECT_TRUE(f->enDisparition);
    // While it fades, the widget lets clicks through to what lies below; the attribute is removed
    // once it is hidden.
    EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w->isHidden(); }, 2000));
    EXPECT_LT(t.elapsed(), 400);  // 180 ms fade, with room for a loaded machine
    EXPECT_FALSE(f->enDisparition);
    EXPECT_FALSE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LE(f->opacite(), 0.004);

    f->apparaitre();
    EXPECT_FALSE(w->isHidden());
    EXPECT_LT(f->opacite(), 0.1);  // fades in from nothing
    // Leaves the fade-in part-way, so the next calls reverse a fade that is still running.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->opacite() > 0.3; }, 2000));
    f->disparaitre();
    // Cancelled before the fade-out can end, whatever the machine's load.
    ASSERT_TRUE(f->enDisparition);
    ASSERT_FALSE(w->isHidden());
    f->apparaitre();
    EXPECT_FALSE(f->enDisparition);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->opacite() >= 0.999; }, 2000));
    EXPECT_FALSE(w->isHidden());
    EXPECT_FALSE(f->effet()->isEnabled());

    f->masquerAussitot();
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(f->opacite(), 0.0);
    f->disparaitre();  // already hidden: nothing
    EXPECT_FALSE(f->enDisparition);
}

TEST_F(FonduTest, ReducedMotionShowsAndHidesAtOnce) {
    // The argument holds for the lifetime of this object, here the whole test.
    arl_test::Arguments preuve({"--selftest"});
    auto* w = new QWidget(&hote);
    auto* f = new FonduSurface(w);
    w->hide();
    f->apparaitre();
    EXPECT_FALSE(w->isHidden());
    EXPECT_EQ(f->opacite(), 1.0);
    f->disparaitre();
    EXPECT_TRUE(w->isHidden());
    EXPECT_FALSE(f->enDisparition);
}

TEST_F(FonduTest, WaitingRingTurnsOnlyWhileShown) {
    AttenteRonde rond(QString(), &hote, 14);
    EXPECT_EQ(rond.size(), QSize(14, 14));
    EXPECT_TRUE(rond.toolTip().isEmpty());
    EXPECT_TRUE(rond.accessibleName().isEmpty());
    EXPECT_FALSE(rond.tourne());  // created hidden
    rond.show();
    EXPECT_TRUE(rond.tourne());
    ASSERT_TRUE(arl_attente::attendreQue([&] { return rond.angle() > 10; }, 3000));
    const double avant = rond.angle();
    figer(2000 / 4);  // a stalled interface thread
    ASSERT_TRUE(arl_attente::attendreQue([&] { return rond.angle() != avant; }, 2000));
    // After a 500 ms stall the ring advances by exactly 60 degrees. Adding 360 before the modulo
    // handles the wrap: from 330 to 30, 30 - 330 + 360 = 60.
    EXPECT_NEAR(std::fmod(rond.angle() - avant + 360.0, 360.0), 60.0, 1e-9);
    rond.hide();
    EXPECT_FALSE(rond.tourne());
    const double garde = rond.angle();
    {
        // Limited to this block, so the argument is gone before the ring is painted below.
        arl_test::Arguments preuve({"--selftest"});
        rond.show();
        EXPECT_FALSE(rond.tourne());
        EXPECT_EQ(rond.angle(), garde);
    }
    const QImage image = rond.grab().toImage();
    const QColor fond = image.pixelColor(0, 0);  // outside the circle
    // The circle's top edge is at 0.75, so its stroke reaches row 1 in the middle column, while
    // the centre stays hollow.
    EXPECT_NE(image.pixelColor(7, 1), fond);      // 12.5 px circle inset by 0.75
    EXPECT_EQ(image.pixelColor(7, 7), fond);
}
