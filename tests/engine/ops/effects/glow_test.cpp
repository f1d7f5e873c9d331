/*
 * Checks the glow from whole images down to its two inner loops. The image tests run
 * appliquerLueur on flat greys, a single white point and a hard edge, starting from the shared
 * lueurTest settings. The halation and diffusion test first checks how user amounts and thresholds
 * become a Lueur, then looks at the colour each effect leaves beside a white square. The last two
 * tests compare the block forms of the blend and the bright pass with their one-value forms, bit
 * for bit.
 */
#include "engine/ops/effects/glow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

// Base settings with two active components, where rayon and poids share an index. Tests override
// only the fields they study.
Lueur lueurTest() {
    Lueur l;
    l.force = 0.8f;
    l.seuil = 0.2f;
    l.rayon = {0.01f, 0.04f};
    l.poids = {0.6f, 0.4f};
    return l;
}

TEST(Glow, NeutralSettingsLeaveTheImageBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Cas {
        const char* nom;
        float force, seuil, p0, p1, r0;
        float fond;
    };
    // A grey of 0.9 is about 0.79 in linear light, well above the 0.2 threshold, so in the rows
    // that use both, only the named setting can stop the glow.
    const Cas cas[] = {
        {"force 0", 0.0f, 0.2f, 0.6f, 0.4f, 0.01f, 0.9f},
        {"force negative", -1.0f, 0.2f, 0.6f, 0.4f, 0.01f, 0.9f},
        {"force NaN", nan, 0.2f, 0.6f, 0.4f, 0.01f, 0.9f},
        {"seuil 1", 0.8f, 1.0f, 0.6f, 0.4f, 0.01f, 0.9f},
        {"no active component", 0.8f, 0.2f, 0.0f, -1.0f, 0.01f, 0.9f},
        {"below threshold", 0.8f, 0.5f, 0.6f, 0.4f, 0.01f, 0.7f},  // lin(0.7) ~ 0.45
    };
    for (const Cas& c : cas) {
        ImageF32 img = testimg::gris(120, 80, c.fond);
        // One negative sample shows that the neutral path does not clamp either.
        img.row(3)[7] = -0.5f;
        const ImageF32 avant = img;
        Lueur l = lueurTest();
        l.force = c.force;
        l.seuil = c.seuil;
        l.poids = {c.p0, c.p1};
        l.rayon[0] = c.r0;
        appliquerLueur(img, l);
        EXPECT_EQ(img.data, avant.data) << c.nom;
    }
}

TEST(Glow, SinglePointSpreadsASmoothHaloPeakingAtIt) {
    ImageF32 img = testimg::gris(201, 201, 0.0f);
    // The white pixel sits at the exact centre of the odd-sized image, with 100 pixels on each
    // side, so the distances up to 59 tested below stay inside and can be compared left to right.
    for (int k = 0; k < 3; ++k) img.row(100)[100 * 3 + k] = 1.0f;
    Lueur l = lueurTest();
    l.rayon = {0.02f, 0.05f};
    appliquerLueur(img, l);
    auto val = [&](int x, int y) { return img.row(y)[x * 3 + 1]; };
    EXPECT_EQ(val(100, 100), 1.0f);
    // Falls off monotonically away from the point, symmetric, never negative.
    float avant = val(101, 100);
    // The fall-off is measured from the first neighbour, because the point itself is already at 1.
    EXPECT_GT(avant, 0.0f);
    for (int d = 2; d < 60; ++d) {
        EXPECT_LE(val(100 + d, 100), avant + 1e-6f) << d;
        EXPECT_NEAR(val(100 + d, 100), val(100 - d, 100), 1e-5f) << d;
        // Comparing down with across shows that both directions spread the light equally.
        EXPECT_NEAR(val(100, 100 + d), val(100 + d, 100), 1e-5f) << d;
        avant = val(100 + d, 100);
    }
    for (float v : img.data) EXPECT_GE(v, 0.0f);
}

TEST(Glow, NeverDarkensAndKeepsOutOfRangeValues) {
    ImageF32 img(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 3; ++k) img.row(y)[x * 3 + k] = (x < 32) ? 1.5f : -0.25f + 0.01f * k;
    const ImageF32 avant = img;
    appliquerLueur(img, lueurTest());
    for (std::size_t i = 0; i < img.data.size(); ++i) ASSERT_GE(img.data[i], avant.data[i]);
    // Column 33 lies just right of the edge at 32, and that half is negative, far below the
    // threshold, so any rise there must come from the bright half.
    EXPECT_GT(img.row(24)[33 * 3], avant.row(24)[33 * 3]);  // the glow crossed the edge
    EXPECT_GE(img.row(0)[0], 1.5f);
    // A 1 x 1 image glows onto itself.
    ImageF32 un = testimg::gris(1, 1, 0.8f);
    // 0.8 is about 0.6 in linear light, above the 0.2 threshold, so there is light to spread even
    // with no neighbours.
    appliquerLueur(un, lueurTest());
    EXPECT_GT(un.data[0], 0.8f);
}

TEST(Glow, HalationAndDiffusionMapTheirSettings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Cas {
        double amount, threshold;
        float forceH, seuilH, forceD, seuilD;
    };
    // Amounts are held to 0 to 100 and scaled by 0.45 for halation or 0.40 for diffusion, so 150
    // gives the full value and 50 half of it. Thresholds become fractions held to 0 to 1. A NaN
    // amount gives force 0, and a NaN threshold falls back to each effect's own default, 0.2 or
    // 0.3.
    const Cas cas[] = {
        {0, 20, 0, 0.2f, 0, 0.2f},
        {-5, 30, 0, 0.3f, 0, 0.3f},
        {nan, nan, 0, 0.2f, 0, 0.3f},
        {150, 100, 0.45f, 1.0f, 0.40f, 1.0f},
        {50, -10, 0.5f * 0.45f, 0.0f, 0.5f * 0.40f, 0.0f},
    };
    for (const Cas& c : cas) {
        const Lueur h = lueurHalation({c.amount, c.threshold});
        const Lueur d = lueurDiffusion({c.amount, c.threshold});
        EXPECT_EQ(h.force, c.forceH);
        EXPECT_EQ(h.seuil, c.seuilH);
        EXPECT_EQ(d.force, c.forceD);
        EXPECT_EQ(d.seuil, c.seuilD);
    }
    EXPECT_EQ(lueurHalation({}).seuil, 0.2f);
    EXPECT_EQ(lueurDiffusion({}).seuil, 0.3f);
    const Lueur h = lueurHalation({40, 20});
    EXPECT_TRUE(h.teinte);
    EXPECT_EQ(h.couleur[1], 0.45f);
    EXPECT_FALSE(lueurDiffusion({40, 20}).teinte);

    // Halation of white highlights is red-orange; diffusion stays near neutral.
    ImageF32 a = testimg::gris(160, 120, 0.1f);
    for (int y = 50; y < 70; ++y)
        for (int x = 70; x < 90; ++x)
            for (int k = 0; k < 3; ++k) a.row(y)[x * 3 + k] = 1.0f;
    ImageF32 b = a;
    applyHalation(a, {100, 20});
    applyDiffusion(b, {100, 30});
    // The square covers columns 70 to 89, so column 90 is the first pixel outside it and column 95
    // lies five further out. Both started at 0.1.
    const float* pa = a.row(60) + 90 * 3;
    const float* pb = b.row(60) + 95 * 3;
    EXPECT_GT(pa[0], pa[1]);
    EXPECT_GT(pa[1], pa[2]);
    EXPECT_GT(pa[2], 0.1f);
    EXPECT_GT(pb[0], 0.1f);
    EXPECT_NEAR(pb[0], pb[2], 1e-6f);
    ImageF32 c = a;
    // The input already carries a halation glow, and amount 0 must still leave it unchanged.
    applyHalation(c, {0, 20});
    EXPECT_EQ(c.data, a.data);
}

// The rows' blend, several samples at a time, against the one-sample form:
// the same bits on random values and on the edges (signed zeros, a
// denormal, 1, huge, NaN, infinities), a length with a tail.
TEST(Glow, RowBlendMatchesTheOneSampleFormBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float bords[] = {0.0f, -0.0f, 1e-40f, 0.0031308f, 0.04f, 0.5f, 1.0f, 1.0001f, 1e30f, -1e30f, nan, inf, -inf};
    std::mt19937 gen(34);
    std::uniform_real_distribution<float> valeur(-0.5f, 1.5f), lueur(-0.3f, 2.5f);
    for (float fv : {0.0f, 0.37f, 1.0f}) {
        const int n = 1001;
        std::vector<float> row(n), g0(n), g1(n);
        for (int i = 0; i < n; ++i) {
            // The strides 7, 11 and 13 let edge values meet random ones and, now and then, each
            // other: at i = 77 the row holds infinity while g0 holds 1.0001.
            row[i] = i % 7 == 0 ? bords[(i / 7) % 13] : valeur(gen);
            g0[i] = i % 11 == 0 ? bords[(i / 11) % 13] : lueur(gen);
            g1[i] = i % 13 == 0 ? bords[(i / 13) % 13] : lueur(gen);
        }
        std::vector<float> attendu(n);
        // The expected values are computed first because composerLigneLueur overwrites row. The
        // glow is interpolated from g0 towards g1 in exactly this form, since another order of
        // operations could round differently.
        for (int i = 0; i < n; ++i) attendu[i] = lueurComposee(row[i], g0[i] + (g1[i] - g0[i]) * fv);
        composerLigneLueur(row.data(), g0.data(), g1.data(), fv, n);
        for (int i = 0; i < n; ++i) {
            // NaN results need only both be NaN, as their bits may differ. For the rest, comparing
            // bits also tells -0 from 0, which == would not.
            if (std::isnan(attendu[i])) {
                EXPECT_TRUE(std::isnan(row[i])) << i;
                continue;
            }
            uint32_t a, b;
            std::memcpy(&a, &attendu[i], 4);
            std::memcpy(&b, &row[i], 4);
            EXPECT_EQ(a, b) << i << ": " << attendu[i] << " vs " << row[i];
        }
    }
    // The blend itself: nothing without a positive glow, full glow gives white.
    EXPECT_EQ(lueurComposee(0.3f, 0.0f), 0.3f);
    // NaN is not a positive glow, so the value comes back as it was, negative included.
    EXPECT_EQ(lueurComposee(-0.2f, nan), -0.2f);
    EXPECT_NEAR(lueurComposee(0.3f, 1.0f), 1.0f, 1e-3f);  // the encode is a polynomial fit
    EXPECT_GT(lueurComposee(0.3f, 0.2f), 0.3f);
}

// The bright pass, several pixels at a time, against the one-by-one form on
// random and edge values, luminance alone and colour.
TEST(Glow, BrightPassMatchesTheOnePixelFormBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float bords[] = {0.0f, -0.0f, 1e-40f, 0.2f, 0.5f, 1.0f, 1.5f, 1e30f, -1e30f, nan, inf, -inf};
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> valeur(-0.2f, 1.2f);
    for (bool lum : {true, false})
        for (int m : {32, 29, 5}) {
            // The buffer holds 32 pixels whatever m is; counts of 29 and 5 make the pass stop
            // partway through it.
            std::vector<float> px(32 * 3);
            // A step of 5 over three channels puts edge values in each channel in turn: floats 0,
            // 5 and 10 are red, blue and green.
            for (std::size_t i = 0; i < px.size(); ++i) px[i] = i % 5 == 0 ? bords[(i / 5) % 12] : valeur(gen);
            PassageClair a{}, b{};
            passageClair(px.data(), m, 0.2f, 1.25f, 0.75f, lum, a);
            passageClairUnParUn(px.data(), m, 0.2f, 1.25f, 0.75f, lum, b);
            bool quelque = false;
            for (int j = 0; j < m; ++j) {
                quelque = quelque || a.P[j] > 0.0f;
                // Index -1 stands for P and the others for the planes of v; with luminance alone
                // only plane 0 is compared.
                for (int q = -1; q < (lum ? 1 : 3); ++q) {
                    const float x = q < 0 ? a.P[j] : a.v[q][j], y = q < 0 ? b.P[j] : b.v[q][j];
                    if (std::isnan(y)) {
                        EXPECT_TRUE(std::isnan(x)) << j << " " << q;
                        continue;
                    }
                    uint32_t bx, by;
                    std::memcpy(&bx, &x, 4);
                    std::memcpy(&by, &y, 4);
                    EXPECT_EQ(bx, by) << lum << " " << m << " pixel " << j << " channel " << q;
                }
            }
            // Guards against an empty match, where both forms agree only because no pixel passed
            // the threshold.
            EXPECT_TRUE(quelque);
        }
}

}  // namespace
}  // namespace vantorel::engine::ops
