/*
 * Runs one synthetic linear sRGB image through linearSrgbToDisplay8 and through the ICC transform,
 * compares the bytes with a tolerance of one level, then expects an empty result for unusable
 * images.
 */
#include "engine/render/display_srgb.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/color/color_transform.h"

namespace vantorel {

TEST(DisplaySrgb, MatchesTheIccConversionOnEverySample) {
    // Every 16-bit value once per channel, against Little CMS's sRGB profile.
    ImageBuffer img;
    img.width = 256;
    img.height = 256;
    img.channels = 3;
    img.colorState = ImageBuffer::LinearSRGB;
    img.pixels.resize(size_t(256) * 256 * 3);
    // Pixel n holds n plus 0, 21845 or 43690 by channel, wrapped to 16 bits: pixel 0 is (0, 21845,
    // 43690) and pixel 65535 is (65535, 21844, 43689).
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint16_t((i / 3 + (i % 3) * 21845) & 0xFFFF);
    const auto ours = engine::linearSrgbToDisplay8(img);
    const auto icc = ColorTransform::linearToDisplaySRGB(img);
    ASSERT_EQ(ours.size(), icc.size());
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(icc[i])));
    EXPECT_LE(worst, 1);
    EXPECT_EQ(ours[0], 0);
    EXPECT_EQ(ours[size_t(65535) * 3], 255);

    ImageBuffer other = img;
    other.colorState = ImageBuffer::LinearRec2020;
    EXPECT_TRUE(engine::linearSrgbToDisplay8(other).empty());
    other = img;
    other.pixels.pop_back();
    EXPECT_TRUE(engine::linearSrgbToDisplay8(other).empty());
    EXPECT_TRUE(engine::linearSrgbToDisplay8(ImageBuffer{}).empty());
}

}  // namespace vantorel
