/*
 * Checks that turning or mirroring GeometrySettings amounts to turning or mirroring the picture
 * they describe. The tests start from one fixture, change it with tournerGeometrieQuartDeTour or
 * retournerGeometrie, and compare members with results worked out by hand. Two further properties
 * guard the sign rules as a whole: completed or opposite changes give the settings back, and
 * pointSortieDepuisSource must send the moved source point to the moved output point.
 */
#include "engine/model/geometry_turn.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/ops/geometry/geometry.h"

namespace vantorel {
namespace {

// Non-zero values with mixed signs make a forgotten swap or sign visible. The matrix 1 to 9 lets
// each entry be traced by its number; its determinant is 0, so it cannot serve to map points.
engine::GeometrySettings tourTestGeometrie() {
    engine::GeometrySettings g;
    g.cropLeft = 0.1;
    g.cropTop = 0.2;
    g.cropRight = 0.7;
    g.cropBottom = 0.9;
    g.guides = {{0.1, 0.2, 0.3, 0.4}};
    g.perspVert = 10;
    g.perspHorz = -20;
    g.decalageX = 5;
    g.decalageY = -7;
    g.aspect = 12;
    g.uprightH = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    g.angleDeg = 3;
    g.rotation = -2;
    g.echelle = 90;
    g.upright = 2;
    g.limiterCadre = true;
    return g;
}

// A clockwise turn sends a point (x, y) to (1 - y, x). The crop edges follow: left is 1 - 0.9 =
// 0.1, top the old left 0.1, right 1 - 0.2 = 0.8 and bottom the old right 0.7.
TEST(GeometryTurn, OneClockwiseTurn) {
    engine::GeometrySettings g = tourTestGeometrie();
    ASSERT_TRUE(tournerGeometrieQuartDeTour(&g, 1));
    EXPECT_EQ(g.quarterTurns, 1);
    EXPECT_DOUBLE_EQ(g.cropLeft, 0.1);
    EXPECT_DOUBLE_EQ(g.cropTop, 0.1);
    EXPECT_DOUBLE_EQ(g.cropRight, 0.8);
    EXPECT_DOUBLE_EQ(g.cropBottom, 0.7);
    ASSERT_EQ(g.guides.size(), 1u);
    EXPECT_DOUBLE_EQ(g.guides[0].x1, 0.8);
    EXPECT_DOUBLE_EQ(g.guides[0].y1, 0.1);
    EXPECT_DOUBLE_EQ(g.guides[0].x2, 0.6);
    EXPECT_DOUBLE_EQ(g.guides[0].y2, 0.3);
    // The axes trade places and one sign changes: the vertical value takes the old horizontal -20,
    // the horizontal one becomes -10 from the old vertical 10.
    EXPECT_EQ(g.perspVert, -20);
    EXPECT_EQ(g.perspHorz, -10);
    EXPECT_EQ(g.decalageX, -7);
    EXPECT_EQ(g.decalageY, -5);
    EXPECT_EQ(g.aspect, -12);
    // With R the quarter turn about the centre and M the old matrix, this is R M R^-1. Entries
    // only move and change sign: 1 2 3 / 4 5 6 / 7 8 9 becomes 5 -4 -6 / -2 1 3 / -8 7 9.
    EXPECT_EQ(g.uprightH, (std::array<double, 9>{5, -4, -6, -2, 1, 3, -8, 7, 9}));
    // What does not turn with the frame.
    EXPECT_EQ(g.angleDeg, 3);
    EXPECT_EQ(g.rotation, -2);
    EXPECT_EQ(g.echelle, 90);
    EXPECT_EQ(g.upright, 2);
    EXPECT_TRUE(g.limiterCadre);
}

TEST(GeometryTurn, CountsAndMirrors) {
    // quarterTurns stays in 0..3: from 1, six quarter turns reach 7, which is 3. One mirror
    // reverses the direction of the count, so with flipH one turn from 0 gives 3; two mirrors
    // cancel, and 1 goes to 2. A multiple of four is no change: the call returns false and leaves
    // the settings as they were.
    const struct {
        int depart;
        bool flipH, flipV;
        int quarts;
        int attendu;  // -1: nothing changes
    } cas[] = {
        {0, false, false, 1, 1}, {3, false, false, 1, 0}, {0, false, false, -1, 3}, {1, false, false, 6, 3},
        {2, false, false, 4, -1}, {0, false, false, -8, -1}, {0, false, false, 0, -1},
        {0, true, false, 1, 3},  {0, false, true, -1, 1}, {1, true, true, 1, 2},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.depart) + " " + std::to_string(c.quarts) + (c.flipH ? " H" : "") +
                     (c.flipV ? " V" : ""));
        engine::GeometrySettings g = tourTestGeometrie();
        g.quarterTurns = c.depart;
        g.flipH = c.flipH;
        g.flipV = c.flipV;
        const engine::GeometrySettings avant = g;
        EXPECT_EQ(tournerGeometrieQuartDeTour(&g, c.quarts), c.attendu >= 0);
        if (c.attendu < 0) {
            EXPECT_EQ(g, avant);
            continue;
        }
        EXPECT_EQ(g.quarterTurns, c.attendu);
        EXPECT_EQ(g.flipH, c.flipH);
        EXPECT_EQ(g.flipV, c.flipV);
    }
    EXPECT_FALSE(tournerGeometrieQuartDeTour(nullptr, 1));
}

// Four turns, or a turn and its reverse, give the geometry back.
TEST(GeometryTurn, TurnsComposeBack) {
    engine::GeometrySettings g = tourTestGeometrie();
    const engine::GeometrySettings avant = g;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tournerGeometrieQuartDeTour(&g, 1));
    EXPECT_EQ(g.quarterTurns, 0);
    // 1 - x rounds, so crop and guides come back only nearly; the matrix just trades places and
    // signs and must come back exactly.
    EXPECT_NEAR(g.cropLeft, avant.cropLeft, 1e-12);
    EXPECT_NEAR(g.cropBottom, avant.cropBottom, 1e-12);
    EXPECT_EQ(g.uprightH, avant.uprightH);
    EXPECT_EQ(g.perspVert, avant.perspVert);
    ASSERT_TRUE(tournerGeometrieQuartDeTour(&g, 1));
    ASSERT_TRUE(tournerGeometrieQuartDeTour(&g, -1));
    EXPECT_EQ(g.quarterTurns, 0);
    EXPECT_NEAR(g.cropRight, avant.cropRight, 1e-12);
    EXPECT_NEAR(g.guides[0].y2, avant.guides[0].y2, 1e-12);
    EXPECT_EQ(g.decalageX, avant.decalageX);
}

// A turn or a mirror of the settings moves every output point with the
// source: the turned geometry maps the turned source point to the turned
// output point, on a non-square picture with every transform in use.
TEST(GeometryTurn, TurnedAndMirroredGeometryMapsTheMovedPointToTheMovedImage) {
    engine::GeometrySettings g = tourTestGeometrie();
    // Close to the identity and invertible, unlike the fixture's matrix, so points can be mapped
    // through it.
    g.uprightH = {1.02, 0.03, 0.01, -0.02, 0.98, 0.015, 0.04, -0.03, 1.0};
    g.perspVert = 15;
    g.perspHorz = -10;
    g.rotation = 4;
    g.angleDeg = -6;
    g.aspect = 20;
    g.echelle = 110;
    const double W = 3000, H = 2000;
    using Point = std::pair<double, double>;
    // Each change is paired with the move it should cause: droite takes (0.2, 0.7) to (0.3, 0.2).
    // A quarter turn also swaps the sides, so h is then measured on 2000 by 3000; demi and the
    // mirrors keep 3000 by 2000.
    const struct {
        const char* nom;
        std::function<void(engine::GeometrySettings*)> changer;
        std::function<Point(Point)> deplacer;  // normalised, before to after
        bool transpose;
    } cas[] = {
        {"droite", [](auto* x) { tournerGeometrieQuartDeTour(x, 1); }, [](Point p) { return Point{1 - p.second, p.first}; }, true},
        {"gauche", [](auto* x) { tournerGeometrieQuartDeTour(x, -1); }, [](Point p) { return Point{p.second, 1 - p.first}; }, true},
        {"demi", [](auto* x) { tournerGeometrieQuartDeTour(x, 2); }, [](Point p) { return Point{1 - p.first, 1 - p.second}; }, false},
        {"miroir H", [](auto* x) { retournerGeometrie(x, false); }, [](Point p) { return Point{1 - p.first, p.second}; }, false},
        {"miroir V", [](auto* x) { retournerGeometrie(x, true); }, [](Point p) { return Point{p.first, 1 - p.second}; }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        engine::GeometrySettings h = g;
        c.changer(&h);
        const double W2 = c.transpose ? H : W, H2 = c.transpose ? W : H;
        // The centre is left in place by these five moves and cannot tell them apart; the other
        // points do that.
        for (const Point s : {Point{0.5, 0.5}, Point{0.2, 0.7}, Point{0.9, 0.1}, Point{0.33, 0.05}}) {
            double u = 0, v = 0, u2 = 0, v2 = 0;
            ASSERT_TRUE(engine::ops::pointSortieDepuisSource(g, W, H, s.first, s.second, &u, &v));
            const Point s2 = c.deplacer(s);
            ASSERT_TRUE(engine::ops::pointSortieDepuisSource(h, W2, H2, s2.first, s2.second, &u2, &v2));
            const Point attendu = c.deplacer({u, v});
            EXPECT_NEAR(u2, attendu.first, 1e-9);
            EXPECT_NEAR(v2, attendu.second, 1e-9);
        }
    }
}

// A mirror keeps the frame and what does not cross its axis; twice, it
// gives the settings back.
TEST(GeometryTurn, MirrorKeepsTheFrameAndMirrorsTheGuides) {
    engine::GeometrySettings g = tourTestGeometrie();
    g.guides = {{0.2, 0.3, 0.4, 0.9}};
    engine::GeometrySettings h = g;
    // false mirrors left to right, true top to bottom.
    retournerGeometrie(&h, false);
    EXPECT_TRUE(h.flipH);
    EXPECT_NEAR(h.guides[0].x1, 0.8, 1e-15);
    EXPECT_NEAR(h.guides[0].x2, 0.6, 1e-15);
    EXPECT_EQ(h.guides[0].y1, 0.3);
    EXPECT_EQ(h.cropLeft, g.cropLeft);
    EXPECT_EQ(h.cropRight, g.cropRight);
    EXPECT_EQ(h.angleDeg, -g.angleDeg);
    EXPECT_EQ(h.perspVert, g.perspVert);
    EXPECT_EQ(h.perspHorz, -g.perspHorz);
    EXPECT_EQ(h.aspect, g.aspect);
    EXPECT_EQ(h.rotation, -g.rotation);
    EXPECT_EQ(h.decalageX, -g.decalageX);
    EXPECT_EQ(h.decalageY, g.decalageY);
    // The horizontal mirror negates the first row and the first column, so 2, 3, 4 and 7 change
    // sign and 1, negated twice, does not. The vertical mirror below does the same with the second
    // row and column: 2, 4, 6 and 8 change, which makes 2 and 4 positive again.
    EXPECT_EQ(h.uprightH, (std::array<double, 9>{1, -2, -3, -4, 5, 6, -7, 8, 9}));
    retournerGeometrie(&h, true);
    EXPECT_EQ(h.uprightH, (std::array<double, 9>{1, 2, -3, 4, 5, -6, -7, -8, 9}));
    EXPECT_NEAR(h.guides[0].y2, 0.1, 1e-15);
    EXPECT_EQ(h.perspVert, -g.perspVert);
    retournerGeometrie(&h, true);
    retournerGeometrie(&h, false);
    EXPECT_FALSE(h.flipH || h.flipV);
    EXPECT_EQ(h.uprightH, g.uprightH);
    EXPECT_EQ(h.angleDeg, g.angleDeg);
    EXPECT_NEAR(h.guides[0].x1, 0.2, 1e-15);
    EXPECT_NEAR(h.guides[0].y2, 0.9, 1e-15);
    retournerGeometrie(nullptr, true);
}

}  // namespace
}  // namespace vantorel
