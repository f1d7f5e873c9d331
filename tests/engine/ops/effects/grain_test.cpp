#include "engine/ops/effects/grain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/engine/ops/point_test_support.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

// The absolute-mode lattice noise written out from its definition.
float grainRefV(int32_t i, int32_t j, uint32_t s) {
    const uint32_t a = (uint32_t(i) * 0x9E3779B1u) ^ (uint32_t(j) * 0x85EBCA77u);
    uint32_t sum = 0;
    for (uint32_t h : {a ^ (s * 0xC2B2AE3Du), a ^ ((s ^ 0x9E3779B9u) * 0xC2B2AE3Du)}) {
        h ^= h >> 16, h *= 0x7FEB352Du, h ^= h >> 15, h *= 0x846CA68Bu;
        sum += (h >> 16) + ((h & 0xFFFFu) ^ (h >> 16));
    }
    return float(sum) * 7.629511e-6f - 1.0f;
}

float grainRefN(int x, int y, uint32_t s, float cell) {
    const float k = 1.0f / cell, fx = k * float(x), fy = k * float(y);
    const int i = int(fx), j = int(fy);
    const float tx = fx - float(i), ty = fy - float(j);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    return lerp(lerp(grainRefV(i, j, s), grainRefV(i + 1, j, s), tx),
                lerp(grainRefV(i, j + 1, s), grainRefV(i + 1, j + 1, s), tx), ty);
}

TEST(Grain, NeutralAmountLeavesTheImageBitForBit) {
    for (const double amount : {0.0, -5.0, std::nan("")}) {
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        applyGrain(img, {amount, 25, 50, 0, 100}, 7, false);
        applyGrain(img, {amount, 25, 50, 0, 100}, 7, true);
        EXPECT_TRUE(sameBytes(img, before)) << amount;
    }
}

// On a mid grey the luminance grain is g * n with n the layers' mix.
TEST(Grain, AbsoluteLayersFollowTheirCellSizes) {
    struct Case {
        double size, frequency;
        float base, fine;  // cell sizes in pixels
        float m, l;
    };
    const Case cases[] = {
        {100, 0, 4, 2, 1, 0}, {100, 100, 4, 2, 0, 1}, {0, 0, 1, 1, 1, 0}, {0, 100, 1, 1, 0, 1}, {50, 30, 2.5f, 1.25f, 0.7f, 0.3f},
    };
    const uint32_t seed = 0x1234567u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size + c.frequency / 1000);
        ImageF32 img = testimg::gris(23, 17, 0.5f);
        applyGrain(img, {50, c.size, c.frequency, 0, 0}, seed, false);
        const float g = 0.5f * 0.12f, norm = std::sqrt(c.m * c.m + c.l * c.l);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float n = (c.m * grainRefN(x, y, seed, c.base) + c.l * grainRefN(x, y, seed ^ 0x51ED270Bu, c.fine)) / norm;
                ASSERT_NEAR(img.row(y)[3 * x], 0.5f + g * std::clamp(n, -1.0f, 1.0f), 2e-6f) << x << "," << y;
                ASSERT_EQ(img.row(y)[3 * x], img.row(y)[3 * x + 2]);  // no colour grain
            }
    }
}

TEST(Grain, FadesTowardsBlackAndWhiteAndTheMidTones) {
    struct Case {
        float luma;
        double tonal;
        float ratio;  // of the mid-grey grain
    };
    const Case cases[] = {{0.0f, 0, 0}, {1.0f, 0, 0}, {0.04f, 0, 0.5f}, {0.96f, 0, 0.5f}, {0.5f, 100, 1}, {0.1f, 100, 0.36f}};
    for (const bool relative : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.luma);
            ImageF32 mid = testimg::gris(40, 30, 0.5f), img = testimg::gris(40, 30, c.luma);
            applyGrain(mid, {30, 25, 50, 0, 0}, 99, relative);
            applyGrain(img, {30, 25, 50, c.tonal, 0}, 99, relative);
            for (std::size_t i = 0; i < img.data.size(); ++i) {
                const float ref = mid.data[i] - 0.5f;
                EXPECT_NEAR(img.data[i] - c.luma, c.ratio * ref, 2e-4f * std::fabs(ref) + 1e-6f);
            }
        }
    }
    // Pure black and white are never touched, colour grain included.
    ImageF32 bw = pixels(2, 1, {0, 0, 0, 1, 1, 1});
    applyGrain(bw, {100, 25, 50, 0, 100}, 1, false);
    EXPECT_TRUE(sameBytes(bw, pixels(2, 1, {0, 0, 0, 1, 1, 1})));
}

TEST(Grain, WeightsInLanesGiveTheOneValueBits) {
    // Random lumas over and around [0, 1], then the edges: the fades' ends,
    // signed zeros, denormals, NaN, infinities, the largest floats.
    std::vector<float> y;
    std::mt19937 gen(34);
    std::uniform_real_distribution<float> u(-0.2f, 1.2f);
    for (int i = 0; i < 20000; ++i) y.push_back(u(gen));
    const float bords[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 0.08f, 0.04f, 0.92f, 0.96f, 1.0f, 0.5f, 1.0f - 6e-8f,
                           std::nanf(""), kInf, -kInf, 3e38f, -3e38f};
    y.insert(y.end(), std::begin(bords), std::end(bords));
    while (y.size() % 8 != 0) y.push_back(0.3f);
    for (const float tonal : {0.0f, 0.2f, 1.0f}) {
        SCOPED_TRACE(tonal);
        for (std::size_t i = 0; i < y.size(); i += 8) {
            float w[8];
            grainPoidsVoies(y.data() + i, tonal, w);
            for (int l = 0; l < 8; ++l)
                ASSERT_TRUE(sameFloat(w[l], grainPoids(y[i + std::size_t(l)], tonal))) << y[i + std::size_t(l)];
        }
    }
    EXPECT_EQ(grainPoids(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(grainPoids(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(grainPoids(1.0f, 0.5f), 0.0f);
}

// Rows of 16 and 24 pixels run in blocks of sixteen (where the processor
// has AVX-512) and eight; a pixel fewer leaves seven pixels to the one-pixel
// steps. The pattern depends on the position alone (the long edge, which
// sets the relative unit, is the height in both), so the shared columns must
// match bit for bit, colour grain and all.
TEST(Grain, PixelBlocksMatchTheOnePixelSteps) {
    for (const int largeur : {16, 24}) {
        const ImageF32 large = noiseImage(largeur, 41, -0.05f, 1.05f);
        const std::size_t partage = 3 * std::size_t(largeur - 1);
        ImageF32 etroite(largeur - 1, 41);
        for (int y = 0; y < 41; ++y) std::copy(large.row(y), large.row(y) + partage, etroite.row(y));
        for (const bool relative : {false, true}) {
            for (const Grain& g : {Grain{60, 40, 50, 20, 60}, Grain{80, 0, 100, 0, 0}}) {
                SCOPED_TRACE(largeur + 100 * relative + 1000 * g.chroma);
                ImageF32 a = large, b = etroite;
                applyGrain(a, g, 4242, relative);
                applyGrain(b, g, 4242, relative);
                for (int y = 0; y < 41; ++y)
                    ASSERT_EQ(std::memcmp(a.row(y), b.row(y), partage * sizeof(float)), 0) << y;
                EXPECT_FALSE(sameBytes(a, large));
            }
        }
    }
}

TEST(Grain, SeededPatternIsRepeatableAndSplitFree) {
    const Grain g{60, 40, 50, 20, 60};
    for (const bool relative : {false, true}) {
        const ImageF32 before = noiseImage(57, 43, 0.1f, 0.9f);
        ImageF32 a = before, b = before, c = before;
        {
            RowPool pool(3);
            ScopedRowPool scope(pool);
            applyGrain(a, g, 42, relative);
        }
        {
            RowPool pool(0);
            ScopedRowPool scope(pool);
            applyGrain(b, g, 42, relative);
        }
        applyGrain(c, g, 43, relative);
        EXPECT_TRUE(sameBytes(a, b));
        EXPECT_FALSE(sameBytes(a, c));
        // Colour grain moves the channels apart.
        int coloured = 0;
        for (std::size_t p = 0; p < a.data.size(); p += 3)
            coloured += (a.data[p] - before.data[p]) != (a.data[p + 1] - before.data[p + 1]);
        EXPECT_GT(coloured, static_cast<int>(a.data.size() / 6));
    }
}

// In the relative mode a preview and a full-size render carry the same grain
// at the same place; its amplitude grows with the size until cells reach a pixel.
TEST(Grain, RelativeModeKeepsItsPlaceAcrossSizes) {
    ImageF32 small = testimg::gris(300, 200, 0.5f), large = testimg::gris(1200, 800, 0.5f);
    const Grain g{50, 0, 0, 0, 0};  // base layer only, cells of one unit
    applyGrain(small, g, kGrainSeedRelative, true);
    applyGrain(large, g, kGrainSeedRelative, true);
    double diff = 0, energy = 0;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            const float ds = small.row(y)[3 * x] - 0.5f, dl = large.row(4 * y)[3 * 4 * x] - 0.5f;
            diff += std::fabs(dl - 4.0f * ds);
            energy += std::fabs(dl);
        }
    EXPECT_GT(energy, 0.0);
    EXPECT_LT(diff / energy, 0.01);
    EXPECT_EQ(grainSeedAbsolute(6000, 4000), 4000u ^ (6000u * 0x9E3779B1u));
}

}  // namespace
}  // namespace vantorel::engine::ops
