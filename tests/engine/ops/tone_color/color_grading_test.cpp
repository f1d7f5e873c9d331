/*
 * Checks the colour wheels, split toning and the palette rules that derive two wheels from the
 * shadows wheel. Grey pixels are used for the formulas because their luminance equals their value,
 * so zone weights and tints can be worked out by hand. Grading runs before split toning, and the
 * fused call must give the same bits as the two in turn. The palette tests need no image: they
 * compare derived hues and saturations.
 */
#include "engine/ops/tone_color/color_grading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ops/tone_color/palette.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

float gradingTestSmooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

TEST(ColorGrading, InactiveWheelsLeaveTheImageBitForBit) {
    ColorGrading g;
    // Hue, blending and balance have no effect by themselves: without saturation or luminance a
    // wheel is inactive, and a NaN saturation counts as none.
    g.shadows.hue = 200, g.global.hue = 40, g.blending = 10, g.balance = -70;
    g.midtones.sat = std::nan("");
    SplitToning t;
    t.highlightHue = 30, t.shadowHue = 220, t.balance = 50;
    const ImageF32 before = awkwardImage();
    ImageF32 img = before;
    applyColorGrading(img, g);
    applySplitToning(img, t);
    EXPECT_TRUE(sameBytes(img, before));
    // A negative saturation clamps to no tint but still switches the clip on.
    g.shadows.sat = -5;
    ImageF32 over = pixels(1, 1, {1.5f, 0.5f, -0.5f});
    applyColorGrading(over, g);
    EXPECT_EQ(over.data[0], 1.0f);
    EXPECT_EQ(over.data[2], 0.0f);
}

TEST(ColorGrading, ZoneBordersFollowBlendingAndBalance) {
    // The shadows gain on a grey of luminance y: 1 + Ws (2^0.6 - 1).
    struct Case {
        double blending, balance;
        float y;
        float ws;
    };
    // The values follow a border centred at 0.33 - 0.2 x balance / 100, with a half-width of 0.04
    // + 0.36 x blending / 100. Blending 50 gives 0.22, so the weight falls from 1 at 0.11 to 0 at
    // 0.55. In the last case the half-width is 0.4, the border starts at -0.07 and the weight at
    // 0.2 is about 0.735.
    const Case cases[] = {
        {0, 0, 0.29f, 1},          {0, 0, 0.37f, 0},        {100, 0, 0.33f, 0.5f},   {50, 0, 0.33f, 0.5f},
        {50, 0, 0.55f, 0},         {50, 0, 0.11f, 1},       {50, 100, 0.13f, 0.5f},  {50, -100, 0.53f, 0.5f},
        {100, 0, 0.2f, 1 - gradingTestSmooth((0.2f + 0.07f) / 0.8f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.blending << " balance " << c.balance << " y " << c.y);
        ColorGrading g;
        g.shadows.lum = 100, g.blending = c.blending, g.balance = c.balance;
        ImageF32 img = pixels(1, 1, {c.y, c.y, c.y});
        applyColorGrading(img, g);
        // With weight 0.5 the gain is 1 + 0.5 x 0.516 = 1.258, taking 0.33 to about 0.415.
        EXPECT_NEAR(img.data[1], c.y * (1 + c.ws * (std::exp2(0.6f) - 1)), 1e-5f);
    }
}

TEST(ColorGrading, TintsFadeAtBlackAndWhiteGainsDoNot) {
    ColorGrading g;
    g.global.sat = 100, g.global.hue = 120, g.global.lum = 50;
    ImageF32 img = pixels(2, 1, {0, 0, 0, 1, 1, 1});
    applyColorGrading(img, g);
    // Black stays black under any gain. White is lifted above 1 and clipped back, and no green
    // shows because the tint has faded out there.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(img.data[k], k < 3 ? 0.0f : 1.0f);
    // A mid grey gets the global gain then the green tint of zero luminance.
    ImageF32 grey = pixels(1, 1, {0.4f, 0.4f, 0.4f});
    applyColorGrading(grey, g);
    // Luminance 50 is half of the full 0.6 stops: 0.4 x 2^0.3 is about 0.492.
    const float v = 0.4f * std::exp2(0.3f);
    // The tint is pure green minus its own luminance 0.7152, scaled by 0.3, so red drops to about
    // 0.278 and green rises to about 0.578.
    EXPECT_NEAR(grey.data[0], v - 0.7152f * 0.3f, 1e-5f);
    EXPECT_NEAR(grey.data[1], v + (1 - 0.7152f) * 0.3f, 1e-5f);
    // Weighted by luminance the tint sums to zero, so the grey keeps its brightness.
    EXPECT_NEAR(0.2126f * grey.data[0] + 0.7152f * grey.data[1] + 0.0722f * grey.data[2], v, 1e-5f);
}

TEST(SplitToning, HalfOfEachTintOnMidGreyAndHueWraps) {
    // Whole turns in either direction must all read as red.
    for (double hue : {0.0, 360.0, -360.0}) {
        SCOPED_TRACE(hue);
        SplitToning t;
        t.highlightHue = hue, t.highlightSaturation = 100;
        t.shadowHue = 240, t.shadowSaturation = 50;
        // 0.5 is the pivot at balance 0, where highlights and shadows each contribute half. Red
        // ends at 0.5 + 0.5 x (0.2362 - 0.0108), about 0.613.
        ImageF32 img = pixels(1, 1, {0.5f, 0.5f, 0.5f});
        applySplitToning(img, t);
        // Red tint (0.7874, -0.2126, -0.2126) x 0.3, blue (-0.0722, -0.0722, 0.9278) x 0.15.
        EXPECT_NEAR(img.data[0], 0.5f + 0.5f * (0.3f * 0.7874f - 0.15f * 0.0722f), 1e-5f);
        EXPECT_NEAR(img.data[1], 0.5f + 0.5f * (-0.3f * 0.2126f - 0.15f * 0.0722f), 1e-5f);
        EXPECT_NEAR(img.data[2], 0.5f + 0.5f * (-0.3f * 0.2126f + 0.15f * 0.9278f), 1e-5f);
    }
}

TEST(SplitToning, BalanceMovesThePivot) {
    struct Case {
        double balance;
        float y;
        float m;  // share of the highlight tint
    };
    // The pivot sits at 0.5 - 0.3 x balance / 100 and the transition reaches 0.25 to each side:
    // balance 100 puts it at 0.2, and the highlight share is full from 0.45.
    const Case cases[] = {{100, 0.2f, 0.5f}, {-100, 0.8f, 0.5f}, {0, 0.25f, 0}, {0, 0.75f, 1}, {100, 0.45f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " " << c.y);
        SplitToning t;
        t.highlightSaturation = 100, t.balance = c.balance;  // red
        ImageF32 img = pixels(1, 1, {c.y, c.y, c.y});
        applySplitToning(img, t);
        // The fade near black and white; it comes to 1 for the luminances listed, which lie
        // between 0.09 and 0.91.
        const float p = gradingTestSmooth(c.y / 0.09f) * (1 - gradingTestSmooth((c.y - 0.91f) / (1.0f - 0.91f)));
        EXPECT_NEAR(img.data[0], c.y + 0.3f * 0.7874f * c.m * p, 1e-5f);
    }
}

TEST(ColorGrading, RowsInParallelGiveTheOneWorkerResult) {
    ColorGrading g;
    g.shadows = {220, 40, 10}, g.midtones = {30, 20, -20}, g.highlights = {60, 50, 0}, g.global = {0, 10, 5};
    SplitToning t{40, 30, 200, 60, 20};
    const ImageF32 apart = runOneAndFour(noiseImage(29, 17, 0, 1), [&](ImageF32& im) {
        applyColorGrading(im, g);
        applySplitToning(im, t);
    });
    // Fusing the stages must not skip the rounding or clipping that happens between them, or the
    // bytes would differ.
    const ImageF32 fused =
        runOneAndFour(noiseImage(29, 17, 0, 1), [&](ImageF32& im) { applyColorGradingAndSplitToning(im, g, t); });
    EXPECT_TRUE(sameBytes(apart, fused));
    // Pixels processed several at a time match pixels processed alone.
    ImageF32 odd = noiseImage(29, 17, -0.2f, 1.3f);
    // These land in pixels 1, 13 and 25, so a non-finite channel must not leak into neighbours
    // processed with it.
    odd.data[5] = kNaN, odd.data[40] = kInf, odd.data[77] = -kInf;
    ImageF32 whole = odd;
    applyColorGradingAndSplitToning(whole, g, t);
    for (std::size_t i = 0; i < odd.data.size(); i += 3) {
        ImageF32 one = pixels(1, 1, {odd.data[i], odd.data[i + 1], odd.data[i + 2]});
        applyColorGradingAndSplitToning(one, g, t);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(sameFloat(one.data[k], whole.data[i + k])) << i << " " << k;
    }
}

TEST(Palette, SchemesDeriveTheTwoWheels) {
    struct Case {
        int scheme;
        ColorGradeWheel shadows;
        double midHue, midSat, highHue, highSat;
    };
    const double nan = std::nan("");
    // Each scheme adds hue offsets to the shadows and scales their saturation. Scheme 4 turns 200
    // by 180 degrees to 380, which wraps to 20, and gives the midtones 0.3 x 50 = 15. Scheme 6
    // adds 120 and 240 degrees to 300, giving 60 and 180. Negative saturation counts as 0, and NaN
    // counts as 0 for both values.
    const Case cases[] = {
        {4, {200, 50, 0}, 200, 15, 20, 50},
        {6, {300, 40, 0}, 60, 32, 180, 32},
        {1, {10, 150, 0}, 10, 60, 10, 35},  // saturation 150 counts as 100
        {2, {-30, 20, 0}, 330, 20, 330, 20},
        {3, {720, 10, 0}, 30, 8, 60, 8},
        {5, {90, -10, 0}, 240, 0, 300, 0},
        {7, {nan, nan, 0}, 90, 0, 180, 0},
        {8, {350, 50, 0}, 20, 35, 170, 50},
        {9, {45, 30, 0}, 45, 30, 45, 30},  // out of range: as scheme 2
        {-1, {45, 30, 0}, 45, 30, 45, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        // The starting hues and saturations must be overwritten, while the luminances 7 and -8
        // must survive.
        ColorGradeWheel mid{1, 2, 7}, high{3, 4, -8};
        appliquerPalette(c.scheme, c.shadows, mid, high);
        EXPECT_DOUBLE_EQ(mid.hue, c.midHue);
        EXPECT_NEAR(mid.sat, c.midSat, 1e-12);
        EXPECT_DOUBLE_EQ(high.hue, c.highHue);
        EXPECT_NEAR(high.sat, c.highSat, 1e-12);
        EXPECT_EQ(mid.lum, 7);
        EXPECT_EQ(high.lum, -8);
    }
    ColorGradeWheel mid{1, 2, 3}, high{4, 5, 6};
    // Scheme 0 leaves both wheels alone, unlike an out-of-range scheme, which copies the shadows'
    // hue and saturation.
    appliquerPalette(0, {100, 50, 0}, mid, high);
    EXPECT_EQ(mid, (ColorGradeWheel{1, 2, 3}));
    EXPECT_EQ(high, (ColorGradeWheel{4, 5, 6}));
}

TEST(Palette, ValidityRulesAndHueNormalisation) {
    for (int s : {0, 1, 8}) EXPECT_TRUE(schemaPaletteValide(s)) << s;
    for (int s : {9, -1, 1 << 30}) EXPECT_FALSE(schemaPaletteValide(s)) << s;
    const ReglePalette neutral = reglePalette(0);
    EXPECT_EQ(neutral.midtonesHueOffset, 0);
    EXPECT_EQ(neutral.midtonesSatFactor, 1);
    EXPECT_EQ(neutral.highlightsHueOffset, 0);
    EXPECT_EQ(neutral.highlightsSatFactor, 1);
    EXPECT_EQ(reglePalette(12).midtonesSatFactor, 1);
    EXPECT_EQ(reglePalette(5).highlightsHueOffset, 210);
    struct Case {
        double in, out;
    };
    // The last case guards a rounding trap: -1e-20 + 360 rounds to exactly 360, which must be
    // folded back to 0.
    const Case hues[] = {{-30, 330}, {720, 0}, {359.5, 359.5}, {-360, 0}, {HUGE_VAL, 0}, {std::nan(""), 0},
                         {-1e-20, 0}};
    for (const Case& c : hues) EXPECT_DOUBLE_EQ(teinteNormalisee(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vantorel::engine::ops
