/*
 * Checks how a plane of float weights is shrunk into a byte mask and how much that shrinking
 * widens the soft band between empty and full. reductionDirecte and elargissementDirect compute
 * both results the slow way, and the first test demands identical results from the library on
 * discs, squares and noise. The other tests use small planes with results worked out by hand:
 * sizes, rounding, the choice of a faithful size, and the fallback for masks with sharp edges.
 */
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/ops/masks/raster_mask_sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <limits>
#include <vector>

namespace vantorel::engine::ops {
namespace {

// The shrink and the band measure written directly (every input pixel of
// every cell, every pixel sampled one by one): the library's must give the
// same bytes and the same ratio, bit for bit.
uint8_t octetDirect(double v) { return !(v > 0) ? 0 : v >= 1 ? 255 : uint8_t(std::lround(v * 255)); }

// Averages the plane over output cells, weighting each input pixel by the area it shares with the
// cell. The order of the sums matters, because the comparison with the library is exact.
RasterMaskData reductionDirecte(const float* v, int W, int H, int maxSide) {
    RasterMaskData m;
    int Wo = W, Ho = H;
    const int L = std::max(W, H);
    // The size only ever goes down: a limit below 1 or not smaller than the long side keeps the
    // plane as it is.
    if (maxSide >= 1 && maxSide < L) {
        const double f = double(maxSide) / L;
        // Rounding can reach 0 on thin planes, so each side is at least 1: 1x5000 limited to 100
        // becomes 1x100. 300x200 limited to 100 becomes 100x67.
        Wo = std::min(maxSide, std::max(1, int(std::lround(f * W))));
        Ho = std::min(maxSide, std::max(1, int(std::lround(f * H))));
    }
    m.width = Wo, m.height = Ho;
    m.weights.resize(std::size_t(Wo) * Ho);
    const double sx = double(W) / Wo, sy = double(H) / Ho;
    for (int io = 0; io < Ho; ++io)
        for (int jo = 0; jo < Wo; ++jo) {
            const double y0 = io * sy, y1 = (io + 1) * sy, x0 = jo * sx, x1 = (jo + 1) * sx;
            double somme = 0, aire = 0;
            // y0 is never negative, so the cast rounds down to the first row touched. The upper
            // end is limited to H in case rounding pushes y1 just past the plane.
            for (int i = int(y0); i < std::min(int(std::ceil(y1)), H); ++i) {
                const double oy = std::min(y1, double(i + 1)) - std::max(y0, double(i));
                if (oy <= 0) continue;
                for (int j = int(x0); j < std::min(int(std::ceil(x1)), W); ++j) {
                    const double ox = std::min(x1, double(j + 1)) - std::max(x0, double(j));
                    if (ox <= 0) continue;
                    somme += double(v[std::size_t(i) * W + j]) * ox * oy;
                    aire += ox * oy;
                }
            }
            // At unchanged size the values are converted directly, without the average. A cell
            // with no area gives 0 instead of a division by zero.
            m.weights[std::size_t(io) * Wo + jo] = Wo == W && Ho == H ? octetDirect(v[std::size_t(io) * W + jo])
                                                   : aire > 0         ? octetDirect(somme / aire)
                                                                      : 0;
        }
    return m;
}

// Samples the shrunk mask at each original pixel centre and returns the number of pixels in the
// soft band divided by the number in the plane itself. A result of 1 means that shrinking did not
// widen the band.
double elargissementDirect(const float* v, int W, int H, int maxSide, float t) {
    const RasterMaskData m = reductionDirecte(v, W, H, maxSide);
    int64_t nm = 0, np = 0;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const float s = sampleRasterMask(m, (float(j) + 0.5f) / float(W), (float(i) + 0.5f) / float(H));
            // Both bounds are strict, so a pixel at exactly t or 1 - t does not count as soft.
            nm += s > t && s < 1.f - t;
            const float x = v[std::size_t(i) * W + j];
            // Clamps to 0..1 and turns NaN into 0, since any comparison with NaN is false.
            const float c = x > 0.f ? std::min(x, 1.f) : 0.f;
            np += c > t && c < 1.f - t;
        }
    // With no soft pixel in the plane there is no ratio: infinity says that shrinking created a
    // band, 1 that there is still none.
    if (np > 0) return double(nm) / double(np);
    return nm > 0 ? std::numeric_limits<double>::infinity() : 1.0;
}

TEST(RasterMaskPoids, ShrinkAndBandMatchTheirDirectForms) {
    std::mt19937 alea(7);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    struct Plan {
        const char* nom;
        int w, h;
        std::vector<float> v;
    };
    std::vector<Plan> plans;
    // A soft disc (large empty and full areas), a hard-edged square with
    // noise in one corner, and pure noise with NaN and out-of-range values.
    for (auto [w, h] : {std::pair{700, 467}, std::pair{333, 500}}) {
        // The edge has radius 150 and is 6 pixels wide: 1 at 147 from the middle, 0.5 at 150 and 0
        // at 153.
        Plan p{"disque", w, h, std::vector<float>(std::size_t(w) * h)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.v[std::size_t(y) * w + x] =
                    float(std::clamp(0.5 + (150 - std::hypot(x - w / 2.0, y - h / 2.0)) / 6, 0.0, 1.0));
        plans.push_back(p);
        Plan c{"carre", w, h, std::vector<float>(std::size_t(w) * h, 0.f)};
        for (int y = h / 4; y < h / 2; ++y)
            for (int x = w / 4; x < w / 2; ++x) c.v[std::size_t(y) * w + x] = 1.f;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) c.v[std::size_t(y) * w + x] = u(alea);
        plans.push_back(c);
    }
    Plan bruit{"bruit", 257, 129, std::vector<float>(257 * 129)};
    for (float& x : bruit.v) x = u(alea);
    // One NaN among the noise: it spreads through the average of its cell, and that cell must come
    // out as 0.
    bruit.v[5] = NAN;
    plans.push_back(bruit);
    // 512 shrinks the 700-wide planes but leaves the 333x500 ones at full size, and 0 sets no
    // limit, so both the averaging and the direct conversion are compared.
    for (const Plan& p : plans)
        for (int cote : {64, 100, 256, 384, 512, 0}) {
            SCOPED_TRACE(testing::Message() << p.nom << " " << p.w << "x" << p.h << " -> " << cote);
            const RasterMaskData a = rasterMaskFromWeights(p.v.data(), p.w, p.h, cote);
            const RasterMaskData b = reductionDirecte(p.v.data(), p.w, p.h, cote);
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            EXPECT_EQ(a.weights, b.weights);
            for (float t : {1.0f / 255.0f, 0.1f, 0.0f}) {
                const double e = rasterMaskElargissementBande(p.v.data(), p.w, p.h, cote, t);
                const double d = elargissementDirect(p.v.data(), p.w, p.h, cote, t);
                if (std::isinf(d))
                    EXPECT_TRUE(std::isinf(e)) << t;
                else
                    EXPECT_EQ(e, d) << t;
            }
        }
}

TEST(RasterMaskPoids, SizesQuantisationAndAreaAverage) {
    struct Case {
        int w, h, maxSide, wo, ho;
    };
    const Case cases[] = {{300, 200, 100, 100, 67}, {1, 5000, 100, 1, 100}, {40, 30, 0, 40, 30}, {40, 30, 64, 40, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.maxSide);
        const std::vector<float> v(std::size_t(c.w) * c.h, 0.25f);
        const RasterMaskData m = rasterMaskFromWeights(v.data(), c.w, c.h, c.maxSide);
        EXPECT_EQ(m.width, c.wo);
        EXPECT_EQ(m.height, c.ho);
        ASSERT_EQ(m.weights.size(), std::size_t(c.wo) * c.ho);
        // 0.25 * 255 = 63.75 rounds to 64, and averaging a constant plane must not change it at
        // any size.
        for (uint8_t b : m.weights) ASSERT_EQ(b, 64);
        EXPECT_TRUE(m.rustines.empty());
        EXPECT_EQ(m.bord, 0);
    }
    // 0.5 * 255 = 127.5 rounds away from zero to 128. Negative values and NaN become 0, values
    // above 1 become 255.
    const float q[] = {1.f, 0.5f, -0.2f, NAN, 2.f, 0.2f};
    const RasterMaskData m = rasterMaskFromWeights(q, 6, 1, 0);
    EXPECT_EQ(m.weights, (std::vector<uint8_t>{255, 128, 0, 0, 255, 51}));
    // 3 -> 2 across: cells [0, 1.5) and [1.5, 3); values are not clamped first.
    const float r[] = {1.f, 0.f, 2.f};
    const RasterMaskData d = rasterMaskFromWeights(r, 3, 1, 2);
    ASSERT_EQ(d.width, 2);
    EXPECT_EQ(d.weights[0], 170);  // (1 + 0.5 * 0) / 1.5
    EXPECT_EQ(d.weights[1], 255);  // (0.5 * 0 + 2) / 1.5 >= 1
    // A null plane or a zero side gives a mask without weights.
    EXPECT_TRUE(rasterMaskFromWeights(nullptr, 3, 1, 2).weights.empty());
    EXPECT_TRUE(rasterMaskFromWeights(r, 0, 1, 2).weights.empty());
}

TEST(RasterMaskPoids, FitStopsAtTheFirstFaithfulSize) {
    const int W = 3000, H = 10;
    const std::vector<float> un(std::size_t(W) * H, 1.f), demi(std::size_t(W) * H, 0.5f);
    // A plane of ones converts without error, so the search stops at 256 although the limit is
    // 1024.
    EXPECT_EQ(rasterMaskFit(un.data(), W, H, 0.001, 1024).width, 256);
    // 128 / 255 errs by about 0.00196 at every size: capped long side.
    const RasterFidelite f = rasterMaskFidelite(demi.data(), W, H, 512);
    EXPECT_NEAR(f.ecartMoyen, 128.0 / 255 - 0.5, 1e-6);
    // The coverage bias is relative to the plane's mean: about 0.00196 / 0.5 = 0.0039.
    EXPECT_NEAR(f.biaisCouverture, (128.0 / 255 - 0.5) / 0.5, 1e-5);
    // The error of 0.00196 exceeds the tolerance of 0.001 at each size, so the search ends at the
    // limit, or at the plane's own 200 when that is smaller.
    EXPECT_EQ(rasterMaskFit(demi.data(), W, H, 0.001, 1024).width, 1024);
    EXPECT_EQ(rasterMaskFit(demi.data(), 200, 10, 0.001, 1024).width, 200);
}

TEST(RasterMaskPoids, SoftBandWideningAndBoundaryMasks) {
    // A hard edge: no ambiguous pixel in the plane. At full size nothing is
    // ambiguous either; shrunk, bilinear sampling softens the edge.
    const int W = 400, H = 40;
    std::vector<float> bord(std::size_t(W) * H);
    // The edge at column 201 falls inside a cell when 400 is shrunk to 100: cell 50 covers columns
    // 200 to 203 and averages to 0.75.
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) bord[std::size_t(i) * W + j] = j < 201 ? 0.f : 1.f;
    EXPECT_EQ(rasterMaskAireAmbigue(bord.data(), W, H, 1.f / 255), 0);
    EXPECT_EQ(rasterMaskElargissementBande(bord.data(), W, H, 400, 1.f / 255), 1.0);
    EXPECT_EQ(rasterMaskElargissementBande(bord.data(), W, H, 100, 1.f / 255),
              std::numeric_limits<double>::infinity());
    // The widening at 100 is infinite and so above the accepted 1.5, which brings back the full
    // 400. A limit of 0 gives an empty mask here, whereas rasterMaskFromWeights takes it as no
    // limit.
    EXPECT_EQ(rasterMaskPourDelimitation(bord.data(), W, H, 100, 1.5).width, 400);
    EXPECT_EQ(rasterMaskPourDelimitation(bord.data(), W, H, 1000, 1.5).width, 400);
    EXPECT_TRUE(rasterMaskPourDelimitation(bord.data(), W, H, 0, 1.5).weights.empty());
    // A soft ramp survives shrinking: its band hardly widens.
    std::vector<float> rampe(std::size_t(W) * H);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) rampe[std::size_t(i) * W + j] = float(j) / (W - 1);
    const double b = rasterMaskElargissementBande(rampe.data(), W, H, 200, 1.f / 255);
    EXPECT_NEAR(b, 1.0, 0.02);
    // The ratio near 1 is below 1.5, so the shrunk size of 200 is kept.
    EXPECT_EQ(rasterMaskPourDelimitation(rampe.data(), W, H, 200, 1.5).width, 200);
}

}  // namespace
}  // namespace vantorel::engine::ops
