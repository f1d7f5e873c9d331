/*
 * Checks colour edits that act on a selection around a reference colour, from slider preparation
 * through selection weights to the image pass. Preparation turns ranges, variance and softness
 * into window widths, the weight says how far a pixel lies inside those windows, and the pass
 * applies the shifts of a list of entries one after another. The index given to the pass picks an
 * entry to preview, and -1 asks for the normal edit. Entries that change nothing must leave the
 * image byte for byte as it was, unless one is being previewed.
 */
#include "engine/ops/tone_color/targeted_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/compute/colour.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// Sets the reference alone, so the result has no shift and counts as inactive until a test adds
// one.
TargetedColor tcRef(float r, float g, float b) {
    TargetedColor tc;
    tc.refR = r, tc.refG = g, tc.refB = b;
    return tc;
}

TEST(TargetedColor, CompiledWindows) {
    TargetedColor tc = tcRef(0.8f, 0.2f, 0.2f);
    tc.variance = 100, tc.hueRange = 200, tc.satRange = 0.5, tc.lumRange = 40, tc.softness = -3, tc.hueShift = 150;
    // Variance scales the three windows by 0.25 + 1.75 * variance / 100, so 100 doubles them and 0
    // leaves a quarter. The sliders are clamped before that: hue range 200 becomes 180, and a
    // shift of 150 becomes 100, which stands for 60 degrees.
    TargetedColorPrepared p = prepareTargetedColor(tc);
    EXPECT_FLOAT_EQ(p.hueWidth, 360.0f);  // 180 doubled
    EXPECT_FLOAT_EQ(p.satWidth, 0.02f);   // below 1 counts as 1 %
    EXPECT_FLOAT_EQ(p.lumWidth, 0.8f);
    EXPECT_EQ(p.softness, 0.0f);
    EXPECT_FLOAT_EQ(p.hueShiftDeg, 60.0f);
    EXPECT_TRUE(p.hueSelective);
    EXPECT_FALSE(p.inactive);
    tc.variance = 0, tc.hueShift = 0;
    p = prepareTargetedColor(tc);
    EXPECT_FLOAT_EQ(p.hueWidth, 45.0f);  // a quarter
    EXPECT_TRUE(p.inactive);
    // Uniformising counts as an edit of its own, so the entry becomes active again although its
    // hue shift is zero.
    tc.skin = true, tc.uniLum = 20;
    EXPECT_FALSE(prepareTargetedColor(tc).inactive);
}

TEST(TargetedColor, SelectionWeights) {
    TargetedColor red = tcRef(0.9f, 0.1f, 0.1f);
    // This variance makes the window factor exactly 1, so the ranges apply as written. Softness 50
    // keeps full weight over the first 10 of the 20 degrees and fades over the rest, which puts a
    // hue 15 degrees away at one half.
    red.hueRange = 20, red.satRange = 50, red.lumRange = 50, red.variance = 100 * (1 - 0.25) / 1.75, red.softness = 50;
    // The reference is almost colourless, so its hue must not decide the match. Saturation and
    // lightness select instead, with hard edges because softness is 0.
    TargetedColor grey = tcRef(0.5f, 0.5f, 0.52f);
    grey.satRange = 10, grey.lumRange = 10, grey.variance = 100 * 0.75 / 1.75, grey.softness = 0;
    struct Case {
        const char* what;
        const TargetedColor* tc;
        float rgb[3];
        float weight;
    };
    // For the reddish pixels hue is 60 * (g - b) / (r - b): 0.233 gives about 10 degrees, 0.3
    // gives 15 and 0.5 gives 30.
    const Case cases[] = {
        {"the reference", &red, {0.9f, 0.1f, 0.1f}, 1},
        {"hue 10 degrees away: inside the solid half", &red, {0.9f, 0.233f, 0.1f}, 1},
        {"hue 15 degrees away: half the fade", &red, {0.9f, 0.3f, 0.1f}, 0.5f},
        {"hue 30 degrees away", &red, {0.9f, 0.5f, 0.1f}, 0},
        {"grey pixel, hue gate closed", &red, {0.5f, 0.5f, 0.5f}, 0},
        {"grey reference: a grey of the same lightness", &grey, {0.51f, 0.51f, 0.51f}, 1},
        {"grey reference: saturated colour", &grey, {0.9f, 0.1f, 0.1f}, 0},
        {"grey reference: much darker grey", &grey, {0.2f, 0.2f, 0.2f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(targetedColorWeight(*c.tc, c.rgb[0], c.rgb[1], c.rgb[2]), c.weight, 0.02f);
    }
}

TEST(TargetedColor, ShiftsAddUpInListOrder) {
    TargetedColor wide = tcRef(1, 0, 0);
    // Windows this wide still hold the pixel after a first shift has moved its hue, so the second
    // entry of a list acts at full weight too.
    wide.hueRange = 180, wide.satRange = 100, wide.lumRange = 100, wide.variance = 100, wide.softness = 0;
    TargetedColor full = wide, half = wide;
    full.hueShift = 100;
    half.hueShift = 50;
    struct Case {
        const char* what;
        std::vector<TargetedColor> list;
        float rgb[3];
    };
    const Case cases[] = {
        {"60 degrees", {full}, {1, 1, 0}},
        {"two of 30 degrees", {half, half}, {1, 1, 0}},
        {"back by 60", {[&] { auto t = full; t.hueShift = -100; return t; }()}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageF32 img = pixels(1, 1, {1, 0, 0});
        applyTargetedColor(img, c.list, -1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(img.data[i], c.rgb[i], 1e-5f);
    }
    // Uniformising pulls lightness onto the reference's.
    TargetedColor skin = wide;
    // The pixel has lightness (0.6 + 0.2) / 2 = 0.4 and the reference (0.8 + 0.4) / 2 = 0.6. At
    // 100 the pixel must arrive at 0.6 exactly, within rounding.
    skin.skin = true, skin.uniLum = 100, skin.refR = 0.8, skin.refG = 0.5, skin.refB = 0.4;
    ImageF32 img = pixels(1, 1, {0.6f, 0.3f, 0.2f});
    applyTargetedColor(img, {skin}, -1);
    float hsl[3], ref[3];
    rgbToHsl(img.data.data(), hsl);
    const float r[3] = {0.8f, 0.5f, 0.4f};
    rgbToHsl(r, ref);
    EXPECT_NEAR(hsl[2], ref[2], 1e-5f);
}

TEST(TargetedColor, PreviewGreysWhatLiesOutsideTheSelection) {
    TargetedColor red = tcRef(0.9f, 0.1f, 0.1f);  // inactive: no shift
    const ImageF32 before = pixels(2, 1, {0.9f, 0.1f, 0.1f, 0.1f, 0.2f, 0.9f});
    // The list has one entry, so 1 and 5 lie past its end. They must behave like -1 and neither
    // preview nor read beyond the list.
    for (const int index : {-1, 1, 5}) {
        ImageF32 img = before;
        applyTargetedColor(img, {red}, index);
        EXPECT_TRUE(sameBytes(img, before)) << index;
    }
    ImageF32 img = before;
    // Preview works even for an entry without any shift, since it shows the selection rather than
    // the edit. The blue second pixel has weight 0 and turns into its luma, about 0.229.
    applyTargetedColor(img, {red}, 0);
    EXPECT_NEAR(img.data[0], 0.9f, 1e-6f);  // selected: kept
    const float y = 0.2126f * 0.1f + 0.7152f * 0.2f + 0.0722f * 0.9f;
    for (int c = 3; c < 6; ++c) EXPECT_NEAR(img.data[c], y, 1e-6f);  // grey
}

TEST(TargetedColor, NeutralListsLeaveTheImageBitForBit) {
    // An empty list and a list holding an inactive entry are both expected to skip the pass.
    for (const std::vector<TargetedColor>& list : {std::vector<TargetedColor>{}, std::vector<TargetedColor>{tcRef(1, 0, 0)}}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyTargetedColor(img, list, -1);
        EXPECT_TRUE(sameBytes(img, before));
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
