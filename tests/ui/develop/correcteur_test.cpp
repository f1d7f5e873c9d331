// The heal tool on the canvas: mappings, spots and strokes made by pointer
// events, their sources, hit codes, drags, deletion, modernising, the aim
// and the overlay; then sensor dust: candidates received, toggled, applied
// in one undoable step, and a detection left stale by a photo switch.

#include <QImage>
#include "ui/develop/outils_curseur.h"
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/ops/retouch/heal.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/correcteur/poussieres_correcteur.h"

namespace vantorel {
namespace {

using arl_dev::souris;

// Both sizes are pixels. x offsets and radii are fractions of the width, and so is dy, so with
// this size a dy of 0.2 means 60 pixels, which is 0.3 of the height.
constexpr int kL = 300, kH = 200;  // base size: aspect 2/3

// A pale sky, brighter at the top, with dark soft spots of radius `rayon`
// pixels at `taches` (pixel centres).
std::shared_ptr<ImageBuffer> ciel(const std::vector<QPointF>& taches = {}, double rayon = 4.0, int w = kL,
                                  int h = kH) {
    auto b = std::make_shared<ImageBuffer>();
    b->width = w;
    b->height = h;
    b->pixels.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // f is the share of light left at the pixel. Each spot takes up to 0.25 off it, so
            // where spots overlap their darkening adds up.
            double f = 1.0;
            for (const QPointF& t : taches) {
                const double d2 = (x - t.x()) * (x - t.x()) + (y - t.y()) * (y - t.y());
                // The exponent equals -2 * d2 / rayon², a Gaussian whose sigma is half of `rayon`.
                // At the centre the sky loses 25 %, at a distance of `rayon` about 3.4 %, so the
                // spot has no hard edge.
                f -= 0.25 * std::exp(-d2 / (2.0 * rayon * rayon / 4.0));
            }
            // The grain is computed from x and y, so each run gets the same picture. It lies
            // between -0.5 and 0.5 and is scaled by 0.003 below, far weaker than a spot's 25 %.
            const double bruit = double((x * 7919 + y * 104729) % 97) / 97.0 - 0.5;  // fixed grain
            const double v = (0.55 + 0.15 * (1.0 - double(y) / h)) * f + 0.003 * bruit;
            // Without spots v stays near 0.55 to 0.70. The clamp matters when many spots overlap
            // and push f below zero, where the conversion to an unsigned integer would be
            // undefined.
            const uint16_t bleu = uint16_t(std::clamp(v * 65535.0, 0.0, 65535.0));
            const size_t i = (size_t(y) * w + x) * 3;
            // Red and green are fixed shares of blue, so the hue stays the same over the whole sky
            // and a spot changes the brightness alone.
            b->pixels[i] = uint16_t(bleu * 0.6);
            b->pixels[i + 1] = uint16_t(bleu * 0.8);
            b->pixels[i + 2] = bleu;
        }
    return b;
}

// Builds a spot from the values the tests vary. `render` is not set here and keeps the default of
// HealSpot, which the modernising test counts as up to date. dx defaults to 0.2 even for mode 2,
// where a test checks that the offset is ignored.
engine::HealSpot spot(double cx, double cy, double rayon, int mode = 1, double dx = 0.2, double dy = 0.0) {
    engine::HealSpot s;
    s.cx = cx;
    s.cy = cy;
    s.radius = rayon;
    s.mode = mode;
    s.dx = dx;
    s.dy = dy;
    return s;
}

class CorrecteurTest : public arl_dev::PanneauTest {
protected:
    std::string reglagesInitiaux() override { return engine::toJson(engine::DevelopParams()); }
    // Order matters: the view needs its size and a first round of events before an image is
    // placed, and the base must be there before heal mode opens. Each test then starts with an
    // image on screen and the heal tool on.
    void SetUp() override {
        PanneauTest::SetUp();
        vue->resize(1200, 800);
        vue->show();
        QCoreApplication::processEvents();
        poserBase(ciel());
        vue->outilsCurseur().ouvrirCorrecteur();
        // Opening may leave the mode off; a click on the first tool button then turns it on.
        if (!vue->outil<OutilCorrecteur>().actif()) {
            vue->outil<OutilCorrecteur>().page().boutonsCorrecteur[0]->click();
        }
        ASSERT_TRUE(vue->outil<OutilCorrecteur>().actif());
        // With an empty rectangle, ecran() would send all base points to the same place, and the
        // pointer tests would say nothing.
        ASSERT_FALSE(cible().isEmpty());
    }
    void poserBase(std::shared_ptr<ImageBuffer> b) {
        // The screen image gets the base's size but no pixel values; the tests need its
        // proportions, not its content. It is made first because the next line moves `b` away.
        arl_dev::poserImageEcran(*vue, QImage(b->width, b->height, QImage::Format_RGB32), 1, 1);
        vue->scheduler().base() = std::move(b);
        vue->outil<OutilCorrecteur>().poussieres().majEtatPoussieres();  // as when a base finishes loading
    }
    // The rectangle is asked for at each call, so ecran() follows a change of image or layout
    // during a test.
    QRectF cible() const { return vue->outil<OutilCorrecteur>().healTargetRect(); }
    // The screen point over base point (x, y), no geometry.
    QPointF ecran(double x, double y) const {
        const QRectF r = cible();
        return QPointF(r.left() + x * r.width(), r.top() + y * r.height());
    }
    std::vector<engine::HealSpot>& spots() { return vue->session().params().heals; }
    // Replaces the list directly in the session, which records no step, so tests can count steps
    // from here. The selection is cleared because its index belonged to the old list.
    void poserSpots(std::vector<engine::HealSpot> s) {
        spots() = std::move(s);
        vue->outil<OutilCorrecteur>().selectHeal(-1);
    }
    // No move is sent between press and release, so the tool sees a single point.
    void cliquer(QPointF p) {
        souris(vue.get(), QEvent::MouseButtonPress, p);
        souris(vue.get(), QEvent::MouseButtonRelease, p);
    }
    void glisser(QPointF a, QPointF b, int pas = 8) {
        souris(vue.get(), QEvent::MouseButtonPress, a);
        // The moves are evenly spaced and the last one lands on b, so the release comes where the
        // pointer already is.
        for (int i = 1; i <= pas; ++i) souris(vue.get(), QEvent::MouseMove, a + (b - a) * (double(i) / pas));
        souris(vue.get(), QEvent::MouseButtonRelease, b);
    }
    // `id` is the button's index, not the spot's mode: button 0 gives mode 1, button 1 gives mode
    // 0 and button 2 gives mode 2. The pages are built first because the buttons belong to them.
    void choisirOutil(int id) {
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        vue->outil<OutilCorrecteur>().page().boutonsCorrecteur[size_t(id)]->click();
    }
};

TEST_F(CorrecteurTest, ScreenAndBasePointsMapBothWaysInsideTheImageOnly) {
    // The corner (0, 0) is among the points, so the image's top left edge counts as inside.
    for (const QPointF& b : {QPointF(0.25, 0.5), QPointF(0.9, 0.1), QPointF(0.0, 0.0)}) {
        SCOPED_TRACE(b.x());
        QPointF q, e;
        ASSERT_TRUE(vue->outil<OutilCorrecteur>().pointCorrecteurDepuisEcran(ecran(b.x(), b.y()), &q));
        EXPECT_NEAR(q.x(), b.x(), 1e-9);
        EXPECT_NEAR(q.y(), b.y(), 1e-9);
        ASSERT_TRUE(vue->outil<OutilCorrecteur>().pointEcranDepuisCorrecteur(b, &e));
        EXPECT_NEAR(e.x(), ecran(b.x(), b.y()).x(), 1e-9);
    }
    QPointF q;
    // x = 1.2 lies a fifth of the width past the right edge, so the mapping refuses it instead of
    // clamping it. A null output pointer is refused too, even for a point inside the image.
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().pointCorrecteurDepuisEcran(ecran(1.2, 0.5), &q));
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().pointCorrecteurDepuisEcran(ecran(0.5, 0.5), nullptr));
    // A crop maps the render onto its part of the base.
    vue->session().params().geometry.cropLeft = 0.5;
    // With the left half cropped away, the render's left edge x = 0 falls on base x = 0.5.
    ASSERT_TRUE(vue->outil<OutilCorrecteur>().pointCorrecteurDepuisRendu(QPointF(0.0, 0.5), &q));
    EXPECT_NEAR(q.x(), 0.5, 1e-9);
    QPointF c;
    double r = 0;
    // The inverse way: base x 0.75 is halfway through the part that remains, (0.75 - 0.5) / 0.5 =
    // 0.5, hence the centre of the target rectangle.
    ASSERT_TRUE(vue->outil<OutilCorrecteur>().cercleCorrecteurDepuisTrame(QPointF(0.75, 0.5), 0.05, &c, &r));
    EXPECT_NEAR(c.x(), cible().center().x(), 1.0);
    // The crop is undone first, so that the refusals below come from the empty base. That base is
    // a valid pointer to a buffer without pixels, a different case from the null pointer other
    // tests use.
    vue->session().params().geometry.cropLeft = 0.0;
    vue->scheduler().base() = std::make_shared<ImageBuffer>();  // no base: nothing maps
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().pointCorrecteurDepuisEcran(ecran(0.5, 0.5), &q));
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().cercleCorrecteurDepuisTrame(QPointF(0.5, 0.5), 0.05, &c, &r));
}

TEST_F(CorrecteurTest, AClickMakesASpotWithTheSourceTheEngineProposes) {
    struct Cas {
        int outil;
        double x;
        int mode;
        double dx;  // without a base
    };
    // Size 5 %: l = max(2.5 * 0.05, 0.04) = 0.125; 0.8 + 0.125 >= 0.92 goes left.
    const Cas cas[] = {{0, 0.3, 1, 0.125}, {0, 0.8, 1, -0.125}, {1, 0.5, 0, 0.125}, {2, 0.9, 2, 0.0}};
    // Two points (one move of 4 pixels or more) still make a circular spot.
    choisirOutil(0);
    // A single move of 6 pixels gives a drag of two points, too short to be kept as a stroke.
    glisser(ecran(0.3, 0.3), ecran(0.3, 0.3) + QPointF(6, 0), 1);
    ASSERT_EQ(spots().size(), 1u);
    EXPECT_TRUE(spots()[0].stroke.empty());
    // Without a base nothing maps a click: the spot is asked for directly.
    for (const bool avecBase : {true, false}) {
        // The base is not put back afterwards, so the pass with a base has to come first in the
        // loop.
        if (!avecBase) vue->scheduler().base().reset();
        for (const Cas& k : cas) {
            SCOPED_TRACE(testing::Message() << k.x << (avecBase ? " on the base" : " without a base"));
            choisirOutil(k.outil);
            poserSpots({});
            const size_t avant = etapes().size();
            if (avecBase)
                cliquer(ecran(k.x, 0.4));
            else
                vue->outil<OutilCorrecteur>().addHealSpot(QPointF(k.x, 0.4));
            ASSERT_EQ(spots().size(), 1u);
            const engine::HealSpot& s = spots()[0];
            EXPECT_EQ(s.mode, k.mode);
            EXPECT_NEAR(s.cx, k.x, 0.005);
            EXPECT_TRUE(s.stroke.empty());
            EXPECT_DOUBLE_EQ(s.radius, 0.05);
            EXPECT_EQ(s.render, 2);
            if (avecBase && k.mode != 2) {
                // The engine is asked again with the spot just made and must give the same offset.
                // dx and dy start at 99, so a call that returned true without writing them would
                // fail the comparison.
                engine::HealSpot sansSource = s;
                double dx = 99, dy = 99;
                ASSERT_TRUE(engine::ops::autoPickHealSource(*vue->scheduler().base(), sansSource, 0, &dx, &dy));
                EXPECT_DOUBLE_EQ(s.dx, dx);
                EXPECT_DOUBLE_EQ(s.dy, dy);
            } else {
                // Expected values come from the table: at x = 0.5, 0.5 + 0.125 = 0.625 stays under
                // 0.92 and the source goes right. Resynthesis gets no source, so both offsets are
                // zero with or without a base.
                EXPECT_NEAR(s.dx, k.dx, 1e-12);
                EXPECT_EQ(s.dy, 0.0);
            }
            EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), 0);
            // Making the spot, choosing its source and selecting it count as one step.
            ASSERT_EQ(etapes().size(), avant + 1);
            EXPECT_EQ(etapes().back(), "Correcteur");
        }
    }
}

TEST_F(CorrecteurTest, AClickBesideALampDoesNotBorrowIt) {
    // A lamp where a fixed offset of 2.5 radii to the right would take the
    // source from: the proposal matches the sky around the spot instead.
    std::shared_ptr<ImageBuffer> b = ciel();
    // In pixels the lamp is centred at (127.5, 100) with radius 12. The spot is clicked at (90,
    // 100), and 2.5 times its radius of 15 to the right is exactly the lamp's centre.
    const double lx = (0.3 + 0.125) * kL, ly = 0.5 * kH, lr = 0.04 * kL;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kL; ++x)
            if (std::hypot(x + 0.5 - lx, y + 0.5 - ly) < lr)
                for (int c = 0; c < 3; ++c) b->pixels[(size_t(y) * kL + x) * 3 + c] = 65535;
    poserBase(b);
    // Tools 0 and 1 are the two that take a source; resynthesis has none to check.
    for (const int outil : {0, 1}) {
        SCOPED_TRACE(outil);
        choisirOutil(outil);
        poserSpots({});
        cliquer(ecran(0.3, 0.5));
        ASSERT_EQ(spots().size(), 1u);
        const engine::HealSpot& s = spots()[0];
        // cy is a fraction of the height but dy of the width, so each is scaled by its own side
        // before they are added.
        const double sx = (s.cx + s.dx) * kL, sy = s.cy * kH + s.dy * kL;
        // The source circle and the lamp must not even touch: with radii 15 and 12 their centres
        // have to be more than 27 pixels apart.
        EXPECT_GT(std::hypot(sx - lx, sy - ly), s.radius * kL + lr) << s.dx << ", " << s.dy;
    }
}

TEST_F(CorrecteurTest, StrokesAreThinnedToAboutFortyEightPoints) {
    struct Cas {
        int n;
        size_t gardes;
    };
    // One point in max(1, n / 48) is kept, with integer division. 100 points give a step of 2 and
    // 50 kept, 47 a step of 1 and all 47 kept, 96 a step of 2 and 48 kept. The count can therefore
    // exceed 48.
    for (const Cas& k : {Cas{100, 50}, Cas{47, 47}, Cas{96, 48}}) {
        SCOPED_TRACE(k.n);
        poserSpots({});
        QList<QPointF> points;
        // x grows with i, so the x of a kept point tells which input point it was.
        for (int i = 0; i < k.n; ++i) points.append(QPointF(0.1 + 0.5 * i / k.n, 0.5 + (i % 2) * 0.01));
        vue->outil<OutilCorrecteur>().addHealStroke(points);
        ASSERT_EQ(spots().size(), 1u);
        const engine::HealSpot& s = spots()[0];
        ASSERT_EQ(s.stroke.size(), k.gardes);
        // The second kept point shows the step: input point 2 for 100 or 96 points, input point 1
        // for 47.
        EXPECT_DOUBLE_EQ(s.stroke[1].x, points[k.n / 48 > 1 ? k.n / 48 : 1].x());
        double mx = 0;
        for (const auto& q : s.stroke) mx += q.x;
        // The centre is the mean of the kept points, not of all the points drawn.
        EXPECT_NEAR(s.cx, mx / double(s.stroke.size()), 1e-12);
        EXPECT_DOUBLE_EQ(s.radius, 0.05);  // the page's size slider
    }
    // Points are clamped to the image; one point alone is a circular spot.
    poserSpots({});
    vue->outil<OutilCorrecteur>().addHealStroke({QPointF(-0.2, 0.5), QPointF(1.3, 0.6), QPointF(0.5, 1.5)});
    ASSERT_EQ(spots().size(), 1u);
    EXPECT_EQ(spots()[0].stroke[0].x, 0.0);
    EXPECT_EQ(spots()[0].stroke[1].x, 1.0);
    EXPECT_EQ(spots()[0].stroke[2].y, 1.0);
    poserSpots({});
    vue->outil<OutilCorrecteur>().addHealStroke({QPointF(0.4, 0.4)});
    ASSERT_EQ(spots().size(), 1u);
    EXPECT_TRUE(spots()[0].stroke.empty());
    EXPECT_DOUBLE_EQ(spots()[0].cx, 0.4);
}

// Runs on a decoded photo instead of the synthetic sky, and is skipped when the test files are
// absent. It checks a painted stroke's source, then the request for another one.
TEST_F(CorrecteurTest, ABrushedStrokeTakesTheSourceTheEngineProposesOnTheRealPhoto) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "test files missing";
    const PhotoRecord charte = photo(*c, colorchart);
    vue->setPhoto(charte);
    // Loading ends later than setPhoto. Both the base and the screen image are awaited, because
    // the stroke is mapped through the one and placed on the other.
    ASSERT_TRUE(arl_dev::attendre([&] { return vue->scheduler().base() && !vue->scheduler().image().isNull(); }, 60000));
    vue->outilsCurseur().ouvrirCorrecteur();
    choisirOutil(0);
    // Read after loading, since the photo need not have the proportions of the synthetic base.
    const QRectF r = cible();
    ASSERT_FALSE(r.isEmpty());
    glisser(QPointF(r.left() + 0.3 * r.width(), r.top() + 0.5 * r.height()),
            QPointF(r.left() + 0.5 * r.width(), r.top() + 0.5 * r.height()), 20);
    ASSERT_EQ(spots().size(), 1u);
    const engine::HealSpot s = spots()[0];
    // Three points or more are needed for this to be a real stroke; a shorter one would have
    // become a circular spot and tested another path.
    ASSERT_GE(s.stroke.size(), 3u);
    engine::HealSpot sansSource = s;
    double dx = 99, dy = 99;
    ASSERT_TRUE(engine::ops::autoPickHealSource(*vue->scheduler().base(), sansSource, 0, &dx, &dy));
    EXPECT_DOUBLE_EQ(s.dx, dx);
    EXPECT_DOUBLE_EQ(s.dy, dy);
    // Another source on request; resynthesis has none to refresh.
    // The stored steps, once the view's writes ended.
    const auto pas = [&] {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        return c->developHistory(charte.id, 100).size();
    };
    const size_t avant = pas();
    // No spot is selected by hand before this call: the stroke just painted is the one refreshed.
    vue->outil<OutilCorrecteur>().refreshHealSource();
    EXPECT_EQ(pas(), avant + 1);
    EXPECT_NE(std::make_pair(spots()[0].dx, spots()[0].dy), std::make_pair(s.dx, s.dy));
    spots()[0].mode = 2;
    const engine::HealSpot synthese = spots()[0];
    vue->outil<OutilCorrecteur>().refreshHealSource();
    // The whole spot is compared, so a refresh that touched any field of a resynthesis spot would
    // show, and no step may be recorded for it.
    EXPECT_EQ(spots()[0], synthese);
    EXPECT_EQ(pas(), avant + 1);
}

TEST_F(CorrecteurTest, WithoutABaseAStrokeFallsBackToAFixedOffset) {
    vue->scheduler().base().reset();
    vue->outil<OutilCorrecteur>().addHealStroke({QPointF(0.85, 0.5), QPointF(0.86, 0.5), QPointF(0.87, 0.5)});
    ASSERT_EQ(spots().size(), 1u);
    // A stroke's fallback distance is 3 radii, here 0.15, against 2.5 for a circular spot. It is
    // measured from the mean x of the points, 0.86, and goes left because the right side is too
    // close to the edge.
    EXPECT_NEAR(spots()[0].dx, -std::max(3 * 0.05, 0.04), 1e-12);  // 0.86 + 0.15 >= 0.92
}

TEST_F(CorrecteurTest, HitCodesPreferTheSelectedSpotThenTheMostRecent) {
    // Spot radius 0.1 of the width on screen: w * 0.1 pixels.
    const double w = cible().width();
    // The bodies of the first two spots overlap, their centres being 0.05 apart for radii of 0.1,
    // while their sources lie at x = 0.6 and 0.65. The third spot stands clear of both.
    poserSpots({spot(0.3, 0.5, 0.1, 1, 0.3), spot(0.35, 0.5, 0.1, 1, 0.3), spot(0.7, 0.3, 0.05, 2)});
    struct Cas {
        QPointF p;
        int selection;
        int partie;
        int index;
    };
    const double rr = 0.1 * w;
    const QPointF c0 = ecran(0.3, 0.5), c1 = ecran(0.35, 0.5);
    // Expected parts: 0 is nothing, 1 the body, 2 the edge and 3 the source. The edge band reaches
    // both sides of the circle, so rr + 8 and rr - 8 hit it, while 12 pixels outside the third
    // spot misses.
    const Cas cas[] = {
        {c0, -1, 1, 1},                                // both bodies: the most recent
        {c0, 0, 1, 0},                                 // the selected one first
        {c0 + QPointF(rr + 8, 0), 0, 2, 0},            // edge band of +-9 px
        {c0 - QPointF(rr - 8, 0), 0, 2, 0},
        {ecran(0.6, 0.5) + QPointF(0, rr - 1), 0, 3, 0},  // within the source circle
        {ecran(0.7, 0.3), -1, 1, 2},                   // resynthesis: body
        {ecran(0.7, 0.3) + QPointF(0.05 * w + 12, 0), -1, 0, -1},
        {ecran(0.95, 0.9), -1, 0, -1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.p.x() << "," << k.p.y() << " sel " << k.selection);
        vue->outil<OutilCorrecteur>().selectHeal(k.selection);
        // Starts at 7, which no case expects, so the check also proves that a miss writes -1.
        int index = 7;
        EXPECT_EQ(vue->outil<OutilCorrecteur>().hitTestHeal(k.p, &index), k.partie);
        EXPECT_EQ(index, k.index);
    }
    (void)c1;
    // A resynthesis spot has no source hit where its source would be.
    spots()[2].dx = 0.2;
    vue->outil<OutilCorrecteur>().selectHeal(2);
    int index = 0;
    EXPECT_EQ(vue->outil<OutilCorrecteur>().hitTestHeal(ecran(0.9, 0.3), &index), 0);
}

TEST_F(CorrecteurTest, DraggingMovesResizesWithinBoundsAndCommitsOnRelease) {
    poserSpots({spot(0.4, 0.5, 0.05, 1, -0.3)});
    const double w = cible().width();
    struct Cas {
        QPointF vers;
        double rayon;
    };
    // The edge grabbed, dragged out far, then onto the centre.
    for (const Cas& k : {Cas{ecran(0.99, 0.5), 0.5}, Cas{ecran(0.4, 0.5), 0.005}, Cas{ecran(0.5, 0.5), 0.1}}) {
        SCOPED_TRACE(k.rayon);
        const size_t avant = etapes().size();
        // The edge is found from the current radius, because each case starts from the size the
        // one before left. In the last case the radius is 0.005, a few pixels at most, and the
        // grab must still resize rather than move.
        const QPointF bord = ecran(0.4, 0.5) + QPointF(spots()[0].radius * w, 0);
        glisser(bord, k.vers);
        EXPECT_NEAR(spots()[0].radius, k.rayon, 0.004);
        EXPECT_EQ(etapes().size(), avant + 1);
        // The release lets go of the spot: no part is held and no index remains for a later move
        // to act on.
        EXPECT_EQ(vue->outil<OutilCorrecteur>().partie(), 0);
        EXPECT_EQ(vue->outil<OutilCorrecteur>().indexGlisse(), -1);
    }
    // The source: dy is a fraction of the width (aspect 2/3).
    spots()[0].radius = 0.05;
    // The source starts at x = 0.4 - 0.3 = 0.1 and ends at (0.7, 0.8). That is 0.3 right of the
    // spot and 0.3 of the height below it, or 60 pixels, 0.2 of the width.
    glisser(ecran(0.1, 0.5), ecran(0.7, 0.8));
    EXPECT_NEAR(spots()[0].dx, 0.3, 0.004);
    EXPECT_NEAR(spots()[0].dy, 0.3 * 2.0 / 3.0, 0.004);
    // The body of a stroke moves its points.
    engine::HealSpot trait = spot(0.3, 0.3, 0.03, 1, 0.2);
    trait.stroke = {{0.2, 0.3}, {0.3, 0.3}, {0.4, 0.3}};
    poserSpots({trait});
    // The drag is (0.05, 0.1) and shifts the centre and the points alike: the first point's x goes
    // from 0.2 to 0.25, the last one's y from 0.3 to 0.4.
    glisser(ecran(0.3, 0.3), ecran(0.35, 0.4));
    EXPECT_NEAR(spots()[0].cx, 0.35, 0.004);
    EXPECT_NEAR(spots()[0].stroke[0].x, 0.25, 0.004);
    EXPECT_NEAR(spots()[0].stroke[2].y, 0.4, 0.004);
}

TEST_F(CorrecteurTest, DeletingSelectsTheNewLastOrNothing) {
    poserSpots({spot(0.2, 0.2, 0.05), spot(0.5, 0.5, 0.05), spot(0.8, 0.8, 0.05)});
    struct Cas {
        int selection;
        size_t reste;
        int apres;
    };
    // Each case continues with the list the one before left. From three spots, deleting index 2
    // selects 1, then deleting index 0 selects 0, and deleting the last spot selects nothing. The
    // fourth case runs on an empty list.
    for (const Cas& k : {Cas{2, 2, 1}, Cas{0, 1, 0}, Cas{0, 0, -1}, Cas{0, 0, -1}}) {
        vue->outil<OutilCorrecteur>().selectHeal(k.selection);
        vue->outil<OutilCorrecteur>().deleteSelectedHeal();
        EXPECT_EQ(spots().size(), k.reste);
        EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), k.apres);
    }
    // Four calls give three steps: deleting with no spot left records nothing.
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Correcteur", "Correcteur", "Correcteur"}));
}

TEST_F(CorrecteurTest, ModernisingRecordsAStepOnlyWhenASpotChanges) {
    engine::HealSpot ancien = spot(0.2, 0.2, 0.05);
    ancien.render = 0;
    engine::HealSpot membrane = ancien;
    membrane.render = 1;
    // Render values 0 and 1 both count as older, so two of the three spots are due.
    poserSpots({ancien, membrane, spot(0.5, 0.5, 0.05)});
    EXPECT_EQ(vue->outil<OutilCorrecteur>().healsHeritees(), 2);
    vue->outil<OutilCorrecteur>().modernizeHeals();
    EXPECT_EQ(vue->outil<OutilCorrecteur>().healsHeritees(), 0);
    // Reads the stored settings, not the session's, so the change must have been saved as well.
    for (const auto& s : stockes().heals) EXPECT_EQ(s.render, 2);
    vue->outil<OutilCorrecteur>().modernizeHeals();
    EXPECT_EQ(etapes(), std::vector<std::string>{"Moderniser les retouches"});
}

TEST_F(CorrecteurTest, SelectingEntersHealModeAndTheToggleLeavesIt) {
    poserSpots({spot(0.2, 0.2, 0.05)});
    // SetUp left the mode on, so one toggle turns it off.
    vue->outil<OutilCorrecteur>().basculerMode();
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().actif());
    vue->outil<OutilCorrecteur>().selectHeal(0);
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().actif());
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), 0);
    // Index 4 is past the end of a list of one spot and clears the selection instead of keeping
    // the old one.
    vue->outil<OutilCorrecteur>().selectHeal(4);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), -1);
}

TEST_F(CorrecteurTest, TheAimFollowsTheSpotSizeAndHidesDuringADrag) {
    const double w = cible().width();
    vue->outil<OutilCorrecteur>().poserPointeur(ecran(0.5, 0.5));
    // With no spot selected the radius comes from the page's size, 5 % of the width.
    EXPECT_NEAR(vue->outil<OutilCorrecteur>().healAimRadiusOnScreen(), 0.05 * w, 0.5);
    poserSpots({spot(0.2, 0.2, 0.12)});
    vue->outil<OutilCorrecteur>().selectHeal(0);
    EXPECT_NEAR(vue->outil<OutilCorrecteur>().healAimRadiusOnScreen(), 0.12 * w, 0.5) << "the selected spot's radius";
    vue->outil<OutilCorrecteur>().poserPointeur(ecran(1.3, 0.5));
    EXPECT_EQ(vue->outil<OutilCorrecteur>().healAimRadiusOnScreen(), 0.0) << "off the image";
    // The pointer returns to the image first, so the zero that follows comes from leaving the mode
    // and not from the pointer's place.
    vue->outil<OutilCorrecteur>().poserPointeur(ecran(0.5, 0.5));
    vue->outilsCurseur().quitterCorrecteur();
    EXPECT_EQ(vue->outil<OutilCorrecteur>().healAimRadiusOnScreen(), 0.0);

    // Painted: the aim's ring lies at the radius, nothing inside it.
    vue->outil<OutilCorrecteur>().selectHeal(0);
    QImage image(vue->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter p(&image);
        vue->outil<OutilCorrecteur>().peindreVisee(p, vue->rect(), vue->outil<OutilMasques>());
    }
    const QPointF c = ecran(0.5, 0.5);
    const auto clair = [&](QPointF q) { return qGray(image.pixel(q.toPoint())) > 100; };
    bool anneau = false;
    // Looks at five rows around the ring's rightmost point, to allow for rounding and for a thin
    // line.
    for (int dy = -2; dy <= 2; ++dy) anneau |= clair(c + QPointF(0.12 * w, dy));
    EXPECT_TRUE(anneau);
    // This point is about 0.085 of the width from the centre, well within the ring's 0.12, and
    // must have stayed dark.
    EXPECT_FALSE(clair(c + QPointF(0.06 * w, 0.06 * w)));
}

// Counts the pixels of `image` within 60 of `couleur` (channel differences summed).
int pixelsDe(const QImage& image, QColor couleur) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor k = image.pixelColor(x, y);
            // The tolerance takes in slightly blended pixels: (110, 190, 240) differs from (120,
            // 200, 255) by 10 + 10 + 15 = 35 and counts. A sum of exactly 60 does not.
            if (std::abs(k.red() - couleur.red()) + std::abs(k.green() - couleur.green()) +
                    std::abs(k.blue() - couleur.blue()) < 60)
                ++n;
        }
    return n;
}

TEST_F(CorrecteurTest, TheOverlayDrawsSourcesExceptForResynthesis) {
    const auto peindre = [&] {
        QImage image(vue->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        vue->outil<OutilCorrecteur>().paintHealOverlay(p, vue->rect());
        return image;
    };
    const QColor source(120, 200, 255);
    poserSpots({spot(0.3, 0.5, 0.05, 1, 0.3)});
    vue->outil<OutilCorrecteur>().selectHeal(0);
    EXPECT_GT(pixelsDe(peindre(), source), 50);
    // The mode alone changes. The offset of 0.3 is still set, so the missing source colour is due
    // to the mode.
    spots()[0].mode = 2;
    EXPECT_EQ(pixelsDe(peindre(), source), 0);
    // A selected stroke outlined, its source path dashed beside it.
    engine::HealSpot trait = spot(0.3, 0.5, 0.02, 1, 0.0, 0.2);
    for (int i = 0; i < 20; ++i) trait.stroke.push_back({0.2 + 0.01 * i, 0.4});
    // Written straight into the list, not through poserSpots(), which would clear the selection
    // that the stroke's outline depends on.
    spots() = {trait};
    const QImage image = peindre();
    EXPECT_GT(pixelsDe(image, source), 50);
    // Taken from the theme, so the check follows a change of the accent colour.
    const QColor accent = theme::detail::gJetons.acc;
    EXPECT_GT(pixelsDe(image, accent), 50);
}

// Real pointer events reach the heal tool through the canvas's registry of
// tools (never in crop mode), and the registry paints its spots over the
// photo while heal mode is on.
TEST_F(CorrecteurTest, PointerEventsAndTheOverlayGoThroughTheRegistry) {
    choisirOutil(0);
    poserSpots({});
    cliquer(ecran(0.3, 0.4));
    ASSERT_EQ(spots().size(), 1u);
    EXPECT_NEAR(spots()[0].cx, 0.3, 0.004);
    const size_t avant = etapes().size();
    // The press falls on the spot's own centre, so it grabs that spot instead of making a second
    // one.
    glisser(ecran(0.3, 0.4), ecran(0.45, 0.4));
    EXPECT_NEAR(spots()[0].cx, 0.45, 0.004) << "the grabbed spot follows the drag";
    EXPECT_EQ(etapes().size(), avant + 1) << "the release commits the drag";
    EXPECT_EQ(vue->outil<OutilCorrecteur>().partie(), 0);

    const auto sourcesPeintes = [&] {
        QImage image(vue->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        // Paints the whole view, as on screen. Other parts of it may hold a similar blue, which is
        // why the counts with and without the tool are subtracted instead of compared with zero.
        vue->render(&image);
        return pixelsDe(image, QColor(120, 200, 255));
    };
    vue->outil<OutilCorrecteur>().selectHeal(0);
    const int avecOutil = sourcesPeintes();
    vue->outil<OutilCorrecteur>().poserActif(false);
    const int sansOutil = sourcesPeintes();
    EXPECT_GT(avecOutil - sansOutil, 50) << "the selected spot's source is painted in heal mode only";

    // Crop mode keeps the canvas even with the heal flag raised.
    vue->outilsCurseur().entrerRecadrage();
    ASSERT_TRUE(vue->outil<OutilRecadrage>().actif());
    // The flag is set directly, so both modes are on at once. The click and the drag must then
    // neither add a spot nor move the one at 0.45.
    vue->outil<OutilCorrecteur>().poserActif(true);
    cliquer(ecran(0.7, 0.6));
    glisser(ecran(0.7, 0.6), ecran(0.8, 0.6));
    EXPECT_EQ(spots().size(), 1u);
    EXPECT_NEAR(spots()[0].cx, 0.45, 1e-9);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().partie(), 0);
}

// ---- Dust

TEST_F(CorrecteurTest, DustCandidatesAreClampedToggledAndAppliedInOneUndoableStep) {
    QPushButton* appliquer = vue->findChild<QPushButton*>("poussieresAppliquer");
    QLabel* info = vue->findChild<QLabel*>("poussieresInfo");
    ASSERT_TRUE(appliquer && info);
    EXPECT_EQ(info->text(), QStringLiteral("Ombres de poussière du capteur, cherchées dans le ciel et les aplats."));
    EXPECT_FALSE(appliquer->isEnabled());
    poserSpots({spot(0.1, 0.1, 0.03)});
    // Records the first spot as a step of its own. poserSpots() records none, and the undo further
    // down has to come back to a list that holds this spot.
    vue->onParamsCommitted("Correcteur");
    // Radii are brought into 0.001 to 0.25 on arrival: 0.4 becomes 0.25, 0.0001 becomes 0.001, and
    // 0.02 stays. All three candidates start as kept.
    vue->outil<OutilCorrecteur>().poussieres().recevoirPoussieres({spot(0.2, 0.3, 0.4), spot(0.5, 0.5, 0.0001), spot(0.8, 0.7, 0.02)});
    ASSERT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates().size(), 3u);
    EXPECT_DOUBLE_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates()[0].radius, 0.25);
    EXPECT_DOUBLE_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates()[1].radius, 0.001);
    EXPECT_EQ(appliquer->text(), QStringLiteral("Appliquer la sélection (3)"));
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().poussieres().texteSectionPoussieres().startsWith(QStringLiteral("3 poussières proposées.")));

    // A click on a tiny candidate hits its 8 pixel circle; twice keeps it.
    const QPointF petite = ecran(0.5, 0.5) + QPointF(6, 0);
    cliquer(petite);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresGardees(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(appliquer->text(), QStringLiteral("Appliquer la sélection (2)"));
    cliquer(petite);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresGardees(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(spots().size(), 1u) << "toggling adds no spot";

    // All dropped: applying changes nothing.
    for (const QPointF& q : {ecran(0.2, 0.3), petite, ecran(0.8, 0.7)}) cliquer(q);
    EXPECT_FALSE(appliquer->isEnabled());
    const size_t avant = etapes().size();
    // With nothing kept there is no new spot and no step, and the candidates stay, so the user can
    // still pick some again.
    vue->outil<OutilCorrecteur>().poussieres().appliquerPoussieres();
    EXPECT_EQ(spots().size(), 1u);
    EXPECT_EQ(etapes().size(), avant);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates().size(), 3u);

    // A second click on each candidate brings it back, which turns the button on for the click
    // below.
    for (const QPointF& q : {ecran(0.2, 0.3), petite, ecran(0.8, 0.7)}) cliquer(q);
    appliquer->click();
    // The three candidates are added after the existing spot, so index 1 is the first of them and
    // becomes the selection.
    ASSERT_EQ(spots().size(), 4u);
    EXPECT_DOUBLE_EQ(spots()[1].radius, 0.25);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), 1);
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates().empty());
    EXPECT_EQ(etapes().back(), "Poussières");
    EXPECT_EQ(etapes().size(), avant + 1);
    EXPECT_EQ(info->text(), QStringLiteral("3 retouches ajoutées au Correcteur, chacune modifiable."));
    // One undo removes all three together and leaves the spot recorded before.
    ASSERT_TRUE(vue->session().undo());
    EXPECT_EQ(vue->session().params().heals.size(), 1u);

    // Outside every circle a press goes on to the heal tool.
    vue->outil<OutilCorrecteur>().poussieres().recevoirPoussieres({spot(0.2, 0.3, 0.02)});
    cliquer(ecran(0.6, 0.6));
    // The undo left one spot and the click adds one. The candidate, far from the click, stays
    // kept.
    EXPECT_EQ(vue->session().params().heals.size(), 2u);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresGardees(), std::vector<bool>{true});
}

TEST_F(CorrecteurTest, TheEngineFindsTheSpotsOfASkyInTheBackground) {
    const std::vector<QPointF> taches{{60, 50}, {200, 70}, {120, 150}};
    // The spots are given in pixels of this larger 600 by 400 base, and the candidates below are
    // scaled back by the same sizes.
    poserBase(ciel(taches, 5.0, 600, 400));
    QPushButton* detecter = vue->findChild<QPushButton*>("poussieresDetecter");
    ASSERT_TRUE(detecter && detecter->isEnabled());
    detecter->click();
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().actif());
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilCorrecteur>().poussieres().detectionPoussieresEnCours(); }, 60000));
    // Lets events still waiting be handled before the candidates are read.
    QCoreApplication::processEvents();
    const auto& c = vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates();
    for (const QPointF& t : taches) {
        // Asks for a candidate within 4 pixels of each drawn spot. Further candidates do not fail
        // the test, since the grain may also be taken for dust.
        const bool trouvee = std::any_of(c.begin(), c.end(), [&](const engine::HealSpot& s) {
            return std::hypot(s.cx * 600 - t.x(), s.cy * 400 - t.y()) < 4.0;
        });
        EXPECT_TRUE(trouvee) << t.x() << "," << t.y();
    }
    // The kept flags run parallel to the candidates, one for each.
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresGardees().size(), c.size());
}

TEST_F(CorrecteurTest, ADetectionThatFailsGivesTheButtonBackWithNoCandidates) {
    poserBase(ciel());
    // The detector fails once the test has seen the button off.
    auto relache = std::make_shared<std::atomic<bool>>(false);
    vue->outil<OutilCorrecteur>().poussieres().poserDetecteurPoussieres([relache](std::shared_ptr<ImageBuffer>) -> std::vector<engine::HealSpot> {
        while (!relache->load()) std::this_thread::yield();
        // The exception leaves the detector in the background. It has to end there as a failed
        // detection, not end the program.
        throw std::bad_alloc();
    });
    QPushButton* detecter = vue->findChild<QPushButton*>("poussieresDetecter");
    ASSERT_TRUE(detecter && detecter->isEnabled());
    detecter->click();
    // Cannot race with the detector's end, which waits for the flag stored on the next line.
    EXPECT_FALSE(detecter->isEnabled());  // off while it runs
    relache->store(true);
    const QString repos = QStringLiteral("Ombres de poussière du capteur, cherchées dans le ciel et les aplats.");
    // The button and the resting text are awaited together, as the failure must restore both.
    ASSERT_TRUE(arl_dev::attendre([&] { return detecter->isEnabled() && vue->outil<OutilCorrecteur>().poussieres().texteSectionPoussieres() == repos; },
                                  10000))
        << vue->outil<OutilCorrecteur>().poussieres().texteSectionPoussieres().toStdString();
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().poussieres().detectionPoussieresEnCours());
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates().empty());
}

TEST_F(CorrecteurTest, ADetectionOfAPhotoLeftIsDropped) {
    std::mutex m;
    std::condition_variable cv;
    bool libre = false;
    vue->outil<OutilCorrecteur>().poussieres().poserDetecteurPoussieres([&](std::shared_ptr<ImageBuffer>) {
        std::unique_lock<std::mutex> l(m);
        // The detector stays blocked until `libre` is true, so a detection is surely running while
        // the test switches photos. The predicate also covers a release that came before the wait.
        cv.wait(l, [&] { return libre; });
        return std::vector<engine::HealSpot>{spot(0.5, 0.5, 0.02)};
    });
    const auto liberer = [&] {
        {
            // The flag is set under the mutex, so the waiting detector cannot miss the change
            // between its check and its sleep. The block frees the mutex before the notification.
            std::lock_guard<std::mutex> l(m);
            libre = true;
        }
        cv.notify_all();
        ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilCorrecteur>().poussieres().detectionPoussieresEnCours(); }));
        QCoreApplication::processEvents();
    };
    vue->outil<OutilCorrecteur>().poussieres().detecterPoussieres();
    ASSERT_TRUE(vue->outil<OutilCorrecteur>().poussieres().detectionPoussieresEnCours());
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().texteSectionPoussieres(), QStringLiteral("Recherche des poussières…"));
    vue->outil<OutilCorrecteur>().poussieres().detecterPoussieres();  // ignored while one runs
    const PhotoRecord autre = photo(*c, dossier.file("b.dng"));
    // The switch happens while the detector is still held, so its one spot arrives for a photo no
    // longer shown.
    vue->setPhoto(autre);
    liberer();
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates().empty());
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().texteSectionPoussieres(),
              QStringLiteral("Ombres de poussière du capteur, cherchées dans le ciel et les aplats."));

    // On the same photo the result is received.
    libre = false;
    // Gives the photo now shown a base, the image a detection is handed.
    poserBase(ciel());
    vue->outil<OutilCorrecteur>().poussieres().detecterPoussieres();
    ASSERT_TRUE(vue->outil<OutilCorrecteur>().poussieres().detectionPoussieresEnCours());
    liberer();
    EXPECT_EQ(vue->outil<OutilCorrecteur>().poussieres().poussieresCandidates().size(), 1u);
    // With one candidate the text is in the singular; the test with three expects the plural.
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().poussieres().texteSectionPoussieres().startsWith(QStringLiteral("1 poussière proposée.")));
}

}  // namespace
}  // namespace vantorel
