/*
 * Checks through whole renders that geometry settings turn and crop the picture and that a local
 * mask acts while it is visible and not when hidden. Both tests compare bytes of the result with a
 * render of the same source under default settings, so no expected value has to account for the
 * tone curve. A RowPool of size 1 is put in scope first and covers the renders that follow.
 */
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

// Red stands for all three channels, which are equal in these sources.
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
    // After the turn, output (12, 5) comes from source column 5, in the dark half. The source row
    // does not matter because each half is uniform.
    EXPECT_EQ(rgmByte(out, 12, 5), rgmByte(plain, 5, 5));
    EXPECT_LT(rgmByte(out, 12, 5), rgmByte(plain, 30, 5));
}

TEST(RenderMasks, TheMasksStageAppliesVisibleMasks) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    ImageBuffer src = rgmHalves(40, 24);
    // Only the size of the source is kept; on a flat grey, a difference can come from the mask
    // alone.
    for (auto& v : src.pixels) v = 8000;
    DevelopParams p;
    LocalMask m;
    m.type = LocalMask::Type::Radial;
    m.rx = 0.2;
    m.ry = 0.2;
    m.feather = -1;
    m.adjust.exposure = 1;
    p.masks = {m};
    const RenderOutput out = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    const RenderOutput plain = render(src, DevelopParams{}, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr,
                                      nullptr);
    ASSERT_EQ(out.width, 40);
    EXPECT_GT(rgmByte(out, 20, 12), rgmByte(plain, 20, 12) + 20);  // the centre is selected
    EXPECT_EQ(rgmByte(out, 1, 1), rgmByte(plain, 1, 1));          // a corner is not
    // The mask stays in the list, so this covers the visible flag and not an empty list.
    p.masks[0].visible = false;
    const RenderOutput hidden = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_EQ(hidden.rgb, plain.rgb);
}

}  // namespace
}  // namespace vantorel::engine
