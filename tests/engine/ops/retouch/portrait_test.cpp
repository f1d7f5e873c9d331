/*
 * Checks the retouch itself on small pictures with hand-made settings, without any face detection.
 * A test sets the box, the masks and the amounts it needs, appliquerPortrait edits the image in
 * place, and chosen pixels are compared with a computed value or with what they held before. Masks
 * are a few cells stretched over the whole picture, since positions are relative. The last test
 * replays the pointwise steps with scalar helpers and requires close agreement, edge values
 * included.
 */
#include "engine/ops/retouch/portrait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/compute/colour.h"
#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

RasterMaskData ptMasque(int w, int h, uint8_t v) {
    RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.assign(std::size_t(w) * h, v);
    return m;
}

// Sets what a retouch needs to run at all: a face, a box and a scale. Amounts and masks keep their
// defaults, so a test turns on the steps it checks.
PortraitSettings ptVisage() {
    PortraitSettings p;
    p.visages = 1;
    p.boite = {0.1, 0.1, 0.9, 0.9};
    p.echelle = 0.5;
    return p;
}

// Two dark spots on a flat picture with clean sources to their right.
ImageF32 ptTaches(PortraitSettings& p) {
    ImageF32 img = testimg::gris(100, 100, 0.5f);
    for (int y = 18; y < 23; ++y)
        for (int x = 18; x < 23; ++x) std::fill_n(img.row(y) + 3 * x, 3, 0.1f);
    for (int y = 68; y < 73; ++y)
        for (int x = 18; x < 23; ++x) std::fill_n(img.row(y) + 3 * x, 3, 0.1f);
    // The spots cover pixels 18 to 22, so their centre is 20.5 / 100 = 0.205. The two entries
    // differ in place and in the last value, 0.2 against 0.9, which decides which of them heals at
    // a middling amount.
    PortraitSettings::Tache a{0.205, 0.205, 0.05, 0.3, 0, 0.2}, b{0.205, 0.705, 0.05, 0.3, 0, 0.9};
    p.taches = {a, b};
    return img;
}

TEST(Portrait, BlemishesHealAboveTheThresholdAndNothingElseRuns) {
    struct Case {
        double imperfections;
        int visages;
        bool premiere, seconde;
    };
    // At 100 both spots heal, at 50 just the one rated 0.9. With no face, or an amount of 0,
    // neither does.
    const Case cases[] = {{100, 1, true, true}, {50, 1, false, true}, {100, 0, false, false}, {0, 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imperfections << " " << c.visages);
        PortraitSettings p = ptVisage();
        ImageF32 img = ptTaches(p);
        const ImageF32 ref = img;
        p.imperfections = c.imperfections;
        p.visages = c.visages;
        appliquerPortrait(img, p, nullptr);
        // Rows are indexed by float, three per pixel: index 60 is the red of pixel 20, the middle
        // of a spot, and index 150 that of pixel 50.
        EXPECT_NEAR(img.row(20)[60], c.premiere ? 0.5f : 0.1f, 1e-3);
        EXPECT_NEAR(img.row(70)[60], c.seconde ? 0.5f : 0.1f, 1e-3);
        // Only the heal ran: pixels away from the spots are untouched.
        EXPECT_EQ(img.row(45)[150], ref.row(45)[150]);
    }
}

TEST(Portrait, WriteBackClampsChangedValuesOnlyAndNarrowBoxesOnlyHeal) {
    PortraitSettings p = ptVisage();
    p.eclairer = 100;
    // Left half of the face mask on, right half off.
    p.visage = ptMasque(2, 1, 0);
    p.visage.weights[0] = 255;
    ImageF32 img = testimg::gris(100, 100, 0.5f);
    std::fill_n(img.row(50) + 3 * 20, 3, 0.98f);  // brightened above 1 by nothing, clamped anyway
    std::fill_n(img.row(50) + 3 * 85, 3, 1.5f);   // untouched, kept out of range
    std::fill_n(img.row(50) + 3 * 5, 3, 1.5f);    // outside the box
    appliquerPortrait(img, p, nullptr);
    // Brightening by 0.6 at luma 0.5: 1 - 0.5^1.6.
    EXPECT_NEAR(img.row(30)[3 * 20], 1 - std::pow(0.5f, 1.6f), 1e-4);
    EXPECT_LE(img.row(50)[3 * 20], 1.f);
    // Pixel 85 has mask weight 0 and pixel 5 lies left of the box, which starts at 10. Neither is
    // changed, so both keep 1.5: clamping applies to changed values, not to the whole image.
    EXPECT_EQ(img.row(50)[3 * 85], 1.5f);
    EXPECT_EQ(img.row(50)[3 * 5], 1.5f);
    EXPECT_EQ(img.row(30)[3 * 80], 0.5f);

    PortraitSettings etroit = ptVisage();
    ImageF32 t = ptTaches(etroit);
    // The box is 3 px wide here. Brightening is skipped, so pixel 51 inside it stays at 0.5
    // despite a full mask, yet the spot at pixel 20 heals although it lies outside the box.
    etroit.boite = {0.5, 0.1, 0.53, 0.9};
    etroit.eclairer = 100;
    etroit.imperfections = 100;
    etroit.visage = ptMasque(4, 4, 255);
    appliquerPortrait(t, etroit, nullptr);
    EXPECT_NEAR(t.row(20)[60], 0.5f, 1e-3);
    EXPECT_EQ(t.row(50)[3 * 51], 0.5f);
}

TEST(Portrait, SmoothingKeepsFlatSkinAndRedEyesLoseTheirRed) {
    PortraitSettings p = ptVisage();
    p.lissage = 100;
    p.brillance = 0;
    p.peau = ptMasque(4, 4, 255);
    ImageF32 img = testimg::gris(60, 60, 0.4f);
    appliquerPortrait(img, p, nullptr);
    for (float v : img.data) ASSERT_NEAR(v, 0.4f, 1e-5);

    // Smoothing softens a mid-frequency bump and keeps its mean.
    std::vector<float> box(40 * 40 * 3);
    // A sine with a period of about 12.6 px and an amplitude of 0.05. Below, row 20 is measured
    // over columns 5 to 34, away from the borders, and must lose more than a fifth of its
    // amplitude.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) box[(y * 40 + x) * 3 + c] = 0.5f + 0.05f * std::sin(x * 0.5f);
    const std::vector<float> avant = box;
    lisserPeau(box, 40, 40, std::vector<float>(1600, 1.f), 1.f, 1.f, 6.f, nullptr);
    double ampAvant = 0, ampApres = 0;
    for (int x = 5; x < 35; ++x) {
        ampAvant += std::fabs(avant[(20 * 40 + x) * 3] - 0.5f);
        ampApres += std::fabs(box[(20 * 40 + x) * 3] - 0.5f);
    }
    EXPECT_LT(ampApres, 0.8 * ampAvant);
    std::vector<float> copie = avant;
    // One weight short of 40 x 40 = 1600: the call must leave the pixels as they are.
    lisserPeau(copie, 40, 40, std::vector<float>(1599, 1.f), 1.f, 1.f, 6.f, nullptr);
    EXPECT_EQ(copie, avant);

    PortraitSettings y = ptVisage();
    y.yeuxRouges = 100;
    y.masqueIris = ptMasque(4, 4, 255);
    ImageF32 rouge = testimg::gris(40, 40, 0.f);
    for (int i = 0; i < 40 * 40; ++i) rouge.data[3 * i] = 1.f;
    appliquerPortrait(rouge, y, nullptr);
    // Pure red gives a redness well past the full mark, so red is replaced by the mean of green
    // and blue, which is 0 here.
    EXPECT_NEAR(rouge.row(20)[60], 0.f, 1e-6);
    EXPECT_EQ(rouge.row(1)[3], 1.f);  // outside the box

    const CancelToken stop(true);
    PortraitSettings tout = ptVisage();
    ImageF32 t = ptTaches(tout);
    const ImageF32 ref = t;
    tout.imperfections = 100;
    tout.lissage = 100;
    tout.peau = ptMasque(4, 4, 255);
    // The token is cancelled before the call, so neither healing nor smoothing may touch a pixel.
    appliquerPortrait(t, tout, &stop);
    EXPECT_EQ(t.data, ref.data);
}

// The scalar formulas of the pointwise steps, with the library power: the
// reference of the lane forms, which use the single-precision fast power.
void ptEclaircir(float* p, float k) {
    if (k <= 0.f) return;
    const float Y = couleur::luma(p[0], p[1], p[2]);
    if (Y <= 1e-5f) return;
    // The gain takes luma Y to 1 - (1 - Y)^(k + 1) and keeps the channel ratios. Above Y = 1 the
    // power is held at 0, so Y = 2 gets a gain of one half. Near-black pixels return earlier
    // because of the division by Y.
    const float g = (1.f - std::pow(std::max(1.f - Y, 0.f), k + 1.f)) / Y;
    for (int c = 0; c < 3; ++c) p[c] *= g;
}

void ptDesaturer(float* p, float k) {
    // Written as a negated test so that a NaN amount returns too.
    if (!(k > 0.f)) return;
    const float f = 1.f - std::min(k, 1.f);
    const float Y = couleur::luma(p[0], p[1], p[2]);
    for (int c = 0; c < 3; ++c) p[c] = Y + (p[c] - Y) * f;
}

float ptLisse(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

TEST(Portrait, PointwiseStepsFollowTheScalarFormulaWithinOneSixteenBitLevel) {
    // Random pixels, then edge values: zero, subnormal, one, very large,
    // NaN and infinities (alone and beside ordinary channels).
    const int W = 37, H = 23;
    ImageF32 img(W, H);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.f, 1.1f);
    for (float& v : img.data) v = u(rng);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float bords[][3] = {{0, 0, 0},       {1e-40f, 1e-40f, 1e-40f}, {1, 1, 1},   {1e30f, 0.5f, 0.2f},
                              {nan, 0.5f, 0.5f}, {inf, 0.2f, 0.1f},      {-inf, 0.5f, 0.5f}, {0.9f, 1e-39f, 0.f},
                              {1e-6f, 0, 0},   {0.999f, 0.001f, 0.5f}};
    // The ten edge pixels go to indices 3, 8, up to 48, with ordinary random pixels between them,
    // so a bad value that spread to its neighbours would show.
    for (std::size_t i = 0; i < std::size(bords); ++i) std::copy(bords[i], bords[i] + 3, img.data.data() + 3 * (5 * i + 3));
    const ImageF32 avant = img;
    PortraitSettings p = ptVisage();
    p.boite = {0, 0, 1, 1};
    p.eclairer = 80, p.cernes = 55, p.blancYeux = 70, p.dents = 90, p.yeuxRouges = 65;
    p.visage = p.masqueCernes = p.blancs = p.masqueIris = p.masqueDents = ptMasque(3, 3, 255);
    appliquerPortrait(img, p, nullptr);

    const float w = 255.f * 0.003921569f;  // a full mask, feathered: the same everywhere
    double pire = 0;
    for (int i = 0; i < W * H; ++i) {
        SCOPED_TRACE(i);
        float q[3];
        std::copy_n(avant.data.data() + 3 * i, 3, q);
        // The steps must be replayed in this order, as each one reads the result of the one
        // before. A factor is the step's full strength times the amount: 0.6 x 0.8 for brightening
        // at 80.
        ptEclaircir(q, 0.6f * 0.8f * w);
        ptDesaturer(q, 0.25f * 0.55f * w);
        ptEclaircir(q, 0.45f * 0.55f * w);
        ptDesaturer(q, 0.6f * 0.7f * w);
        ptEclaircir(q, 0.5f * 0.7f * w);
        // Redness is the excess of red over the larger other channel, relative to red. It starts
        // to count at 0.15 and has full effect at 0.4, as (0.4 - 0.15) x 4 = 1.
        const float red = ((q[0] - std::max(q[1], q[2])) / (q[0] + 1e-4f) - 0.15f) * 4.f;
        const float k = w * ptLisse(red) * 0.65f;
        if (k > 0.f) q[0] = q[0] + k * ((q[1] + q[2]) / 2.f - q[0]);
        ptDesaturer(q, 0.8f * 0.9f * w);
        ptEclaircir(q, 0.35f * 0.9f * w);
        for (int c = 0; c < 3; ++c) {
            const float a = avant.data[3 * i + c], v = img.data[3 * i + c];
            // Written back only where changed, clamped, never a non-finite value.
            const float attendu = q[c] == a ? a : (std::isfinite(q[c]) ? std::clamp(q[c], 0.f, 1.f) : a);
            if (!std::isfinite(attendu)) {
                // A kept NaN never equals itself, so the bytes are compared.
                EXPECT_EQ(std::memcmp(&attendu, &v, sizeof v), 0);
                continue;
            }
            ASSERT_NEAR(v, attendu, 1.0 / 65535);
            pire = std::max(pire, double(std::fabs(v - attendu)));
        }
    }
    EXPECT_LT(pire, 2e-6);

    // Every pixel takes the same steps wherever it lies in its row (full
    // lanes or the last few): rows of one colour stay of one colour.
    ImageF32 rangs(13, 5);
    // Row y is filled with pixel y of the result above. The masks are uniform and the box is the
    // whole image, so any difference within a row could come only from the pixel's position.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) std::copy(img.data.data() + 3 * y, img.data.data() + 3 * y + 3, rangs.row(y) + 3 * x);
    p.iris = 40;
    appliquerPortrait(rangs, p, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 1; x < 13; ++x) EXPECT_EQ(std::memcmp(rangs.row(y), rangs.row(y) + 3 * x, 3 * sizeof(float)), 0) << y;
}

}  // namespace
}  // namespace vantorel::engine::ops
