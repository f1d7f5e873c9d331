#include "engine/ops/retouch/portrait.h"

#include <gtest/gtest.h>

#include <cmath>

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
    const Case cases[] = {{100, 1, true, true}, {50, 1, false, true}, {100, 0, false, false}, {0, 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imperfections << " " << c.visages);
        PortraitSettings p = ptVisage();
        ImageF32 img = ptTaches(p);
        const ImageF32 ref = img;
        p.imperfections = c.imperfections;
        p.visages = c.visages;
        appliquerPortrait(img, p, nullptr);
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
    EXPECT_EQ(img.row(50)[3 * 85], 1.5f);
    EXPECT_EQ(img.row(50)[3 * 5], 1.5f);
    EXPECT_EQ(img.row(30)[3 * 80], 0.5f);

    PortraitSettings etroit = ptVisage();
    ImageF32 t = ptTaches(etroit);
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
    lisserPeau(copie, 40, 40, std::vector<float>(1599, 1.f), 1.f, 1.f, 6.f, nullptr);
    EXPECT_EQ(copie, avant);

    PortraitSettings y = ptVisage();
    y.yeuxRouges = 100;
    y.masqueIris = ptMasque(4, 4, 255);
    ImageF32 rouge = testimg::gris(40, 40, 0.f);
    for (int i = 0; i < 40 * 40; ++i) rouge.data[3 * i] = 1.f;
    appliquerPortrait(rouge, y, nullptr);
    EXPECT_NEAR(rouge.row(20)[60], 0.f, 1e-6);
    EXPECT_EQ(rouge.row(1)[3], 1.f);  // outside the box

    const CancelToken stop(true);
    PortraitSettings tout = ptVisage();
    ImageF32 t = ptTaches(tout);
    const ImageF32 ref = t;
    tout.imperfections = 100;
    tout.lissage = 100;
    tout.peau = ptMasque(4, 4, 255);
    appliquerPortrait(t, tout, &stop);
    EXPECT_EQ(t.data, ref.data);
}

}  // namespace
}  // namespace vantorel::engine::ops
