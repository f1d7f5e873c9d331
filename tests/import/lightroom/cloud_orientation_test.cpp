/*
 * Checks how the difference between Lightroom's orientation and the file's is carried into
 * existing geometry settings. transferCloudOrientation changes the settings in place and returns a
 * note: faithful describes the turn or mirror applied, ignored says why nothing could be done, and
 * both stay empty when there is nothing to change. The stored form is quarter turns to the right
 * first, then an optional horizontal mirror, and the expectations below follow from that order.
 */
#include "import/lightroom/cloud_orientation.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::lrcat {
namespace {

// An asymmetric geometry, so that every field a turn or a mirror moves shows
// it; binary fractions keep 1 - x exact.
engine::GeometrySettings asymetrique() {
    engine::GeometrySettings g;
    g.cropLeft = 0.125;
    g.cropTop = 0.25;
    g.cropRight = 0.625;
    g.cropBottom = 0.875;
    g.angleDeg = 3;
    g.perspVert = 11;
    g.perspHorz = -7;
    g.rotation = 2;
    g.aspect = 5;
    g.decalageX = 13;
    g.decalageY = -17;
    g.uprightH = {1, 0.125, 0.25, 0.375, 1.1, 0.5, 0.01, 0.02, 1};
    g.guides = {{0.125, 0.25, 0.375, 0.75}};
    return g;
}

TEST(CloudOrientation, TransformAndNoteFromBothOrientations) {
    // Only the difference counts: 6 on 6 gives nothing, 6 on 1 gives one turn right, and 1 on 6
    // undoes it with three. A vertical mirror, 4 on 1, is stored as two turns plus flipH.
    // Lightroom's 0 is silently taken as no change, unlike an unknown file orientation.
    const struct {
        int lightroom;
        int fichier;
        int tours;      // quarterTurns expected
        bool flipH;
        const char* note;  // "" : nothing changes
    } cas[] = {
        {6, 6, 0, false, ""},
        {0, 1, 0, false, ""},
        {6, 1, 1, false, "Orientation Lightroom reprise\u00a0: un quart de tour à droite"},
        {3, 1, 2, false, "Orientation Lightroom reprise\u00a0: un demi-tour"},
        {8, 1, 3, false, "Orientation Lightroom reprise\u00a0: un quart de tour à gauche"},
        {1, 6, 3, false, "Orientation Lightroom reprise\u00a0: un quart de tour à gauche"},
        {2, 1, 0, true, "Orientation Lightroom reprise\u00a0: un miroir horizontal"},
        {1, 2, 0, true, "Orientation Lightroom reprise\u00a0: un miroir horizontal"},
        {4, 1, 2, true, "Orientation Lightroom reprise\u00a0: un miroir vertical"},
        {5, 1, 1, true, "Orientation Lightroom reprise\u00a0: un quart de tour à droite puis un miroir horizontal"},
        {7, 1, 3, true, "Orientation Lightroom reprise\u00a0: un quart de tour à gauche puis un miroir horizontal"},
        // File mirrored (5 = a quarter turn right then a mirror), Lightroom upright.
        {1, 5, 1, true, "Orientation Lightroom reprise\u00a0: un quart de tour à droite puis un miroir horizontal"},
    };
    for (const auto& c : cas) {
        engine::GeometrySettings g = asymetrique();
        const CloudOrientationNote n = transferCloudOrientation(g, c.lightroom, c.fichier);
        const std::string contexte = std::to_string(c.lightroom) + " sur " + std::to_string(c.fichier);
        EXPECT_EQ(n.faithful, c.note) << contexte;
        EXPECT_TRUE(n.ignored.empty()) << contexte;
        EXPECT_EQ(g.quarterTurns, c.tours) << contexte;
        EXPECT_EQ(g.flipH, c.flipH) << contexte;
        if (!*c.note) {
            EXPECT_EQ(g, asymetrique()) << contexte;
        }
    }
}

TEST(CloudOrientation, QuarterTurnAndMirrorMoveEveryPosition) {
    engine::GeometrySettings g = asymetrique();
    // A right turn sends a point (x, y) to (1 - y, x), with y counted downwards. The new left edge
    // therefore comes from the old bottom, 1 - 0.875 = 0.125, and the new top from the old left.
    // Perspective and offsets trade axes with one sign change, while angleDeg stays, as a turn
    // does not alter a rotation.
    transferCloudOrientation(g, 6, 1);
    EXPECT_DOUBLE_EQ(g.cropLeft, 1 - 0.875);
    EXPECT_DOUBLE_EQ(g.cropTop, 0.125);
    EXPECT_DOUBLE_EQ(g.cropRight, 1 - 0.25);
    EXPECT_DOUBLE_EQ(g.cropBottom, 0.625);
    EXPECT_DOUBLE_EQ(g.perspVert, -7);
    EXPECT_DOUBLE_EQ(g.perspHorz, -11);
    EXPECT_DOUBLE_EQ(g.decalageX, -17);
    EXPECT_DOUBLE_EQ(g.decalageY, -13);
    EXPECT_DOUBLE_EQ(g.aspect, -5);
    EXPECT_DOUBLE_EQ(g.angleDeg, 3);
    // This is the matrix turned about the image centre, R H R⁻¹ with R sending (x, y) to (-y, x).
    // Entries only swap places and change sign, for example 1.1 moves to the first place, so exact
    // comparison is possible.
    const std::array<double, 9> tourne{1.1, -0.375, -0.5, -0.125, 1, 0.25, -0.02, 0.01, 1};
    EXPECT_EQ(g.uprightH, tourne);
    ASSERT_EQ(g.guides.size(), 1u);
    EXPECT_EQ(g.guides[0], (engine::GeometrySettings::Guide{1 - 0.25, 0.125, 1 - 0.75, 0.375}));

    g = asymetrique();
    transferCloudOrientation(g, 2, 1);
    EXPECT_TRUE(g.flipH);
    // Left and right trade roles as well as being reflected, so that left stays the smaller: 0.375
    // and 0.875.
    EXPECT_DOUBLE_EQ(g.cropLeft, 1 - 0.625);
    EXPECT_DOUBLE_EQ(g.cropRight, 1 - 0.125);
    EXPECT_DOUBLE_EQ(g.cropTop, 0.25);
    EXPECT_DOUBLE_EQ(g.angleDeg, -3);
    EXPECT_DOUBLE_EQ(g.perspHorz, 7);
    EXPECT_DOUBLE_EQ(g.perspVert, 11);
    EXPECT_DOUBLE_EQ(g.rotation, -2);
    EXPECT_DOUBLE_EQ(g.decalageX, -13);
    // Mirroring on both sides of the matrix negates just the entries that link x with another
    // coordinate; the diagonal keeps its signs.
    const std::array<double, 9> miroir{1, -0.125, -0.25, -0.375, 1.1, 0.5, -0.01, 0.02, 1};
    EXPECT_EQ(g.uprightH, miroir);
    EXPECT_EQ(g.guides[0], (engine::GeometrySettings::Guide{1 - 0.125, 0.25, 1 - 0.375, 0.75}));
}

TEST(CloudOrientation, FourQuarterTurnsAndTwoMirrorsComeBack) {
    engine::GeometrySettings g = asymetrique();
    // Exact equality holds because quarterTurns wraps from 4 to 0 and the fractions survive
    // repeated 1 - x without rounding.
    for (int i = 0; i < 4; ++i) transferCloudOrientation(g, 6, 1);
    EXPECT_EQ(g, asymetrique());
    g = asymetrique();
    transferCloudOrientation(g, 2, 1);
    transferCloudOrientation(g, 2, 1);
    EXPECT_EQ(g, asymetrique());
}

TEST(CloudOrientation, TurnsRunBackwardsOnAFlippedImage) {
    engine::GeometrySettings g;
    g.flipH = true;
    g.quarterTurns = 1;
    // The stored turn comes before the mirror, so turning the mirrored picture right equals one
    // turn left before it: 1 - 1 = 0.
    transferCloudOrientation(g, 6, 1);
    EXPECT_EQ(g.quarterTurns, 0);
    g = {};
    g.quarterTurns = 5;  // out of range in a stored record: reduced before the mirror
    transferCloudOrientation(g, 2, 1);
    EXPECT_EQ(g.quarterTurns, 1);
}

TEST(CloudOrientation, UnknownFileOrientationKeepsTheSettings) {
    // Values outside 1 to 8 give no starting point for the difference, so even a valid Lightroom 6
    // is left unapplied and reported in ignored.
    for (int fichier : {0, 9, -1}) {
        engine::GeometrySettings g = asymetrique();
        const CloudOrientationNote n = transferCloudOrientation(g, 6, fichier);
        EXPECT_EQ(n.ignored, "Orientation Lightroom non reprise\u00a0: orientation du fichier inconnue");
        EXPECT_TRUE(n.faithful.empty());
        EXPECT_EQ(g, asymetrique());
    }
}

}  // namespace
}  // namespace vantorel::lrcat
