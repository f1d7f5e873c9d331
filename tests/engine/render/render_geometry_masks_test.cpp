#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/render/render.h"

namespace vantorel::engine {
namespace {

// Left half dark, right half bright: a quarter turn moves the bright half
// to the bottom.
ImageBuffer rgmHalves(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) src.pixels[(std::size_t(y) * w + x) * 3 + c] = x < w / 2 ? 4000 : 40000;
    return src;
}

uint8_t rgmByte(const RenderOutput& out, int x, int y) { return out.rgb[(std::size_t(y) * out.width + x) * 3]; }

TEST(RenderGeometry, TheGeometryStageTurnsAndCropsThePicture) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    const ImageBuffer src = rgmHalves(40, 24);
    DevelopParams p;
    p.geometry.quarterTurns = 1;
    p.geometry.cropBottom = 0.5;
    const RenderOutput out = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_EQ(out.width, 24);
    ASSERT_EQ(out.height, 20);  // the top half of the turned 24 x 40 picture
    // A clockwise turn puts the dark left half on top.
    const RenderOutput plain = render(src, DevelopParams{}, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr,
                                      nullptr);
    EXPECT_EQ(rgmByte(out, 12, 5), rgmByte(plain, 5, 5));
    EXPECT_LT(rgmByte(out, 12, 5), rgmByte(plain, 30, 5));
}

}  // namespace
}  // namespace vantorel::engine
