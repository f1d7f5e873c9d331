#include "engine/ops/detail/texture_clarity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine::ops {
namespace {

using namespace pointtest;

class TextureGpu : public GpuFixture {};

TEST_F(TextureGpu, ParametersOfAFullSizeImage) {
    gpu.accept = {"presence-direct"};
    ImageF32 img(6000, 4000);
    struct Case {
        double texture, clarity;
        float tx, cl;
    };
    const Case cases[] = {{100, 100, 1.1f, 0.8f}, {-100, -100, -1.0f, -0.8f}, {250, -50, 1.1f, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        gpu.presence.reset();
        applyTextureClarity(img, c.texture, c.clarity);
        ASSERT_TRUE(gpu.presence.has_value());
        EXPECT_EQ(gpu.presence->textureRadius, 29);
        EXPECT_EQ(gpu.presence->clarityRadius, 144);
        EXPECT_FLOAT_EQ(gpu.presence->textureGain, c.tx);
        EXPECT_FLOAT_EQ(gpu.presence->clarityGain, c.cl);
    }
}

TEST(TextureClarity, NeutralAndUniformImagesStay) {
    const ImageF32 before = awkwardImage();
    ImageF32 img = before;
    applyTextureClarity(img, 0, 0);
    EXPECT_TRUE(sameBytes(img, before));
    applyTextureClarity(img, std::nan(""), HUGE_VAL);
    EXPECT_TRUE(sameBytes(img, before));
    ImageF32 flat = pixels(3, 2, {0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f,
                                  0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f});
    const ImageF32 flatBefore = flat;
    applyTextureClarity(flat, 100, -100);
    EXPECT_TRUE(sameBytes(flat, flatBefore));
}

TEST(TextureClarity, FadeLimitAndNoInversion) {
    // A thin bright line on grey: texture lifts it, negative texture only
    // flattens it towards the blur and never crosses it.
    const int w = 61, h = 61;
    auto lineImage = [&](float base, float line) {
        ImageF32 img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) img.data[3 * (y * w + x) + c] = x == 30 ? line : base;
        return img;
    };
    const ImageF32 src = lineImage(0.4f, 0.6f);
    const ImageF32 up = runOneAndFour(src, [](ImageF32& im) { applyTextureClarity(im, 100, 100); });
    const ImageF32 down = runOneAndFour(src, [](ImageF32& im) { applyTextureClarity(im, -100, 0); });
    const std::size_t on = 3 * (30 * w + 30);
    EXPECT_GT(up.data[on], 0.6f);
    EXPECT_LT(down.data[on], 0.6f);
    EXPECT_GT(down.data[on], 0.4f);
    for (std::size_t i = 0; i < src.data.size(); ++i) ASSERT_LE(std::fabs(up.data[i] - src.data[i]), 0.35f + 1e-6f);
    // Luma 0 and luma 1 receive nothing.
    const ImageF32 black = lineImage(0.0f, 1.0f);
    const ImageF32 out = runOneAndFour(black, [](ImageF32& im) { applyTextureClarity(im, 100, 100); });
    EXPECT_TRUE(sameBytes(out, black));
}

TEST(TextureClarity, HalfRampAtLuma0075) {
    // A dark pixel of luma 0.075 beside brighter ones gets half the push of
    // the same pixel once the fade is full (luma 0.15 and above).
    auto push = [](float level) {
        ImageF32 img(21, 1);
        for (int x = 0; x < 21; ++x)
            for (int c = 0; c < 3; ++c) img.data[3 * x + c] = x == 10 ? level : level + 0.05f;
        ImageF32 out = img;
        applyTextureClarity(out, 50, 0);
        return out.data[30] - img.data[30];
    };
    const float half = push(0.075f);
    const float full = push(0.5f);
    EXPECT_NEAR(half / full, 0.5f, 0.01f);
}

}  // namespace
}  // namespace vantorel::engine::ops
