/*
 * Renders small synthetic frames and checks halation, diffusion, grain, flat field and lens
 * vignetting by their effect on the output bytes. Each test builds a frame with rgfCarre, in some
 * cases flattens it to one grey, renders it with rgfRendu under default settings and again with
 * the setting under test, then compares the results. Where an effect is local, points inside and
 * outside its reach are read, so that a missing effect and a leaking one both show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/render/render.h"

namespace vantorel::engine {
namespace {

// A dark frame with a bright square in its middle.
ImageBuffer rgfCarre(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The square is 10 pixels wide: in an 80 x 60 frame it covers columns 35 to 44 and
            // rows 25 to 34, so column 45, read by the halation test, is the first one outside it.
            const bool clair = x >= w / 2 - 5 && x < w / 2 + 5 && y >= h / 2 - 5 && y < h / 2 + 5;
            for (int c = 0; c < 3; ++c) src.pixels[(std::size_t(y) * w + x) * 3 + c] = clair ? 60000 : 2000;
        }
    return src;
}

int rgfOctet(const RenderOutput& out, int x, int y, int c) { return out.rgb[(std::size_t(y) * out.width + x) * 3 + c]; }

RenderOutput rgfRendu(const ImageBuffer& src, const DevelopParams& p) {
    return render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
}

TEST(RenderGlow, HalationAndDiffusionStagesAndTheirMaskForms) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    const ImageBuffer src = rgfCarre(80, 60);
    const RenderOutput plain = rgfRendu(src, DevelopParams{});
    DevelopParams h;
    h.halation.amount = 100;
    const RenderOutput halo = rgfRendu(src, h);
    // Red-orange around the square, nothing far away.
    EXPECT_GT(rgfOctet(halo, 45, 30, 0), rgfOctet(plain, 45, 30, 0) + 2);
    // Comparing the increases, not the levels, proves the tint, because the source itself is grey.
    EXPECT_GT(rgfOctet(halo, 45, 30, 0) - rgfOctet(plain, 45, 30, 0),
              rgfOctet(halo, 45, 30, 2) - rgfOctet(plain, 45, 30, 2));
    EXPECT_EQ(rgfOctet(halo, 2, 2, 0), rgfOctet(plain, 2, 2, 0));
    DevelopParams d;
    d.diffusion.amount = 100;
    // Column 50 lies six pixels past the last column of the square, so light has to spread to
    // reach it.
    EXPECT_GT(rgfOctet(rgfRendu(src, d), 50, 30, 1), rgfOctet(plain, 50, 30, 1) + 3);

    // The same effect through a mask covering the whole frame.
    DevelopParams m;
    LocalMask lm;
    lm.type = LocalMask::Type::Radial;
    lm.rx = 2;
    lm.ry = 2;
    lm.feather = -1;
    lm.effets.halation.amount = 100;
    m.masks = {lm};
    const RenderOutput masque = rgfRendu(src, m);
    EXPECT_GT(rgfOctet(masque, 45, 30, 0), rgfOctet(plain, 45, 30, 0) + 2);
}

// A mask carrying grain shows the photo's grain pattern inside it and
// leaves the rest of the frame as it was.
TEST(RenderGrain, TheGrainStageAppliesTheMasksGrainInsideThemOnly) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    constexpr int w = 96, h = 64;
    ImageBuffer src = rgfCarre(w, h);
    for (auto& v : src.pixels) v = 12000;
    LocalMask lm;  // the left half
    lm.type = LocalMask::Type::Raster;
    lm.raster.width = w;
    lm.raster.height = h;
    lm.raster.weights.resize(std::size_t(w) * h);
    // Weights are 255 or 0 with no ramp, which lets the test demand grain on one side and exact
    // bytes on the other.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) lm.raster.weights[std::size_t(y) * w + x] = x < w / 2 ? 255 : 0;
    lm.effets.grain = {80, 40, 50, 0, 30};
    for (const int version : {3, 4}) {  // grain in pixels, then in units of the long edge
        SCOPED_TRACE(version);
        DevelopParams neutre;
        neutre.renderVersion = version;
        const RenderOutput plain = rgfRendu(src, neutre);
        DevelopParams m = neutre;
        m.masks = {lm};
        const RenderOutput masque = rgfRendu(src, m);
        DevelopParams global = neutre;
        // The photo must carry the same five grain values as the mask, or the two patterns could
        // not be compared.
        global.grain = {80, 40, 50, 0, 30};
        const RenderOutput photo = rgfRendu(src, global);
        // Without visible grain in the photo, the comparisons below would prove nothing.
        ASSERT_NE(photo.rgb, plain.rgb);
        ASSERT_EQ(masque.rgb.size(), plain.rgb.size());
        int grainees = 0, ecart = 0, dehors = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    if (x < w / 2) {
                        grainees += rgfOctet(masque, x, y, c) != rgfOctet(plain, x, y, c);
                        ecart = std::max(ecart, std::abs(rgfOctet(masque, x, y, c) - rgfOctet(photo, x, y, c)));
                    } else {
                        dehors += rgfOctet(masque, x, y, c) != rgfOctet(plain, x, y, c);
                    }
                }
        // The half has 48 x 64 x 3 = 9216 samples and the bound is 3072. Grain can be too weak to
        // move a byte, so not every sample is required to change.
        EXPECT_GT(grainees, w * h / 2);  // a third of the half's samples
        EXPECT_LE(ecart, 1);         // the photo's pattern
        EXPECT_EQ(dehors, 0);
    }
}

TEST(RenderFlatField, TheFlatFieldStageDividesByTheModel) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    ImageBuffer src = rgfCarre(40, 30);
    for (auto& v : src.pixels) v = 8000;
    DevelopParams p;
    p.lcc.enabled = true;
    // Only the first coefficient of each channel is set, which gives a uniform model: 8000 / 0.5 =
    // 16000, the value rendered directly below for an exact comparison.
    p.lcc.coefR[0] = p.lcc.coefG[0] = p.lcc.coefB[0] = 0.5;  // a frame at half its light: doubled
    const RenderOutput plain = rgfRendu(src, DevelopParams{});
    const RenderOutput out = rgfRendu(src, p);
    for (auto& v : src.pixels) v = 16000;
    const RenderOutput double_ = rgfRendu(src, DevelopParams{});
    EXPECT_NE(out.rgb, plain.rgb);
    EXPECT_EQ(out.rgb, double_.rgb);
}

}  // namespace
}  // namespace vantorel::engine

namespace vantorel::engine {
namespace {

TEST(RenderOptics, TheOpticsStageCorrectsThroughTheEmbeddedTables) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    ImageBuffer src = rgfCarre(40, 30);
    for (auto& v : src.pixels) v = 8000;
    DevelopParams p;
    p.lens.enabled = true;
    p.lens.embarquee.avecVignetage = true;
    p.lens.embarquee.vignetage = {1, 0, 0, 0, 0};
    const RenderOutput plain = rgfRendu(src, DevelopParams{});
    const RenderOutput out = rgfRendu(src, p);
    EXPECT_GT(rgfOctet(out, 0, 0, 1), rgfOctet(plain, 0, 0, 1) + 10);  // corner doubled
    // The centre of a 40 x 30 frame falls between pixels, so (20, 15) is slightly off it and one
    // level of difference is tolerated.
    EXPECT_LE(std::abs(rgfOctet(out, 20, 15, 1) - rgfOctet(plain, 20, 15, 1)), 1);
}

}  // namespace
}  // namespace vantorel::engine
