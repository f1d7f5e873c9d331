#include "engine/ops/masks/raster_mask_poids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vantorel::engine::ops {
namespace {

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
        for (uint8_t b : m.weights) ASSERT_EQ(b, 64);
        EXPECT_TRUE(m.rustines.empty());
        EXPECT_EQ(m.bord, 0);
    }
    const float q[] = {1.f, 0.5f, -0.2f, NAN, 2.f, 0.2f};
    const RasterMaskData m = rasterMaskFromWeights(q, 6, 1, 0);
    EXPECT_EQ(m.weights, (std::vector<uint8_t>{255, 128, 0, 0, 255, 51}));
    // 3 -> 2 across: cells [0, 1.5) and [1.5, 3); values are not clamped first.
    const float r[] = {1.f, 0.f, 2.f};
    const RasterMaskData d = rasterMaskFromWeights(r, 3, 1, 2);
    ASSERT_EQ(d.width, 2);
    EXPECT_EQ(d.weights[0], 170);  // (1 + 0.5 * 0) / 1.5
    EXPECT_EQ(d.weights[1], 255);  // (0.5 * 0 + 2) / 1.5 >= 1
    EXPECT_TRUE(rasterMaskFromWeights(nullptr, 3, 1, 2).weights.empty());
    EXPECT_TRUE(rasterMaskFromWeights(r, 0, 1, 2).weights.empty());
}

TEST(RasterMaskPoids, FitStopsAtTheFirstFaithfulSize) {
    const int W = 3000, H = 10;
    const std::vector<float> un(std::size_t(W) * H, 1.f), demi(std::size_t(W) * H, 0.5f);
    EXPECT_EQ(rasterMaskFit(un.data(), W, H, 0.001, 1024).width, 256);
    // 128 / 255 errs by about 0.00196 at every size: capped long side.
    const RasterFidelite f = rasterMaskFidelite(demi.data(), W, H, 512);
    EXPECT_NEAR(f.ecartMoyen, 128.0 / 255 - 0.5, 1e-6);
    EXPECT_NEAR(f.biaisCouverture, (128.0 / 255 - 0.5) / 0.5, 1e-5);
    EXPECT_EQ(rasterMaskFit(demi.data(), W, H, 0.001, 1024).width, 1024);
    EXPECT_EQ(rasterMaskFit(demi.data(), 200, 10, 0.001, 1024).width, 200);
}

TEST(RasterMaskPoids, SoftBandWideningAndBoundaryMasks) {
    // A hard edge: no ambiguous pixel in the plane. At full size nothing is
    // ambiguous either; shrunk, bilinear sampling softens the edge.
    const int W = 400, H = 40;
    std::vector<float> bord(std::size_t(W) * H);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) bord[std::size_t(i) * W + j] = j < 201 ? 0.f : 1.f;
    EXPECT_EQ(rasterMaskAireAmbigue(bord.data(), W, H, 1.f / 255), 0);
    EXPECT_EQ(rasterMaskElargissementBande(bord.data(), W, H, 400, 1.f / 255), 1.0);
    EXPECT_EQ(rasterMaskElargissementBande(bord.data(), W, H, 100, 1.f / 255),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(rasterMaskPourDelimitation(bord.data(), W, H, 100, 1.5).width, 400);
    EXPECT_EQ(rasterMaskPourDelimitation(bord.data(), W, H, 1000, 1.5).width, 400);
    EXPECT_TRUE(rasterMaskPourDelimitation(bord.data(), W, H, 0, 1.5).weights.empty());
    // A soft ramp survives shrinking: its band hardly widens.
    std::vector<float> rampe(std::size_t(W) * H);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) rampe[std::size_t(i) * W + j] = float(j) / (W - 1);
    const double b = rasterMaskElargissementBande(rampe.data(), W, H, 200, 1.f / 255);
    EXPECT_NEAR(b, 1.0, 0.02);
    EXPECT_EQ(rasterMaskPourDelimitation(rampe.data(), W, H, 200, 1.5).width, 200);
}

}  // namespace
}  // namespace vantorel::engine::ops
