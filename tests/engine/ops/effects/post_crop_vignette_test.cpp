/*
 * Checks applyPostCropVignette against a slow double-precision model and against pixels worked out
 * by hand. vigReference clamps the settings, measures a pixel's distance q from the centre, scaled
 * so that the corner is 1, turns q into a weight, then darkens or lightens by it. The first test
 * runs both on copies of one noise image and compares them value by value; the others pin results
 * on flat images and amounts that must change nothing. Settings are listed as amount, midpoint,
 * feather, roundness, highlight contrast.
 */
#include "engine/ops/effects/post_crop_vignette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// The vignette written out in double precision, one pixel at a time.
void vigReference(ImageF32& img, const PostCropVignette& v) {
    const double a = std::clamp(v.amount, -100.0, 100.0) / 100, m = std::clamp(v.midpoint, 0.0, 100.0) / 100;
    const double f = std::clamp(v.feather, 0.0, 100.0) / 100, r = std::clamp(v.roundness, -100.0, 100.0) / 100;
    const double hc = std::clamp(v.highlightContrast, 0.0, 100.0) / 100;
    const double cx = (img.width - 1) / 2.0, cy = (img.height - 1) / 2.0, mean = (cx + cy) / 2;
    // Positive roundness pulls both radii towards their mean, so 100 gives a circle. The floor
    // keeps a one-pixel side from dividing by zero.
    const double rx = std::max(cx + (mean - cx) * std::max(r, 0.0), 1e-6);
    const double ry = std::max(cy + (mean - cy) * std::max(r, 0.0), 1e-6);
    // The exponent goes from 2, an ellipse, to 8, close to a rectangle, as roundness falls to
    // -100.
    const double p = 2 + 6 * std::max(-r, 0.0);
    // This is the corner's distance; dividing by it puts the corner at q = 1. At roundness 0 it is
    // sqrt(2), so the middle of an edge gets 0.707.
    const double rhoMax = std::pow(std::pow(cx / rx, p) + std::pow(cy / ry, p), 1 / p);
    const double s = rhoMax > 1e-6 ? 1 / rhoMax : 0;
    // Midpoint 50 with feather 50 fades from 0.25 to 0.75; feather 0 makes both bounds equal the
    // midpoint.
    const double inner = m * (1 - f), outer = m + f * (1 - m);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float* px = img.row(y) + 3 * x;
            const double q = std::pow(std::pow(std::fabs(x - cx) / rx, p) + std::pow(std::fabs(y - cy) / ry, p), 1 / p) * s;
            double w;
            if (outer - inner < 1e-6) {
                // Skipping differs from writing with weight 0: the writes below clamp to 0..1 and
                // would alter out-of-range pixels.
                if (q < inner) continue;
                w = 1;
            } else {
                const double t = std::clamp((q - inner) / (outer - inner), 0.0, 1.0);
                w = t * t * (3 - 2 * t);
                if (w <= 0) continue;
            }
            if (a < 0) {
                const double l = 0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2];
                const double u = std::clamp((l - 0.5) * 2, 0.0, 1.0);
                // With full protection, luminance 0.75 gives u = 0.5 and halves the weight.
                w *= 1 - hc * u * u * (3 - 2 * u);
                for (int c = 0; c < 3; ++c) px[c] = static_cast<float>(std::clamp(px[c] * (1 - std::fabs(a) * w), 0.0, 1.0));
            } else {
                for (int c = 0; c < 3; ++c) px[c] = static_cast<float>(std::clamp(1 - (1 - px[c]) * (1 - a * w), 0.0, 1.0));
            }
        }
}

TEST(PostCropVignette, MatchesTheFormulaWritenOut) {
    const PostCropVignette cases[] = {
        {-60, 50, 50, 0, 0}, {-100, 30, 80, 100, 0}, {45, 70, 20, -100, 0}, {-80, 50, 50, -40, 100},
        {100, 0, 100, 60, 100}, {-250, -5, 300, 0, 50}, {-70, 40, 0, 30, 60}, {60, 40, 0, 0, 0},
    };
    for (const PostCropVignette& v : cases) {
        SCOPED_TRACE(v.amount);
        const ImageF32 before = noiseImage(31, 20, -0.1f, 1.1f);
        ImageF32 img = before, ref = before;
        applyPostCropVignette(img, v);
        vigReference(ref, v);
        for (std::size_t i = 0; i < img.data.size(); ++i) ASSERT_NEAR(img.data[i], ref.data[i], 2e-5f) << i;
    }
}

TEST(PostCropVignette, DocumentedShapes) {
    const float grey = 0.5f;
    auto flat = [&](int w, int h) {
        ImageF32 img(w, h);
        std::fill(img.data.begin(), img.data.end(), grey);
        return img;
    };
    // Hard edge at q = 0.5: black outside, untouched inside.
    ImageF32 hard = flat(21, 21);
    applyPostCropVignette(hard, {-100, 50, 0, 0, 0});
    EXPECT_EQ(hard.row(0)[0], 0.0f);            // corner, q = 1
    EXPECT_EQ(hard.row(10)[3 * 10], grey);      // centre
    EXPECT_EQ(hard.row(10)[3 * 20], 0.0f);      // edge middle, q = 0.707
    EXPECT_EQ(hard.row(10)[3 * 13], grey);      // q = 0.21
    // Full feather: black corners fading to an untouched centre.
    ImageF32 soft = flat(21, 15);
    applyPostCropVignette(soft, {-100, 50, 100, 0, 0});
    EXPECT_EQ(soft.row(0)[0], 0.0f);
    EXPECT_EQ(soft.row(7)[3 * 10], grey);
    EXPECT_GT(soft.row(7)[3 * 15], soft.row(7)[3 * 18]);
    // Lightening ignores the highlight protection: white corners.
    ImageF32 light = flat(21, 15);
    applyPostCropVignette(light, {100, 50, 50, 0, 100});
    EXPECT_EQ(light.row(14)[3 * 20 + 2], 1.0f);
    // Roundness 100 on 3:2: a circle of the mean half-size.
    ImageF32 round = flat(61, 41);
    applyPostCropVignette(round, {-50, 30, 40, 100, 0});
    // Half-sizes 30 and 20 average to 25, so both samples, 20 px from the centre, have q = 0.555,
    // inside the 0.18 to 0.58 fade.
    EXPECT_FLOAT_EQ(round.row(20)[3 * (30 + 20)], round.row(0)[3 * 30]);
    EXPECT_LT(round.row(20)[3 * 60], round.row(20)[3 * 50]);
    // One pixel sits at q = 0.
    ImageF32 one = flat(1, 1);
    applyPostCropVignette(one, {-100, 0, 0, 0, 0});
    EXPECT_EQ(one.data[0], 0.0f);
    ImageF32 oneSoft = flat(1, 1);
    applyPostCropVignette(oneSoft, {-100, 50, 50, 0, 0});
    EXPECT_EQ(oneSoft.data[0], grey);
}

TEST(PostCropVignette, NeutralAmountLeavesTheImageBitForBit) {
    // An infinite amount would clamp to 100, so non-finite values have to be caught before
    // clamping.
    for (const double amount : {0.0, -0.0, std::nan(""), HUGE_VAL}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyPostCropVignette(img, {amount, 50, 0, 0, 0});
        EXPECT_TRUE(sameBytes(img, before)) << amount;
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
