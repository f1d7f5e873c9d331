// Zoom tiles: crops, faithfulness, the tone context of the whole image and
// stitched tiles against the full render.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/render/render.h"
#include "engine/render/zoom_tiles.h"

namespace vantorel::engine {
namespace {

// Tests rendering a picture tile by tile at full zoom. cropBuffer cuts the tile, tuileFidele says
// whether the settings allow it to match the full render, contexteTuile measures the tone knees on
// the whole source, and renderTuile applies them to the tile through a RenderCache. The source
// makes that context matter: its left third holds values from about 0.42 to 0.70 and the rest from
// about 0.05 to 0.08, so a tile cut from the right sees no bright pixel and would measure other
// knees.
ImageBuffer tuileSource(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A bright left part over a darker right part: the knees depend on the whole.
            const double base = x < w / 3 ? 0.7 : 0.08;
            for (int c = 0; c < 3; ++c)
                src.pixels[(std::size_t(y) * w + x) * 3 + c] =
                    uint16_t(65535 * std::min(1.0, base * (0.6 + 0.4 * ((x * 7 + y * 13 + c * 5) % 97) / 97.0)));
        }
    return src;
}

// The settings must stay free of neighbourhood work, since the stitching test first requires
// tuileFidele to accept them. Version 7 matters as well: the same settings at version 6 get no
// valid context.
DevelopParams tuileReglagesV7() {
    DevelopParams p;
    p.renderVersion = 7;
    p.exposure = 0.3;
    p.contrast = 15;
    p.highlights = -45;
    p.shadows = 40;
    p.whites = 10;
    p.blacks = -8;
    p.vibrance = 20;
    p.hsl[2].sat = 15;
    return p;
}

TEST(ZoomTiles, CropsAreClippedToTheSource) {
    const ImageBuffer src = tuileSource(10, 6);
    struct Case {
        int x, y, w, h, ew, eh;
    };
    // The third crop spans x 8 to 13 and y 4 to 9; clipped to 10 x 6 it keeps 2 x 2 pixels. In the
    // last one a width of zero must bring the height to zero too, not leave it at 3.
    const Case cases[] = {
        {-20, 0, 5, 6, 0, 0},   // entirely to the left
        {-5, -5, 50, 50, 10, 6},  // larger than the image: all of it
        {8, 4, 5, 5, 2, 2},
        {3, 2, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        const ImageBuffer t = cropBuffer(src, c.x, c.y, c.w, c.h);
        EXPECT_EQ(t.width, c.ew) << c.x << "," << c.y;
        EXPECT_EQ(t.height, c.eh);
        EXPECT_EQ(t.pixels.size(), std::size_t(c.ew) * c.eh * 3);
    }
    const ImageBuffer t = cropBuffer(src, 8, 4, 5, 5);
    // Pixel 3 of the 2-pixel-wide tile is column 1, row 1, which is column 9, row 5 of the source:
    // its last pixel. This catches a wrong offset or row stride that the size checks would miss.
    EXPECT_EQ(t.pixels[3 * 3 + 2], src.pixels[(5 * 10 + 9) * 3 + 2]);
}

TEST(ZoomTiles, FaithfulOnlyWithoutNeighbourhoodOrWholeImageWork) {
    struct Case {
        const char* what;
        std::function<void(DevelopParams&)> change;
        bool faithful;
    };
    // Some settings count only with their input: portrait smoothing needs a face, and automatic
    // noise needs an ISO. A crop keeps tiles faithful, while a rotation does not.
    const Case cases[] = {
        {"point operations", [](DevelopParams& p) { p.exposure = 1, p.contrast = 30, p.hsl[1].hue = 10; }, true},
        {"a crop alone", [](DevelopParams& p) { p.geometry.cropLeft = 0.2; }, true},
        {"capture sharpening", [](DevelopParams& p) { p.captureSharpen.amount = 20; }, false},
        {"defringe", [](DevelopParams& p) { p.defringe.amount = 5; }, false},
        {"halation", [](DevelopParams& p) { p.halation.amount = 10; }, false},
        {"diffusion", [](DevelopParams& p) { p.diffusion.amount = 10; }, false},
        {"sharpening", [](DevelopParams& p) { p.detail.sharpenAmount = 20; }, false},
        {"clarity", [](DevelopParams& p) { p.clarity = 10; }, false},
        {"a mask", [](DevelopParams& p) { p.masks.emplace_back(); }, false},
        {"grain", [](DevelopParams& p) { p.grain.amount = 5; }, false},
        {"vignette", [](DevelopParams& p) { p.vignette.amount = -5; }, false},
        {"rotation", [](DevelopParams& p) { p.geometry.angleDeg = 1; }, false},
        {"portrait without faces", [](DevelopParams& p) { p.portrait.lissage = 30; }, true},
        {"portrait with faces", [](DevelopParams& p) { p.portrait.lissage = 30, p.portrait.visages = 1; }, false},
        {"automatic noise without ISO", [](DevelopParams& p) { p.detail.autoNoise = true; }, true},
    };
    for (const Case& c : cases) {
        DevelopParams p;
        c.change(p);
        EXPECT_EQ(tuileFidele(p, 0), c.faithful) << c.what;
    }
    DevelopParams bruit;
    bruit.detail.autoNoise = true;
    // The same setting that is faithful at ISO 0 no longer is once an ISO is given.
    EXPECT_FALSE(tuileFidele(bruit, 400));
}

TEST(ZoomTiles, ContextIsMeasuredOnceForTheToneInputs) {
    const ImageBuffer src = tuileSource(64, 40);
    CacheContexteTuile cache;
    DevelopParams v6 = tuileReglagesV7();
    v6.renderVersion = 6;
    // Version 6 yields an invalid context and must not count as a measurement.
    EXPECT_FALSE(contexteTuile(src, v6, 0, 1, cache, nullptr).valide);
    EXPECT_EQ(cache.calculs, 0u);

    DevelopParams p = tuileReglagesV7();
    const ContexteTuile a = contexteTuile(src, p, 0, 1, cache, nullptr);
    ASSERT_TRUE(a.valide);
    // Contrast is not an input of the measurement, so the cached context is reused and the count
    // stays at 1; the exposure change below forces a second one.
    p.contrast = 40;
    contexteTuile(src, p, 0, 1, cache, nullptr);
    EXPECT_EQ(cache.calculs, 1u);
    p.exposure = -0.5;
    const ContexteTuile b = contexteTuile(src, p, 0, 1, cache, nullptr);
    EXPECT_EQ(cache.calculs, 2u);
    EXPECT_NE(a.genoux.pivot, b.genoux.pivot);

    CancelToken cancel(true);
    // The new signature 9 rules out an answer from the cache, so the cancelled measurement has to
    // run and fail. The cache must then keep signature 1, not adopt 9 without a context behind it.
    EXPECT_FALSE(contexteTuile(src, p, 0, 9, cache, &cancel).valide);
    EXPECT_EQ(cache.signature, 1u);
}

TEST(ZoomTiles, StitchedTilesMatchTheFullRender) {
    const int w = 1100, h = 700, t = 512;
    const ImageBuffer src = tuileSource(w, h);
    const DevelopParams p = tuileReglagesV7();
    ASSERT_TRUE(tuileFidele(p, 0));
    const RenderOutput full = render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_EQ(full.width, w);
    CacheContexteTuile ctxCache;
    const ContexteTuile ctx = contexteTuile(src, p, 0, 7, ctxCache, nullptr);
    ASSERT_TRUE(ctx.valide);

    // Gives the largest sample difference between the tiles and the full render. The 1100 x 700
    // source makes six tiles, with the last column 76 pixels wide and the last row 188 high, so
    // the loops follow the size of the output rather than t.
    auto ecartMax = [&](const ContexteTuile& c) {
        int ecart = 0;
        for (int ty = 0; ty < h; ty += t)
            for (int tx = 0; tx < w; tx += t) {
                // A new cache per tile keeps any earlier tile's result out of this one.
                RenderCache cache;
                const ImageBuffer tile = cropBuffer(src, tx, ty, t, t);
                const RenderOutput out = renderTuile(tile, p, c, cache, 7, nullptr, 0, nullptr, nullptr);
                EXPECT_EQ(out.width, tile.width);
                for (int y = 0; y < out.height; ++y)
                    for (int x = 0; x < out.width * 3; ++x)
                        ecart = std::max(ecart, std::abs(int(out.rgb[std::size_t(y) * out.width * 3 + x]) -
                                                         int(full.rgb[std::size_t(ty + y) * w * 3 + tx * 3 + x])));
            }
        return ecart;
    };
    EXPECT_LE(ecartMax(ctx), 1);
    // Shows that the limit of 1 above depends on the context: the tiles starting at x = 512 lie
    // wholly in the dark part, which begins at x = 366.
    EXPECT_GT(ecartMax(ContexteTuile{}), 1) << "knees measured per tile differ from the whole";
}

TEST(ZoomTiles, ContextsSeparateTileStreams) {
    const ImageBuffer src = tuileSource(64, 40);
    const DevelopParams p = tuileReglagesV7();
    CacheContexteTuile ctxCache;
    const ContexteTuile ctx = contexteTuile(src, p, 0, 3, ctxCache, nullptr);
    RenderCache cache;
    const ImageBuffer tile = cropBuffer(src, 0, 0, 32, 32);
    renderTuile(tile, p, ctx, cache, 3, nullptr, 0, nullptr, nullptr);
    renderTuile(tile, p, ctx, cache, 3, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(cache.succes, 1u);
    // The tile and signature stay the same and only the pivot moves, so a second miss proves that
    // the context's values are part of what the cache compares. Otherwise a tile rendered with old
    // knees could be returned.
    ContexteTuile autre = ctx;
    autre.genoux.pivot += 0.01f;
    renderTuile(tile, p, autre, cache, 3, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(cache.rates, 2u);
}

TEST(ZoomTiles, PreviewSettingsDropWhatReadsBeyondTheTile) {
    DevelopParams p = tuileReglagesV7();
    p.masks.emplace_back();
    p.geometry.angleDeg = 3;
    p.vignette.amount = -20;
    p.detail.sharpenAmount = 30;
    p.grain.amount = 10;
    const DevelopParams z = zoomTilePreviewParams(p);
    EXPECT_TRUE(z.masks.empty());
    EXPECT_EQ(z.geometry, GeometrySettings{});
    EXPECT_EQ(z.vignette.amount, 0);
    EXPECT_EQ(z.detail, DetailSettings{});
    // Grain survives although tuileFidele refuses it: the preview settings are looser than the
    // test for a faithful tile.
    EXPECT_EQ(z.grain.amount, 10);
    EXPECT_EQ(z.highlights, p.highlights);
}

}  // namespace
}  // namespace vantorel::engine
