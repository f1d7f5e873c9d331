/*
 * Checks the tone stage in its successive versions against a reference written out pixel by pixel,
 * and checks the curves it is built from against formulas and hand-worked values. A version number
 * becomes a set of model flags, and the same settings then drive the image pass, the row-by-row
 * pass and the parameters handed to the GPU. Version 7 first measures two knees and a pivot from
 * the whole picture, so it cannot run on rows alone, while the other models need nothing beyond
 * the pixel itself. The GPU tests use a recording backend to see which parameters arrive and when
 * the CPU takes over.
 */
#include "engine/ops/tone_color/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// Takes sliders on the -100 to 100 scale. The flags add up from 4 to 6, but modelV7 belongs to 7
// alone, so 8 and above return to the version-4 model with both shoulders. Versions 1 to 3 set no
// flag.
ToneSettings toneTestSettings(int rv, double c, double h, double s, double w, double b) {
    ToneSettings t;
    t.contrast = c;
    t.highlights = h;
    t.shadows = s;
    t.whites = w;
    t.blacks = b;
    t.modelV4 = rv > 3;
    t.shoulderV5 = rv > 4;
    t.shoulderV6 = rv > 5;
    t.modelV7 = rv == 7;
    return t;
}

float toneRefLuma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

float toneRefContrast(float v, float c) {
    if (c > 0) {
        const float k = 1 + 1.5f * c;
        return (v - 0.5f) * k / (1 + 2 * (k - 1) * std::fabs(v - 0.5f)) + 0.5f;
    }
    if (c < 0) return v + 0.6f * (-c) * (0.5f - v);
    return v;
}

// A NaN value passes through, because v is the first argument of both calls and comparisons with
// NaN are false.
float toneRefClamp(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

float toneRefPointsContrast(float v, float c, float w, float b) {
    // Whites 0.4 and blacks -0.6 give the points 0.94 and 0.09, and that span is stretched to
    // 0..1. The floor of 0.05 on the span keeps the division below finite when sliders beyond
    // their range bring the points together.
    const float bp = -0.15f * b, wp = 1 - 0.15f * w;
    v = (v - bp) / std::max(wp - bp, 0.05f);
    return toneRefClamp(toneRefContrast(v, c));
}

// The models pixel by pixel as written out for the stage, on normalised
// sliders, using the per-value curves (checked on their own below).
void toneRefPixel(float* px, int rv, float c, float h, float s, float w, float b, const ToneV7Genoux& kn) {
    float r = px[0], g = px[1], bl = px[2];
    // Contrast alone does not count as version 7: it falls to the last branch, where the zero
    // sliders leave just the contrast curve. The knees are then not used.
    const bool v7 = rv == 7 && (h != 0 || s != 0 || w != 0 || b != 0);
    if (v7) {
        if (h != 0) {
            const float L = toneRefLuma(r, g, bl);
            const float y = toneHighlightCurveV7(L, h, kn.genouHautes);
            // Highlights scale the three channels by one factor, which keeps their ratios. L > 0
            // avoids a division by zero, and an unchanged L skips a needless multiplication that
            // could alter bits.
            if (L > 0 && y != L) {
                r *= y / L;
                g *= y / L;
                bl *= y / L;
            }
        }
        if (s != 0) {
            // Luma is taken again, since the highlights step may have moved it. Shadows are an
            // offset rather than a factor, so the channels move by equal amounts.
            const float L = toneRefLuma(r, g, bl);
            const float d = toneShadowCurveV7(L, s, kn.genouOmbres) - L;
            // One infinite or NaN channel makes the luma non-finite and d with it. Adding that d
            // would spread the damage to the other two channels.
            if (std::isfinite(d)) {
                r += d;
                g += d;
                bl += d;
            }
        }
        float* ch[3] = {&r, &g, &bl};
        // The points come before contrast, and their result may leave 0..1. The clamp is therefore
        // applied once, after contrast.
        for (float* v : ch) {
            if (w != 0 || b != 0) *v = tonePointsV7(*v, w, b, kn.pivot);
            *v = toneRefClamp(toneRefContrast(*v, c));
        }
    } else if (rv <= 3) {
        const float L = toneRefLuma(r, g, bl);
        // A smooth weight that is 0 up to luma 0.75 and 1 from luma 1; at 0.875 it is 0.5. The
        // shadow weight mirrors it below 0.25. Both come from the luma before any channel changes,
        // so the three channels share them.
        const float tH = std::clamp((L - 0.75f) * 4, 0.0f, 1.0f), wH = tH * tH * (3 - 2 * tH);
        const float tS = std::clamp((0.25f - L) * 4, 0.0f, 1.0f), wS = tS * tS * (3 - 2 * tS);
        float* ch[3] = {&r, &g, &bl};
        for (float* v : ch) {
            *v = *v + 0.35f * h * wH * (*v - 0.5f);
            *v = *v + 0.35f * s * wS * (0.5f - *v);
            *v = toneRefPointsContrast(*v, c, w, b);
        }
    } else {
        bool skip = false;
        float val;
        // From version 5 highlights follow luma through a gain, and val is measured after that
        // gain. Version 4 follows the largest channel instead, measured before any change.
        if (rv > 4) {
            if (h != 0) {
                const float gn = toneHighlightShoulderGainV5(toneRefLuma(r, g, bl), h);
                r *= gn;
                g *= gn;
                bl *= gn;
            }
            val = std::max({r, g, bl});
        } else {
            val = std::max({r, g, bl});
            // The test is strict, so a largest channel of exactly 0.75 stays as it is. It also
            // guarantees a positive divisor for the gain.
            if (h != 0 && val > 0.75f) {
                const float gn = toneHighlightCurveV4(val, h) / val;
                r *= gn;
                g *= gn;
                bl *= gn;
                skip = true;
            }
        }
        if (!skip) {
            float d = 0;
            // Version 6 and later drive the shadows by luma. Versions 4 and 5 use the largest
            // channel, and act below 0.25 only.
            if (rv > 5 && s != 0)
                d = toneShadowShoulderDeltaV6(toneRefLuma(r, g, bl), s);
            else if (s != 0 && val < 0.25f)
                d = toneShadowCurveV4(val, s) - val;
            r += d;
            g += d;
            bl += d;
        }
        r = toneRefPointsContrast(r, c, w, b);
        g = toneRefPointsContrast(g, c, w, b);
        bl = toneRefPointsContrast(bl, c, w, b);
    }
    px[0] = r;
    px[1] = g;
    px[2] = bl;
}

TEST(Tone, AllSlidersZeroLeavesTheImageBitForBit) {
    for (int rv : {1, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(rv);
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        // The negative zero must count as a neutral slider too. Out-of-range samples stay as they
        // are here, because neutral settings skip even the clamp.
        applyTone(img, toneTestSettings(rv, 0, -0.0, 0, 0, 0));
        EXPECT_TRUE(sameBytes(img, before));
    }
}

TEST(Tone, ContrastAloneInEveryModel) {
    struct Case {
        double c;
        float in;
        float out;
    };
    const Case cases[] = {
        {100, 0.25f, 1.0f / 7.0f}, {100, 0.75f, 6.0f / 7.0f}, {-100, 0.25f, 0.4f},
        {250, 0.25f, 1.0f / 7.0f},  // acts as 100
        {100, 0.5f, 0.5f},         {100, 1.4f, 1.0f},          {-100, -1.0f, 0.0f},
    };
    for (int rv : {1, 4, 6, 7, 8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "rv " << rv << " c " << c.c << " in " << c.in);
            ImageF32 img = pixels(1, 1, {c.in, c.in, c.in});
            applyTone(img, toneTestSettings(rv, c.c, 0, 0, 0, 0));
            for (float v : img.data) EXPECT_NEAR(v, c.out, 2e-7f);
        }
    }
}

TEST(Tone, NaNSliderAloneStillClampsToTheUnitRange) {
    ImageF32 img = pixels(2, 1, {1.5f, -0.2f, 0.3f, 0.9f, 4.0f, -0.0f});
    // NaN is not equal to zero, so the pass runs, unlike with neutral sliders. The contrast curve
    // then returns its input and the clamp is what remains: 1.5 becomes 1 while 0.3 stays 0.3.
    applyTone(img, toneTestSettings(4, std::nan(""), 0, 0, 0, 0));
    const float expected[] = {1.0f, 0.0f, 0.3f, 0.9f, 1.0f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(img.data[i], expected[i]) << i;
}

TEST(Tone, DocumentedPixels) {
    struct Case {
        int rv;
        double h, s;
        float in[3];
        float out;
    };
    const Case cases[] = {
        {4, -100, 0, {1, 1, 1}, 0.825f},        // k = 0.3, tn = 0.3
        {4, -100, 100, {1, 1, 1}, 0.825f},      // no shadows term after the highlight curve
        {4, -100, 0, {0.75f, 0.5f, 0.2f}, -1},  // max exactly 0.75: no highlight change
        {6, 0, 100, {0.25f, 0.25f, 0.25f}, 0.4375f},  // d = 0.25 * 1 * 0.75
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rv " << c.rv << " h " << c.h << " s " << c.s);
        ImageF32 img = pixels(1, 1, {c.in[0], c.in[1], c.in[2]});
        applyTone(img, toneTestSettings(c.rv, 0, c.h, c.s, 0, 0));
        // A negative expected value marks a case whose output must equal its input.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(img.data[i], c.out < 0 ? c.in[i] : c.out, 1e-6f);
    }
}

TEST(Tone, PerValueCurves) {
    auto v4hi = [](double v, double h) {  // written out in double
        if (!(v > 0.75)) return v;
        const double t = (std::min(v, 1.0) - 0.75) * 4;
        double tn;
        if (h < 0) {
            const double k = std::max(1 + 0.7 * h, 0.05);
            // Near t = 0 this curve has slope 1 whatever k is, so it joins the untouched part at
            // 0.75 without a kink. At t = 1 it ends at k, which is 0.3 for h = -1.
            tn = k * (1 - std::pow(1 - std::min(t, 1.0), 1 / k));
        } else {
            // The added term vanishes at t = 0 and t = 1, so brightening keeps both 0.75 and 1 in
            // place.
            tn = t + 0.7 * h * t * t * (1 - t);
        }
        return 0.75 + 0.25 * tn;
    };
    // The mirror image below 0.25, with the signs exchanged: lifting the shadows takes the
    // compressing power curve, and deepening them the cubic one.
    auto v4lo = [](double v, double s) {
        if (!(v < 0.25)) return v;
        const double t = (0.25 - std::max(v, 0.0)) * 4;
        double tn;
        if (s > 0) {
            const double k = std::max(1 - 0.7 * s, 0.05);
            tn = k * (1 - std::pow(1 - std::min(t, 1.0), 1 / k));
        } else {
            tn = t + (-0.7 * s) * t * t * (1 - t);
        }
        return 0.25 - 0.25 * tn;
    };
    // The values include both joins, 0.25 and 0.75, and points outside 0..1, where the curves must
    // hold their end value.
    for (float v : {-0.5f, 0.0f, 0.1f, 0.2f, 0.25f, 0.5f, 0.75f, 0.8f, 0.9f, 1.0f, 1.3f}) {
        for (float k : {-1.0f, -0.6f, -0.2f, 0.0f, 0.3f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "v " << v << " slider " << k);
            EXPECT_NEAR(toneHighlightCurveV4(v, k), v4hi(v, k), 1e-6);
            EXPECT_NEAR(toneShadowCurveV4(v, k), v4lo(v, k), 1e-6);
        }
    }
    EXPECT_NEAR(toneHighlightCurveV4(1.0f, -2.0f), 0.75 + 0.25 * 0.05, 1e-7);  // k floors at 0.05

    struct Shoulder {
        float luma, slider, gain, delta;
    };
    // Both functions are called with the same slider on each row, so the row also states that the
    // other end does nothing. The dip is 4t(1 - t) around a knee of 0.5. Highlights change by at
    // most 0.25 when darkening and 0.125 when brightening, and the shadow delta is further scaled
    // by 1 - luma.
    const Shoulder sh[] = {
        {0.75f, -1, 1 - 0.25f, 0},           // t = 0.5, dip = 1
        {0.75f, 1, 1 + 0.125f, 0},
        {1.5f, -1, 1, 0},                    // tc = 1, dip = 0
        {0.5f, 1, 1, 0},                     // t not above 0
        {0.25f, 1, 1, 0.1875f},              // u = 0.5
        {0.25f, -1, 1, -0.125f * 0.75f},
        {-0.2f, 1, 1, 0},                    // uc = 1: dip 0
        {kNaN, 1, 1, 0},
        {0.25f, kInf, 1, 0},
    };
    // A NaN luma or an infinite slider has to end in the neutral pair, gain 1 and delta 0, so that
    // it cannot reach the channels.
    for (const Shoulder& c : sh) {
        SCOPED_TRACE(testing::Message() << "luma " << c.luma << " slider " << c.slider);
        EXPECT_NEAR(toneHighlightShoulderGainV5(c.luma, c.slider), c.gain, 1e-7f);
        EXPECT_NEAR(toneShadowShoulderDeltaV6(c.luma, c.slider), c.delta, 1e-7f);
    }

    // Version 7 curves around knee 0.4: t = 0.5 gives knee + (1 - knee)(0.5 + cH / 8).
    EXPECT_NEAR(toneHighlightCurveV7(0.7f, -1, 0.4f), 0.4 + 0.6 * (0.5 - 2.5 / 8), 1e-6);
    // The bend factor is 2.5 times the slider when compressing and 0.75 times when expanding, and
    // t * t * (1 - t) is 1/8 at t = 0.5. Here 0.7 becomes 0.4 + 0.6 * 0.59375 = 0.75625.
    EXPECT_NEAR(toneHighlightCurveV7(0.7f, 1, 0.4f), 0.4 + 0.6 * (0.5 + 0.75 / 8), 1e-6);
    EXPECT_NEAR(toneShadowCurveV7(0.2f, 1, 0.4f), 0.4 - 0.4 * (0.5 - 2.5 / 8), 1e-6);
    EXPECT_NEAR(toneShadowCurveV7(0.2f, -1, 0.4f), 0.4 - 0.4 * (0.5 + 0.75 / 8), 1e-6);
    // The bend is zero at the knee and at 1, so returning the input there and beyond leaves no
    // step in the curve. The shadow curve does the same at the knee and at 0.
    for (float l : {0.4f, 1.0f, 1.2f, kNaN}) EXPECT_TRUE(sameFloat(toneHighlightCurveV7(l, -1, 0.4f), l)) << l;
    for (float l : {0.4f, 0.0f, -0.1f}) EXPECT_TRUE(sameFloat(toneShadowCurveV7(l, 1, 0.4f), l)) << l;
    EXPECT_EQ(toneHighlightCurveV7(0.7f, 0, 0.4f), 0.7f);
    EXPECT_EQ(toneShadowCurveV7(0.2f, 0, 0.4f), 0.2f);
}

TEST(Tone, VersionSevenPoints) {
    // Whites 100 around pivot 0.25: 0.85 maps to 1, beyond it the straight extension.
    EXPECT_NEAR(tonePointsV7(0.85f, 1, 0, 0.25f), 1.0f, 1e-6f);
    // Measured from the pivot, 0.85 lies at f = 0.6 / 0.75 = 0.8. The curve f + cw * (0.5 f + 0.5
    // f * f) must reach 1 there, which gives cw = 0.2 / 0.72, about 0.278. Its slope at f = 1 is 1
    // + 1.5 cw, and the straight part continues with it: 1.15 is f = 1.2, hence the 0.2 below.
    const double cw = (1 - 0.8) / (0.5 * 0.8 + 0.5 * 0.64);
    const double slope = 1 + 1.5 * cw;
    EXPECT_NEAR(tonePointsV7(1.0f, 1, 0, 0.25f), 0.25 + 0.75 * (1 + cw), 1e-6);
    EXPECT_NEAR(tonePointsV7(1.15f, 1, 0, 0.25f), 0.25 + 0.75 * ((1 + cw) + slope * 0.2), 1e-6);
    EXPECT_EQ(tonePointsV7(0.1f, 1, 0, 0.25f), 0.1f);  // below the pivot only the blacks act
    // Whites -100: 1 maps to 1 / 1.15.
    EXPECT_NEAR(tonePointsV7(1.0f, -1, 0, 0.25f), 1 / 1.15, 1e-6);
    // Blacks -100: 0.15 maps to 0; blacks 100: 0 maps to 0.15 / 1.15.
    EXPECT_NEAR(tonePointsV7(0.15f, 0, -1, 0.25f), 0.0f, 1e-6f);
    EXPECT_NEAR(tonePointsV7(0.0f, 0, 1, 0.25f), 0.15 / 1.15, 1e-6);
    EXPECT_EQ(tonePointsV7(0.25f, 1, -1, 0.25f), 0.25f);  // the pivot stays
}

TEST(Tone, KneeMeasurement) {
    const ToneV7Genoux def;
    EXPECT_EQ(toneV7Genoux(ImageF32()).pivot, def.pivot);
    // A sample count that does not match the size must lead to the default knees, not to a read
    // past the data.
    ImageF32 broken(4, 4);
    broken.data.resize(10);  // fewer samples than the size says
    const ToneV7Genoux b = toneV7Genoux(broken);
    EXPECT_EQ(b.genouOmbres, 0.35f);
    EXPECT_EQ(b.genouHautes, 0.35f);
    EXPECT_EQ(b.pivot, 0.25f);
    const ToneV7Genoux nan = toneV7Genoux(pixels(1, 1, {kNaN, 0, 0}));
    EXPECT_EQ(nan.genouOmbres, 0.35f);

    // All pixels at luma 0.4: bin 1638, quantiles 1638 + f within the bin.
    ImageF32 grey(10, 10);
    std::fill(grey.data.begin(), grey.data.end(), 0.4f);
    // 0.4 * 4096 = 1638.4, hence bin 1638. The quantile is interpolated inside the bin, so the
    // median lands at 1638.5 and the 60 % point at 1638.6.
    const ToneV7Genoux g = toneV7Genoux(grey);
    EXPECT_FLOAT_EQ(g.genouOmbres, (1638 + 0.5f) / 4096);
    EXPECT_FLOAT_EQ(g.genouHautes, static_cast<float>((1638 + static_cast<double>(0.6f)) / 4096));
    EXPECT_FLOAT_EQ(g.pivot, (1638 + 0.5f) / 4096);

    // Half black, half white: median at the top of bin 0, 60 % point in bin 4095.
    ImageF32 split(2, 50);
    for (int y = 0; y < 50; ++y) std::fill(split.row(y) + 3, split.row(y) + 6, 1.0f);
    // The raw median is 1 / 4096, which the lower limits raise to 0.35 for the shadow knee and
    // 0.25 for the pivot. The 60 % point is close to 1 and is held at 0.7.
    const ToneV7Genoux s = toneV7Genoux(split);
    EXPECT_EQ(s.genouOmbres, 0.35f);
    EXPECT_EQ(s.pivot, 0.25f);
    EXPECT_EQ(s.genouHautes, 0.7f);
}

TEST(Tone, KneeMeasurementSamplesEverySecondPixelOfA4MpImage) {
    // 2048 x 2048 = 4 * 2^20: step 2 from (1, 1). The sampled pixels are
    // dark, all others bright.
    ImageF32 img(2048, 2048);
    std::fill(img.data.begin(), img.data.end(), 0.9f);
    for (int y = 1; y < 2048; y += 2)
        for (int x = 1; x < 2048; x += 2) std::fill(img.row(y) + 3 * x, img.row(y) + 3 * x + 3, 0.1f);
    // Three quarters of the pixels are bright, so a full reading would put the median at 0.9 and
    // lift the results off their lower limits. Getting exactly those limits shows that the dark
    // pixels alone were read.
    const ToneV7Genoux g = toneV7Genoux(img);
    EXPECT_EQ(g.genouOmbres, 0.35f);
    EXPECT_EQ(g.genouHautes, 0.35f);
    EXPECT_EQ(g.pivot, 0.25f);
}

TEST(Tone, ImagePassMatchesThePixelReference) {
    const ImageF32 base = noiseImage(31, 23, -0.1f, 1.2f);
    struct Case {
        int rv;
        double c, h, s, w, b;
    };
    const Case cases[] = {
        {1, 30, -60, 40, 20, -30}, {3, -40, 70, -50, 0, 25},  {4, 30, -60, 40, 20, -30},
        {4, 0, 80, -70, -40, 60},  {5, 10, -90, 35, 0, 0},    {5, -20, 60, -30, 10, 10},
        {6, 30, -60, 40, 20, -30}, {6, 0, 50, -80, -20, -50}, {7, 30, -60, 40, 20, -30},
        {7, -50, 80, -70, -60, 70}, {7, 0, 0, 0, 100, 0},     {7, 40, 0, 0, 0, 0},
        {8, 30, -60, 40, 20, -30}, {12, -10, 20, 30, -40, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rv " << c.rv << " " << c.c << " " << c.h << " " << c.s << " " << c.w
                                        << " " << c.b);
        const ToneV7Genoux kn = toneV7Genoux(base);
        ImageF32 ref = base;
        // The reference takes sliders divided by 100 and knees measured on the unchanged picture.
        // No tolerance is allowed further down, so even the grouping of its operations, such as
        // dividing y by L before multiplying, has to stay in step with the stage.
        for (std::size_t i = 0; i < ref.data.size(); i += 3)
            toneRefPixel(&ref.data[i], c.rv, c.c / 100, c.h / 100, c.s / 100, c.w / 100, c.b / 100, kn);
        const ImageF32 out =
            runOneAndFour(base, [&](ImageF32& im) { applyTone(im, toneTestSettings(c.rv, c.c, c.h, c.s, c.w, c.b)); });
        for (std::size_t i = 0; i < out.data.size(); ++i) {
            ASSERT_TRUE(sameFloat(out.data[i], ref.data[i])) << "sample " << i << ": " << out.data[i] << " vs " << ref.data[i];
            ASSERT_GE(out.data[i], 0.0f);
            ASSERT_LE(out.data[i], 1.0f);
        }
        // Row by row for a pass of the caller's own: the same bits, except the
        // version-7 model, which needs the whole picture and is left alone.
        const ToneEnLignes lignes(toneTestSettings(c.rv, c.c, c.h, c.s, c.w, c.b));
        // The same condition as in toneRefPixel: version 7 with contrast alone still works row by
        // row.
        const bool v7 = c.rv == 7 && (c.h != 0 || c.s != 0 || c.w != 0 || c.b != 0);
        EXPECT_EQ(lignes.ponctuel(), !v7);
        ImageF32 parLignes = base;
        // The length counts floats, not pixels. The pass writes into the row it is given, so a
        // refused version-7 setting must leave the copy equal to the base.
        for (int y = 0; y < base.height; ++y) lignes.appliquer(parLignes.row(y), 3 * static_cast<std::size_t>(base.width));
        EXPECT_EQ(parLignes.data, v7 ? base.data : out.data);
    }
}

// Rows run eight pixels per vector: each pixel of a row, non-finite and
// out-of-range ones included, keeps the bits it gets alone.
TEST(Tone, ShoulderRowsGiveEachPixelItsOwnBits) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    // Eleven pixels: one full vector of eight and a remainder of three, so both paths are covered.
    // The NaN and the infinities sit inside the vector, where they could affect neighbours.
    const std::vector<float> pixels = {0.2f, 0.3f, 0.25f, nan, 0.5f, 0.5f, inf, 0.2f, 0.1f,  -0.3f, -0.1f, -0.2f,
                                       1.5f, 1.2f, 1.4f,  0.9f, 0.8f, 0.95f, 0.0f, 0.0f, 0.0f, 0.6f, -inf, 0.4f,
                                       0.05f, 0.1f, 0.02f, 1.0f, 1.0f, 1.0f, 0.45f, 0.5f, 0.55f};
    const std::size_t n = pixels.size() / 3;
    // The pairs cover both directions of each slider as well as shadows alone and highlights
    // alone.
    for (const auto [h, s] : {std::pair{-60.0, 40.0}, {80.0, -70.0}, {0.0, 50.0}, {-30.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << h << " " << s);
        const ToneEnLignes lignes(toneTestSettings(12, 15, h, s, 0, 0));
        std::vector<float> ligne = pixels;
        lignes.appliquer(ligne.data(), ligne.size());
        for (std::size_t i = 0; i < n; ++i) {
            float seul[3] = {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
            lignes.appliquer(seul, 3);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameFloat(seul[k], ligne[3 * i + k])) << i << " " << k;
        }
    }
}

TEST(Tone, VersionEightAndLaterRunVersionFourWithBothShoulders) {
    const ImageF32 base = noiseImage(16, 9, 0, 1.1f);
    // The helper gives 6, 8 and 13 the same flags, the version-4 model with both shoulders and no
    // version 7, so the three results must agree byte for byte.
    ImageF32 v6 = base, v8 = base, v13 = base;
    applyTone(v6, toneTestSettings(6, 20, -30, 40, 10, -10));
    applyTone(v8, toneTestSettings(8, 20, -30, 40, 10, -10));
    applyTone(v13, toneTestSettings(13, 20, -30, 40, 10, -10));
    EXPECT_TRUE(sameBytes(v6, v8));
    EXPECT_TRUE(sameBytes(v6, v13));
}

class ToneGpu : public GpuFixture {};

TEST_F(ToneGpu, VersionFourParametersAndShoulderSupport) {
    gpu.accept = {"tone"};
    ImageF32 img = noiseImage(4, 4, 0, 1);
    const ImageF32 before = img;
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        applyTone(img, toneTestSettings(4, 50, -20, 10, 40, -60));
    }
    // The recording backend accepts the stage without touching the pixels, so an unchanged image
    // shows that the CPU pass did not run as well.
    EXPECT_TRUE(sameBytes(img, before));
    ASSERT_TRUE(gpu.tone.has_value());
    const compute::ToneStageParams& p = *gpu.tone;
    EXPECT_FLOAT_EQ(p.contrast, 0.5f);
    EXPECT_FLOAT_EQ(p.highlights, -0.2f);
    EXPECT_FLOAT_EQ(p.shadows, 0.1f);
    // Black point -0.15 * -0.6 = 0.09 and white point 1 - 0.15 * 0.4 = 0.94, as in
    // toneRefPointsContrast.
    EXPECT_FLOAT_EQ(p.blackPoint, 0.09f);
    EXPECT_FLOAT_EQ(p.whitePoint, 0.94f);
    EXPECT_EQ(p.shadowSplit, 0.25f);
    EXPECT_EQ(p.highlightSplit, 0.75f);
    EXPECT_TRUE(p.modelV4);
    EXPECT_FALSE(p.shoulderV5 || p.shoulderV6 || p.modelV7);
    EXPECT_EQ(p.shoulderKnee, 0.5f);
    EXPECT_EQ(p.shoulderMax, 0.25f);
    // The version-7 fields are filled even when that model is off, from the default pivot 0.25: 1
    // / (1 - 0.25) and 1 / 0.25.
    EXPECT_EQ(p.v7Pivot, 0.25f);
    EXPECT_FLOAT_EQ(p.v7InvHaut, 1 / 0.75f);
    EXPECT_EQ(p.v7InvBas, 4.0f);

    // Shoulders without backend support: the CPU runs, the GPU is not asked.
    gpu.tone.reset();
    gpu.toneShoulders = false;
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        applyTone(img, toneTestSettings(6, 50, -20, 10, 40, -60));
    }
    EXPECT_FALSE(gpu.tone.has_value());
    EXPECT_FALSE(sameBytes(img, before));
}

TEST_F(ToneGpu, VersionSevenFlushesMeasuresAndHandsTheKnees) {
    gpu.accept = {"tone"};
    ImageF32 img(8, 8);
    std::fill(img.data.begin(), img.data.end(), 0.45f);
    // Measured before the stage runs, to have the knees the stage should find for itself on the
    // same pixels.
    const ToneV7Genoux kn = toneV7Genoux(img);
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        applyTone(img, toneTestSettings(7, 0, -100, 40, 100, -100));
    }
    // The flush has to come first: the knees are measured on the CPU, which needs the current
    // pixels in memory before the parameters can be built.
    EXPECT_EQ(gpu.calls, (std::vector<std::string>{"flush", "tone"}));
    ASSERT_TRUE(gpu.tone.has_value());
    const compute::ToneStageParams& p = *gpu.tone;
    EXPECT_TRUE(p.modelV4 && p.modelV7);
    EXPECT_FALSE(p.shoulderV5 || p.shoulderV6);
    // The linear points are neutral here, because whites and blacks travel as the curve factors
    // v7Cw and v7Cb. Passing both would apply the sliders twice.
    EXPECT_EQ(p.blackPoint, 0.0f);
    EXPECT_EQ(p.whitePoint, 1.0f);
    EXPECT_EQ(p.v7GenouOmbres, kn.genouOmbres);
    EXPECT_EQ(p.v7GenouHautes, kn.genouHautes);
    EXPECT_EQ(p.v7Pivot, kn.pivot);
    EXPECT_FLOAT_EQ(p.v7CHautes, -2.5f);
    // Positive shadows give a negative factor, because lifting them shortens the distance below
    // the knee.
    EXPECT_FLOAT_EQ(p.v7COmbres, -0.4f * 2.5f);
    EXPECT_FLOAT_EQ(p.v7InvHaut, 1 / (1 - kn.pivot));
    EXPECT_FLOAT_EQ(p.v7InvBas, 1 / kn.pivot);
    const float fp = (0.85f - kn.pivot) / (1 - kn.pivot);
    EXPECT_FLOAT_EQ(p.v7Cw, (1 - fp) / (0.5f * fp + 0.5f * fp * fp));
    // Blacks at -100 must send 0.15 to 0. Measured downwards from the pivot, 0.15 lies at g, and
    // the factor is solved so that the curve reaches 1 there. With a pivot of 0.25, g would be 0.4
    // and the factor 0.6 / 0.28, about 2.14.
    const float g = (-0.15f + kn.pivot) / kn.pivot;
    EXPECT_FLOAT_EQ(p.v7Cb, (1 - g) / (0.5f * g + 0.5f * g * g));
    EXPECT_EQ(p.v7PartLineaire, 0.5f);

    gpu.toneV7 = false;
    gpu.tone.reset();
    {
        ComputeResidency r(img.data.data(), img.width, img.height);
        applyTone(img, toneTestSettings(7, 0, -100, 0, 0, 0));
    }
    EXPECT_FALSE(gpu.tone.has_value()) << "no version-7 support: CPU pass";
}

}  // namespace
}  // namespace vantorel::engine::ops
