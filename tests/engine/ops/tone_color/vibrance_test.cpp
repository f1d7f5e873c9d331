/*
 * Checks three per-pixel tone stages: vibrance with saturation, a sigmoid contrast curve and a
 * highlight shoulder. Scalar cases pin the formulas and the clamping of settings, then noise
 * images go through the whole-image functions and are compared float by float with a reference.
 * The sigmoid and shoulder passes are compared with their own scalar functions, while vibrance has
 * its formula written out again in the test. The last test runs the same three calls inside a
 * residency scope and inspects the parameters recorded there.
 */
#include "engine/ops/tone_color/vibrance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/compute/colour.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

ImageF32 vibTestFromHsl(float h, float s, float l) {
    const float hsl[3] = {h, s, l};
    ImageF32 img(1, 1);
    hslToRgb(hsl, img.data.data());
    return img;
}

float vibTestSaturation(const ImageF32& img) {
    float hsl[3];
    rgbToHsl(img.data.data(), hsl);
    return hsl[1];
}

TEST(Vibrance, NeutralValuesLeaveTheImageBitForBit) {
    // A non-finite slider counts as 0 rather than as the end of its range: minus infinity as
    // saturation leaves the image alone, whereas -100 would turn it grey.
    for (const auto& vs : {std::pair{0.0, 0.0}, std::pair{std::nan(""), 0.0}, std::pair{0.0, -HUGE_VAL}}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyVibranceSaturation(img, vs.first, vs.second);
        EXPECT_TRUE(sameBytes(img, before)) << vs.first << " " << vs.second;
    }
}

TEST(Vibrance, SaturationOfDocumentedPixels) {
    struct Case {
        float hue, s;
        double vib, sat;
        float out;
    };
    // Smoothstep t * t * (3 - 2 * t) at t = (20 - 15) / 10 = 0.5, which is 0.5. Hue 45 lies
    // halfway down the opposite ramp, (50 - 45) / 10, and so shares this weight.
    const float ramp20 = 0.5f * 0.5f * (3 - 2 * 0.5f);  // skin weight at 20 degrees
    // Vibrance multiplies s by 1 + vib * (1 - s) * (1 - 0.7 * k), k being the skin weight. For s =
    // 0.2 at +100 that is 0.2 * 1.8 = 0.36 with k = 0, and 0.2 * 1.24 = 0.248 with k = 1.
    const Case cases[] = {
        {200, 0.2f, 100, 0, 0.36f},                   // outside the skin range
        {30, 0.2f, 100, 0, 0.248f},                   // full protection
        {20, 0.2f, 100, 0, 0.2f * (1 + 0.8f * (1 - 0.7f * ramp20))},
        {45, 0.2f, 100, 0, 0.2f * (1 + 0.8f * (1 - 0.7f * ramp20))},
        {15, 0.2f, 100, 0, 0.36f},                    // the range is open at 15
        {200, 0.2f, -100, 0, 0.2f * (1 - 0.8f)},
        {200, 0.6f, 0, 50, 0.9f},
        {200, 0.6f, 0, 300, 1.0f},                    // 300 acts as 100: times 2, clamped
        {200, 0.6f, 80, -100, 0.0f},                  // saturation -100 gives grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hue " << c.hue << " vib " << c.vib << " sat " << c.sat);
        ImageF32 img = vibTestFromHsl(c.hue, c.s, 0.5f);
        applyVibranceSaturation(img, c.vib, c.sat);
        EXPECT_NEAR(vibTestSaturation(img), c.out, 2e-5f);
    }
    // With zero saturation there is nothing to scale, so full vibrance must return the exact input
    // value and bring in no tint.
    ImageF32 grey = pixels(1, 1, {0.4f, 0.4f, 0.4f});
    applyVibranceSaturation(grey, 100, 0);
    EXPECT_EQ(grey.data[0], 0.4f);
    EXPECT_EQ(grey.data[2], 0.4f);
}

TEST(Vibrance, ImagePassMatchesThePixelReference) {
    ImageF32 base = noiseImage(29, 13, -0.1f, 1.1f);
    // The three non-finite values sit in pixels 10, 11 and 12, in the red, green and blue channel
    // respectively.
    base.data[30] = kNaN;
    base.data[34] = kInf;
    base.data[38] = -kInf;
    const ImageF32 out = runOneAndFour(base, [](ImageF32& im) { applyVibranceSaturation(im, 65, -20); });
    for (std::size_t i = 0; i < base.data.size(); i += 3) {
        float hsl[3];
        rgbToHsl(&base.data[i], hsl);
        float s = hsl[1];
        // False for NaN as well as for zero, so such a saturation skips the vibrance step and goes
        // straight to the gain.
        if (s > 0) {
            const float h = hsl[0];
            float k = 0;
            if (h > 15 && h < 25) {
                const float t = (h - 15) / 10;
                k = t * t * (3 - 2 * t);
            } else if (h >= 25 && h <= 40) {
                k = 1;
            } else if (h > 40 && h < 50) {
                const float t = (50 - h) / 10;
                k = t * t * (3 - 2 * t);
            }
            s = s * (1 + 0.65f * (1 - s) * (1 - 0.7f * k));
        }
        // Saturation comes after vibrance and works on its result: -20 becomes a gain of 0.8. The
        // arithmetic stays in float and in this order because the comparison below allows no
        // tolerance.
        hsl[1] = std::clamp(s * (-0.2f + 1), 0.0f, 1.0f);
        float rgb[3];
        hslToRgb(hsl, rgb);
        for (int c = 0; c < 3; ++c)
            ASSERT_TRUE(sameFloat(out.data[i + c], std::clamp(rgb[c], 0.0f, 1.0f)))
                << i << " " << c << ": " << out.data[i + c] << " vs " << rgb[c] << " from " << base.data[i] << " " << base.data[i + 1] << " " << base.data[i + 2];
    }
}

TEST(Sigmoid, CurveValues) {
    const SigmoidSettings def;
    EXPECT_NEAR(sigmoidCurve(0.18f, def), 0.18f, 1e-6f);
    EXPECT_NEAR(sigmoidCurve(0.18f, {0.1, 0}), 0.18f, 1e-6f);
    // At x = 0.18 the logarithm is 0 and the logistic is 0.5 for any contrast. 0.5 to the power
    // 2.473931 is 0.18, so with zero skew middle grey stays fixed. The floor of 1e-6 keeps the
    // logarithm finite for black and negative input.
    auto ref = [](double x, double c, double skew) {
        const double p = std::exp2(-skew) * 2.473931;
        return std::clamp(std::pow(1 / (1 + std::exp(-c * std::log2(std::max(x, 1e-6) / 0.18))), p), 0.0, 1.0);
    };
    for (float x : {0.0f, 1e-7f, 0.01f, 0.1f, 0.18f, 0.5f, 0.9f, 1.0f, 4.0f}) {
        for (const SigmoidSettings& s : {SigmoidSettings{1.5, 0}, SigmoidSettings{2.5, 0.6}, SigmoidSettings{0.5, -1}}) {
            SCOPED_TRACE(testing::Message() << x << " " << s.contrast << " " << s.skew);
            EXPECT_NEAR(sigmoidCurve(x, s), ref(x, s.contrast, s.skew), 2e-6);
        }
    }
    // Out-of-range and non-finite settings.
    EXPECT_EQ(sigmoidCurve(0.4f, {9, 0}), sigmoidCurve(0.4f, {2.5, 0}));
    EXPECT_EQ(sigmoidCurve(0.4f, {0, 0}), sigmoidCurve(0.4f, {0.5, 0}));
    EXPECT_EQ(sigmoidCurve(0.4f, {1.5, -7}), sigmoidCurve(0.4f, {1.5, -1}));
    // The two settings fall back differently: a NaN contrast acts as the minimum, 0.5, while an
    // infinite skew acts as 0.
    EXPECT_EQ(sigmoidCurve(0.4f, {std::nan(""), HUGE_VAL}), sigmoidCurve(0.4f, {0.5, 0}));
    // Skew enters as exp2(-skew) in the exponent, and a smaller exponent on a base below 1 gives a
    // larger result.
    EXPECT_GT(sigmoidCurve(0.3f, {1.5, 0.5}), sigmoidCurve(0.3f, {1.5, 0})) << "positive skew brightens";
    EXPECT_LT(sigmoidCurve(1e-6f, def), 1e-4f);
    EXPECT_GT(sigmoidCurve(1e4f, def), 0.9999f);

    const ImageF32 base = noiseImage(17, 9, -0.2f, 2.0f);
    const ImageF32 out = runOneAndFour(base, [](ImageF32& im) { applySigmoid(im, {1.8, 0.3}); });
    for (std::size_t i = 0; i < base.data.size(); ++i)
        ASSERT_TRUE(sameFloat(out.data[i], sigmoidCurve(base.data[i], {1.8, 0.3}))) << i;
}

TEST(Epaule, Shoulder) {
    EXPECT_EQ(epauleAffichage(0.85f), 0.85f);
    EXPECT_NEAR(epauleAffichage(1.0f), 0.85 + 0.15 * (1 - std::exp(-1.0)), 1e-6);  // about 0.9448
    // The excess over the knee is 1.15, or 7.67 times the 0.15 range, leaving 0.15 * exp(-7.67),
    // about 0.00007, below 1.
    EXPECT_NEAR(epauleAffichage(2.0f), 0.99993, 1e-5);
    EXPECT_LT(epauleAffichage(50.0f), 1.0000001f);
    EXPECT_EQ(epauleAffichage(-0.3f), -0.3f);
    EXPECT_TRUE(std::isnan(epauleAffichage(kNaN)));

    const ImageF32 base = awkwardImage();
    const ImageF32 out = runOneAndFour(base, [](ImageF32& im) { applyEpauleAffichage(im); });
    for (std::size_t i = 0; i < base.data.size(); ++i) {
        const float v = base.data[i];
        ASSERT_TRUE(sameFloat(out.data[i], epauleAffichage(v))) << i;
        // Written as a negation so that NaN also takes the branch where the value must pass
        // through unchanged.
        if (!(v > 0.85f)) {
            EXPECT_TRUE(sameFloat(out.data[i], v));
        }
    }
}

class VibranceGpu : public GpuFixture {};

TEST_F(VibranceGpu, StagesHandTheirParametersToTheResidency) {
    gpu.accept = {"satvib", "sigmoid", "epaule"};
    ImageF32 img = noiseImage(4, 4, 0, 1);
    const ImageF32 before = img;
    {
        // The residency lives only for this block, so it has already ended when the pixels and the
        // recorded parameters are checked.
        ComputeResidency r(img.data.data(), img.width, img.height);
        applyVibranceSaturation(img, 40, -50);
        applySigmoid(img, {3, -0.5});
        applyEpauleAffichage(img);
    }
    EXPECT_TRUE(sameBytes(img, before));
    // Must be an assertion that stops the test, because the lines below dereference all three
    // records.
    ASSERT_TRUE(gpu.satVib && gpu.sigmoid && gpu.epaule);
    EXPECT_FLOAT_EQ(gpu.satVib->vib, 0.4f);
    // The stage receives a ready multiplier, -50 / 100 + 1, and not the slider. Likewise the
    // contrast of 3 arrives already clamped to 2.5.
    EXPECT_FLOAT_EQ(gpu.satVib->satGain, 0.5f);
    EXPECT_EQ(gpu.sigmoid->contrast, 2.5f);
    EXPECT_FLOAT_EQ(gpu.sigmoid->expo, std::exp2(0.5f) * 2.473931f);
    EXPECT_FLOAT_EQ(gpu.sigmoid->midGrey, 0.18f);
    EXPECT_FLOAT_EQ(gpu.epaule->knee, 0.85f);
    EXPECT_FLOAT_EQ(gpu.epaule->plage, 0.15f);
}

}  // namespace
}  // namespace vantorel::engine::ops
