/*
 * Checks the colour matching that shifts an image's Lab means and spreads towards a reference, and
 * the solver that finds temperature, tint and exposure between two colours. Known colours and
 * round trips first pin the Lab conversions, which the later tests then use both to build their
 * inputs and to read their results. The solver is tested against its own forward model: a target
 * made from chosen settings must give those settings back.
 */
#include "engine/ops/effects/match_look.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

TEST(MatchLookLab, KnownColoursAndRoundTrip) {
    struct Case {
        float rgb[3];
        double lab[3];
    };
    const Case cases[] = {
        {{1, 1, 1}, {100, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {53.2408, 80.0925, 67.2032}},
        {{0, 0, 1}, {32.2970, 79.1875, -107.8602}},
        {{0.5f, 0.5f, 0.5f}, {53.3890, 0, 0}},
        {{-0.5f, 1.5f, NAN}, {87.7347, -86.1827, 83.1793}},  // clamped to green
    };
    for (const Case& c : cases) {
        double lab[3];
        srgbDisplayToLab(c.rgb, lab);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab[i], c.lab[i], 2e-3) << i;
    }
    // Values stay within 0 to 1, since the conversion clamps anything outside and the round trip
    // could not return it.
    const ImageF32 img = noiseImage(40, 1, 0.0f, 1.0f);
    for (std::size_t p = 0; p < img.data.size(); p += 3) {
        double lab[3];
        float back[3];
        srgbDisplayToLab(&img.data[p], lab);
        labToSrgbDisplay(lab, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], img.data[p + i], 2e-5f);
    }
}

TEST(MatchLookLab, Statistics) {
    ImageF32 white(5, 4);
    std::fill(white.data.begin(), white.data.end(), 1.0f);
    // A step of 0 must act as 1 and count all 20 pixels, not loop forever or divide by zero.
    for (const int step : {0, 1}) {
        const LabStats s = computeLabStats(white, step);
        EXPECT_EQ(s.count, 20u);
        EXPECT_NEAR(s.meanL, 100, 1e-4);
        EXPECT_NEAR(s.meanA, 0, 1e-4);
        EXPECT_NEAR(s.sdL, 0, 1e-9);
    }
    // Black and white columns: L = 0 and 100, mean 50, deviation 50; step 2
    // samples only the black columns.
    ImageF32 stripes(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 1; x < 6; x += 2) std::fill(stripes.row(y) + 3 * x, stripes.row(y) + 3 * x + 3, 1.0f);
    LabStats s = computeLabStats(stripes, 1);
    EXPECT_NEAR(s.meanL, 50, 1e-4);
    EXPECT_NEAR(s.sdL, 50, 1e-4);
    s = computeLabStats(stripes, 2);
    // Step 2 applies to both axes: columns 0, 2, 4 and rows 0, 2, 4 give 9 samples.
    EXPECT_EQ(s.count, 9u);
    EXPECT_NEAR(s.meanL, 0, 1e-9);
    // An image without pixels reports a count of zero.
    EXPECT_EQ(computeLabStats(ImageF32(), 1).count, 0u);
}

MatchLook mlLook(std::array<double, 3> srcMean, std::array<double, 3> srcStd, std::array<double, 3> refMean,
                 std::array<double, 3> refStd, double strength = 100) {
    MatchLook m;
    m.enabled = true;
    m.strength = strength;
    m.srcMean = srcMean, m.srcStd = srcStd, m.refMean = refMean, m.refStd = refStd;
    return m;
}

TEST(MatchLook, TransfersMeansAndSpreads) {
    // Equal statistics: the image comes back through Lab unchanged, clamped.
    const ImageF32 before = pixels(3, 1, {0.2f, 0.5f, 0.7f, 0.9f, 0.1f, 0.3f, -0.2f, 1.4f, 0.5f});
    ImageF32 same = before;
    applyMatchLook(same, mlLook({50, 5, 5}, {20, 10, 10}, {50, 5, 5}, {20, 10, 10}));
    const float expected[] = {0.2f, 0.5f, 0.7f, 0.9f, 0.1f, 0.3f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(same.data[i], expected[i], 2e-5f);
    // The third pixel started at -0.2 and 1.4 in two channels; clamping changes its colour, so
    // only the range is checked.
    for (int i = 6; i < 9; ++i) EXPECT_TRUE(same.data[i] >= 0.0f && same.data[i] <= 1.0f) << i;

    struct Case {
        const char* what;
        MatchLook look;
        double lab[3];  // of a pixel at Lab (50, 10, -10)
    };
    // Each result is refMean + (lab - srcMean) * ratio, blended by strength. In the first case the
    // pixel sits on the source mean, so it lands on the reference mean, and the zero source spread
    // must not turn into a NaN. In the second, L has a ratio of 20 held to 4, giving 40 + 10 * 4 =
    // 80, and a has 0.1 raised to 0.25, giving 2.5. In the third, half strength stops midway: 50
    // towards 60 gives 55.
    const Case cases[] = {
        {"means only (flat source)", mlLook({50, 10, -10}, {0, 0, 0}, {60, 0, 5}, {5, 5, 5}), {60, 0, 5}},
        {"spread ratio capped at 4", mlLook({40, 0, 0}, {1, 1, 1}, {40, 0, 0}, {20, 0.1, 1}), {80, 2.5, -10}},
        {"half strength", mlLook({50, 10, -10}, {1, 1, 1}, {60, 0, 5}, {1, 1, 1}, 50), {55, 5, -2.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double in[3] = {50, 10, -10};
        ImageF32 img(1, 1);
        labToSrgbDisplay(in, img.data.data());
        applyMatchLook(img, c.look);
        double out[3];
        srgbDisplayToLab(img.data.data(), out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.lab[i], 0.05);
    }
}

// The row loop (four pixels at a time) gives the conversions' own result.
TEST(MatchLook, ImageMatchesThePixelConversions) {
    const MatchLook m = mlLook({52, 3, -4}, {18, 9, 12}, {47, 6, 2}, {24, 11, 9}, 70);
    // Seven pixels a row make one group of four and three left over, so both ways through the loop
    // are compared. The range passes 0 and 1 on each side to include clamping.
    const ImageF32 before = noiseImage(7, 5, -0.1f, 1.1f);
    ImageF32 img = before;
    applyMatchLook(img, m);
    for (std::size_t p = 0; p < img.data.size(); p += 3) {
        double lab[3];
        srgbDisplayToLab(&before.data[p], lab);
        for (int c = 0; c < 3; ++c) {
            const double ratio = std::clamp(m.refStd[c] / m.srcStd[c], 0.25, 4.0);
            const double target = m.refMean[c] + (lab[c] - m.srcMean[c]) * ratio;
            // The factor must be the float 0.7f: the double 0.7 is a slightly different number,
            // and the comparison below is exact.
            lab[c] = lab[c] + 0.7f * (target - lab[c]);
        }
        float out[3];
        labToSrgbDisplay(lab, out);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(img.data[p + c], out[c]) << p / 3;
    }
}

TEST(MatchLook, NeutralSettingsLeaveTheImageBitForBit) {
    MatchLook off = mlLook({50, 0, 0}, {1, 1, 1}, {60, 0, 0}, {2, 2, 2});
    off.enabled = false;
    // Three ways to be neutral: switched off, zero strength, and statistics that are all zero.
    const MatchLook cases[] = {off, mlLook({50, 0, 0}, {1, 1, 1}, {60, 0, 0}, {2, 2, 2}, 0),
                               mlLook({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})};
    for (const MatchLook& m : cases) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyMatchLook(img, m);
        EXPECT_TRUE(sameBytes(img, before));
    }
}

TEST(Normalize, SolvesWhatTargetPredicts) {
    const double p[3] = {1, 1, 1}, q[3] = {2, 2, 2};
    NormalizeSolution s = normalizeSolve(p, q, false);
    EXPECT_TRUE(s.ok);
    EXPECT_FALSE(s.clamped);
    EXPECT_NEAR(s.temperature, 0, 1e-12);
    EXPECT_NEAR(s.tint, 0, 1e-12);
    // Exposure is in stops: doubling every channel is log2(2) = 1.
    EXPECT_NEAR(s.exposure, 1, 1e-12);

    const double far[3] = {100, 100, 100};
    s = normalizeSolve(p, far, false);
    // A hundredfold gain needs about 6.64 stops; the solver stops at 5 and reports the clamp.
    EXPECT_EQ(s.exposure, 5);
    EXPECT_TRUE(s.clamped);

    // A zero channel in either colour makes the solve fail, whichever model is chosen for it here.
    const double bad[3] = {1, 0, 1};
    EXPECT_FALSE(normalizeSolve(bad, q, true).ok);
    EXPECT_FALSE(normalizeSolve(p, bad, false).ok);

    // Round trips through both models.
    const double colour[3] = {0.3, 0.25, 0.18};
    for (const bool cat16 : {false, true}) {
        SCOPED_TRACE(cat16);
        double target[3];
        // Builds the target from known settings, all inside the limits, so the solver has to
        // recover them without clamping.
        normalizeTarget(colour, 25, -12, 0.7, cat16, target);
        s = normalizeSolve(colour, target, cat16);
        ASSERT_TRUE(s.ok);
        EXPECT_FALSE(s.clamped);
        EXPECT_NEAR(s.temperature, 25, 1e-4);
        EXPECT_NEAR(s.tint, -12, 1e-4);
        EXPECT_NEAR(s.exposure, 0.7, 1e-6);
    }
    // Exposure factor bounds.
    double out[3];
    // The forward model holds exposure to 5 stops either way, so -9 divides by 2^5 = 32 and 9
    // multiplies by 32.
    normalizeTarget(colour, 0, 0, -9, false, out);
    EXPECT_DOUBLE_EQ(out[0], 0.3 / 32);
    normalizeTarget(colour, 0, 0, 9, false, out);
    EXPECT_DOUBLE_EQ(out[0], 0.3 * 32);
}

}  // namespace
}  // namespace vantorel::engine::ops
