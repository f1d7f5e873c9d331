/*
 * Checks haze removal and haze adding against formulas written out in the tests, in which the
 * strength s is the amount divided by 100. Eight-lane and one-pixel forms get the same samples and
 * must agree bit for bit, and so must a source read through a table and the image it stands for.
 * Other tests cover the veil and air light estimates, the caches behind them, the reduced copy and
 * the blur. The cache checks take a starting count from a shared counter and compare differences,
 * so their results depend on the order of the calls.
 */
#include "engine/ops/tone_color/dehaze.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/engine/ops/point_test_support.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

TEST(Dehaze, NeutralAmountsLeaveTheImageBitForBit) {
    // NaN and infinity count as neutral here, like 0, instead of being clamped to the strongest
    // setting. Bytes are compared because a float comparison would reject an unchanged NaN and
    // accept a zero whose sign had flipped.
    for (double amount : {0.0, std::nan(""), HUGE_VAL}) {
        const ImageF32 before = awkwardImage();
        ImageF32 a = before, b = before;
        applyDehaze(a, amount, kLumaRec2020, false, true, true);
        applyDehazeLocal(b, amount, false, 0, 0);
        EXPECT_TRUE(sameBytes(a, before)) << amount;
        EXPECT_TRUE(sameBytes(b, before)) << amount;
    }
}

TEST(Dehaze, GlobalRemovalStretchesFromTheVeil) {
    // Ten rows: two hold 0.17, eight hold 0.2 as their darkest value, so the
    // 20th percentile of the row minima is 0.2.
    ImageF32 img(4, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) img.data[3 * (y * 4 + x) + c] = x == 0 ? (y < 2 ? 0.17f : 0.2f) : 1.0f;
    // Sorted, the row minima are 0.17, 0.17, then eight times 0.2. A fifth of ten rows is 2, and
    // zero-based rank 2 is the first 0.2.
    EXPECT_FLOAT_EQ(estimateDehazeVeil(img, false), 0.2f);
    const ImageF32 out = runOneAndFour(img, [](ImageF32& im) { applyDehaze(im, 100, kLumaRec709, false, false, false); });
    // At amount 100 the black point is h = 0.85 * 0.2 = 0.17, exactly the first pixel's value, so
    // it lands on 0. The white pixel beside it must stay exactly 1.
    EXPECT_LT(out.data[0], 1e-4f);
    EXPECT_EQ(out.data[3], 1.0f);
    // h = 0.17, k = 1 / 0.83, gamma = 1.3: a grey of 0.6.
    ImageF32 grey = img;
    // Column 0 still holds the row's minimum of 0.17, so this edit leaves the veil at 0.2. The
    // result is about 0.518 to the power 1.3, or 0.425.
    for (int c = 0; c < 3; ++c) grey.data[3 * 5 + c] = 0.6f;  // row 1, column 1
    applyDehaze(grey, 100, kLumaRec709, false, false, false);
    EXPECT_NEAR(grey.data[3 * 5], std::pow((0.6f - 0.17f) / 0.83f, 1.3f), 2e-4f);
}

TEST(Dehaze, VeilIsClampedAndHeadroomUsesTheExactPower) {
    EXPECT_FLOAT_EQ(estimateDehazeVeil(testimg::gris(6, 5, 0.7f), false), 0.6f);
    // The veil of 0.7 is cut to 0.6. With s = 0.5 this gives h = 0.255, k = 1 / 0.745 and a gamma
    // of 1 + 0.3 * 0.5 = 1.15.
    const float h = 0.6f * 0.85f * 0.5f, k = 1 / (1 - h), g = 1.15f;
    for (bool headroom : {true, false}) {
        SCOPED_TRACE(headroom);
        ImageF32 img = testimg::gris(6, 5, 0.7f);
        // A single bright pixel leaves its row's minimum at 0.7, so the veil stays clamped at 0.6.
        // With headroom the pixel comes out near 2.66; without it, it stops at 1.
        for (int c = 0; c < 3; ++c) img.data[c] = 2.0f;
        applyDehaze(img, 50, kLumaRec2020, headroom, true, false);
        const float expected = headroom ? std::pow((2.0f - h) * k, g) : 1.0f;
        EXPECT_NEAR(img.data[0], expected, 1e-4f);
        if (headroom) {
            EXPECT_GT(img.data[0], 1.0f);
        }
    }
}

// The eight-lane stretch against the one-pixel form, bit for bit: random
// samples, and edge samples (signed zeros, denormals, 1 and its neighbours,
// huge values, NaN, infinities, negatives) in blocks of their own, beside
// blocks where the headroom's exact power sends the block to the one-pixel
// form; a ragged tail.
TEST(Dehaze, EightLaneStretchMatchesThePixelForm) {
    std::vector<float> entree;
    uint32_t graine = 12345;
    // Unsigned arithmetic wraps, which the generator relies on. Keeping the top 24 bits and
    // scaling by 2^-24 gives values in [0, 1) that a float holds exactly, and the fixed seed makes
    // every run see the same samples.
    const auto hasard = [&] {
        graine = graine * 1664525u + 1013904223u;
        return static_cast<float>(graine >> 8) * 0x1p-24f;
    };
    // 40 blocks of eight pixels, spread over about -0.1 to 1.2 so that both ends of the 0..1 range
    // are crossed.
    for (int i = 0; i < 3 * 8 * 40; ++i) entree.push_back(hasard() * 1.3f - 0.1f);
    const float bords[] = {0.0f,   -0.0f,  1e-40f, -1e-40f, 1.0f,  std::nextafter(1.0f, 0.0f), 1e30f, -1e30f,
                           kNaN,   kInf,   -kInf,  0.5f,    1e-7f, 0.99951f,                   0.0009765625f, -0.3f};
    // 24 floats make one block of eight pixels. The step 7 shares no factor with 16, so any 16
    // consecutive samples visit every edge value, and the offset of 5 per block moves each value
    // to other lanes.
    for (int bloc = 0; bloc < 4; ++bloc)
        for (int i = 0; i < 24; ++i) entree.push_back(bords[(i * 7 + bloc * 5) % 16]);
    // Blocks of samples above 1 next to the others.
    for (int i = 0; i < 24; ++i) entree.push_back(i % 5 == 0 ? 1.5f + static_cast<float>(i) : hasard());
    for (int i = 0; i < 24; ++i) entree.push_back(i == 23 ? std::nextafter(1.0f, 2.0f) : bords[i % 16]);
    // Five pixels cannot fill a block of eight, so they exercise the remainder. One of them holds
    // 3.0, to take a value above 1 there as well.
    for (int i = 0; i < 3 * 5; ++i) entree.push_back(i == 4 ? 3.0f : hasard());  // the tail
    const std::size_t n = entree.size() / 3;

    struct Case {
        float s, veil;
        bool headroom;
        LumaCoeffs luma;
    };
    const Case cases[] = {{0.35f, 0.2f, true, kLumaRec2020}, {1.0f, 0.6f, false, kLumaRec709},
                          {0.07f, 0.0f, true, kLumaRec709},  {1.0f, 0.6f, true, kLumaRec2020},
                          {0.5f, 0.13f, false, kLumaRec2020}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " " << c.veil << " " << c.headroom);
        const DehazeEtirement e = detail::dehazeEtirement(c.s, c.veil, c.luma, c.headroom);
        std::vector<float> un = entree, huit = entree;
        // The last argument selects the form: false for one pixel at a time, true for eight lanes.
        // Both start from their own copy because the stretch works in place.
        detail::dehazeEtirerPixels(un.data(), n, e, false);
        detail::dehazeEtirerPixels(huit.data(), n, e, true);
        // Bit patterns are compared because the samples include NaN, which never equals itself,
        // and signed zeros, which compare equal whatever their sign.
        for (std::size_t i = 0; i < un.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(huit[i]), std::bit_cast<uint32_t>(un[i]))
                << "sample " << i << " in " << entree[i] << ": " << huit[i] << " vs " << un[i];
        // The one-pixel form is the formula: a grey in 0..1 maps through the table.
        for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
            float px[3] = {v, v, v};
            detail::dehazeEtirerPixels(px, 1, e, false);
            const float exact = std::pow(std::clamp((v - e.h) * e.k, 0.0f, 1.0f), e.gamma);
            // The tolerance of 2e-3 leaves room for reading the power from a table. The bit
            // comparison above only shows that the two forms agree; this one ties them to the
            // formula.
            EXPECT_NEAR(px[0], std::min(exact, e.ceiling), 2e-3f) << v;
        }
    }
}

// The eight-lane local steps against their one-pixel forms, bit for bit:
// the cleaning of non-finite samples, the dark channel (any sample) and the
// local pass (finite samples, as after the cleaning), on random and edge
// samples with a ragged tail.
TEST(DehazeLocal, EightLaneStepsMatchThePixelForms) {
    uint32_t graine = 777;
    const auto hasard = [&] {
        graine = graine * 1664525u + 1013904223u;
        return static_cast<float>(graine >> 8) * 0x1p-24f;
    };
    const float finis[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1.0f, 0.5f, 1e30f, -1e30f, 3.0f, -0.3f, 1e-7f, 0.99f};
    const float autres[] = {kNaN, kInf, -kInf, -kNaN};
    // The two lists run in parallel: tout may hold any sample and feeds the cleaning and the dark
    // channel, while fini stays finite, as the local pass requires of its input.
    std::vector<float> tout, fini;
    for (int i = 0; i < 3 * 8 * 30; ++i) {
        tout.push_back(hasard() * 1.4f - 0.2f);
        fini.push_back(tout.back());
    }
    for (int bloc = 0; bloc < 6; ++bloc)
        for (int i = 0; i < 24; ++i) {
            // The step 5 shares no factor with 12, so each run of twelve samples visits all the
            // finite edge values.
            const float f = finis[(i * 5 + bloc * 7) % 12];
            fini.push_back(f);
            // Every fourth sample is replaced by a non-finite one, and the block number shifts the
            // position so that these do not always fall in the same lanes.
            tout.push_back((i + bloc) % 4 == 0 ? autres[(i / 4 + bloc) % 4] : f);
        }
    for (int i = 0; i < 3 * 6; ++i) {  // the tail
        tout.push_back(i == 2 ? kInf : hasard());
        fini.push_back(hasard());
    }
    // A failed ASSERT returns from the lambda only, so the steps after the failing one are still
    // compared.
    const auto memesBits = [](const std::vector<float>& a, const std::vector<float>& b, const char* quoi) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << quoi << " " << i;
    };

    std::vector<float> un = tout, huit = tout;
    detail::dehazeNettoyer(un.data(), un.size(), false);
    detail::dehazeNettoyer(huit.data(), huit.size(), true);
    memesBits(un, huit, "cleaning");
    for (float v : un) EXPECT_TRUE(std::isfinite(v));

    const std::size_t n = tout.size() / 3;
    std::vector<float> sombre1(n), sombre8(n);
    // The dark channel gets the uncleaned samples on purpose: its rule for NaN and infinities has
    // to hold without the cleaning pass.
    detail::dehazeCanalSombre(tout.data(), sombre1.data(), n, false);
    detail::dehazeCanalSombre(tout.data(), sombre8.data(), n, true);
    // Each row is three channels followed by the expected result. Infinite channels lose to a
    // finite one, as in the 0.4 row, and three infinities are capped at 1.
    memesBits(sombre1, sombre8, "dark channel");
    // The one-pixel form is the rule: NaN anywhere or nothing above 0 gives 0.
    const float cas[][4] = {{0.2f, 0.5f, 0.3f, 0.2f}, {kNaN, 0.5f, 0.3f, 0.0f}, {0.2f, -0.0f, 0.3f, 0.0f},
                            {kInf, kInf, kInf, 1.0f}, {kInf, 0.4f, kInf, 0.4f}, {-kInf, 0.4f, 1.0f, 0.0f}};
    for (const auto& c : cas) {
        // No row expects -1, so a call that failed to write its output would be noticed.
        float d = -1;
        detail::dehazeCanalSombre(c, &d, 1, false);
        EXPECT_EQ(d, c[3]) << c[0] << " " << c[1] << " " << c[2];
    }

    std::vector<float> sombre(fini.size() / 3);
    // The dark values are independent of the pixels. Multiples of 9 taken modulo 12 give 0, 9, 6
    // and 3, so every ninth entry is one of 0, -0.3, 1e30 and -1e-40; the rest are random in [0,
    // 1).
    for (std::size_t i = 0; i < sombre.size(); ++i) sombre[i] = i % 9 == 0 ? finis[i % 12] : hasard();
    struct Cas {
        float s, A, ceiling;
    };
    // Both signs of the strength are covered, removing and adding haze, each with an infinite
    // ceiling and a ceiling of 1.
    const Cas reglages[] = {{0.6f, 0.8f, kInf}, {1.0f, 0.05f, 1.0f}, {-0.5f, 0.8f, kInf},
                            {-1.0f, 1.0f, 1.0f}, {0.01f, 0.3f, kInf}};
    for (const Cas& r : reglages) {
        SCOPED_TRACE(testing::Message() << r.s << " " << r.A << " " << r.ceiling);
        std::vector<float> a = fini, b = fini;
        detail::dehazeLocalPixels(a.data(), sombre.data(), sombre.size(), r.s, r.A, r.ceiling, false);
        detail::dehazeLocalPixels(b.data(), sombre.data(), sombre.size(), r.s, r.A, r.ceiling, true);
        memesBits(a, b, "local pass");
    }
}

TEST(Dehaze, AddingHaze) {
    struct Case {
        double amount;
        bool density;
        float in[3];
        float weight;  // share of the way towards 0.65
    };
    // The base share is 0.35 at -100 and half of that at -50. Density scales it at -50 by the root
    // of the darkest channel: 0.25 gives a factor of 0.5, so 0.25 moves to 0.25 + 0.0875 * 0.4 =
    // 0.285, while a darkest channel of 0 leaves the pixel as it was. At -100 the flag changes
    // nothing.
    const Case cases[] = {
        {-100, true, {0.1f, 0.5f, 0.9f}, 0.35f},
        {-100, false, {0.1f, 0.5f, 0.9f}, 0.35f},
        {-50, true, {0.25f, 0.5f, 0.9f}, 0.175f * 0.5f},  // t^0.5 of the darkest channel
        {-50, true, {0.0f, 0.5f, 0.9f}, 0.0f},
        {-50, false, {0.0f, 0.5f, 0.9f}, 0.175f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.density << " " << c.in[0]);
        ImageF32 img = pixels(1, 1, {c.in[0], c.in[1], c.in[2]});
        applyDehaze(img, c.amount, kLumaRec2020, true, true, c.density);
        // The move is towards 0.65 from either side, so bright channels go down: 0.9 at full
        // weight becomes 0.9 - 0.35 * 0.25 = 0.8125.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(img.data[k], c.in[k] + c.weight * (0.65f - c.in[k]), 1e-6f) << k;
    }
}

TEST(DehazeLocal, TransmissionFloorAndAddedHaze) {
    // Air light 0.05 on a grey of 0.5: t is 1, T falls to its floor 0.12.
    ImageF32 img = testimg::gris(9, 7, 0.5f);
    applyDehazeLocal(img, 100, true, 0.05f, 0);
    // That is (0.5 - 0.044) / 0.12 = 3.8. With headroom the value is kept above 1; the same call
    // without headroom, below, stops at exactly 1.
    EXPECT_NEAR(img.data[10], (0.5f - 0.88f * 0.05f) / 0.12f, 1e-4f);
    ImageF32 capped = testimg::gris(9, 7, 0.5f);
    applyDehazeLocal(capped, 100, false, 0.05f, 0);
    EXPECT_EQ(capped.data[10], 1.0f);
    // Adding haze with air light 0.8: t = 0.625, q = 0.35 (0.35 + 0.65 t).
    ImageF32 hazy = testimg::gris(9, 7, 0.5f);
    applyDehazeLocal(hazy, -50, false, 0.8f, 0);
    // q is about 0.265, and the target 0.72 is 0.9 times the air light, so the grey rises from 0.5
    // to about 0.558.
    const float q = 0.35f * (0.35f + 0.65f * 0.625f);
    EXPECT_NEAR(hazy.data[10], 0.5f + (0.72f - 0.5f) * q, 1e-4f);
    // Non-finite samples are cleaned before anything else.
    ImageF32 odd = testimg::gris(3, 3, 0.5f);
    odd.data[0] = kInf, odd.data[1] = -kInf, odd.data[2] = kNaN;
    applyDehazeLocal(odd, -100, false, 0.5f, 0);
    // The whole image is checked, not just the pixel that held the bad values, because neighbours
    // must not pick them up either.
    for (float v : odd.data) EXPECT_TRUE(std::isfinite(v));
}

TEST(DehazeLocal, RowsInParallelAndEstimatedAirLight) {
    ImageF32 img = noiseImage(70, 45, 0.1f, 0.9f);
    runOneAndFour(img, [](ImageF32& im) { applyDehazeLocal(im, 60, false, 0, 0); });
    // A single row cannot be divided between workers by rows, so this covers the smallest height.
    runOneAndFour(noiseImage(80, 1, 0.1f, 0.9f), [](ImageF32& im) { applyDehazeLocal(im, 60, false, 0, 0); });
    runOneAndFour(img, [](ImageF32& im) { applyDehaze(im, 60, kLumaRec2020, true, true, true); });
    EXPECT_NEAR(estimateDehazeAirLight(testimg::gris(31, 17, 0.4f)), 0.4f, 1e-5f);
    // Black gives the floor 0.05 and an empty image gives 1, so neither returns a 0 for the local
    // pass to divide by (t is the dark value over the air light).
    EXPECT_EQ(estimateDehazeAirLight(testimg::gris(31, 17, 0.0f)), 0.05f);
    EXPECT_EQ(estimateDehazeAirLight(ImageF32()), 1.0f);
    EXPECT_EQ(estimateDehazeVeil(ImageF32(), true), 0.0f);
}

TEST(DehazeCaches, HitsCountersAndLeastRecentlyUsedEviction) {
    // The greys and the 5x7 size are chosen to be peculiar to this test: an entry left behind by
    // another test with the same content would turn an expected computation into a hit.
    auto image = [](int i) { return testimg::gris(5, 7, 0.0123f + 0.01f * static_cast<float>(i)); };
    const uint64_t veil0 = dehazeVeilComputeCount();
    // Eight different images fill the cache, each at the cost of one computation.
    for (int i = 0; i < 8; ++i) estimateDehazeVeil(image(i), false);
    EXPECT_EQ(dehazeVeilComputeCount(), veil0 + 8);
    EXPECT_FLOAT_EQ(estimateDehazeVeil(image(0), false), 0.0123f);  // hit: image 1 is now the oldest
    EXPECT_EQ(dehazeVeilComputeCount(), veil0 + 8);
    estimateDehazeVeil(image(8), false);  // evicts image 1
    EXPECT_EQ(dehazeVeilComputeCount(), veil0 + 9);
    // Images 0 and 2 must still be hits, which shows that the ninth entry pushed out image 1 alone
    // among those three. These calls have to precede the one on image 1, which evicts an entry in
    // its turn.
    estimateDehazeVeil(image(0), false);
    estimateDehazeVeil(image(2), false);
    EXPECT_EQ(dehazeVeilComputeCount(), veil0 + 9);
    estimateDehazeVeil(image(1), false);
    EXPECT_EQ(dehazeVeilComputeCount(), veil0 + 10);
    // The proxy seed keys another entry.
    estimateDehazeVeil(image(0), true);
    EXPECT_EQ(dehazeVeilComputeCount(), veil0 + 11);

    const uint64_t air0 = dehazeAirComputeCount();
    // The air light has its own counter; the second call on the same image must not move it.
    const ImageF32 a = image(20);
    estimateDehazeAirLight(a);
    estimateDehazeAirLight(a);
    EXPECT_EQ(dehazeAirComputeCount(), air0 + 1);
}

TEST(DehazeCaches, FingerprintSamplesAtMost256APerSide) {
    ImageF32 img = testimg::gris(600, 3, 0.3f);
    const uint64_t k = detail::dehazeEmpreinte(img, 1);
    img.data[3 * 1] = 0.9f;  // column 1 is not sampled (columns 0, 2, 4, 7...)
    EXPECT_EQ(detail::dehazeEmpreinte(img, 1), k);
    img.data[3 * 2] = 0.9f;
    EXPECT_NE(detail::dehazeEmpreinte(img, 1), k);
    // The second argument is a seed that enters the key, so one image can own several entries.
    EXPECT_NE(detail::dehazeEmpreinte(img, 1), detail::dehazeEmpreinte(img, 2));
    // Both images are uniform and yield the same sample values, so only the dimensions can tell
    // their keys apart.
    EXPECT_NE(detail::dehazeEmpreinte(testimg::gris(3, 600, 0.3f), 1), detail::dehazeEmpreinte(testimg::gris(600, 3, 0.3f), 1));
}

TEST(DehazeProxy, LevelsAndBlockMeans) {
    struct Case {
        int w, h, level;
    };
    // The level is the first that brings the long side to 256 or less: 4000 >> 4 is 250, and 257
    // needs one halving. It stops earlier when the short side would reach 0: 1000x3 ends at level
    // 1, since 3 >> 2 is 0, and 1000x1 is not reduced at all.
    const Case cases[] = {{4000, 3000, 4}, {1, 1, 0}, {256, 256, 0}, {257, 10, 1}, {1000, 1, 0}, {6000, 4000, 5},
                          {1000, 3, 1}};
    for (const Case& c : cases) EXPECT_EQ(detail::dehazeNiveauProxy(c.w, c.h), c.level) << c.w << "x" << c.h;
    ImageF32 img(5, 5);
    for (int i = 0; i < 75; ++i) img.data[i] = static_cast<float>(i);
    const ImageF32 p = detail::proxyDyadique(img, 1);
    // Halving 5x5 leaves 2x2: the fifth row and column do not fill a block and are dropped.
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    // Pixel (1, 1) of the proxy: source pixels (2..3, 2..3), red samples.
    EXPECT_FLOAT_EQ(p.data[3 * 3], (36 + 39 + 51 + 54) / 4.0f);
}

// Block means of the reduced copy, bit for bit those of one running double
// sum per channel over the block's rows, then columns; any participant count.
TEST(DehazeProxy, BlockSumsInTheirOrderOnAnyPool) {
    const ImageF32 img = noiseImage(203, 131, -0.5f, 3.0f, 99);
    for (int level : {1, 3, 5}) {
        const int s = 1 << level, w = img.width >> level, h = img.height >> level;
        ImageF32 attendu(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Floating-point addition depends on its order, so the loops keep rows outside
                    // and columns inside, with one sum per channel. The number of samples is a
                    // power of two, so its reciprocal is exact and multiplying by it rounds no
                    // differently from dividing.
                    double sum = 0;
                    for (int dy = 0; dy < s; ++dy)
                        for (int dx = 0; dx < s; ++dx) sum += static_cast<double>(img.row(y * s + dy)[3 * (x * s + dx) + c]);
                    attendu.row(y)[3 * x + c] = static_cast<float>(sum * (1.0 / (static_cast<double>(s) * s)));
                }
        const ImageF32 p = runOneAndFour(img, [&](ImageF32& im) { im = detail::proxyDyadique(im, level); });
        EXPECT_TRUE(sameBytes(p, attendu)) << "level " << level;
    }
}

TEST(DehazeBlur, ThreeBoxesApproachTheGaussian) {
    struct Case {
        int w, h;
        float sigma;
    };
    const Case cases[] = {{301, 1, 10}, {1, 301, 10}, {121, 90, 4}, {401, 1, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
        std::vector<float> plane(static_cast<std::size_t>(c.w) * c.h, 0.0f);
        const int cx = c.w / 2, cy = c.h / 2;
        // A single 1 in the middle makes the blurred plane the filter's own response, whose sum
        // and spread can be measured. The planes are wide enough for the response to fade before
        // the borders, so the sum should stay 1.
        plane[static_cast<std::size_t>(cy) * c.w + cx] = 1.0f;
        detail::flouGaussienPlan(plane, c.w, c.h, c.sigma);
        double sum = 0, var = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const double v = plane[static_cast<std::size_t>(y) * c.w + x];
                sum += v;
                // The variance is taken along x, or along y when the plane is one column wide.
                var += v * (c.w > 1 ? (x - cx) * (x - cx) : (y - cy) * (y - cy));
            }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        EXPECT_NEAR(std::sqrt(var / sum), c.sigma, 0.06 * c.sigma);
    }
    std::vector<float> small{0, 1, 0};
    // With a sigma as small as 0.3 the plane must come back unchanged.
    detail::flouGaussienPlan(small, 3, 1, 0.3f);
    EXPECT_EQ(small, (std::vector<float>{0, 1, 0}));
    // Sigma is the argument divided by 50, with a floor of 1 that also catches negative sizes:
    // 6000 gives 120, while 10 would give 0.2 and is raised.
    EXPECT_FLOAT_EQ(sigmaCanalSombre(6000), 120.0f);
    EXPECT_FLOAT_EQ(sigmaCanalSombre(10), 1.0f);
    EXPECT_FLOAT_EQ(sigmaCanalSombre(-5), 1.0f);
}

// A source read through a table: the veil of the image it stands for, from
// the same cache entry, and applyDehaze's pixels from the channel table and
// the mix.
TEST(Dehaze, ThroughATableTheSourceGivesTheImagesVeilAndPixels) {
    struct Case {
        int w, h;
        bool headroom, proxy;
        float haut;  // the table's largest values
    };
    // Under the level rule tested above, 600x517 is reduced twice and 300x200 once. The last case
    // pairs table values above 1 with no headroom.
    const Case cases[] = {{97, 61, false, false, 1.0f}, {600, 517, true, true, 1.5f}, {300, 200, false, true, 1.3f}};
    std::mt19937 gen(164);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " headroom " << c.headroom << " proxy " << c.proxy);
        // The sources hold arbitrary 16-bit codes used directly as indices, so the table needs an
        // entry for each code.
        std::vector<float> table(kDehazeValeursTable);
        for (float& v : table) v = std::uniform_real_distribution<float>(0.0f, c.haut)(gen);
        table[0] = 0.0f;
        table[1] = 1.0f;
        std::vector<uint16_t> src(std::size_t(c.w) * c.h * 3);
        for (uint16_t& v : src) v = uint16_t(gen());
        ImageF32 image(c.w, c.h);
        for (std::size_t i = 0; i < src.size(); ++i) image.data[i] = table[src[i]];
        const SourceParTable vue{src.data(), c.w, c.h, table.data()};
        const uint64_t avant = dehazeVeilComputeCount();
        // The source has to come first: it pays for the computation, and the image then finds the
        // entry without moving the counter, which requires both to produce the same key.
        const float veil = estimateDehazeVeil(vue, c.proxy);
        EXPECT_EQ(dehazeVeilComputeCount(), avant + 1);
        EXPECT_EQ(std::bit_cast<uint32_t>(estimateDehazeVeil(image, c.proxy)), std::bit_cast<uint32_t>(veil));
        EXPECT_EQ(dehazeVeilComputeCount(), avant + 1) << "the image found the source's entry";
        for (double amount : {35.0, 100.0, 250.0}) {
            SCOPED_TRACE(amount);
            const DehazeParTable d(vue, amount, kLumaRec2020, c.headroom, c.proxy);
            ImageF32 viaTable(c.w, c.h);
            // The route has two stages: each code is looked up in the channel table, then melanger
            // mixes the channels of every row in place. Only after both can the pixels equal those
            // of applyDehaze.
            for (std::size_t i = 0; i < src.size(); ++i) viaTable.data[i] = d.canal()[src[i]];
            for (int y = 0; y < c.h; ++y) d.melanger(viaTable.row(y), std::size_t(c.w));
            ImageF32 attendu = image;
            applyDehaze(attendu, amount, kLumaRec2020, c.headroom, c.proxy, false);
            EXPECT_TRUE(sameBytes(viaTable, attendu));
        }
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
