/*
 * Checks the depth-driven lens blur and the background replacement against numbers worked out by
 * hand and against a slow reference that is written out in full. A small depth map and the
 * settings give a blur radius per pixel; the reference spreads pixels over a few blur layers by
 * radius and blends the layers back, and the stage must agree within 1e-5. The other tests take
 * the parts in turn: how settings resolve, the radius field with painted masks, and the calls that
 * must leave the image alone. Pixels whose radius is zero must keep their exact values, so those
 * checks compare without tolerance.
 */
#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/masks/raster_mask_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/compute/box_filter.h"
#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {
namespace {

// The number of values is not checked against w * h; RadiusFieldAndPaintedMasks relies on this to
// build a map that is one value short.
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

// The lens blur written out plainly: every layer over the whole image, each
// pixel tested, the transfer in its exact form.
void lbReference(ImageF32& image, const DevelopParams::FlouObjectif& f, const CarteFlou& carte) {
    using Boite = boite::Regle<boite::Cumul::Double, boite::Arrondi::Produit, boite::Bord::Zero>;
    const int W = image.width, H = image.height;
    // The largest radius is 3% of the long side at full intensity: 203 x 157 at intensity 60 gives
    // 0.6 * 0.03 * 203 = 3.654 pixels.
    const double R = std::min(f.intensite, 100.0) / 100 * 0.03 * std::max(W, H);
    // Written as a negation so that a NaN radius returns here too.
    if (!(R >= 0.5)) return;  // under half a pixel: nothing
    const std::vector<float> r = champDesRayons(f, carte, W, H);
    const std::size_t n = static_cast<std::size_t>(W) * H;
    std::vector<float> lin(n * 3), acc(n * 3);
    // One layer per four pixels of radius, rounded up and kept between 2 and 10. A 48 x 700 image
    // at intensity 100 has R = 21, hence ceil(5.25) = 6 layers spaced s = 3.5 apart.
    const int N = std::min(std::max(static_cast<int>(std::ceil(R * 0.25)), 2), 10);
    const float s = static_cast<float>(R / N);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const float e = image.data[i * 3 + c];
            // Non-finite samples enter as black; otherwise a single NaN or infinity would spread
            // through the box sums to its neighbours.
            lin[i * 3 + c] = std::isfinite(e) ? couleur::decodeSrgbF(e) : 0.0f;
            // The sharp image is layer zero, with a weight that falls from 1 at radius 0 to 0 at
            // radius s. Together with the weights t below, the shares of a pixel sum to 1: with s
            // = 3.5 and r = 4.2 it takes 0 here, 0.8 from layer 1 and 0.2 from layer 2.
            acc[i * 3 + c] = lin[i * 3 + c] * std::max(1 - r[i] / s, 0.0f);
        }
    for (int u = 1; u <= N; ++u) {
        const float v = u * s, demi = v / 2;
        // Wide blurs run on a reduced grid, with blocks of C pixels a side. A layer radius of 21
        // gives C = 3 and one of 12 gives 2; below 12 the layer stays at full size.
        int C = static_cast<int>(std::floor(v * 0.5f / 3));
        if (C < 2) C = 1;
        const int Wr = (W + C - 1) / C, Hr = (H + C - 1) / C;
        std::vector<float> couche(static_cast<std::size_t>(Wr) * Hr * 4), tampon(couche.size());
        for (int cy = 0; cy < Hr; ++cy)
            for (int cx = 0; cx < Wr; ++cx) {
                double sc[4] = {0, 0, 0, 0};
                const int y1 = std::min((cy + 1) * C, H), x1 = std::min((cx + 1) * C, W);
                for (int y = cy * C; y < y1; ++y)
                    for (int x = cx * C; x < x1; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * W + x;
                        // A pixel joins a layer only when its own radius exceeds half the layer's,
                        // and counts fully from the layer's radius up. For v = 4, r = 2 gives
                        // nothing, r = 3 gives 0.5 and r = 4 gives 1. This keeps sharp pixels from
                        // bleeding into the blur around them.
                        if (!(r[i] > demi)) continue;
                        const float al = std::min((r[i] - demi) / demi, 1.0f);
                        // Colours are summed already multiplied by their coverage, with the
                        // coverage itself in the fourth channel, so the blend below can divide one
                        // by the other.
                        for (int c = 0; c < 3; ++c) sc[c] += al * lin[i * 3 + c];
                        sc[3] += al;
                    }
                // Blocks at the right and bottom edges may hold fewer pixels, so the mean uses the
                // real count: with H = 700 and C = 3 the last block row covers row 699 alone.
                const double nb = static_cast<double>(x1 - cx * C) * (y1 - cy * C);
                for (int c = 0; c < 4; ++c) couche[(static_cast<std::size_t>(cy) * Wr + cx) * 4 + c] = static_cast<float>(sc[c] / nb);
            }
        // Three box passes stand in for a Gaussian whose deviation is half the layer's radius, in
        // reduced pixels. Widths are odd, m passes of wl and the rest of wl + 2. For v = 21 and C
        // = 3, sigma is 3.5 and s2 is 147, so wl = 7 and m = 3: three boxes of 7. For v = 3.5 and
        // C = 1, s2 = 36.75 gives wl = 3 and m = 2: widths 3, 3 and 5.
        const double sigma = v * 0.5 / C, s2 = 12 * sigma * sigma;
        int wl = static_cast<int>(std::floor(std::sqrt(s2 / 3 + 1)));
        if (wl % 2 == 0) --wl;
        wl = std::max(wl, 1);
        const int m = static_cast<int>(std::round((s2 - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4)));
        for (int i = 0; i < 3; ++i) {
            const int k = ((i < m ? wl : wl + 2) - 1) / 2;
            // A box of width 1 would return its input, so the pass is skipped.
            if (k < 1) continue;
            const boite::Fenetre fen(k);
            // Rows are filtered from couche into tampon, then columns from tampon back into
            // couche, so each pass starts from the finished result of the one before.
            for (int y = 0; y < Hr; ++y) {
                const std::size_t o = static_cast<std::size_t>(y) * Wr * 4;
                boite::bande<Boite, 4>(couche.data() + o, tampon.data() + o, Wr, 4, fen);
            }
            boite::colonnes<Boite>(tampon.data(), std::ptrdiff_t(Wr) * 4, Hr, Wr * 4, fen,
                                   [&](int y, int l0, int mm, const float* moy) {
                                       std::copy(moy, moy + mm, couche.data() + static_cast<std::size_t>(y) * Wr * 4 + l0);
                                   });
        }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * W + x;
                // Triangular weight: 1 when the pixel's radius equals this layer's, 0 one spacing
                // away, so a pixel mixes at most two neighbouring layers.
                const float t = 1 - std::fabs(r[i] - v) / s;
                if (!(t > 0)) continue;
                // Maps the pixel's centre to block centres, held inside the grid at the borders.
                // With C = 3, x = 1 is the centre of block 0 and gives 0, x = 4 gives 1, and x = 0
                // would give -0.33 and is clamped to 0. With C = 1 the position is x itself and
                // the interpolation changes nothing.
                const float fy = std::clamp((y + 0.5f) / C - 0.5f, 0.0f, static_cast<float>(Hr - 1));
                const float fx = std::clamp((x + 0.5f) / C - 0.5f, 0.0f, static_cast<float>(Wr - 1));
                const int y0 = static_cast<int>(fy), ya = std::min(y0 + 1, Hr - 1);
                const int x0 = static_cast<int>(fx), xa = std::min(x0 + 1, Wr - 1);
                float q[4];
                for (int c = 0; c < 4; ++c) {
                    const auto at = [&](int yy, int xx) { return couche[(static_cast<std::size_t>(yy) * Wr + xx) * 4 + c]; };
                    const float e0 = at(y0, x0) + (at(y0, xa) - at(y0, x0)) * (fx - x0);
                    const float e1 = at(ya, x0) + (at(ya, xa) - at(ya, x0)) * (fx - x0);
                    q[c] = e0 + (e1 - e0) * (fy - y0);
                }
                // Dividing by the blurred coverage gives the mean colour of the pixels that took
                // part. Where almost none did, the quotient would be meaningless and the pixel's
                // own sharp colour is used.
                for (int c = 0; c < 3; ++c) acc[i * 3 + c] += t * (q[3] > 1e-6f ? q[c] / q[3] : lin[i * 3 + c]);
            }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Sharp pixels are not written at all, since even a decode and encode round trip could
        // alter their bits or lose a NaN or a negative value.
        if (!(r[i] > 0)) continue;
        for (int c = 0; c < 3; ++c) {
            const float e = couleur::encodeSrgbF(std::max(acc[i * 3 + c], 0.0f));
            // A result that is not finite leaves the input sample in place.
            if (std::isfinite(e)) image.data[i * 3 + c] = e;
        }
    }
}

// Largest difference between two images, relative above 1, counting a NaN
// against a number as infinite.
float lbEcart(const ImageF32& a, const ImageF32& b) {
    float m = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) {
        const float x = a.data[i], y = b.data[i];
        // NaN in the same place in both images counts as agreement, because special values in
        // sharp pixels are expected to survive.
        if (std::isnan(x) || std::isnan(y)) {
            if (std::isnan(x) != std::isnan(y)) return std::numeric_limits<float>::infinity();
            continue;
        }
        m = std::max(m, std::fabs(x - y) / std::max(1.0f, std::fabs(y)));
    }
    return m;
}

// The stage against the written-out reference: maps that blur the top, the
// bottom, a middle band or one side, painted masks, values out of range
// and not finite. The stage's sRGB transfers are the fast forms (within
// 1e-5 relative of the formula), hence the tolerance; the same bits on one
// participant and on four, and the sharp pixels exactly as they were.
TEST(LensBlur, MatchesTheWrittenOutLayersWithinTheFastTransferTolerance) {
    struct Cas {
        const char* nom;
        std::vector<float> carte;
        int cw, ch;
        double plan, intensite;
        bool masques;
        // Default size; the last two cases override it to get a tall image and one only three rows
        // high.
        int w = 203, h = 157;
    };
    const Cas cas[] = {
        {"far at the top", {1.0f, 1.0f, 0.6f, 0.6f, 0.2f, 0.2f}, 2, 3, 0.2, 60, false},
        {"far at the bottom", {0.1f, 0.1f, 0.5f, 0.5f, 1.0f, 1.0f}, 2, 3, 0.1, 100, false},
        {"sharp middle band", {1.0f, 0.5f, 0.0f, 0.5f, 1.0f}, 1, 5, 0.5, 35, false},
        {"one side, masks", {0.5f, 0.7f, 1.0f}, 3, 1, 0.5, 80, true},
        {"small radius", {0.0f, 1.0f, 0.3f, 0.9f}, 2, 2, 0.0, 12, false},
        // Each layer's rows a band in the middle of a tall image.
        {"ramp down a tall image", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 1, 5, 0.0, 100, false, 48, 700},
        // Layers of fewer rows than their boxes' radii.
        {"short wide image", {0.0f, 1.0f, 0.4f}, 3, 1, 0.0, 100, false, 400, 3},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const CarteFlou carte = lbCarte(c.carte, c.cw, c.ch);
        DevelopParams::FlouObjectif f;
        f.actif = true;
        f.plan = c.plan;
        f.intensite = c.intensite;
        if (c.masques) {
            // Both masks are smaller than the photo and unlike each other in shape, so each has to
            // be resampled on its own grid.
            f.nette.width = 2, f.nette.height = 1, f.nette.weights = {0, 200};
            f.floue.width = 1, f.floue.height = 2, f.floue.weights = {90, 0};
        }
        f.transition = 100;
        ImageF32 photo = lbMotif(c.w, c.h);
        // Repeatable noise from the top byte of a multiplicative hash: it adds between -0.05 and
        // about 0.199, so light squares can pass 1.
        for (std::size_t i = 0; i < photo.data.size(); ++i) photo.data[i] += float(uint32_t(i * 2654435761u) >> 24) / 1024.f - 0.05f;
        const float inf = std::numeric_limits<float>::infinity();
        const float speciaux[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.3f, 1.6f, 1e30f, 1e-40f, 0.0f, 1.0f};
        // Spreads the nine special values over different columns and channels. The row wraps with
        // the height, so the three-row image gets them too, and the last column, 43, still fits
        // the 48-pixel width.
        for (int i = 0; i < 9; ++i) photo.row((20 + 15 * i) % c.h)[(3 + 5 * i) * 3 + i % 3] = speciaux[i];
        ImageF32 attendu = photo;
        lbReference(attendu, f, carte);
        ImageF32 obtenus[2] = {photo, photo};
        // Zero and three workers, the calling thread being the remaining participant.
        RowPool seul(0), plusieurs(3);
        RowPool* pools[2] = {&seul, &plusieurs};
        for (int i = 0; i < 2; ++i) {
            ScopedRowPool portee(*pools[i]);
            appliquerFlouObjectifAvecCarte(obtenus[i], f, carte, nullptr);
        }
        // Bytes are compared because NaN is unequal to itself.
        EXPECT_EQ(std::memcmp(obtenus[0].data.data(), obtenus[1].data.data(), photo.data.size() * sizeof(float)), 0);
        EXPECT_GT(lbEcart(attendu, photo), 0.01f);  // the reference did blur
        EXPECT_LT(lbEcart(obtenus[1], attendu), 1e-5f);
        const std::vector<float> r = champDesRayons(f, carte, c.w, c.h);
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (r[i] > 0) continue;
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(std::memcmp(&obtenus[1].data[i * 3 + k], &photo.data[i * 3 + k], sizeof(float)), 0) << i;
            }
        }
    }
}

// The table pins the resolved values. A negative or NaN plan, minus zero included, gives 0.3, and
// 2 is held to 1. Depth of field follows 0.03 + 0.005 * pdc: 10 gives 0.08 and 100 gives 0.53,
// while NaN acts as 10. The transition stays within 0.02 to 1, and the radius at intensity 50 is
// 0.5 * 0.03 * 6000 = 90.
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
    // The factor is 0 up to pdc from the plane, then climbs to 1 over the transition, on either
    // side of it. At a distance of 0.33 it is (0.33 - 0.08) / 0.5 = 0.5, and at 0.58 it reaches 1.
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
    // 3% of the 100-pixel long side at full intensity.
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
    // One value for a 2 x 1 map: the field comes back all zero, even though the blurry mask is
    // still painted everywhere.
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
            // Before the blur each pair differs by 0.9 - 0.15 = 0.75 in this channel.
            ecartAvant += std::fabs(avant.row(60)[x * 3 + 1] - avant.row(60)[(x + 3) * 3 + 1]);
            ecartApres += std::fabs(img.row(60)[x * 3 + 1] - img.row(60)[(x + 3) * 3 + 1]);
        }
        // The largest radius is 7.2 pixels at intensity 100 but only 1.44 at 20, so the weaker
        // blur may keep up to 60% of the contrast.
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
    // On 16 pixels the radius is 0.01 * 0.03 * 16 = 0.0048, far below the half pixel at which
    // blurring starts.
    ImageF32 petit = lbMotif(16, 10);
    const ImageF32 petit0 = petit;
    appliquerFlouObjectifAvecCarte(petit, f, carte, nullptr);
    EXPECT_EQ(petit.data, petit0.data);
    f.intensite = 100;
    f.actif = false;
    appliquerFlouObjectifAvecCarte(img, f, carte, nullptr);
    EXPECT_EQ(img.data, avant.data);
    f.actif = true;
    // The token is already cancelled when the call begins, so nothing may have been written.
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
    // These two modes leave the image as it is, even with a valid subject mask.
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
    // Columns 150 and 153 lie in opposite squares, 0.75 apart before the blur.
    EXPECT_NEAR(a.row(40)[150 * 3 + 1], a.row(40)[153 * 3 + 1], 0.05f);

    // Colour: white behind, subject kept, half at a half-weight edge.
    d.fond = 2;
    d.sujet.weights = {255, 255, 128, 0, 255, 255, 128, 0};
    ImageF32 c = lbMotif(8, 4);
    appliquerFond(c, d, nullptr);
    EXPECT_EQ(c.row(1)[0], lbMotif(8, 4).row(1)[0]);
    EXPECT_EQ(c.row(1)[7 * 3], 1.0f);
    // Samples the mask at the centre of pixel (5, 1) in 0 to 1 coordinates. The expected value
    // mixes the stored pixel values directly, m parts photo and 1 - m parts white, with no
    // conversion to linear light.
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
