/*
 * Checks a sharpening stage that blurs the luma plane with a small Gaussian, adds back a cored
 * part of the difference and then restores each pixel's colour differences. The kernel is tested
 * first, because the spike test and the plain reference both build their expected values from
 * captureSharpenTaps. The later tests compare whole images, bit for bit against captureReference
 * or within rounding between a row and a column. A change to the order of the float operations in
 * the stage therefore has to be made in the reference as well.
 */
#include "engine/ops/detail/capture_sharpen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// The radius is usable in each run, so the amount alone switches the stage off; NaN counts as off,
// like 0 and negative amounts.
TEST(CaptureSharpen, OffAmountsLeaveTheImageBitForBit) {
    for (double amount : {0.0, -10.0, std::nan("")}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyCaptureSharpen(img, {amount, 1}, kLumaRec2020, false);
        EXPECT_TRUE(sameBytes(img, before)) << amount;
    }
}

TEST(CaptureSharpen, TapsFollowTheRadius) {
    struct Case {
        double radius;
        std::size_t taps;
        float rho;
    };
    // The radius is held to 0.5..1.5 and a non-finite one becomes 1. The sizes fit a half width of
    // ceil(3 * rho), at most 4: 2/3 gives 2 and so 5 taps, 1.01 gives 4 and so 9 taps, and 1.5 is
    // cut from 5 to 4.
    const Case cases[] = {{std::nan(""), 7, 1}, {0.2, 5, 0.5f}, {2.0 / 3.0, 5, 2.0f / 3.0f}, {0.7, 7, 0.7f},
                          {1.0, 7, 1},          {1.01, 9, 1.01f}, {3, 9, 1.5f},             {HUGE_VAL, 7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const std::vector<float> w = captureSharpenTaps(c.radius);
        ASSERT_EQ(w.size(), c.taps);
        EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0), 1.0, 1e-6);
        const int k = static_cast<int>(w.size() / 2);
        for (int i = 1; i <= k; ++i) {
            EXPECT_EQ(w[k + i], w[k - i]);
            // Dividing by the centre tap cancels the normalisation and leaves the bare Gaussian:
            // for rho 1 and i 1 it is exp(-0.5), about 0.607.
            EXPECT_NEAR(w[k + i] / w[k], std::exp(-double(i * i) / (2.0 * c.rho * c.rho)), 1e-6);
        }
    }
}

ImageF32 captureSpike(int w, int h, float base, float peak) {
    ImageF32 img(w, h);
    for (float& v : img.data) v = base;
    // Use odd sizes, so that the spike has equal room on both sides: in a 15 x 15 image it is
    // pixel 7 * 15 + 7 = 112.
    for (int c = 0; c < 3; ++c) img.data[3 * ((h / 2) * w + w / 2) + c] = peak;
    return img;
}

TEST(CaptureSharpen, SpikeGainsTheCoredDifference) {
    struct Case {
        double amount;
        float base, peak;
    };
    // The amount of 150 must give the same result as 100, and the last spike is so small that
    // coring removes nearly all of its gain.
    const Case cases[] = {{100, 0.2f, 0.5f}, {150, 0.2f, 0.5f}, {50, 0.4f, 0.41f}, {100, 0.3f, 0.302f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.peak);
        const ImageF32 out = runOneAndFour(captureSpike(15, 15, c.base, c.peak), [&](ImageF32& im) {
            applyCaptureSharpen(im, {c.amount, 1}, kLumaRec709, false);
        });
        const std::vector<float> w = captureSharpenTaps(1);
        const float w0 = w[3];
        // The separable blur leaves w0 * w0 of the spike at its centre. With w0 about 0.399, a
        // spike of 0.3 gives d = 0.3 * 0.841 = 0.252.
        const float d = (c.peak - c.base) * (1 - w0 * w0);
        const float a = static_cast<float>(std::min(c.amount, 100.0)) / 100 * 1.5f;
        // The fraction is the coring: 1.44e-4 is 0.012 squared, so a difference of 0.012 gets half
        // the gain. For 0.2 to 0.5 the result is about 0.877, below the ceiling of 1, which this
        // formula leaves out.
        const float expected = c.peak + a * d * d / (d * d + 1.44e-4f) * d;
        EXPECT_NEAR(out.data[3 * (7 * 15 + 7)], expected, 2e-5f);
        EXPECT_NEAR(out.data[3 * 2], c.base, 1e-6f);  // flat corner unchanged
    }
}

TEST(CaptureSharpen, ColourDifferencesAndCeilings) {
    ImageF32 img = captureSpike(9, 9, 0.3f, 0.35f);
    float* centre = &img.data[3 * (4 * 9 + 4)];
    // This must come before the copy into `out` below, which is the image that gets sharpened.
    centre[0] = 0.45f;  // R - G = 0.1 survives the luminance change
    ImageF32 out = img;
    applyCaptureSharpen(out, {100, 1}, kLumaRec709, false);
    const float* o = &out.data[3 * (4 * 9 + 4)];
    EXPECT_NEAR(o[0] - o[1], 0.1f, 1e-6f);
    EXPECT_NEAR(o[1] - o[2], 0.0f, 1e-6f);
    // G starts at 0.35 and gains about 0.086, so the luminance did change while the differences
    // stayed.
    EXPECT_GT(o[1], 0.4f);

    ImageF32 bright = captureSpike(9, 9, 0.5f, 1.2f);
    ImageF32 clipped = bright;
    applyCaptureSharpen(clipped, {100, 1}, kLumaRec2020, false);
    applyCaptureSharpen(bright, {100, 1}, kLumaRec2020, true);
    // The source peak of 1.2 is itself cut to 1 when there is no headroom.
    for (float v : clipped.data) ASSERT_LE(v, 1.0f);
    EXPECT_GT(bright.data[3 * (4 * 9 + 4)], 1.2f);
}

TEST(CaptureSharpen, OneRowAndOneColumnMatchTheTransposedRun) {
    const int n = 40;
    ImageF32 row(n, 1), col(1, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) row.data[3 * i + c] = col.data[3 * i + c] = ((i * 7) % 11) / 11.0f + 0.02f * c;
    const ImageF32 r = runOneAndFour(row, [](ImageF32& im) { applyCaptureSharpen(im, {80, 1.3}, kLumaRec709, false); });
    const ImageF32 c = runOneAndFour(col, [](ImageF32& im) { applyCaptureSharpen(im, {80, 1.3}, kLumaRec709, false); });
    // The blur across the single line sees one repeated value, so it only multiplies by the sum of
    // the taps, which is 1 up to rounding. Hence a tolerance and not equal bits.
    for (int i = 0; i < 3 * n; ++i) EXPECT_NEAR(r.data[i], c.data[i], 1e-6f) << i;
    runOneAndFour(noiseImage(37, 29, 0, 1.3f),
                  [](ImageF32& im) { applyCaptureSharpen(im, {60, 0.8}, kLumaRec2020, true); });
}

// The stage written plainly: the luma plane, its Gaussian blur along the
// rows then the columns (edges repeated, taps fused in order), then each
// pixel's cored gain and colour differences.
ImageF32 captureReference(const ImageF32& src, double amount, double radius, const LumaCoeffs& l, bool headroom) {
    const int w = src.width, h = src.height;
    const std::vector<float> t = captureSharpenTaps(radius);
    const int k = static_cast<int>(t.size() / 2);
    std::vector<float> Y(std::size_t(w) * h), H(Y.size()), B(Y.size());
    for (std::size_t i = 0; i < Y.size(); ++i) {
        const float* p = &src.data[3 * i];
        // The terms are summed in this order because the result is compared bit for bit;
        // regrouping them can change the last bit.
        Y[i] = l.r * p[0] + l.g * p[1] + l.b * p[2];
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            // Clamping the index repeats the edge pixel: at x = 0 with k = 3 the first pixel is
            // read four times.
            for (int i = -k; i <= k; ++i) acc = std::fma(t[i + k], Y[std::size_t(y) * w + std::clamp(x + i, 0, w - 1)], acc);
            H[std::size_t(y) * w + x] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -k; i <= k; ++i) acc = std::fma(t[i + k], H[std::size_t(std::clamp(y + i, 0, h - 1)) * w + x], acc);
            B[std::size_t(y) * w + x] = acc;
        }
    const float a = static_cast<float>(std::min(amount, 100.0)) / 100.0f * 1.5f;
    // An infinite ceiling turns the clamps below into a lower bound of 0 only.
    const float plafond = headroom ? INFINITY : 1.0f;
    ImageF32 out = src;
    for (std::size_t i = 0; i < Y.size(); ++i) {
        float* p = &out.data[3 * i];
        const float d = Y[i] - B[i], d2 = d * d;
        // The denominator is at least 1.44e-4, so a flat area with d = 0 gets no gain and never
        // divides by zero.
        const float net = std::clamp(Y[i] + (a * d2 / (d2 + 1.44e-4f)) * d, 0.0f, plafond);
        // The difference is taken from the luma before sharpening. Each channel is clamped by
        // itself, so a colour difference can shrink at either end of the range.
        for (int c = 0; c < 3; ++c) p[c] = std::clamp(net + (p[c] - Y[i]), 0.0f, plafond);
    }
    return out;
}

TEST(CaptureSharpen, MatchesThePlainFormBitForBit) {
    struct Cas {
        int width, height;
        double amount, radius;
        bool headroom;
    } cas[] = {{83, 61, 100, 1.0, false}, {83, 61, 100, 1.0, true}, {130, 17, 50, 1.5, true}, {21, 9, 150, 0.5, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.amount << " " << c.headroom);
        const ImageF32 source = noiseImage(c.width, c.height, -0.1f, 1.4f, 5);
        for (const LumaCoeffs& l : {kLumaRec709, kLumaRec2020}) {
            const ImageF32 net = runOneAndFour(
                source, [&](ImageF32& im) { applyCaptureSharpen(im, {c.amount, c.radius}, l, c.headroom); });
            EXPECT_TRUE(sameBytes(net, captureReference(source, c.amount, c.radius, l, c.headroom)));
        }
    }
}

// The blur runs in strips of rows: on an image several strips tall, every
// cut of the rows (one participant, strips from the top; four, strips from
// each range's start) gives the same bits, for the narrowest and the widest
// kernels, with and without headroom.
TEST(CaptureSharpen, StripsOfATallImageGiveTheBitsOfOneRun) {
    struct Cas {
        int width, height;
        double amount, radius;
        bool headroom;
    } cas[] = {{29, 203, 70, 0.5, false}, {41, 150, 100, 1.5, true}, {9, 130, 40, 1.0, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const ImageF32 source = noiseImage(c.width, c.height, 0.0f, 1.2f, 11);
        const ImageF32 net = runOneAndFour(source, [&](ImageF32& im) {
            applyCaptureSharpen(im, {c.amount, c.radius}, kLumaRec709, c.headroom);
        });
        // Guards against a stage that does nothing, for which equal bits between the cuts would
        // prove nothing.
        EXPECT_FALSE(sameBytes(net, source));
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
