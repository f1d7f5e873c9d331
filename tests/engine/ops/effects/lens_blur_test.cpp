#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/masks/raster_mask_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantorel::engine::ops {
namespace {

CarteFlou lbCarte(std::vector<float> v, int w, int h, float mediane = 0.5f) {
    CarteFlou c;
    c.largeur = w;
    c.hauteur = h;
    c.profondeurs = std::move(v);
    c.mediane = mediane;
    return c;
}

ImageF32 lbMotif(int w, int h) {
    ImageF32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) img.row(y)[x * 3 + k] = ((x / 3 + y / 3) % 2) ? 0.9f : 0.1f + 0.05f * k;
    return img;
}

TEST(LensBlur, ResolutionAndBlurFactor) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CarteFlou carte = lbCarte({0.3f}, 1, 1, 0.3f);
    struct Cas {
        double plan, pdc, transition, intensite;
        FlouResolu attendu;
    };
    const Cas cas[] = {
        {-1, 10, 50, 100, {0.3f, 0.08f, 0.5f, 180.0f}},
        {2, -5, -5, nan, {1.0f, 0.03f, 0.02f, 0.0f}},
        {nan, nan, nan, -3, {0.3f, 0.08f, 0.5f, 0.0f}},
        {-0.0, 100, 200, 50, {0.3f, 0.53f, 1.0f, 90.0f}},
    };
    for (const Cas& c : cas) {
        DevelopParams::FlouObjectif f;
        f.plan = c.plan;
        f.pdc = c.pdc;
        f.transition = c.transition;
        f.intensite = c.intensite;
        const FlouResolu r = resoudreFlou(f, carte, 6000, 4000);
        EXPECT_FLOAT_EQ(r.plan, c.attendu.plan) << c.plan;
        EXPECT_FLOAT_EQ(r.pdc, c.attendu.pdc) << c.pdc;
        EXPECT_FLOAT_EQ(r.transition, c.attendu.transition) << c.transition;
        EXPECT_FLOAT_EQ(r.rayonMax, c.attendu.rayonMax) << c.intensite;
    }
    const FlouResolu r{0.5f, 0.08f, 0.5f, 100.0f};
    EXPECT_EQ(facteurFlou(0.58f, r), 0.0f);
    EXPECT_NEAR(facteurFlou(0.5f + 0.33f, r), 0.5f, 1e-5f);
    EXPECT_EQ(facteurFlou(0.5f - 0.58f, r), 1.0f);
}

TEST(LensBlur, RadiusFieldAndPaintedMasks) {
    // Left column near (focus), right column far.
    const CarteFlou carte = lbCarte({0.5f, 1.0f}, 2, 1);
    DevelopParams::FlouObjectif f;
    f.plan = 0.5;
    f.intensite = 100;
    std::vector<float> champ = champDesRayons(f, carte, 100, 10);
    const float R = 3.0f;
    EXPECT_EQ(champ[5 * 100 + 0], 0.0f);
    EXPECT_FLOAT_EQ(champ[5 * 100 + 99], R * facteurFlou(1.0f, resoudreFlou(f, carte, 100, 10)));
    EXPECT_TRUE(champDesRayons(f, carte, 0, 10).empty());
    // Sharp painted everywhere; blurry painted too wins.
    f.nette.width = f.nette.height = 1;
    f.nette.weights = {255};
    champ = champDesRayons(f, carte, 100, 10);
    EXPECT_EQ(champ[5 * 100 + 99], 0.0f);
    f.floue.width = f.floue.height = 1;
    f.floue.weights = {255};
    champ = champDesRayons(f, carte, 100, 10);
    EXPECT_FLOAT_EQ(champ[5 * 100 + 0], R);
    const CarteFlou mauvaise = lbCarte({0.5f}, 2, 1);
    for (float v : champDesRayons(f, mauvaise, 20, 10)) ASSERT_EQ(v, 0.0f);
}

TEST(LensBlur, BlursTheFarSideKeepsTheSharpSideExactly) {
    // Depth ramps from focus (left) to far (right).
    const CarteFlou carte = lbCarte({0.5f, 0.5f, 1.0f, 1.0f}, 4, 1);
    for (double intensite : {20.0, 100.0}) {
        DevelopParams::FlouObjectif f;
        f.actif = true;
        f.plan = 0.5;
        f.intensite = intensite;
        ImageF32 img = lbMotif(240, 120);
        img.row(60)[10 * 3] = 1.7f;  // out-of-range values in the sharp zone survive
        img.row(61)[10 * 3] = -0.2f;
        const ImageF32 avant = img;
        appliquerFlouObjectifAvecCarte(img, f, carte, nullptr);
        const auto r = champDesRayons(f, carte, 240, 120);
        for (std::size_t i = 0; i < r.size(); ++i)
            if (r[i] == 0.0f) {
                for (int k = 0; k < 3; ++k) ASSERT_EQ(img.data[i * 3 + k], avant.data[i * 3 + k]);
            }
        // The checkerboard on the far side flattens towards its mean.
        double ecartAvant = 0, ecartApres = 0;
        for (int x = 200; x < 230; ++x) {
            ecartAvant += std::fabs(avant.row(60)[x * 3 + 1] - avant.row(60)[(x + 3) * 3 + 1]);
            ecartApres += std::fabs(img.row(60)[x * 3 + 1] - img.row(60)[(x + 3) * 3 + 1]);
        }
        EXPECT_LT(ecartApres, ecartAvant * (intensite > 50 ? 0.1 : 0.6)) << intensite;
        for (float v : img.data) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(LensBlur, NeutralAndCancelledCallsLeaveTheImage) {
    const CarteFlou carte = lbCarte({0.0f, 1.0f}, 2, 1);
    ImageF32 img = lbMotif(64, 40);
    const ImageF32 avant = img;
    DevelopParams::FlouObjectif f;
    f.actif = true;
    f.plan = 0;
    for (double i : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        f.intensite = i;
        appliquerFlouObjectifAvecCarte(img, f, carte, nullptr);
        EXPECT_EQ(img.data, avant.data) << i;
    }
    f.intensite = 1;  // radius 0.64 * 0.03 < 0.5 px
    ImageF32 petit = lbMotif(16, 10);
    const ImageF32 petit0 = petit;
    appliquerFlouObjectifAvecCarte(petit, f, carte, nullptr);
    EXPECT_EQ(petit.data, petit0.data);
    f.intensite = 100;
    f.actif = false;
    appliquerFlouObjectifAvecCarte(img, f, carte, nullptr);
    EXPECT_EQ(img.data, avant.data);
    f.actif = true;
    const CancelToken stop(true);
    appliquerFlouObjectifAvecCarte(img, f, carte, &stop);
    EXPECT_EQ(img.data, avant.data);
    // A map that cannot be loaded, or whose fingerprint does not match: nothing.
    f.carte = "/nonexistent/map.png";
    appliquerFlouObjectif(img, f, nullptr);
    EXPECT_EQ(img.data, avant.data);
}

}  // namespace
}  // namespace vantorel::engine::ops

namespace vantorel::engine::ops {
namespace {

TEST(Background, BlurOrColourBehindTheSubject) {
    // Subject on the left half of a mask made at another resolution.
    DevelopParams::Detourage d;
    d.sujet.width = 4;
    d.sujet.height = 2;
    d.sujet.weights = {255, 255, 0, 0, 255, 255, 0, 0};
    ImageF32 img = lbMotif(160, 80);
    const ImageF32 avant = img;
    for (int fond : {0, 3}) {
        d.fond = fond;
        appliquerFond(img, d, nullptr);
        EXPECT_EQ(img.data, avant.data) << fond;
    }
    d.fond = 1;
    d.flou = 0;
    appliquerFond(img, d, nullptr);
    EXPECT_EQ(img.data, avant.data);

    // Blur: 250 acts as 100; the subject's side stays exact, the rest smooths.
    d.flou = 250;
    ImageF32 a = img, b = img;
    appliquerFond(a, d, nullptr);
    d.flou = 100;
    appliquerFond(b, d, nullptr);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.row(40)[5 * 3], avant.row(40)[5 * 3]);
    EXPECT_NEAR(a.row(40)[150 * 3 + 1], a.row(40)[153 * 3 + 1], 0.05f);

    // Colour: white behind, subject kept, half at a half-weight edge.
    d.fond = 2;
    d.sujet.weights = {255, 255, 128, 0, 255, 255, 128, 0};
    ImageF32 c = lbMotif(8, 4);
    appliquerFond(c, d, nullptr);
    EXPECT_EQ(c.row(1)[0], lbMotif(8, 4).row(1)[0]);
    EXPECT_EQ(c.row(1)[7 * 3], 1.0f);
    const float m = sampleRasterMask(d.sujet, 5.5f / 8, 1.5f / 4);
    EXPECT_GT(m, 0.0f);
    EXPECT_LT(m, 1.0f);
    EXPECT_NEAR(c.row(1)[5 * 3], m * lbMotif(8, 4).row(1)[5 * 3] + (1 - m), 1e-5f);
    // A mask whose bytes do not match its size: nothing.
    d.sujet.weights.pop_back();
    ImageF32 e = lbMotif(8, 4);
    appliquerFond(e, d, nullptr);
    EXPECT_EQ(e.data, lbMotif(8, 4).data);
}

}  // namespace
}  // namespace vantorel::engine::ops
