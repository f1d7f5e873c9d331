// The HDR render: the 8-bit picture of render() and the gain plane taken
// from the scene-linear luminance after dehaze.

#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/render/render_hdr.h"

namespace vantorel::engine {
namespace {

// Grey pixels: 0.75, 0.125, 0 and 1 of full scale, repeated across the width.
ImageBuffer hdrSource(int width = 4) {
    ImageBuffer src;
    src.width = width;
    src.height = 2;
    src.colorState = ImageBuffer::LinearSRGB;
    const uint16_t v[4] = {49151, 8192, 0, 65535};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) src.pixels.push_back(v[x % 4]);
    return src;
}

TEST(RenderHdr, GainsFollowTheSceneLuminanceWithinTheHeadroom) {
    const ImageBuffer src = hdrSource();
    DevelopParams p;
    p.renderVersion = 3;  // plain exposure gain: scene values 0.75, 0.125, 0, 1 times 2^exposure
    p.contrast = 20;
    // The expected gain is the scene value clamped between 1 and 2^headroom. With headroom 4.5 and
    // exposure 5, 0.75 x 32 = 24 is cut to 2^4.5 = 22.627, 0.125 x 32 = 4 passes, and black is
    // lifted to 1. A negative headroom leaves no room above 1, so the four gains are 1.
    struct Case {
        float headroom, exposure;
        float gains[4];
    };
    const Case cases[] = {
        {1, 2, {2, 1, 1, 2}},
        {-1, 2, {1, 1, 1, 1}},
        {12, 5, {24, 4, 1, 32}},
        {4.5f, 5, {22.627417f, 4, 1, 22.627417f}},
        {3, 2, {3, 1, 1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headroom);
        p.exposure = c.exposure;
        const RenderOutputHdr h = renderHdr(src, p, c.headroom, nullptr, 0, PrimairesSortie::Srgb, false);
        ASSERT_TRUE(h.error.empty());
        ASSERT_EQ(h.gain.size(), 8u);
        // Starts at 1 because the gains do not go below it.
        float maxi = 1;
        for (int i = 0; i < 4; ++i) {
            // The tolerance is relative, 0.2 %, since 49151 / 65535 is not exactly 0.75.
            EXPECT_NEAR(h.gain[i], c.gains[i], 2e-3f * c.gains[i]) << i;
            EXPECT_EQ(h.gain[4 + i], h.gain[i]);
            maxi = std::max(maxi, h.gain[i]);
        }
        EXPECT_EQ(h.gainMax, maxi);
        const RenderOutput plain = render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
        // The gain plane must not alter the 8-bit picture, whatever the headroom.
        EXPECT_EQ(h.rgb, plain.rgb);
        EXPECT_EQ(h.width, 4);
    }
    EXPECT_EQ(renderHdr(src, p, 1, nullptr, 0, PrimairesSortie::DisplayP3, false).rgb,
              render(src, p, nullptr, 0, PrimairesSortie::DisplayP3, false, nullptr, nullptr).rgb);
}

// A raised token gives empty output without a message, an empty source gives zero width, and a
// look that cannot be read gives a message. A caller can thus tell a cancellation from an
// unreadable look.
TEST(RenderHdr, RefusalsAndCancellationGiveNothing) {
    const ImageBuffer src = hdrSource();
    DevelopParams p;
    CancelToken cancel(true);
    const RenderOutputHdr annule = renderHdr(src, p, 2, &cancel, 0, PrimairesSortie::Srgb, false);
    EXPECT_EQ(annule.width, 0);
    EXPECT_TRUE(annule.gain.empty());
    // gainMax stays at its neutral value of 1, not 0, when there is no plane.
    EXPECT_EQ(annule.gainMax, 1);
    EXPECT_TRUE(annule.error.empty());

    ImageBuffer vide;
    EXPECT_EQ(renderHdr(vide, p, 2, nullptr, 0, PrimairesSortie::Srgb, false).width, 0);

    p.profilLookId = "look-sha256:0123456789abcdef";  // a stored look this build cannot read
    EXPECT_FALSE(renderHdr(src, p, 2, nullptr, 0, PrimairesSortie::Srgb, false).error.empty());
}

TEST(RenderHdr, GainPlaneFollowsTheCrop) {
    const ImageBuffer src = hdrSource(40);
    DevelopParams p;
    p.renderVersion = 3;
    p.exposure = 2;
    const RenderOutputHdr entier = renderHdr(src, p, 12, nullptr, 0, PrimairesSortie::Srgb, false);
    ASSERT_EQ(entier.width, 40);
    // Cropping the left half keeps columns 20 to 39, so output column x must match column x + 20
    // of the whole frame.
    p.geometry.cropLeft = 0.5;
    const RenderOutputHdr h = renderHdr(src, p, 12, nullptr, 0, PrimairesSortie::Srgb, false);
    const RenderOutput plain = render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_EQ(h.width, plain.width);
    ASSERT_EQ(h.height, plain.height);
    ASSERT_EQ(h.width, 20);
    EXPECT_EQ(h.rgb, plain.rgb);
    ASSERT_EQ(h.gain.size(), std::size_t(h.width) * h.height);
    // The right-hand columns are kept: their gains are those of the whole frame.
    const int decalage = 40 - h.width;
    for (int y = 0; y < h.height; ++y)
        for (int x = 0; x < h.width; ++x)
            EXPECT_NEAR(h.gain[std::size_t(y) * h.width + x], entier.gain[std::size_t(y) * 40 + x + decalage], 1e-4f)
                << x << "," << y;
    // The values repeat every four columns, so the kept half still contains the brightest one and
    // the maximum is unchanged by the crop.
    EXPECT_EQ(h.gainMax, entier.gainMax);
}

}  // namespace
}  // namespace vantorel::engine
