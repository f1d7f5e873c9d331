/*
 * Checks the CPU backend's image stages against slow references written out here in double
 * precision, on repeatable inputs. Comparisons with a reference allow a small tolerance, while
 * thread counts, in-place calls and inactive settings must agree exactly. The stages for detail
 * and presence rewrite their buffer, so tests keep a copy of the input to compare with. The
 * operations on resident images are expected to be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/compute/compute_internal.h"

namespace vantorel::compute {
namespace {

// Repeatable test data in steps of 0.001 from 0 to 0.999. As 7919 and 1000 share no factor, all
// 1000 values appear before the sequence repeats, and neighbours lie far apart: 0, 0.919, 0.838.
std::vector<float> ramp(int w, int h, int channels = 1) {
    std::vector<float> v(static_cast<std::size_t>(w) * h * channels);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
    return v;
}

// Separable box mean with the edge sample repeated, in double.
std::vector<double> refBox(const std::vector<double>& in, int w, int h, int r) {
    std::vector<double> tmp(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            // Clamping the index keeps 2r + 1 samples in every window, so the divisor holds at the
            // edges too. With r = 1 and x = 0 the samples are 0, 0 and 1.
            for (int k = -r; k <= r; ++k) s += in[y * w + std::clamp(x + k, 0, w - 1)];
            tmp[y * w + x] = s / (2 * r + 1);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += tmp[std::clamp(y + k, 0, h - 1) * w + x];
            out[y * w + x] = s / (2 * r + 1);
        }
    return out;
}

std::vector<double> toDouble(const std::vector<float>& v) { return {v.begin(), v.end()}; }

TEST(CpuBackend, GaussianBlurMatchesASlowReference) {
    const int w = 37, h = 23;
    const float sigma = 1.3f;
    const auto src = ramp(w, h);
    std::vector<float> dst(src.size());
    CpuBackend(1).gaussianBlur(src.data(), dst.data(), w, h, sigma);

    const int r = 4;  // ceil(3 * 1.3)
    std::vector<double> wt(r + 1);
    double total = 0;
    // Only one side of the kernel is stored, so each weight but the centre counts twice in the
    // total. Dividing by that total keeps a flat image flat. Here the centre weighs 1 and its
    // neighbours about 0.744 before the division.
    for (int i = 0; i <= r; ++i) total += (i ? 2 : 1) * (wt[i] = std::exp(-i * i / (2.0 * sigma * sigma)));
    std::vector<double> tmp(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += wt[std::abs(k)] / total * src[y * w + std::clamp(x + k, 0, w - 1)];
            tmp[y * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -r; k <= r; ++k) s += wt[std::abs(k)] / total * tmp[std::clamp(y + k, 0, h - 1) * w + x];
            ASSERT_NEAR(dst[y * w + x], s, 2e-6) << x << "," << y;
        }

    // The input holds no negative value, so a pixel left unwritten would show as -1.
    std::vector<float> copy(src.size(), -1.0f);
    CpuBackend(1).gaussianBlur(src.data(), copy.data(), w, h, 0.0f);
    EXPECT_EQ(copy, src) << "sigma 0 copies";
}

TEST(CpuBackend, ThreadedResultsEqualTheSingleThreadOnes) {
    const int w = 300, h = 280;  // at least 256 rows and columns: the split is used
    const auto plane = ramp(w, h);
    const auto rgb = ramp(w, h, 3);
    // The results are compared for equality, not nearness: splitting the work must not change the
    // rounding of any pixel.
    CpuBackend one(1), four(4);

    std::vector<float> a(plane.size()), b(plane.size());
    one.gaussianBlur(plane.data(), a.data(), w, h, 2.5f);
    four.gaussianBlur(plane.data(), b.data(), w, h, 2.5f);
    EXPECT_EQ(a, b);
    one.luminanceDenoise(plane.data(), a.data(), w, h, 0.6f);
    four.luminanceDenoise(plane.data(), b.data(), w, h, 0.6f);
    EXPECT_EQ(a, b);

    // Chroma, luminance and sharpening are all switched on, so one run compares the three of them
    // across thread counts.
    DetailStageParams d;
    d.chromaStrength = 0.5f;
    d.chromaRadius = 2;
    d.lumaStrength = 0.4f;
    d.lumaRadius = 1;
    d.lumaT2 = 0.001f;
    d.sharpenAmount = 0.8f;
    d.sharpenRadius = 2;
    d.sharpenT2 = 0.0004f;
    auto x = rgb, y = rgb;
    ASSERT_TRUE(one.detailStage(x.data(), w, h, d));
    ASSERT_TRUE(four.detailStage(y.data(), w, h, d));
    EXPECT_EQ(x, y);

    // Two pairs of strength and radius, one strength positive and one negative.
    PresenceStageParams p{0.5f, 3, -0.4f, 9};
    // The detail stage has overwritten both buffers, so they start again from the same input.
    x = rgb;
    y = rgb;
    ASSERT_TRUE(one.presenceStage(x.data(), w, h, p));
    ASSERT_TRUE(four.presenceStage(y.data(), w, h, p));
    EXPECT_EQ(x, y);
}

TEST(CpuBackend, LuminanceDenoiseStrengthAndRadius) {
    const int w = 300, h = 200;  // radius round(360.6 * 0.0015) = 1
    const auto src = ramp(w, h);
    CpuBackend cpu(2);
    std::vector<float> zero(src.size()), one(src.size()), over(src.size());
    cpu.luminanceDenoise(src.data(), zero.data(), w, h, 0.0f);
    EXPECT_EQ(zero, src);
    cpu.luminanceDenoise(src.data(), one.data(), w, h, 1.0f);
    cpu.luminanceDenoise(src.data(), over.data(), w, h, 1.7f);
    EXPECT_EQ(one, over) << "strength is clamped to 1";

    // The radius of 1 must match the one the backend derives from the image size.
    const auto blur = refBox(toDouble(src), w, h, 1);
    const double t2 = 0.08 * 0.08;
    for (std::size_t i = 0; i < src.size(); i += 13) {
        const double d = src[i] - blur[i];
        // The factor before d is the share of the deviation from the local mean that is removed.
        // At d = 0.08 it is one half, so the pixel moves by 0.04; at d = 0.4 it is about 0.04, so
        // strong edges stay nearly whole.
        const double expected = src[i] - (1 - d * d / (d * d + t2)) * d;
        ASSERT_NEAR(one[i], expected, 1e-5) << i;
    }

    // Source and destination may be the same buffer: the result must not depend on pixels already
    // overwritten.
    auto inPlace = src;
    cpu.luminanceDenoise(inPlace.data(), inPlace.data(), w, h, 1.0f);
    EXPECT_EQ(inPlace, one);
}

TEST(CpuBackend, DetailSharpeningMovesOnlyLuminanceAndClamps) {
    const int w = 16, h = 12;
    std::vector<float> rgb(static_cast<std::size_t>(w) * h * 3);
    // Red and blue sit 0.05 above and below green, and channels run from 0.25 to 0.75, which
    // leaves room to sharpen before clamping.
    for (int i = 0; i < w * h; ++i) {
        const float base = (i % 5) * 0.1f + 0.3f;
        rgb[3 * i] = base + 0.05f;
        rgb[3 * i + 1] = base;
        rgb[3 * i + 2] = base - 0.05f;
    }
    rgb[0] = 1.4f;  // above 1 on input: clamped on output
    const auto before = rgb;
    DetailStageParams d;
    d.sharpenAmount = 0.5f;
    d.sharpenRadius = 1;
    CpuBackend cpu(1);
    ASSERT_TRUE(cpu.detailStage(rgb.data(), w, h, d));
    bool changed = false;
    for (int i = 1; i < w * h; ++i) {
        const float* o = &before[3 * i];
        const float* n = &rgb[3 * i];
        // A clamped channel no longer moves by the same amount as the others, so such pixels can't
        // be used for this comparison.
        if (std::max({n[0], n[1], n[2]}) >= 1.0f || std::min({n[0], n[1], n[2]}) <= 0.0f) continue;
        const float yo = 0.2126f * o[0] + 0.7152f * o[1] + 0.0722f * o[2];
        // Derives the new luminance from green, supposing all channels moved equally; red and blue
        // then test that. For (0.35, 0.3, 0.25) the old luminance is about 0.307. If green becomes
        // 0.32, the new one is 0.327 and red must be 0.37.
        const float yn = n[1] - (o[1] - yo);
        EXPECT_NEAR(n[0] - yn, o[0] - yo, 1e-5f);
        EXPECT_NEAR(n[2] - yn, o[2] - yo, 1e-5f);
        changed |= std::fabs(yn - yo) > 1e-4f;
    }
    // Without this, a stage that did nothing would pass the checks above.
    EXPECT_TRUE(changed);
    for (float v : rgb) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }

    struct Case {
        const char* what;
        DetailStageParams p;
    };
    DetailStageParams nanAmount;
    nanAmount.sharpenAmount = NAN;
    nanAmount.sharpenRadius = 2;
    DetailStageParams zeroRadius;
    zeroRadius.lumaStrength = 0.5f;
    zeroRadius.lumaRadius = 0;
    // Each of these must return false and leave the buffer untouched, including an amount that is
    // NaN beside a usable radius.
    const Case inactive[] = {{"defaults", {}}, {"NaN amount", nanAmount}, {"luma radius 0", zeroRadius}};
    for (const Case& c : inactive) {
        SCOPED_TRACE(c.what);
        auto copy = before;
        EXPECT_FALSE(cpu.detailStage(copy.data(), w, h, c.p));
        EXPECT_EQ(copy, before);
    }
    EXPECT_FALSE(cpu.detailStage(rgb.data(), 0, h, d));

    // A zero luminance threshold on a flat image: 0 / 0 never reaches a pixel.
    std::vector<float> flat(static_cast<std::size_t>(w) * h * 3, 0.4f);
    DetailStageParams noThreshold;
    noThreshold.lumaStrength = 0.5f;
    noThreshold.lumaRadius = 2;
    noThreshold.lumaT2 = 0.0f;
    ASSERT_TRUE(cpu.detailStage(flat.data(), w, h, noThreshold));
    // A NaN fails this check as well, since no comparison with it holds.
    for (float v : flat) ASSERT_NEAR(v, 0.4f, 1e-6f);
}

TEST(CpuBackend, PresenceLeavesBlackAndWhiteAndMatchesReference) {
    const int w = 20, h = 18, r = 2;
    auto rgb = ramp(w, h, 3);
    for (int c = 0; c < 3; ++c) {
        rgb[c] = 0.0f;       // L = 0
        rgb[3 + c] = 1.0f;   // L = 1
        rgb[6 + c] = 1.2f;   // L > 1: only the clamp
    }
    const auto before = rgb;
    // The first pair is off, so the reference only has to model the second.
    PresenceStageParams p{0.0f, 0, 0.6f, r};
    ASSERT_TRUE(CpuBackend(1).presenceStage(rgb.data(), w, h, p));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(rgb[c], 0.0f);
        EXPECT_EQ(rgb[3 + c], 1.0f);
        EXPECT_EQ(rgb[6 + c], 1.0f);
    }
    std::vector<double> l(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < l.size(); ++i)
        l[i] = 0.2126f * before[3 * i] + 0.7152f * before[3 * i + 1] + 0.0722f * before[3 * i + 2];
    // The base is the box mean applied twice, which is why the reference works on doubles
    // throughout.
    const auto base = refBox(refBox(l, w, h, r), w, h, r);
    auto smooth = [](double t) {
        t = std::clamp(t, 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    for (std::size_t i = 3; i < l.size(); ++i) {
        const double delta = std::clamp(0.6 * (l[i] - base[i]), -0.35, 0.35);
        // The fade is 0 at black, 1 between 0.15 and 0.85, and 0 again from 1 upwards. At a
        // luminance of 0.075 it is 0.5, so half the limited change is added.
        const double fade = smooth(l[i] / 0.15) * (1 - smooth((l[i] - 0.85) / 0.15));
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(rgb[3 * i + c], std::clamp(before[3 * i + c] + delta * fade, 0.0, 1.0), 1e-5) << i;
    }
    auto copy = before;
    // One pair has a strength but no radius, the other a radius but no strength; neither is
    // active, so the stage reports false.
    EXPECT_FALSE(CpuBackend(1).presenceStage(copy.data(), w, h, PresenceStageParams{0.5f, 0, 0.0f, 3}));
    EXPECT_EQ(copy, before);
}

TEST(CpuBackend, RefusesEveryResidentOperation) {
    CpuBackend cpu(2);
    float px[3] = {};
    EXPECT_EQ(cpu.kind(), 0);
    // A null handle tells the caller that no resident image exists. Flushing that null still
    // succeeds, while every stage given it returns false.
    EXPECT_EQ(cpu.beginResident(px, 1, 1), nullptr);
    EXPECT_TRUE(cpu.flushResident(nullptr));
    EXPECT_FALSE(cpu.detailStage(nullptr, DetailStageParams{}));
    EXPECT_FALSE(cpu.presenceStage(nullptr, PresenceStageParams{}));
    EXPECT_FALSE(cpu.hslMixStage(nullptr, {}));
    EXPECT_FALSE(cpu.satVibStage(nullptr, {}));
    EXPECT_FALSE(cpu.bwMixStage(nullptr, {}));
    EXPECT_FALSE(cpu.exposureStage(nullptr, {}));
    EXPECT_FALSE(cpu.toneStage(nullptr, {}));
    EXPECT_FALSE(cpu.sigmoidStage(nullptr, {}));
    EXPECT_FALSE(cpu.epauleStage(nullptr, {}));
    EXPECT_FALSE(cpu.curvesStage(nullptr, {}));
    EXPECT_FALSE(cpu.toDisplayStage(nullptr, {}));
    EXPECT_FALSE(cpu.supportsToneShoulders());
    EXPECT_FALSE(cpu.supportsToneV7());
    EXPECT_EQ(cpu.lastGpuMs(), 0.0);
}

}  // namespace
}  // namespace vantorel::compute
