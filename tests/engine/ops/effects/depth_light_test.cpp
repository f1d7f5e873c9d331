/*
 * Checks the depth-driven light and the atmosphere veil, along with the guided filter under the
 * light. That filter works in three steps: preparerTravail reduces the photo to a guide grid,
 * filtreGuide turns a weight plane into two coefficient planes, and valeurGuidee evaluates them at
 * a full-size pixel. Several tests write the formulas out and compare bits, so the order of the
 * float operations matters on both sides. The remaining tests pin single weights, tints and the
 * choice of depth map with values worked out by hand.
 */
#include "engine/ops/effects/depth_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/masks/raster_mask_sample.h"

#include "tests/engine/support/test_images.h"

namespace vantorel::engine::ops {
namespace {

// Left half near (0.2), right half far (0.8).
CarteFlou dlCarteMoities(int w, int h) {
    CarteFlou c;
    c.largeur = w;
    c.hauteur = h;
    c.profondeurs.resize(std::size_t(w) * h);
    // An odd width gives the extra column to the far half.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.profondeurs[y * w + x] = x < w / 2 ? 0.2f : 0.8f;
    return c;
}

TEST(GuidedFilter, WorkGridSizesBoxMeanAndConstantPlanes) {
    struct Cas {
        int w, h, f, lw, lh;
    };
    // The factor is the long side over 1024, rounded up: 1025 gives 2 and 2049 gives 3. Grid sides
    // round up too, so 10 rows at factor 3 make 4.
    for (const Cas& c : {Cas{1024, 10, 1, 1024, 10}, Cas{1025, 10, 2, 513, 5}, Cas{10, 2049, 3, 4, 683}}) {
        const PlanTravail t = preparerTravail(testimg::gris(c.w, c.h, 0.25f));
        EXPECT_EQ(t.facteur, c.f);
        EXPECT_EQ(t.largeur, c.lw);
        EXPECT_EQ(t.hauteur, c.lh);
        EXPECT_FLOAT_EQ(t.guide.back(), 0.5f);  // sqrt of the luminance, edge block too
    }
    // Box mean against a direct sum, borders included.
    const int w = 9, h = 7, r = 2;
    std::vector<float> src(w * h), out;
    for (int i = 0; i < w * h; ++i) src[i] = float((i * 37) % 11);
    moyenneBoite(src, out, w, h, r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            int n = 0;
            // The window is cut at the borders and the sum is divided by the pixels really inside
            // it. A corner with radius 2 averages 3 x 3 = 9 values.
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) s += src[yy * w + xx], ++n;
            EXPECT_NEAR(out[y * w + x], s / n, 1e-5) << x << "," << y;
        }
    // A constant weight plane comes back as itself on any photo, snapped at the ends.
    ImageF32 img(64, 40);
    // Integer division by 3 gives the three channels of a pixel the same value, so this is a grey
    // texture.
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = float((i / 3 * 7919) % 100) / 100;
    const PlanTravail t = preparerTravail(img);
    // A constant plane has no covariance with the guide, so the slope is 0 and the offset is the
    // constant, whatever the photo shows.
    for (float c : {0.0f, 0.37f, 1.0f}) {
        std::vector<float> A, B;
        ASSERT_TRUE(filtreGuide(t, std::vector<float>(t.guide.size(), c), A, B, nullptr));
        for (int y : {0, 17, 39})
            for (int x : {0, 31, 63}) EXPECT_NEAR(valeurGuidee(t, A, B, img.row(y) + 3 * x, x, y), c, 1e-5f);
    }
    const CancelToken stop(true);
    std::vector<float> A, B;
    // The return value is the only sign of a cancelled run, so callers must check it before they
    // use A and B.
    EXPECT_FALSE(filtreGuide(t, std::vector<float>(t.guide.size(), 0.5f), A, B, &stop));
}

// The guided filter written out with the shared box mean gives the same
// bits on a textured grid, on one participant and on four; the grid's guide
// is the mean square root of each block's clamped luminance, negatives
// and NaN counting as 0.
TEST(GuidedFilter, MatchesTheFormulaWrittenOutBitForBit) {
    ImageF32 img = testimg::rampe(1537, 700);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = img.data[i] * 5 - 0.5f + float(uint32_t(i * 2654435761u) >> 26) / 64.f;
    // This is the blue of pixel 1 in row 3, which falls in block row 1, column 0, one of the
    // blocks compared below.
    img.row(3)[5] = std::numeric_limits<float>::quiet_NaN();
    const PlanTravail t = preparerTravail(img);
    // 1537 columns give a grid 769 wide whose last block holds a single column, so the partial
    // block is covered as well.
    ASSERT_EQ(t.facteur, 2);
    for (int io : {0, 1, t.hauteur - 1})
        for (int jo : {0, 2, t.largeur - 1}) {
            double s = 0;
            int n = 0;
            for (int y = io * 2; y < std::min(io * 2 + 2, 700); ++y)
                for (int x = jo * 2; x < std::min(jo * 2 + 2, 1537); ++x, ++n) {
                    const float* p = img.row(y) + 3 * x;
                    const float Y = couleur::luma(p[0], p[1], p[2]);
                    // The comparison is false for NaN, which therefore adds 0 but still counts in
                    // n. The cap at 4 limits a root to 2.
                    s += Y >= 0.0f ? std::sqrt(std::min(Y, 4.0f)) : 0.0f;
                }
            EXPECT_EQ(t.guide[std::size_t(io) * t.largeur + jo], float(s / n)) << io << " " << jo;
        }
    std::vector<float> p(t.guide.size());
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = float((i * 7919) % 1000) / 999.f;
    const int w = t.largeur, h = t.hauteur;
    // 0.006 * 769 = 4.6, so the radius is 5 cells.
    const int r = int(std::lround(std::max(w, h) * 0.006));
    std::vector<float> Ip(p.size()), II(p.size()), mI, mp, mIp, mII, a(p.size()), b(p.size()), A0, B0;
    for (std::size_t i = 0; i < p.size(); ++i) Ip[i] = t.guide[i] * p[i], II[i] = t.guide[i] * t.guide[i];
    moyenneBoite(t.guide, mI, w, h, r);
    moyenneBoite(p, mp, w, h, r);
    moyenneBoite(Ip, mIp, w, h, r);
    moyenneBoite(II, mII, w, h, r);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The slope is the covariance over the variance plus 0.002. Rounding can make the variance
        // slightly negative, hence the floor at 0; the added term keeps flat areas from dividing
        // by zero and pulls their slope towards 0.
        a[i] = (mIp[i] - mI[i] * mp[i]) / (std::max(mII[i] - mI[i] * mI[i], 0.0f) + 0.002f);
        b[i] = mp[i] - a[i] * mI[i];
    }
    // Neighbouring windows overlap, so their coefficients are averaged before use.
    moyenneBoite(a, A0, w, h, r);
    moyenneBoite(b, B0, w, h, r);
    // The calling thread takes part as well, so 0 and 3 workers make one and four participants.
    for (int ouvriers : {0, 3}) {
        RowPool pool(ouvriers);
        ScopedRowPool scope(pool);
        std::vector<float> A, B;
        ASSERT_TRUE(filtreGuide(t, p, A, B, nullptr));
        ASSERT_EQ(A.size(), A0.size());
        EXPECT_EQ(std::memcmp(A.data(), A0.data(), A.size() * sizeof(float)), 0) << ouvriers;
        EXPECT_EQ(std::memcmp(B.data(), B0.data(), B.size() * sizeof(float)), 0) << ouvriers;
    }
}

TEST(DepthLight, ForegroundExposureFollowsDepth) {
    const CarteFlou carte = dlCarteMoities(40, 30);
    ImageF32 img = testimg::gris(200, 150, 0.3f);
    DevelopParams::LumiereProfondeur l;
    // One EV, so a full foreground weight doubles the value.
    l.avant = 1;
    appliquerLumiereProfondeurAvecCarte(img, l, carte, nullptr);
    EXPECT_FLOAT_EQ(img.row(75)[20 * 3], 0.6f);   // near: doubled
    EXPECT_FLOAT_EQ(img.row(75)[180 * 3], 0.3f);  // far: untouched
    // Column 100 maps to 100.5 / 200 * 40 - 0.5 = 19.6, between the last near and the first far
    // column of the map, so it gets only part of the exposure.
    const float milieu = img.row(75)[100 * 3];
    EXPECT_GT(milieu, 0.3f);
    EXPECT_LT(milieu, 0.6f);

    // A whole-frame exclusion leaves the photo unchanged; an empty inclusion restricts nothing.
    ImageF32 ex = testimg::gris(50, 40, 0.3f);
    l.zoneExclue.width = 2;
    l.zoneExclue.height = 2;
    // Weight 255 everywhere brings the zone factor to 0, and the gain applied to each pixel
    // becomes 1.
    l.zoneExclue.weights.assign(4, 255);
    appliquerLumiereProfondeurAvecCarte(ex, l, carte, nullptr);
    for (float v : ex.data) ASSERT_FLOAT_EQ(v, 0.3f);
    // No map on disk, or nothing asked: unchanged.
    DevelopParams::LumiereProfondeur sans;
    sans.avant = 1;
    sans.carte = "/nonexistent/depth.png";
    ImageF32 im = testimg::gris(20, 10, 0.3f);
    appliquerLumiereProfondeur(im, sans, nullptr);
    for (float v : im.data) ASSERT_EQ(v, 0.3f);
    EXPECT_EQ(chargerCarteVerifiee("", ""), nullptr);
}

// The guided filter and the whole stage give the same bits on one thread
// and on several, on a textured photo with a depth ramp.
TEST(DepthLight, SameBitsForAnyParticipantCount) {
    CarteFlou carte;
    carte.largeur = 64;
    carte.hauteur = 48;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) carte.profondeurs.push_back(float(x) / 63.f * 0.8f + float(y % 7) * 0.02f);
    carte.mediane = 0.5f;
    ImageF32 photo = testimg::rampe(1300, 900);
    for (std::size_t i = 0; i < photo.data.size(); ++i) photo.data[i] += float((i * 2654435761u) >> 24) / 2048.f;
    DevelopParams::LumiereProfondeur l;
    l.intensite = 60;
    l.avant = 0.7;
    // Each run starts from a fresh copy of the photo, and its pool lasts only for that run.
    const auto rendre = [&](int ouvriers) {
        RowPool pool(ouvriers);
        ScopedRowPool scope(pool);
        ImageF32 im = photo;
        appliquerLumiereProfondeurAvecCarte(im, l, carte, nullptr);
        return im;
    };
    const ImageF32 un = rendre(0), plusieurs = rendre(3);
    ASSERT_EQ(un.data.size(), plusieurs.data.size());
    EXPECT_EQ(std::memcmp(un.data.data(), plusieurs.data.data(), un.data.size() * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(un.data.data(), photo.data.data(), un.data.size() * sizeof(float)), 0);  // it did work
}

// The stage written out one pixel at a time from its public pieces: the
// weight planes sampled on the work grid, the guided filter, the smoothed
// weights, exposures and tints, the zones.
void dlReference(ImageF32& img, const DevelopParams::LumiereProfondeur& l, const CarteFlou& carte) {
    const int W = img.width, H = img.height;
    // The guide has to be built from the photo before any pixel is changed.
    const PlanTravail t = preparerTravail(img);
    const auto plan = [&](auto fn) {
        std::vector<float> p;
        for (int io = 0; io < t.hauteur; ++io)
            for (int jo = 0; jo < t.largeur; ++jo) {
                // Centre of the block as a fraction of the photo. A partial last block can have
                // its centre outside: at width 2050 and factor 3 it would be 683.5 * 3 = 2050.5,
                // hence the limit at 1.
                const float yo = std::min((io + 0.5f) * t.facteur / H, 1.0f), xo = std::min((jo + 0.5f) * t.facteur / W, 1.0f);
                const float fx = std::clamp(xo * carte.largeur - 0.5f, 0.0f, float(carte.largeur - 1));
                const float fy = std::clamp(yo * carte.hauteur - 0.5f, 0.0f, float(carte.hauteur - 1));
                // Bilinear sampling with cell centres at half positions. The second index is held
                // at the last cell, so the right and bottom edges repeat their border value.
                const int x0 = int(fx), y0 = int(fy), x1 = std::min(x0 + 1, carte.largeur - 1),
                          y1 = std::min(y0 + 1, carte.hauteur - 1);
                const float* d = carte.profondeurs.data();
                const float a = d[y0 * carte.largeur + x0] + (d[y0 * carte.largeur + x1] - d[y0 * carte.largeur + x0]) * (fx - x0);
                const float b = d[y1 * carte.largeur + x0] + (d[y1 * carte.largeur + x1] - d[y1 * carte.largeur + x0]) * (fx - x0);
                p.push_back(fn(xo, yo, a + (b - a) * (fy - y0)));
            }
        return p;
    };
    std::vector<float> Aa, Ba, As, Bs;
    ASSERT_TRUE(filtreGuide(t, plan([&](float, float, float z) { return poidsArrierePlan(z, l); }), Aa, Ba, nullptr));
    // Passed on so that the distance to the light source can allow for the shape of the frame.
    const float aspect = float(W) / H;
    ASSERT_TRUE(filtreGuide(t, plan([&](float x, float y, float z) { return poidsSource(x, y, z, l, aspect); }), As, Bs,
                            nullptr));
    const float EVa = float(l.avant), EVr = float(l.arriere), wa = float(l.chaleurAvant / 100);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float* p = img.row(y) + 3 * x;
            // Both weights use the pixel's own colour as the guide, so they must be read before
            // the last loop overwrites it.
            const float c = valeurGuidee(t, Aa, Ba, p, x, y), w = valeurGuidee(t, As, Bs, p, x, y);
            // The two exposures are mixed in EV before the power is taken: +0.8 and -0.5 at c =
            // 0.5 give 0.15 EV, a factor of about 1.11. The warmth fades out as the background
            // weight rises.
            const float e = std::exp2((1 - c) * EVa + c * EVr), k = (1 - c) * wa;
            // Dividing by the luma of the tint keeps the brightness of a grey. With full
            // foreground weight and warmth 0.3, red is 1.06 and blue 0.94 before that division.
            const float red = 1 + 0.2f * k, blue = 1 - 0.2f * k, n = couleur::luma(red, 1.0f, blue);
            float g[3] = {e, e, e};
            // Skipped at zero warmth, because dividing by a luma that rounds to something other
            // than 1 could change the last bit.
            if (k != 0.0f) g[0] = e * (red / n), g[1] = e * (1 / n), g[2] = e * (blue / n);
            const float ex = std::exp2(expositionSource(w, l));
            float ts[3];
            teinteSource(w, l, ts);
            const float uu = (x + 0.5f) / W, vv = (y + 0.5f) / H;
            // A pixel is affected as far as it is inside the included zone and outside the
            // excluded one.
            const float q = std::clamp(sampleRasterMask(l.zoneIncluse, uu, vv) * (1 - sampleRasterMask(l.zoneExclue, uu, vv)),
                                       0.0f, 1.0f);
            // The zone factor blends the gain with 1: at q = 0.5 a gain of 2 becomes 1.5, and at q
            // = 0 a finite gain leaves the value as it is.
            for (int j = 0; j < 3; ++j) p[j] *= 1 + q * (g[j] * (ex * ts[j]) - 1);
        }
}

// The full-size pass, several pixels at a time where the processor allows,
// gives the written-out stage's bits: a width that leaves a tail, values
// out of range and not finite, zones that cut in.
TEST(DepthLight, FullSizePassMatchesThePixelByPixelFormBitForBit) {
    CarteFlou carte;
    carte.largeur = 37;
    carte.hauteur = 23;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) carte.profondeurs.push_back(float(x) / 36.f * 0.9f + float(y % 5) * 0.02f);
    carte.mediane = 0.5f;
    // 1211 leaves 3 pixels over in groups of four or of eight, so the tail of each row is
    // exercised.
    ImageF32 photo = testimg::rampe(1211, 341);
    for (std::size_t i = 0; i < photo.data.size(); ++i) photo.data[i] += float(uint32_t(i * 2654435761u) >> 24) / 512.f - 0.1f;
    const float speciaux[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                              1e30f, 1e-40f, 0.0f, 5.0f};
    // The columns 600, 609, 618 and so on have remainders 0 to 6 modulo 8, so each special value
    // takes a different place within a group of eight, and the channel changes too.
    for (int i = 0; i < 7; ++i) photo.row(100 + i)[(600 + 9 * i) * 3 + i % 3] = speciaux[i];
    DevelopParams::LumiereProfondeur l;
    l.intensite = 70, l.sourceX = 0.3, l.chaleurSource = 40;
    l.avant = 0.8, l.arriere = -0.5, l.chaleurAvant = 30;
    l.zoneIncluse.width = 3, l.zoneIncluse.height = 2;
    // Partial weights such as 128 and 60 make the zone factor vary across the picture instead of
    // switching between 0 and 1.
    l.zoneIncluse.weights = {255, 128, 0, 255, 255, 60};
    l.zoneExclue.width = 2, l.zoneExclue.height = 1;
    l.zoneExclue.weights = {0, 90};
    ImageF32 attendu = photo, obtenu = photo;
    dlReference(attendu, l, carte);
    appliquerLumiereProfondeurAvecCarte(obtenu, l, carte, nullptr);
    std::size_t differents = 0;
    for (std::size_t i = 0; i < obtenu.data.size(); ++i) {
        uint32_t a, b;
        std::memcpy(&a, &attendu.data[i], 4);
        std::memcpy(&b, &obtenu.data[i], 4);
        // Two NaNs count as equal whatever their sign or payload. Other values must agree in every
        // bit, so 0 and -0 differ.
        if (a != b && !(std::isnan(attendu.data[i]) && std::isnan(obtenu.data[i]))) ++differents;
    }
    EXPECT_EQ(differents, 0u);
    // Guards against both sides agreeing only because neither changed the photo.
    EXPECT_NE(std::memcmp(obtenu.data.data(), photo.data.data(), photo.data.size() * sizeof(float)), 0);
}

TEST(DepthLight, SourceWeightsAndTint) {
    DevelopParams::LumiereProfondeur l;
    l.intensite = 100;
    l.douceurSource = 0;  // s = 0.05
    l.porteeImage = 20;
    l.porteeProfondeur = 50;
    // The table is centred at 0.5 on each axis. Depth 0.97 gives 0.47 / 0.5 = 0.94, still full
    // weight; depth 1 gives exactly 1, half weight. At x = y = 0.8 the distance is 0.3 / 0.2 =
    // 1.5, no weight, and at 0.64 it is 0.7, full weight.
    struct Cas {
        float x, y, z, poids;
    };
    // Normalised distance r: 1 up to 0.95, 0 from 1.05, half-way at 1.
    // In the image plane hypot(dx, dy) / sqrt(2) / 0.2 (aspect 1).
    for (const Cas& c : {Cas{0.5f, 0.5f, 0.5f, 1.0f}, Cas{0.5f, 0.5f, 0.97f, 1.0f}, Cas{0.5f, 0.5f, 1.0f, 0.5f},
                         Cas{0.5f, 0.5f, 0.0f, 0.5f}, Cas{0.8f, 0.8f, 0.5f, 0.0f}, Cas{0.64f, 0.64f, 0.5f, 1.0f}})
        EXPECT_NEAR(poidsSource(c.x, c.y, c.z, l, 1.0f), c.poids, 1e-5f) << c.x << " " << c.z;
    EXPECT_FLOAT_EQ(expositionSource(1, l), 1.2f);
    // Outside the light the picture is dimmed by half a stop, a factor of about 0.71; at full
    // weight it is raised by about 2.3.
    EXPECT_FLOAT_EQ(expositionSource(0, l), -0.5f);
    l.chaleurSource = 100;
    float g[3];
    teinteSource(1, l, g);
    const float n = 0.2126f * 1.3f + 0.7152f + 0.0722f * 0.7f;
    EXPECT_NEAR(n, 1.04212f, 1e-5f);
    EXPECT_FLOAT_EQ(g[0], 1.3f / n);
    EXPECT_FLOAT_EQ(g[2], 0.7f / n);
    // The tint shifts red to about 1.247 and blue to about 0.672 while the luma of a grey stays
    // the same.
    EXPECT_NEAR(0.2126f * g[0] + 0.7152f * g[1] + 0.0722f * g[2], 1.0f, 1e-6f);
    // Background weight: fondu 0 keeps a soft zone of +-0.01.
    DevelopParams::LumiereProfondeur b;
    b.fondu = 0;
    EXPECT_EQ(poidsArrierePlan(0.489f, b), 0.0f);
    EXPECT_EQ(poidsArrierePlan(0.511f, b), 1.0f);
    EXPECT_NEAR(poidsArrierePlan(0.5f, b), 0.5f, 1e-5f);
}

TEST(Atmosphere, VeilColourAmountsAndMist) {
    DevelopParams::Atmosphere a;
    a.densite = 100;
    // The veil starts beyond depth 0.2 and is exactly 0 at that depth.
    EXPECT_EQ(voileAtmosphere(0.2f, 0.5f, a), 0.0f);
    EXPECT_GT(voileAtmosphere(0.21f, 0.5f, a), 0.0f);
    // The expected amount is about 0.99993, so the farthest depth at full density is almost wholly
    // veiled.
    EXPECT_NEAR(voileAtmosphere(1.0f, 0.5f, a), 1 - std::exp(-12 * 0.7975311906126306), 1e-6);
    a.densite = 0;
    EXPECT_EQ(voileAtmosphere(1.0f, 0.5f, a), 0.0f);
    float c1[3], c2[3], g[3];
    // Hues wrap around the circle, so -30 and 330 must give the same colour.
    couleurVoile(-30, 40, c1);
    couleurVoile(330, 40, c2);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c1[k], c2[k]);
    EXPECT_NEAR(0.2126f * c1[0] + 0.7152f * c1[1] + 0.0722f * c1[2], 0.7f, 1e-6f);
    // Without saturation the hue has no influence and the colour is the grey of luma 0.7.
    couleurVoile(123, 0, g);
    for (float v : g) EXPECT_FLOAT_EQ(v, 0.7f);
    DevelopParams::Atmosphere m;
    m.densite = 60;
    m.brume = true;
    EXPECT_EQ(voileAtmosphere(0.049f, 1.0f, m), 0.0f);
    // The second argument is the height in the frame, 0 at the top and 1 at the bottom, so mist
    // thickens downwards at equal depth.
    EXPECT_GT(voileAtmosphere(0.6f, 1.0f, m), voileAtmosphere(0.6f, 0.5f, m));
    EXPECT_GT(voileAtmosphere(0.6f, 0.5f, m), voileAtmosphere(0.6f, 0.0f, m));

    // Applied: the far half veiled towards the colour, the near half clear.
    const CarteFlou carte = dlCarteMoities(40, 30);
    ImageF32 img = testimg::gris(200, 150, 0.1f);
    DevelopParams::Atmosphere f;
    f.densite = 100;
    f.saturation = 0;
    appliquerAtmosphereAvecCarte(img, f, carte, nullptr);
    // Centre of row 75 as a fraction of the height, matching the row checked below.
    const float d = voileAtmosphere(0.8f, (75 + 0.5f) / 150, f);
    EXPECT_NEAR(img.row(75)[190 * 3], 0.1f * (1 - d) + d * 0.7f, 2e-3f);
    // The near half lies exactly at the depth where the veil starts, so it receives none.
    EXPECT_FLOAT_EQ(img.row(75)[10 * 3], 0.1f);
}

TEST(Atmosphere, MaskFormPicksAMapFromTheSettings) {
    LocalMask::Effets::AtmosphereMasque m;
    m.densite = 50;
    DevelopParams p;
    EXPECT_TRUE(reglageAtmosphereMasque(m, p).carte.empty());
    LocalMask dm;
    dm.type = LocalMask::Type::Depth;
    dm.depth.map = "/maps/mask.png";
    dm.depth.mapHash = "abc";
    p.masks = {dm};
    DevelopParams::Atmosphere r = reglageAtmosphereMasque(m, p);
    EXPECT_EQ(r.carte, "/maps/mask.png");
    EXPECT_EQ(r.empreinteCarte, "abc");
    EXPECT_EQ(r.densite, 50);
    // Three maps are now available: the mask's, the lens blur's and the depth light's. The depth
    // light's comes first, and its fingerprint must travel with its path.
    p.flouObjectif.carte = "/maps/blur.png";
    p.lumiereProfondeur.carte = "/maps/light.png";
    p.lumiereProfondeur.empreinteCarte = "def";
    r = reglageAtmosphereMasque(m, p);
    EXPECT_EQ(r.carte, "/maps/light.png");
    EXPECT_EQ(r.empreinteCarte, "def");

    // With the render's map: used; told to use a map but given none: nothing.
    const CarteFlou carte = dlCarteMoities(10, 10);
    ImageF32 img = testimg::gris(40, 40, 0.1f), sans = img;
    appliquerAtmosphereMasque(img, m, p, &carte, true, nullptr);
    EXPECT_GT(img.row(20)[38 * 3], 0.1f);
    // The flag says that the render supplies the map, so a null one leaves the image as it is,
    // even though the settings still name map paths.
    appliquerAtmosphereMasque(sans, m, p, nullptr, true, nullptr);
    for (float v : sans.data) ASSERT_EQ(v, 0.1f);
}

}  // namespace
}  // namespace vantorel::engine::ops
