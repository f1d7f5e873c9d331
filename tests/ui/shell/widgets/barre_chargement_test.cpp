/*
 * Drives one progress bar through its whole life and checks both its numbers and its painted
 * pixels. Each test builds the bar as a child of a visible host window, moves it with starts,
 * floors, values and finishes, then reads the state back or grabs an image of it. The ring that
 * turns while a tall bar waits depends on a timer and on real time, so those checks run the event
 * loop and compare against a clock. Showing a hidden bar restarts it, which dictates the order of
 * calls in several tests.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/fondu_surface.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include "tests/support/attente_evenements.h"

using vantorel::BarreChargement;
using namespace vantorel::theme;
using arl_test::ApparenceTest;

namespace {

} // namespace

class ChargementTest : public ApparenceTest {
protected:
    void SetUp() override {
        ApparenceTest::SetUp();
        vantorel::FonduSuperposition::animationsInertes();  // decided outside any proof argument
        hote.resize(400, 100);
        // A child's show() makes it really visible, with its show event, only when its parent is
        // visible. The restart and timer checks depend on that.
        hote.show();
    }
    // Members are constructed in declaration order, and Qt refuses to create a QWidget before the
    // QApplication exists, so this must stay above hote.
    QApplication& app_ = arl_test::application();  // before any widget member
    QWidget hote;
};

namespace {

// Rows of column x that carry paint.
std::vector<int> lignesPeintes(const QImage& image, int x) {
    // The rows come out in ascending order, so front() is the topmost painted one. An unpainted
    // column gives an empty list.
    std::vector<int> lignes;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y).alpha() > 0) lignes.push_back(y);
    return lignes;
}

void busy(int ms) {  // the interface thread stalls, as under a heavy load
    // Spinning without processing events keeps timers from firing, so the next tick sees the whole
    // delay at once.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
    }
}

} // namespace

TEST_F(ChargementTest, FillOnlyGrowsBetweenStartsAndCompletes) {
    // Both numbers are below what the bar accepts: a duration of 500 comes back as 1000 and a
    // height of 0 as 1.
    BarreChargement b("Import", &hote, 500, 0);
    EXPECT_EQ(b.height(), 1);
    EXPECT_EQ(b.dureeAttendue(), 1000);
    EXPECT_EQ(b.toolTip(), "Import");
    EXPECT_EQ(b.accessibleName(), "Import");
    EXPECT_TRUE(b.enAttente());
    struct Pas {
        const char* quoi;
        std::function<void()> faire;
        double affiche;
        bool attente;
        bool termine;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The steps run in order on the same bar, so each expectation includes what the earlier ones
    // left. A value of 20 in 0..100 would be 0.2 but the bar stays at 0.5. Non-finite floors are
    // ignored, while a finite 4.0 is clamped to 1.0 and finishes the bar; after that only a
    // restart brings it back to 0.
    const Pas pas[] = {
        {"floor 0.3", [&] { b.relever(0.3); }, 0.3, false, false},
        {"lower floor", [&] { b.relever(0.2); }, 0.3, false, false},
        {"NaN floor", [&] { b.relever(nan); }, 0.3, false, false},
        {"infinite floor", [&] { b.relever(INFINITY); }, 0.3, false, false},
        {"range 0..100 at 50", [&] { b.setRange(0, 100); b.setValue(50); }, 0.5, false, false},
        {"back to 20", [&] { b.setValue(20); }, 0.5, false, false},
        {"100", [&] { b.setValue(100); }, 1.0, false, true},
        {"later value", [&] { b.setValue(10); }, 1.0, false, true},
        {"restart", [&] { b.demarrer(); }, 0.0, true, false},
        {"floor above 1", [&] { b.relever(4.0); }, 1.0, false, true},
        {"restart with label", [&] { b.demarrer("Export", 30000); }, 0.0, true, false},
        {"finish", [&] { b.terminer(); }, 1.0, false, true},
    };
    for (const Pas& p : pas) {
        SCOPED_TRACE(p.quoi);
        p.faire();
        EXPECT_DOUBLE_EQ(b.affiche(), p.affiche);
        EXPECT_EQ(b.enAttente(), p.attente);
        EXPECT_EQ(b.termine(), p.termine);
    }
    // Finishing leaves the range at 0..1 with value 1; the 0..100 set in the fifth step does not
    // survive.
    EXPECT_EQ(b.minimum(), 0);
    EXPECT_EQ(b.maximum(), 1);
    EXPECT_EQ(b.value(), 1);
    EXPECT_EQ(b.libelle(), "Export");
    EXPECT_EQ(b.dureeAttendue(), 30000);
}

TEST_F(ChargementTest, PixelsOfEachFormFromAGrab) {
    const Jetons& j = detail::gJetons;
    // The track is 4 px thick: centred in 18 px it starts at (18 - 4) / 2 = 7, aligned to the
    // bottom at 18 - 4 = 14, and in 10 px at 10 - 4 = 6.
    struct Case {
        const char* quoi;
        int hauteur;
        bool coin;
        double plancher;  // < 0: none
        std::vector<int> lignes;  // painted rows at x = 100 (of 200)
        QColor couleur;           // at (100, first row + 1), or the fill at x = 40
        bool anneau;
    } const cases[] = {
        {"waiting 10 px: bare track at the bottom", 10, false, -1, {6, 7, 8, 9}, j.bord, false},
        {"waiting 18 px: ring only", 18, false, -1, {}, QColor(), true},
        {"18 px at 30 %: centred track", 18, false, 0.3, {7, 8, 9, 10}, j.txt, false},
        {"18 px corner: bottom-aligned, no ring", 18, true, -1, {14, 15, 16, 17}, j.bord, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoi);
        BarreChargement b("Chargement", &hote, 10000, c.hauteur);
        b.setFixedWidth(200);
        if (c.coin) b.setProperty("arPassagerCoin", true);
        b.show();
        // The floor must come after show(), because showing a hidden bar restarts it and would
        // drop the floor.
        if (c.plancher >= 0) b.relever(c.plancher);
        const QImage image = b.grab().toImage();
        EXPECT_EQ(lignesPeintes(image, 100), c.lignes);
        if (!c.lignes.empty()) {
            // At 30 % of 200 px the fill ends at x = 60, so x = 40 lies in it while x = 190 is
            // still bare track.
            EXPECT_EQ(image.pixelColor(40, c.lignes[1]), c.couleur);
            EXPECT_EQ(image.pixelColor(190, c.lignes[1]), j.bord);
        }
        int encre = 0;  // paint left of x = 14 outside the bar's rows
        for (int y = 0; y < c.hauteur; ++y)
            for (int x = 0; x < 14; ++x)
                encre += image.pixelColor(x, y).alpha() > 0 && std::count(c.lignes.begin(), c.lignes.end(), y) == 0;
        EXPECT_EQ(encre > 20, c.anneau);
        if (c.anneau) {
            // Column 7 crosses the middle of the ring, whose top is at (18 - 14) / 2 = 2.
            EXPECT_EQ(lignesPeintes(image, 7).front(), 2);  // 14 px ring at y = 2
        }
        EXPECT_EQ(b.minuteurActif(), c.anneau);
    }
}

TEST_F(ChargementTest, RingTurnsWithRealTimeAndALateTickCountsAtMost250Ms) {
    BarreChargement b("Chargement", &hote, 10000, 18);
    QElapsedTimer t;
    // Started before show(), so the measured time is never shorter than the time the ring has been
    // turning.
    t.start();
    b.show();
    ASSERT_TRUE(b.minuteurActif());
    ASSERT_TRUE(arl_attente::attendreQue([&] { return b.angle() >= 90; }, 5000));
    // Never faster than one turn per 1.5 s of real time.
    EXPECT_LE(b.angle(), t.elapsed() * 360.0 / 1500.0 + 1e-9);
    // One turn in 1500 ms is 0.24 degrees per ms. The 400 ms stall would give 96 degrees, but a
    // tick counts for 250 ms at most, hence 60.
    const double avant = b.angle();
    busy(400);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return b.angle() != avant; }, 2000));
    // Adding 360 before fmod handles the wrap: from 340 to 40 gives 40 - 340 + 360 = 60.
    EXPECT_NEAR(std::fmod(b.angle() - avant + 360.0, 360.0), 60.0, 1e-9);
    // Hidden: stopped; the angle is kept by a restart.
    b.hide();
    EXPECT_FALSE(b.minuteurActif());
    const double garde = b.angle();
    b.terminer();
    b.demarrer();
    EXPECT_EQ(b.angle(), garde);
    EXPECT_DOUBLE_EQ(b.affiche(), 0.0);
}

TEST_F(ChargementTest, ShowingAHiddenBarRestartsItOnce) {
    BarreChargement b("Chargement", &hote, 10000, 18);
    int departs = 0;
    b.definirAuDemarrage([&](BarreChargement& barre) {
        ++departs;
        barre.definirLibelle(QStringLiteral("Relancé %1").arg(departs));
    });
    // This floor is set while the bar is hidden, so the first show() erases it.
    b.relever(0.5);
    b.show();
    EXPECT_EQ(departs, 1);
    EXPECT_TRUE(b.enAttente());
    EXPECT_EQ(b.toolTip(), "Relancé 1");
    b.relever(0.5);
    b.show();  // already visible
    EXPECT_EQ(departs, 1);
    EXPECT_DOUBLE_EQ(b.affiche(), 0.5);
    b.hide();
    b.show();
    EXPECT_EQ(departs, 2);
    b.definirRedemarrageALAffichage(false);
    // The restart of the previous show() put the bar back to 0; without it a floor of 0.4 would be
    // lost under the earlier 0.5.
    b.relever(0.4);
    b.hide();
    b.show();
    EXPECT_EQ(departs, 2);
    EXPECT_DOUBLE_EQ(b.affiche(), 0.4);
}

TEST_F(ChargementTest, ReducedMotionPaintsTheRingStill) {
    // Named so that it lives to the end of the test; a temporary would be gone after this
    // statement.
    arl_test::Arguments preuve({"--selftest"});
    ASSERT_TRUE(BarreChargement::animationReduite());
    BarreChargement b("Chargement", &hote, 10000, 18);
    b.show();
    EXPECT_FALSE(b.minuteurActif());
    b.avancerDe(300);
    EXPECT_EQ(b.angle(), 0.0);
    EXPECT_TRUE(b.enAttente());
}

TEST_F(ChargementTest, StartingAnyProgressBar) {
    vantorel::demarrerChargement(nullptr);
    QProgressBar simple(&hote);
    simple.setRange(0, 10);
    simple.setValue(7);
    // A plain bar ends with the range 0..0, which Qt draws as a busy indicator.
    vantorel::demarrerChargement(&simple);
    EXPECT_EQ(simple.minimum(), 0);
    EXPECT_EQ(simple.maximum(), 0);
    EXPECT_EQ(simple.value(), 0);
    BarreChargement b("Chargement", &hote, 10000, 10);
    int departs = 0;
    b.definirAuDemarrage([&](BarreChargement&) { ++departs; });
    b.terminer();
    // Called through the general function, the bar still runs its own start: the callback fires
    // and the finished state is cleared.
    vantorel::demarrerChargement(&b);
    EXPECT_EQ(departs, 1);
    EXPECT_TRUE(b.enAttente());
    EXPECT_FALSE(b.minuteurActif());  // a corner-sized bar never turns
}
