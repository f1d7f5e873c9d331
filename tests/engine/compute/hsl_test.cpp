/*
 * Checks rgbToHsl and hslToRgb, which work on float triples with the hue in degrees, first each
 * against hand-written values and then one after the other over a grid of colours. The grid only
 * shows that the two undo each other; the case tables are what fix the actual hue, saturation and
 * lightness.
 */
#include "engine/compute/colour.h"

#include <gtest/gtest.h>

namespace vantorel::engine {
namespace {

TEST(Hsl, RgbToHslCases) {
    struct Case {
        float rgb[3];
        float hsl[3];
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{1, 0, 0}, {0, 1, 0.5f}},
        {{0, 0, 1}, {240, 1, 0.5f}},
        {{0, 1, 0}, {120, 1, 0.5f}},
        {{1, 0, 1}, {300, 1, 0.5f}},  // g < b on the red maximum: the 6 is added
        {{0.75f, 0.25f, 0.25f}, {0, 0.5f, 0.5f}},
        {{2, 0, 0}, {0, 1, 1}},  // saturation and lightness clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
        float out[3];
        rgbToHsl(c.rgb, out);
        // The hue gets a wider tolerance because it is in degrees: near 300 neighbouring floats
        // are already about 3e-5 apart.
        EXPECT_NEAR(out[0], c.hsl[0], 1e-4f);
        EXPECT_NEAR(out[1], c.hsl[1], 1e-6f);
        EXPECT_NEAR(out[2], c.hsl[2], 1e-6f);
    }
}

TEST(Hsl, HslToRgbWrapsHueAndClamps) {
    struct Case {
        float hsl[3];
        float rgb[3];
    };
    // -120, 240 and 600 are the same hue a whole turn apart, so all three must give pure blue.
    const Case cases[] = {
        {{-120, 1, 0.5f}, {0, 0, 1}},
        {{240, 1, 0.5f}, {0, 0, 1}},
        {{600, 1, 0.5f}, {0, 0, 1}},
        {{0, 1.5f, 0.5f}, {1, 0, 0}},  // saturation used as 1
        {{30, 1, -0.2f}, {0, 0, 0}},   // lightness clamped to 0
        {{77, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hsl[0] << "," << c.hsl[1] << "," << c.hsl[2]);
        float out[3];
        hslToRgb(c.hsl, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.rgb[i], 1e-6f);
    }
}

TEST(Hsl, RoundTripOverAGrid) {
    for (int r = 0; r <= 10; ++r)
        for (int g = 0; g <= 10; ++g)
            for (int b = 0; b <= 10; ++b) {
                // Steps of a tenth include black, white and the greys, where the hue carries
                // nothing.
                const float rgb[3] = {r / 10.0f, g / 10.0f, b / 10.0f};
                float hsl[3], back[3];
                rgbToHsl(rgb, hsl);
                hslToRgb(hsl, back);
                for (int i = 0; i < 3; ++i) ASSERT_NEAR(back[i], rgb[i], 2e-5f) << r << " " << g << " " << b;
            }
}

}  // namespace
}  // namespace vantorel::engine
