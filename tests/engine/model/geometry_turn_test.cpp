#include "engine/model/geometry_turn.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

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
    EXPECT_EQ(g.perspVert, -20);
    EXPECT_EQ(g.perspHorz, -10);
    EXPECT_EQ(g.decalageX, -7);
    EXPECT_EQ(g.decalageY, -5);
    EXPECT_EQ(g.aspect, -12);
    EXPECT_EQ(g.uprightH, (std::array<double, 9>{5, -4, -6, -2, 1, 3, -8, 7, 9}));
    // What does not turn with the frame.
    EXPECT_EQ(g.angleDeg, 3);
    EXPECT_EQ(g.rotation, -2);
    EXPECT_EQ(g.echelle, 90);
    EXPECT_EQ(g.upright, 2);
    EXPECT_TRUE(g.limiterCadre);
}

TEST(GeometryTurn, CountsAndMirrors) {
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

}  // namespace
}  // namespace vantorel
