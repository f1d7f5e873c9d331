/*
 * Paints dark Gaussian dips on a synthetic sky and checks what the dust detector reports for them.
 * The sky is computed from coordinates alone, so each run sees the same pixels. Dips are placed in
 * pixel indices while detected spots come back as fractions of the picture, and the checks convert
 * between the two. The same detection is then driven from a 16-bit image, which is first reduced
 * to a smaller plane.
 */
#include "engine/ops/retouch/poussieres.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel::engine::ops {
namespace {

struct Tache {
    // Position and sigma are in pixels; profondeur is the share of light removed at the centre, so
    // 0.12 leaves 88 % of the sky there.
    double x, y, sigma, profondeur;
};

// A smooth sky (a gentle gradient with faint deterministic noise) with
// Gaussian dark dips.
std::vector<float> ciel(int w, int h, const std::vector<Tache>& taches) {
    std::vector<float> p(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t hsh = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
            // The noise stays within 0.00075 either way, far below the weakest dip used here,
            // about 0.08 x 0.6 = 0.05.
            double v = 0.55 + 0.1 * x / w + 0.0015 * (double(hsh % 1000) / 1000 - 0.5);
            for (const auto& t : taches) {
                const double d2 = (x - t.x) * (x - t.x) + (y - t.y) * (y - t.y);
                // Dips multiply, so overlapping ones deepen each other without driving the value
                // below zero.
                v *= 1 - t.profondeur * std::exp(-d2 / (2 * t.sigma * t.sigma));
            }
            p[std::size_t(y) * w + x] = float(v);
        }
    return p;
}

TEST(Poussieres, FindsRoundDipsWithSourcesAtTheStatedDistances) {
    const int W = 400, H = 300;
    const std::vector<Tache> taches = {{100, 80, 2.5, 0.12}, {300, 200, 2.0, 0.08}, {250, 90, 3.0, 0.10}};
    const auto spots = detecterPoussieres(ciel(W, H, taches), W, H, nullptr);
    ASSERT_EQ(spots.size(), taches.size());
    for (const auto& t : taches) {
        SCOPED_TRACE(t.x);
        // Pixel centres lie at index + 0.5: pixel 100 of 400 is reported near 100.5 / 400 =
        // 0.25125, hence the 0.5 taken off.
        const auto it = std::find_if(spots.begin(), spots.end(), [&](const Poussiere& s) {
            return std::hypot(s.cx * W - 0.5 - t.x, s.cy * H - 0.5 - t.y) < 1.0;
        });
        ASSERT_NE(it, spots.end());
        EXPECT_GT(it->contraste, 0.015);
        EXPECT_LT(it->contraste, t.profondeur);
        // r = 2t + 1.5 with t >= 1; the source sits 2.6 r or 3.6 r away along a multiple of 45 degrees.
        const double r = it->rayon * W;
        EXPECT_GE(r, 3.5);
        // Both offsets are fractions of the width, unlike cy, which is a fraction of the height.
        const double dist = std::hypot(it->dx, it->dy) * W;
        EXPECT_TRUE(std::fabs(dist - 2.6 * r) < 1e-6 || std::fabs(dist - 3.6 * r) < 1e-6) << dist / r;
        const double ang = std::atan2(it->dy, it->dx) / (M_PI / 4);
        EXPECT_NEAR(ang, std::round(ang), 1e-6);
    }
    // Strongest first.
    EXPECT_NEAR(spots[0].cx * W - 0.5, 100, 1.0);

    const auto heals = correctifsPoussieres(spots);
    ASSERT_EQ(heals.size(), spots.size());
    EXPECT_EQ(heals[1].mode, 1);
    EXPECT_EQ(heals[1].render, 2);
    EXPECT_EQ(heals[1].radius, spots[1].rayon);
    EXPECT_EQ(heals[1].dy, spots[1].dy);
    EXPECT_EQ(heals[1].feather, 0.5);
    EXPECT_TRUE(correctifsPoussieres({}).empty());
}

TEST(Poussieres, RejectsLinesEdgeSpotsNeighboursAndFlatImages) {
    const int W = 400, H = 300;
    struct Case {
        const char* nom;
        std::vector<Tache> taches;
        std::size_t attendu;
    };
    std::vector<Tache> ligne;
    // Steps of 2 pixels at sigma 1.5 melt the 81 dips into one continuous dark line.
    for (int x = 120; x <= 280; x += 2) ligne.push_back({double(x), 150, 1.5, 0.10});
    const Case cases[] = {
        {"flat", {}, 0},
        {"line", ligne, 0},
        {"on the edge", {{0, 150, 2.5, 0.12}}, 0},
        {"two close", {{200, 150, 2.5, 0.12}, {213, 150, 2.5, 0.08}}, 1},
        {"two apart", {{200, 150, 2.5, 0.12}, {240, 150, 2.5, 0.08}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(detecterPoussieres(ciel(W, H, c.taches), W, H, nullptr).size(), c.attendu);
    }
    const CancelToken stop(true);
    EXPECT_TRUE(detecterPoussieres(ciel(W, H, {{100, 80, 2.5, 0.12}}), W, H, &stop).empty());
    EXPECT_TRUE(detecterPoussieres(std::vector<float>(31 * 40, 0.5f), 31, 40, nullptr).empty());
}

TEST(Poussieres, SixteenBitImagesAreReducedByWholeBlocks) {
    // 6000 wide: blocks of 2. A 100 x 20 image is too low.
    ImageBuffer petit;
    petit.width = 100;
    petit.height = 20;
    petit.pixels.assign(100 * 20 * 3, 30000);
    EXPECT_TRUE(detecterPoussieres(petit, nullptr).empty());
    ImageBuffer court = petit;
    // The buffer still holds 6000 values where 100 x 40 x 3 = 12000 are needed.
    court.height = 40;
    EXPECT_TRUE(detecterPoussieres(court, nullptr).empty());  // buffer of the wrong size

    // A dip drawn on a 6000 x 64 image comes back at the same place on the
    // 3000 x 32 plane.
    const int W = 6000, H = 64;
    const std::vector<float> p = ciel(W / 2, H / 2, {});
    ImageBuffer img;
    img.width = W;
    img.height = H;
    img.pixels.resize(std::size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double v = p[std::size_t(y / 2) * (W / 2) + x / 2];
            // Centre (1200, 32) with sigma 5 becomes (600, 16) with sigma 2.5 after halving.
            const double d2 = (x - 1200.0) * (x - 1200.0) + (y - 32.0) * (y - 32.0);
            v *= 1 - 0.15 * std::exp(-d2 / (2 * 5.0 * 5.0));
            // v stays under 0.66, so the linear value fits 16 bits without wrapping.
            const uint16_t lin = uint16_t(std::lround(std::pow(v, 2.2) * 65535));
            for (int c = 0; c < 3; ++c) img.pixels[(std::size_t(y) * W + x) * 3 + c] = lin;
        }
    const auto spots = detecterPoussieres(img, nullptr);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_NEAR(spots[0].cx * W, 1200, 3);
    EXPECT_NEAR(spots[0].cy * H, 32, 3);
}

}  // namespace
}  // namespace vantorel::engine::ops
