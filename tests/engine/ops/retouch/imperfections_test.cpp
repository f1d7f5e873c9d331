/*
 * Paints dips of known place, width and depth on an even skin tone and checks what
 * detecterImperfections reports for them. Centres and radii come back as fractions of the picture,
 * so the tests scale them by W or H before comparing with pixels. The refusals change one input at
 * a time around a picture that otherwise gives a spot.
 */
#include "engine/ops/retouch/imperfections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel::engine::ops {
namespace {

// x, y and sigma are in pixels; profondeur is the share of green and blue lost at the centre.
struct ImpPoint {
    double x, y, sigma, profondeur;
};

// Flat skin tone with faint texture and Gaussian dark, slightly red dips.
std::vector<float> impPeau(int w, int h, const std::vector<ImpPoint>& points) {
    std::vector<float> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned products wrap by definition, so the grain repeats on every run; it stays
            // within 0.001 of zero.
            const uint32_t hsh = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
            const float grain = 0.002f * (float(hsh % 1000) / 1000 - 0.5f);
            float r = 0.8f + grain, g = 0.6f + grain, b = 0.5f + grain;
            for (const auto& p : points) {
                const double d2 = (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
                const float k = float(p.profondeur * std::exp(-d2 / (2 * p.sigma * p.sigma)));
                // Red loses half as much: a depth of 0.25 takes green from 0.6 to 0.45 but red
                // from 0.8 to 0.7.
                r *= 1 - 0.5f * k;
                g *= 1 - k;
                b *= 1 - k;
            }
            float* o = rgb.data() + (std::size_t(y) * w + x) * 3;
            o[0] = r, o[1] = g, o[2] = b;
        }
    return rgb;
}

TEST(Imperfections, OneSpotGivesOneFullStrengthEntryWithASkinSource) {
    const int W = 300, H = 240;
    // Face size 500: T = 7, r = 8.4.
    const auto rgb = impPeau(W, H, {{150, 120, 3, 0.25}});
    const std::vector<float> peau(std::size_t(W) * H, 1.f);
    const auto t = detecterImperfections(rgb, W, H, peau, 500.f, nullptr);
    ASSERT_EQ(t.size(), 1u);
    // Pixel 150 has its centre at 150.5; the tolerance allows one pixel of error.
    EXPECT_NEAR(t[0].cx * W, 150.5, 1.01);
    EXPECT_NEAR(t[0].cy * H, 120.5, 1.01);
    EXPECT_DOUBLE_EQ(t[0].score, 1.0);
    const double r = 1.2 * 7;
    EXPECT_NEAR(t[0].rayon * W, r, 1e-5);
    const double dist = std::hypot(t[0].dx, t[0].dy) * W;  // both in widths
    EXPECT_TRUE(std::fabs(dist - 2.8 * r) < 1e-3 || std::fabs(dist - 4 * r) < 1e-3) << dist;

    // Skin limited to a band around the spot: no source fits inside the core.
    std::vector<float> bande(std::size_t(W) * H, 0.f);
    for (int y = 100; y < 140; ++y)
        for (int x = 0; x < W; ++x) bande[std::size_t(y) * W + x] = 1.f;
    std::vector<float> disque(std::size_t(W) * H, 0.f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (std::hypot(x - 150.0, y - 120.0) < 40) disque[std::size_t(y) * W + x] = 1.f;
    // Only the mask differs from the call above: a spot without a usable source is dropped, not
    // returned without one.
    EXPECT_TRUE(detecterImperfections(rgb, W, H, disque, 500.f, nullptr).empty());
}

TEST(Imperfections, CloseSpotsKeepTheUpperOneAndBadInputGivesNothing) {
    const int W = 300, H = 240;
    const std::vector<float> peau(std::size_t(W) * H, 1.f);
    // 2.5 r = 21: of two dips 12 apart only the stronger stays; 40 apart both.
    const auto rgb = impPeau(W, H, {{150, 110, 2, 0.2}, {150, 122, 2, 0.3}});
    const auto t = detecterImperfections(rgb, W, H, peau, 500.f, nullptr);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].cy * H, 122.5, 1.01);
    const auto deux = detecterImperfections(impPeau(W, H, {{150, 100, 2, 0.2}, {150, 140, 2, 0.3}}), W, H, peau,
                                            500.f, nullptr);
    ASSERT_EQ(deux.size(), 2u);
    // The deeper dip comes first although it lies lower, so the order follows strength, not rows.
    EXPECT_NEAR(deux[0].cy * H, 140.5, 1.01);
    EXPECT_LT(deux[1].score, 1.0);

    const auto un = impPeau(W, H, {{150, 120, 3, 0.25}});
    EXPECT_TRUE(detecterImperfections(un, W, H, std::vector<float>(std::size_t(W) * H - 1, 1.f), 500.f, nullptr).empty());
    EXPECT_TRUE(detecterImperfections(std::vector<float>(7 * 7 * 3, 0.5f), 7, 7, std::vector<float>(49, 1.f), 500.f,
                                      nullptr).empty());
    EXPECT_TRUE(detecterImperfections(un, W, H, std::vector<float>(std::size_t(W) * H, 0.9f), 500.f, nullptr).empty());
    // The token is raised before the call and the other inputs are valid, so cancellation alone
    // empties the list.
    const CancelToken stop(true);
    EXPECT_TRUE(detecterImperfections(un, W, H, peau, 500.f, &stop).empty());
}

}  // namespace
}  // namespace vantorel::engine::ops
