/*
 * Checks the texture and clarity stage in three ways. A fake GPU captures the radii and gains
 * handed to it, a plain reference gives the pixels the processor path must match bit for bit, and
 * small synthetic images show the fade, the offset limit and the neutral cases. The gain and
 * radius rules appear both in the parameter table and in the reference, so a change to them has to
 * be made in both places.
 */
#include "engine/ops/detail/texture_clarity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/ops/detail/detail.h"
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
    // Texture scales by 1.1 and clarity by 0.8 per 100. Texture -100 would give -1.1 but stops at
    // -1, and 250 acts as 100.
    const Case cases[] = {{100, 100, 1.1f, 0.8f}, {-100, -100, -1.0f, -0.8f}, {250, -50, 1.1f, -0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        // Cleared so that a value found afterwards must come from this call.
        gpu.presence.reset();
        applyTextureClarity(img, c.texture, c.clarity);
        ASSERT_TRUE(gpu.presence.has_value());
        // The diagonal is about 7211 pixels: 0.004 of it is 28.8, rounded to 29, and 0.02 of it is
        // 144.2, rounded to 144.
        EXPECT_EQ(gpu.presence->textureRadius, 29);
        EXPECT_EQ(gpu.presence->clarityRadius, 144);
        EXPECT_FLOAT_EQ(gpu.presence->textureGain, c.tx);
        EXPECT_FLOAT_EQ(gpu.presence->clarityGain, c.cl);
    }
}

// The stage written plainly: the luma, its tent blurs (a box twice) for
// texture and clarity, then each pixel's faded, limited offset.
ImageF32 presenceReference(const ImageF32& src, double texture, double clarity) {
    const int w = src.width, h = src.height;
    // At gain -1 a pixel lands on its blur; going lower would cross it and invert the contrast.
    // Settings above 100 are not limited here, so the tests that use this reference must stay
    // within 100.
    const float tx = std::max(static_cast<float>(texture) / 100.0f * 1.1f, -1.0f);
    const float cl = std::max(static_cast<float>(clarity) / 100.0f * 0.8f, -1.0f);
    const float diag = std::sqrt(float(w) * float(w) + float(h) * float(h));
    // A radius is at least 1. For 141 x 37 the diagonal is about 145.8, giving radii 1 and 3; for
    // 700 x 300 it is about 761.6, giving 3 and 15.
    const int rt = std::max(1, int(std::lround(diag * 0.004f))), rc = std::max(1, int(std::lround(diag * 0.02f)));
    std::vector<float> Y(std::size_t(w) * h);
    for (std::size_t i = 0; i < Y.size(); ++i) {
        const float* p = &src.data[3 * i];
        // Green is rounded first, then red and blue are fused in. Another order could change the
        // last bit and break the exact comparison.
        Y[i] = std::fma(p[2], 0.0722f, std::fma(p[0], 0.2126f, p[1] * 0.7152f));
    }
    const std::vector<float> bt = boxBlur(boxBlur(Y, w, h, rt), w, h, rt);
    const std::vector<float> bc = boxBlur(boxBlur(Y, w, h, rc), w, h, rc);
    const auto rampe = [](float a) { return a * a * (3.0f - 2.0f * a); };
    ImageF32 out = src;
    for (std::size_t i = 0; i < Y.size(); ++i) {
        const float l = Y[i];
        float o = texture != 0 ? tx * (l - bt[i]) : 0.0f;
        if (clarity != 0) o = o + cl * (l - bc[i]);
        // The fade is 0 at luma 0, full from 0.15 to 0.85, and 0 again at 1. At 0.075 the ramp
        // input is 0.5 and the result is 0.5.
        const float f = rampe(std::clamp(l / 0.15f, 0.0f, 1.0f)) * (1.0f - rampe(std::clamp((l - 0.85f) / 0.15f, 0.0f, 1.0f)));
        // The limit acts on the sum of texture and clarity, and the three channels share the same
        // offset.
        const float u = f * std::clamp(o, -0.35f, 0.35f);
        for (int c = 0; c < 3; ++c) out.data[3 * i + c] = std::clamp(out.data[3 * i + c] + u, 0.0f, 1.0f);
    }
    return out;
}

TEST(TextureClarity, MatchesThePlainFormBitForBit) {
    // One band of rows; then many bands, whose rings of rows wrap, and more
    // columns than one column range.
    for (const auto& taille : {std::pair{141, 37}, std::pair{700, 300}}) {
        const ImageF32 src = noiseImage(taille.first, taille.second, -0.05f, 1.1f);
        for (const auto& reglage : {std::pair{40.0, 0.0}, std::pair{0.0, -60.0}, std::pair{100.0, 80.0}}) {
            const double texture = reglage.first, clarity = reglage.second;
            SCOPED_TRACE(testing::Message() << src.width << "x" << src.height << " " << texture << " " << clarity);
            const ImageF32 out = runOneAndFour(src, [&](ImageF32& im) { applyTextureClarity(im, texture, clarity); });
            EXPECT_TRUE(sameBytes(out, presenceReference(src, texture, clarity)));
        }
    }
}

TEST(TextureClarity, NeutralAndUniformImagesStay) {
    const ImageF32 before = awkwardImage();
    ImageF32 img = before;
    applyTextureClarity(img, 0, 0);
    EXPECT_TRUE(sameBytes(img, before));
    // NaN and infinity count as no setting at all; infinity is not treated as a very large value
    // and limited to 100.
    applyTextureClarity(img, std::nan(""), HUGE_VAL);
    EXPECT_TRUE(sameBytes(img, before));
    ImageF32 flat = pixels(3, 2, {0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f,
                                  0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f, 0.4f, 0.5f, 0.6f});
    const ImageF32 flatBefore = flat;
    // On a uniform image the luma minus its blur has to be exactly 0, borders included, or the
    // bytes would change.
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
    // Red sample of the pixel at the middle of the line, x = 30 and y = 30.
    const std::size_t on = 3 * (30 * w + 30);
    EXPECT_GT(up.data[on], 0.6f);
    // Gain -1 moves the line to its blur, which lies between the grey 0.4 and the line's 0.6.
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
        // The centre is 0.05 darker than its neighbours at either level, so the luma minus its
        // blur is the same in both calls and the ratio of the pushes isolates the fade.
        for (int x = 0; x < 21; ++x)
            for (int c = 0; c < 3; ++c) img.data[3 * x + c] = x == 10 ? level : level + 0.05f;
        ImageF32 out = img;
        applyTextureClarity(out, 50, 0);
        // Sample 30 is the red of pixel 10. Both pushes are negative, so their ratio is positive.
        return out.data[30] - img.data[30];
    };
    const float half = push(0.075f);
    const float full = push(0.5f);
    EXPECT_NEAR(half / full, 0.5f, 0.01f);
}

}  // namespace
}  // namespace vantorel::engine::ops
