/*
 * Places generated square patches into an image with applyGenFills and checks which pixels change
 * and to what value. The patch columns have known levels, so each expected value can be worked out
 * from the position and the bilinear mix. Bad entries, masks and cancellation follow.
 */
#include "engine/ops/retouch/gen_fill.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

// Columns 0, 50, 100... across, the same on every row and channel.
GenFillSettings patchColonnes(uint32_t side, double wx, double wy, double ws) {
    // Levels stay distinct up to a side of 6; column 6 would be 300, which wraps to 44 in a byte.
    GenFillSettings g;
    g.side = side;
    g.wx = wx;
    g.wy = wy;
    g.ws = ws;
    g.px.resize(std::size_t(side) * side * 3);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c) g.px[(std::size_t(y) * side + x) * 3 + c] = uint8_t(50 * x);
    return g;
}

TEST(GenFill, SquareInImageWidthsClippedAtTheEdgesAndSampledBilinearly) {
    // wx -0.2, ws 0.5 on 100 x 100: the square spans -20..30, so columns
    // 0..29 get the right three fifths of the patch.
    ImageF32 img = testimg::gris(100, 100, 0.5f);
    applyGenFills(img, {patchColonnes(5, -0.2, 0.1, 0.5)}, nullptr);
    // Column 0: u = 20.5 / 50, patch x = 1.55.
    EXPECT_NEAR(img.row(20)[0], 77.5f / 255, 1e-5);
    // Column 29: (29.5 + 20) / 50 * 5 - 0.5 = 4.45, past the last centre, so column 4's value of
    // 200 repeats.
    EXPECT_NEAR(img.row(20)[29 * 3], 200.f / 255, 1e-5);
    EXPECT_FLOAT_EQ(img.row(20)[30 * 3], 0.5f);
    // wy 0.1 starts the square at row 10 and 50 rows end it before row 60.
    EXPECT_FLOAT_EQ(img.row(9)[0], 0.5f);
    EXPECT_NE(img.row(10)[0], 0.5f);
    EXPECT_NE(img.row(59)[0], 0.5f);
    EXPECT_FLOAT_EQ(img.row(60)[0], 0.5f);

    // 300 x 200 with ws 0.1: a 30-pixel square both ways, not 30 x 20.
    ImageF32 large = testimg::gris(300, 200, 0.5f);
    // wx counts in widths and wy in heights: the corner is at column 150, row 100.
    GenFillSettings un = patchColonnes(1, 0.5, 0.5, 0.1);
    un.px = {255, 0, 51};
    applyGenFills(large, {un}, nullptr);
    for (int y : {100, 129}) {
        EXPECT_FLOAT_EQ(large.row(y)[150 * 3], 1.f);
        EXPECT_FLOAT_EQ(large.row(y)[179 * 3 + 2], 0.2f);
    }
    EXPECT_FLOAT_EQ(large.row(130)[150 * 3], 0.5f);
    EXPECT_FLOAT_EQ(large.row(100)[180 * 3], 0.5f);
}

TEST(GenFill, UnusableEntriesAreIgnoredAndMasksBlend) {
    struct Case {
        const char* nom;
        void (*modifie)(GenFillSettings&);
        float attendu;  // at the square's centre
    };
    const Case cases[] = {
        {"one byte short", [](GenFillSettings& g) { g.px.pop_back(); }, 0.5f},
        {"wx = 1", [](GenFillSettings& g) { g.wx = 1; }, 0.5f},
        {"mask without data", [](GenFillSettings& g) { g.mask.width = 4, g.mask.height = 4; }, 1.f},
        {"mask of half weights",
         [](GenFillSettings& g) {
             g.mask.width = 2, g.mask.height = 2;
             g.mask.weights.assign(4, 128);
         },
         0.5f + 0.5f * 128.f / 255},
        {"mask of zeros",
         [](GenFillSettings& g) {
             g.mask.width = 2, g.mask.height = 2;
             g.mask.weights.assign(4, 0);
         },
         0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nom);
        GenFillSettings g = patchColonnes(1, 0.25, 0.25, 0.5);
        // One white cell, so the weight alone decides the result. It must precede the change,
        // which may remove a byte.
        g.px = {255, 255, 255};
        c.modifie(g);
        ImageF32 img = testimg::gris(40, 40, 0.5f);
        applyGenFills(img, {g}, nullptr);
        // The square covers 10 to 29 both ways. Sizes without weights act as no mask, hence a full
        // 1.
        EXPECT_NEAR(img.row(20)[20 * 3], c.attendu, 2e-3);
        EXPECT_FLOAT_EQ(img.row(5)[5 * 3], 0.5f);
    }
    ImageF32 img = testimg::gris(40, 40, 0.5f);
    const CancelToken annule(true);
    // The token is already cancelled. Column 0 of this patch is 0, so any painting would show.
    applyGenFills(img, {patchColonnes(2, 0, 0, 1)}, &annule);
    EXPECT_FLOAT_EQ(img.row(0)[0], 0.5f);
}

}  // namespace
}  // namespace vantorel::engine::ops
