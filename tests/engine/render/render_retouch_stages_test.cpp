/*
 * Runs whole renders on a grey image, dark on the left and bright on the right, and checks that
 * heals, generative fills and portrait brightening change a pixel they cover and leave a distant
 * one alone. Each test first renders the same source with default settings and compares single
 * bytes with that result, so the expectations do not depend on the exact default tones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/render/render.h"

namespace vantorel::engine {
namespace {

// The split is at w / 2: at width 40, columns 0 to 19 hold 4000 and columns 20 to 39 hold 40000.
ImageBuffer rrsHalves(int w, int h) {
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

uint8_t rrsByte(const RenderOutput& out, int x, int y) { return out.rgb[(std::size_t(y) * out.width + x) * 3]; }

TEST(RenderRetouch, HealsAndGenerativeFillsActInTheRender) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    const ImageBuffer src = rrsHalves(40, 24);
    const RenderOutput plain = render(src, DevelopParams{}, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr,
                                      nullptr);
    DevelopParams p;
    HealSpot s;
    s.mode = 0;
    // Positions are fractions of the image: the centre is 0.25 * 40 = 10 across and 0.5 * 24 = 12
    // down, and dx puts the source 20 columns further right, at x = 30.
    s.cx = 0.25;
    s.cy = 0.5;
    s.radius = 0.1;
    s.dx = 0.5;
    s.dy = 0;
    // Without feathering the centre is a full copy, so the bytes can be compared for equality.
    s.feather = 0;
    p.heals = {s};
    const RenderOutput healed = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_EQ(rrsByte(healed, 10, 12), rrsByte(plain, 30, 12));  // the bright source copied over the dark side
    EXPECT_EQ(rrsByte(healed, 1, 1), rrsByte(plain, 1, 1));

    DevelopParams g;
    GenFillSettings f;
    f.side = 1;
    // One white pixel stretched over a window that starts at x = 2, y = 2.4: (5, 5) is inside it,
    // (1, 20) is not.
    f.px = {255, 255, 255};
    f.wx = 0.05;
    f.wy = 0.1;
    f.ws = 0.2;
    g.genFills = {f};
    const RenderOutput filled = render(src, g, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_GT(rrsByte(filled, 5, 5), rrsByte(plain, 5, 5) + 50);
    EXPECT_EQ(rrsByte(filled, 1, 20), rrsByte(plain, 1, 20));
}

TEST(RenderRetouch, PortraitBrighteningActsInTheMasksStage) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    const ImageBuffer src = rrsHalves(40, 24);
    const RenderOutput plain = render(src, DevelopParams{}, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr,
                                      nullptr);
    DevelopParams p;
    p.portrait.visages = 1;
    p.portrait.eclairer = 100;
    // The box covers the left half, so x = 10 brightens and x = 30 must not change.
    p.portrait.boite = {0.0, 0.0, 0.5, 1.0};
    p.portrait.echelle = 0.3;
    p.portrait.visage.width = 2;
    p.portrait.visage.height = 2;
    p.portrait.visage.weights.assign(4, 255);
    const RenderOutput out = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_GT(rrsByte(out, 10, 12), rrsByte(plain, 10, 12) + 10);
    EXPECT_EQ(rrsByte(out, 30, 12), rrsByte(plain, 30, 12));
}

}  // namespace
}  // namespace vantorel::engine
