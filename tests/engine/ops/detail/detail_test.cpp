/*
 * Covers the noise reduction and sharpening stage from its parts up to whole images: the box blur,
 * the noise amounts chosen from ISO and camera, the parameters handed to a GPU backend, and the
 * CPU result. On the CPU a pixel is split into luma and three colour differences; the differences
 * are smoothed, luma is denoised and then sharpened, and the two are added again. detailReference
 * spells out that sequence, and applyDetail has to match it bit for bit. The reference calls the
 * real boxBlur, so the blur is checked separately against the slow windowed mean in naiveBox.
 */
#include "engine/ops/detail/detail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/engine/ops/point_test_support.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// A linear congruential generator, repeatable for a given seed; the unsigned arithmetic wraps by
// definition.
std::vector<float> randomPlane(int w, int h, uint32_t seed) {
    std::vector<float> p(static_cast<std::size_t>(w) * h);
    for (float& v : p) {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so values lie in [0, 1).
        // Seed 11 first gives 4032085 / 16777216, about 0.240.
        v = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
    }
    return p;
}

// The mean of the window around each value, edges repeated, in double.
std::vector<float> naiveBox(const std::vector<float>& p, int w, int h, int r, bool horizontal) {
    std::vector<float> out(p.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i) {
                const int xx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
                const int yy = horizontal ? y : std::clamp(y + i, 0, h - 1);
                s += p[static_cast<std::size_t>(yy) * w + xx];
            }
            // The divisor is the full window even at the edges, because repeated pixels are
            // counted. With radius 1 the row 3, 0, 0 starts with (3 + 3 + 0) / 3 = 2.
            out[static_cast<std::size_t>(y) * w + x] = static_cast<float>(s / (2 * r + 1));
        }
    return out;
}

TEST(BoxBlur, PassesMatchAWindowedMeanAndAgreeAcrossPoolSizes) {
    struct Case {
        int w, h, r;
    };
    // Includes radius 0, single rows and columns, a single pixel and windows larger than the
    // image: radius 40 on 9 rows reads far past both ends for each value.
    const Case cases[] = {{37, 23, 0}, {37, 23, 1}, {37, 23, 5}, {64, 9, 40}, {1, 50, 3}, {50, 1, 7}, {1, 1, 4},
                          {301, 17, 144}, {9, 260, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r " << c.r);
        const std::vector<float> src = randomPlane(c.w, c.h, 11u + c.r);
        std::vector<float> hOne, hFour, vOne, vFour;
        {
            RowPool pool(0);
            // Declared after the pool, so it is destroyed first, and the block ends before the
            // second pool is set up.
            ScopedRowPool scope(pool);
            boxBlurH(src, hOne, c.w, c.h, c.r);
            boxBlurV(src, vOne, c.w, c.h, c.r);
        }
        {
            RowPool pool(3);
            ScopedRowPool scope(pool);
            boxBlurH(src, hFour, c.w, c.h, c.r);
            boxBlurV(src, vFour, c.w, c.h, c.r);
        }
        // How the rows are shared out must not change a single value, so this is exact, while the
        // comparison with the double reference allows rounding.
        EXPECT_EQ(hOne, hFour);
        EXPECT_EQ(vOne, vFour);
        const std::vector<float> hRef = naiveBox(src, c.w, c.h, c.r, true);
        const std::vector<float> vRef = naiveBox(src, c.w, c.h, c.r, false);
        for (std::size_t i = 0; i < src.size(); ++i) {
            ASSERT_NEAR(hFour[i], hRef[i], 1e-4f) << i;
            ASSERT_NEAR(vFour[i], vRef[i], 1e-4f) << i;
        }
        const std::vector<float> both = boxBlur(src, c.w, c.h, c.r);
        // boxBlur is the horizontal pass followed by the vertical one, so the reference chains the
        // two means in that order.
        const std::vector<float> ref = naiveBox(hRef, c.w, c.h, c.r, false);
        for (std::size_t i = 0; i < src.size(); ++i) ASSERT_NEAR(both[i], ref[i], 1e-4f) << i;
    }
}

TEST(DetailNoise, IsoCurve) {
    struct Case {
        float iso;
        double lum, col;
    };
    // The curve is 0 below ISO 400, jumps to 5 / 10 there, and is linear between 400, 3200 and
    // 12800, then constant. ISO 1800 is halfway from 400 to 3200, so luminance is halfway from 5
    // to 25, which is 15.
    const Case cases[] = {{0, 0, 0},        {399.9f, 0, 0},   {400, 5, 10},     {1800, 15, 20},
                          {3200, 25, 30},   {8000, 30, 35},   {12800, 35, 40},  {51200, 35, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso);
        const NoiseAmounts a = autoNoiseParamsForIso(c.iso);
        EXPECT_NEAR(a.luminance, c.lum, 1e-5);
        EXPECT_NEAR(a.color, c.col, 1e-5);
    }
}

TEST(DetailNoise, CameraLookupNormalisesMakeAndModel) {
    struct Case {
        const char* maker;
        const char* model;
        bool found;
    };
    // Case and runs of white space are ignored, but both names must then match in full: ILCE-7C
    // does not find ILCE-7CR, and an empty maker or model finds nothing.
    const Case cases[] = {
        {"nikon   corporation", "nikon z 6", true},
        {"Nikon", "Z 6", false},
        {" \tsony\n", "ilce-7cr  ", true},
        {"SONY", "ILCE-7C", false},
        {"Canon", "Canon EOS  R6", true},
        {"", "X-T3", false},
        {"FUJIFILM", "", false},
        {"LEICA CAMERA AG", "m8 digital camera", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maker << " / " << c.model);
        EXPECT_EQ(hasNoiseProfile(c.maker, c.model), c.found);
    }
    EXPECT_EQ(noiseProfileCount(), 6);
}

TEST(DetailNoise, ProfileCorrectsTheIsoCurve) {
    // A profile acts as an offset from the plain ISO curve, so the offset is recovered by
    // subtracting the curve at the same ISO.
    auto offset = [](double iso, double lum, double col) {
        const NoiseAmounts b = autoNoiseParamsForIso(static_cast<float>(iso));
        return NoiseAmounts{lum - b.luminance, col - b.color};
    };
    // At ISO 100 the curve is 0, so the offset is the whole 10.15625. At 1600 the curve already
    // gives about 13.571, which leaves only about 0.100.
    const NoiseAmounts lo = offset(100, 10.15625, 18.75), hi = offset(1600, 13.671875, 18.75);
    struct Case {
        const char* maker;
        const char* model;
        double iso;
        double lum, col;
    };
    // ISO 850 is the midpoint of 100 and 1600, so it takes the mean of the two offsets on top of
    // its own curve value. ISO 6400 lies above the last point and keeps that point's offset.
    const NoiseAmounts b850 = autoNoiseParamsForIso(850), b6400 = autoNoiseParamsForIso(6400);
    const Case cases[] = {
        {"SONY", "ILCE-7CR", 100, 10.15625, 18.75},
        {"SONY", "ILCE-7CR", 1600, 13.671875, 18.75},
        {"SONY", "ILCE-7CR", 50, 10.15625, 18.75},  // below the first point: its offset
        {"SONY", "ILCE-7CR", 850, b850.luminance + (lo.luminance + hi.luminance) / 2,
         b850.color + (lo.color + hi.color) / 2},
        {"SONY", "ILCE-7CR", 6400, b6400.luminance + hi.luminance, b6400.color + hi.color},
        {"CANON", "CANON EOS R6", 100, 12.890625, 19.140625},
        {"UNKNOWN", "CAMERA", 100, 0, 0},
        {"UNKNOWN", "CAMERA", 3200, 25, 30},
        {"SONY", "ILCE-7CR", 0, 0, 0},  // no ISO: the curve of 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " iso " << c.iso);
        const NoiseAmounts a = profiledNoiseParams(c.maker, c.model, c.iso);
        EXPECT_NEAR(a.luminance, c.lum, 1e-9);
        EXPECT_NEAR(a.color, c.col, 1e-9);
    }
}

class DetailGpu : public GpuFixture {};

TEST_F(DetailGpu, ParametersOfAFullSizeImage) {
    // Lists the stages the backend takes; a stage that is not listed is refused and falls back to
    // the CPU code.
    gpu.accept = {"detail-direct"};
    ImageF32 img(6000, 4000);  // untouched pages: the recording backend never reads them
    struct Case {
        double sharpenRadius, sharpenDetail;
        int rs;
        float ts2;
    };
    // The radius is rounded and held to 1..3: 1.4 gives 1, 1.5 gives 2 and 9 gives 3. The
    // threshold is (1 - detail / 100) * 0.05, so detail 25 gives 0.0375 and detail 100 gives 0.
    const Case cases[] = {{1.4, 25, 1, 0.0375f * 0.0375f}, {1.5, 25, 2, 0.0375f * 0.0375f}, {9, 100, 3, 0.0f},
                          {0.1, 0, 1, 0.05f * 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sharpenRadius);
        DevelopParams::Detail d;
        d.sharpenAmount = 200;
        d.sharpenRadius = c.sharpenRadius;
        d.sharpenDetail = c.sharpenDetail;
        d.luminanceNoise = 50;
        d.colorNoise = 25;
        // Without the reset, the record of the previous case could satisfy the check after the
        // call.
        gpu.detail.reset();
        applyDetail(img, d);
        ASSERT_TRUE(gpu.detail.has_value());
        // Radii follow the diagonal, here about 7211 pixels: 0.005 of it is 36.06 and 0.0015 of it
        // is 10.8, rounded to 36 and 11.
        EXPECT_EQ(gpu.detail->chromaRadius, 36);
        EXPECT_EQ(gpu.detail->lumaRadius, 11);
        EXPECT_FLOAT_EQ(gpu.detail->chromaStrength, 0.25f);
        EXPECT_FLOAT_EQ(gpu.detail->lumaStrength, 0.5f);
        // The threshold is 0.02 + 0.06 * 0.5 = 0.05, and the backend receives its square.
        EXPECT_FLOAT_EQ(gpu.detail->lumaT2, 0.05f * 0.05f);
        // The amount of 200 is capped at 150 before the division by 100.
        EXPECT_FLOAT_EQ(gpu.detail->sharpenAmount, 1.5f);
        EXPECT_EQ(gpu.detail->sharpenRadius, c.rs);
        EXPECT_NEAR(gpu.detail->sharpenT2, c.ts2, 1e-9f);
    }
    // Disabled parts send strength 0 and radius 0.
    DevelopParams::Detail only;
    only.colorNoise = 10;
    applyDetail(img, only);
    // The record is not reset before this call, but a stale one would still hold a luma radius of
    // 11 and fail here.
    EXPECT_EQ(gpu.detail->lumaRadius, 0);
    EXPECT_EQ(gpu.detail->sharpenRadius, 0);
    EXPECT_EQ(gpu.detail->sharpenAmount, 0.0f);
    EXPECT_EQ(gpu.detail->chromaRadius, 36);
}

TEST_F(DetailGpu, ResidencyHoldingTheImageTakesTheStage) {
    gpu.accept = {"detail", "detail-direct"};
    DevelopParams::Detail d;
    d.sharpenAmount = 50;
    // Both images have the same size and are built from the same arguments, so only the data
    // pointer tells the residencies apart.
    ImageF32 img = noiseImage(8, 6, 0.1f, 0.9f), other = noiseImage(8, 6, 0.1f, 0.9f);
    const ImageF32 before = img;
    {
        ComputeResidency res(img.data.data(), img.width, img.height);
        applyDetail(img, d);
    }
    {
        ComputeResidency res(other.data.data(), other.width, other.height);
        applyDetail(img, d);  // a residency of another image: the backend itself
    }
    const std::vector<std::string> expected{"detail", "detail-direct"};
    // The order matters: the residency of this image gives "detail", the residency of the other
    // one "detail-direct".
    EXPECT_EQ(gpu.calls, expected);
    EXPECT_TRUE(sameBytes(img, before)) << "taken by the GPU: the CPU code did not run";
    gpu.accept.clear();
    applyDetail(img, d);  // refused: the CPU code runs
    EXPECT_FALSE(sameBytes(img, before));
}

TEST(DetailThreshold, EnvironmentOverride) {
    struct Case {
        const char* value;  // null: unset
        float expected;
    };
    const float slider = 0.02f + 0.06f * 0.5f;
    // A value counts only if it starts with a finite number above 0; otherwise the slider's 0.05
    // stands. Text after the number is ignored, so "0.25xyz" reads as 0.25.
    const Case cases[] = {{nullptr, slider}, {"", slider},      {"0", slider},   {"-0.3", slider},
                          {"abc", slider},   {"inf", slider},   {"0.1", 0.1f},   {"0.25xyz", 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        const testopt::Variables seuil{{"ARL_DETAIL_T_LUM", c.value}};
        // This is the plain threshold, not the square that the GPU parameters carry.
        EXPECT_FLOAT_EQ(detail::detailSeuilLuminance(0.5f), c.expected);
    }
}

TEST(Detail, NeutralSettingsLeaveTheImageBitForBit) {
    DevelopParams::Detail d;
    d.sharpenRadius = 2;
    d.autoNoise = true;  // the ISO mode belongs to the caller
    const ImageF32 before = awkwardImage();
    ImageF32 img = before;
    applyDetail(img, d);
    EXPECT_TRUE(sameBytes(img, before));
    DevelopParams::Detail unusable = d;
    // Non-finite amounts count as 0, so each of the three steps stays off.
    unusable.sharpenAmount = std::nan("");
    unusable.colorNoise = HUGE_VAL;
    unusable.luminanceNoise = -HUGE_VAL;
    applyDetail(img, unusable);
    EXPECT_TRUE(sameBytes(img, before));
    // Profile mode of an unlisted camera below ISO 400: nothing to do either.
    d.profiledNoise = true;
    d.profiledMaker = "Acme";
    d.profiledModel = "One";
    d.profiledIso = 100;
    applyDetail(img, d);
    EXPECT_TRUE(sameBytes(img, before));
    // A listed camera raises the amounts to its profile.
    d.profiledMaker = "NIKON CORPORATION";
    // The ISO is still 100, where the plain curve is 0, so any change to the image comes from the
    // profile alone.
    d.profiledModel = "NIKON Z 6";
    ImageF32 noisy = noiseImage(24, 16, 0.2f, 0.8f);
    const ImageF32 ref = noisy;
    applyDetail(noisy, d);
    EXPECT_FALSE(sameBytes(noisy, ref));
}

TEST(Detail, ColourNoiseReplacesTheColourDifferencesByTheirMeans) {
    // 0.005 of the diagonal is 0.25, which rounds to 0, so the minimum radius of 2 applies.
    const int w = 40, h = 30;  // diagonal 50: chroma radius 2
    const ImageF32 src = noiseImage(w, h, 0.3f, 0.7f);
    DevelopParams::Detail d;
    d.colorNoise = 100;
    const ImageF32 out = runOneAndFour(src, [&](ImageF32& im) { applyDetail(im, d); });
    std::vector<float> y(w * h), diff[3];
    for (auto& p : diff) p.resize(w * h);
    for (int i = 0; i < w * h; ++i) {
        const float* px = &src.data[3 * i];
        // Luma is not denoised or sharpened here, so the expected pixel is its original luma plus
        // the blurred differences.
        y[i] = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
        for (int c = 0; c < 3; ++c) diff[c][i] = px[c] - y[i];
    }
    for (int c = 0; c < 3; ++c) {
        const std::vector<float> m = naiveBox(naiveBox(diff[c], w, h, 2, true), w, h, 2, false);
        for (int i = 0; i < w * h; ++i) ASSERT_NEAR(out.data[3 * i + c], y[i] + m[i], 2e-5f) << c << " " << i;
    }
}

// The stage written plainly: whole planes, one step after another.
ImageF32 detailReference(const ImageF32& src, double sharpenAmount, double sharpenDetail, double lum, double col) {
    const int w = src.width, h = src.height;
    const float diag = std::sqrt(float(w) * float(w) + float(h) * float(h));
    // Both radii have a floor, 2 for colour and 1 for luma, so small images are still smoothed. A
    // 203 x 67 image gives 1.07 and 0.32 and ends up at exactly those floors.
    const int rc = std::max(2, int(std::lround(diag * 0.005f))), rl = std::max(1, int(std::lround(diag * 0.0015f)));
    const float S = float(col) / 100.0f, U = float(lum) / 100.0f, T = 0.02f + 0.06f * U;
    // The amount is not capped here, so the reference only holds for amounts up to the stage's
    // limit of 150.
    const float A = float(sharpenAmount) / 100.0f, Ts = (1.0f - float(sharpenDetail) / 100.0f) * 0.05f;
    const std::size_t n = std::size_t(w) * h;
    std::vector<float> Y(n), d[3];
    for (auto& p : d) p.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float* px = &src.data[3 * i];
        // Only the green product is rounded by itself; the fused steps round once each. The
        // nesting has to stay as it is for the bits to match.
        Y[i] = std::fma(px[2], 0.0722f, std::fma(px[0], 0.2126f, px[1] * 0.7152f));
        for (int c = 0; c < 3; ++c) d[c][i] = px[c] - Y[i];
    }
    // A step whose amount is 0 is left out.
    for (auto& p : d) {
        if (col == 0) break;
        const std::vector<float> b = boxBlur(p, w, h, rc);
        for (std::size_t i = 0; i < n; ++i) p[i] = p[i] + S * (b[i] - p[i]);
    }
    std::vector<float> b;
    if (lum != 0) {
        b = boxBlur(Y, w, h, rl);
        for (std::size_t i = 0; i < n; ++i) {
            const float e = Y[i] - b[i], e2 = e * e;
            // Small deviations from the mean are removed by the share U, large ones are kept. With
            // lum 60, U is 0.6 and T is 0.056, so a deviation of 0.056 loses 0.6 * 0.5 = 0.3 of
            // itself.
            Y[i] = Y[i] - U * e * (1.0f - e2 / (e2 + T * T));
        }
    }
    if (sharpenAmount != 0) {
        // Sharpening blurs the luma that has just been denoised, so the two steps cannot be
        // swapped. The radius is fixed at 1, which is why the callers set sharpenRadius to 1.
        b = boxBlur(Y, w, h, 1);
        for (std::size_t i = 0; i < n; ++i) {
            const float e = Y[i] - b[i], e2 = e * e;
            // With detail 100 the threshold is 0 and a flat pixel would give 0 / 0, so the weight
            // is set to 1 instead.
            const float wgt = Ts * Ts > 0.0f ? e2 / (e2 + Ts * Ts) : 1.0f;
            // Luma is clamped in this step only, so without sharpening it can still be out of
            // range when the differences are added.
            Y[i] = std::clamp(Y[i] + A * wgt * e, 0.0f, 1.0f);
        }
    }
    ImageF32 out(w, h);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) out.data[3 * i + c] = std::clamp(Y[i] + d[c][i], 0.0f, 1.0f);
    return out;
}

// Every step, and each subset of them (the colour differences are worked a
// channel at a time into the image, or taken again from the pixels when the
// colour step is off).
TEST(Detail, MatchesTheStepByStepFormBitForBit) {
    struct Cas {
        double amount, detailSlider, lum, col;
    };
    const Cas cas[] = {{90, 25, 60, 70}, {90, 100, 60, 70}, {0, 25, 0, 70},
                       {0, 25, 60, 0},   {90, 25, 0, 0},    {90, 100, 60, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.detailSlider << " " << c.lum << " " << c.col);
        const ImageF32 src = noiseImage(203, 67, -0.05f, 1.05f);  // diagonal 214: chroma radius 2
        DevelopParams::Detail d;
        d.sharpenAmount = c.amount, d.sharpenRadius = 1, d.sharpenDetail = c.detailSlider;
        d.luminanceNoise = c.lum, d.colorNoise = c.col;
        const ImageF32 out = runOneAndFour(src, [&](ImageF32& im) { applyDetail(im, d); });
        EXPECT_TRUE(sameBytes(out, detailReference(src, c.amount, c.detailSlider, c.lum, c.col)));
    }
}

// Wider than two column ranges of the column pass and not a multiple of the
// lanes or of the eight-row groups of the row pass; values past both ends.
TEST(Detail, MatchesTheStepByStepFormOnAWideImage) {
    struct Cas {
        double amount, lum, col;
    };
    const Cas cas[] = {{0, 0, 25}, {0, 0, 100}, {90, 60, 70}, {45, 0, 25}};
    // 1291 is 161 * 8 + 3 and 23 is 2 * 8 + 7, so both passes are left with a remainder. The luma
    // radius is 2 here, against 1 in the smaller image above.
    const ImageF32 src = noiseImage(1291, 23, -0.2f, 1.3f);  // diagonal 1291: chroma radius 6
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.lum << " " << c.col);
        DevelopParams::Detail d;
        d.sharpenAmount = c.amount, d.sharpenRadius = 1, d.sharpenDetail = 25;
        d.luminanceNoise = c.lum, d.colorNoise = c.col;
        const ImageF32 out = runOneAndFour(src, [&](ImageF32& im) { applyDetail(im, d); });
        EXPECT_TRUE(sameBytes(out, detailReference(src, c.amount, 25, c.lum, c.col)));
    }
}

TEST(Detail, LuminanceNoiseSmoothsFlatNoiseAndKeepsEdges) {
    const int w = 64, h = 8;
    ImageF32 img(w, h);
    uint32_t s = 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // A step from 0.2 to 0.8 in mid-row, with noise of at most 0.002 either way, far below
            // the threshold of 0.08 that amount 100 gives.
            const float v = (x < w / 2 ? 0.2f : 0.8f) + 0.004f * (static_cast<float>(s >> 8) / 16777216.0f - 0.5f);
            for (int c = 0; c < 3; ++c) img.data[3 * (y * w + x) + c] = v;
        }
    DevelopParams::Detail d;
    d.luminanceNoise = 100;
    const ImageF32 out = runOneAndFour(img, [&](ImageF32& im) { applyDetail(im, d); });
    // The standard deviation over columns x0 to x1 - 1 of all rows; the image is grey, so one
    // channel is enough. Columns 2 to 27 stay clear of the step at column 32, which would swamp
    // the noise.
    auto deviation = [&](const ImageF32& im, int x0, int x1) {
        double s1 = 0, s2 = 0;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                s1 += im.data[3 * (y * w + x)];
                s2 += double(im.data[3 * (y * w + x)]) * im.data[3 * (y * w + x)];
            }
        return std::sqrt(s2 / n - (s1 / n) * (s1 / n));
    };
    // A 3 x 3 mean divides the deviation of white noise by about 3.
    EXPECT_LT(deviation(out, 2, 28), 0.5 * deviation(img, 2, 28));
    // The 0.6 step stands well above the threshold: mostly kept.
    EXPECT_GT(out.data[3 * (w / 2)] - out.data[3 * (w / 2 - 1)], 0.5f);
}

TEST(Detail, SharpeningOvershootsAnEdgeAndLeavesFlatAreas) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{30, 1}, Case{30, 5}}) {
        SCOPED_TRACE(c.h);
        ImageF32 img(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int k = 0; k < 3; ++k) img.data[3 * (y * c.w + x) + k] = x < 15 ? 0.3f : 0.6f;
        DevelopParams::Detail d;
        d.sharpenAmount = 100;
        // Detail 100 makes the threshold 0, so each difference is added at full weight.
        d.sharpenDetail = 100;
        const ImageF32 out = runOneAndFour(img, [&](ImageF32& im) { applyDetail(im, d); });
        // Columns 5 and 25 are at least 10 columns from the other side of the edge, and the radius
        // is at most 3, so the blur sees only equal values there.
        EXPECT_FLOAT_EQ(out.data[3 * 5], 0.3f);
        // With radius 1 the mean at column 14 is (0.3 + 0.3 + 0.6) / 3 = 0.4, so the pixel drops
        // by 0.1 to 0.2.
        EXPECT_LT(out.data[3 * 14], 0.3f - 0.05f);
        EXPECT_GT(out.data[3 * 15], 0.6f + 0.05f);
        EXPECT_FLOAT_EQ(out.data[3 * 25], 0.6f);
    }
}

TEST(Detail, OneRowAndOneColumnMatchTheTransposedRun) {
    // A one-column image is the transpose of a one-row image; the passes
    // across the single line are identities up to rounding.
    const int n = 50;
    ImageF32 row(n, 1), col(1, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            // 37 and 50 share no factor, so the 50 pixels take 50 different levels. The highest
            // value is about 0.90, and the small step per channel gives the colour pass something
            // to work on.
            const float v = 0.1f + 0.8f * static_cast<float>((i * 37) % n) / n + 0.01f * c;
            row.data[3 * i + c] = col.data[3 * i + c] = v;
        }
    DevelopParams::Detail d;
    d.sharpenAmount = 80;
    d.luminanceNoise = 40;
    d.colorNoise = 60;
    const ImageF32 r = runOneAndFour(row, [&](ImageF32& im) { applyDetail(im, d); });
    const ImageF32 c = runOneAndFour(col, [&](ImageF32& im) { applyDetail(im, d); });
    for (int i = 0; i < 3 * n; ++i) EXPECT_NEAR(r.data[i], c.data[i], 1e-6f) << i;
    for (float v : r.data) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
