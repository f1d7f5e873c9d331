/*
 * Compares the inline HSL conversions with the shared ones bit for bit, first on chosen edge
 * values, then on 200000 reproducible colours sent there and back.
 */
#include "engine/ops/point_hsl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/compute/hsl.h"

namespace vantorel::engine::ops {
namespace {

// Unlike ==, this tells 0.0 from -0.0 and accepts two NaNs with the same bits.
bool pointHslSameBits(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

TEST(PointHsl, InlineFormsMatchTheSharedConversionsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hues[] = {0.0f,   -0.0f,       1e-30f,    359.99997f, 359.9999f, 360.0f,   -1e-6f, -1e-30f,
                          -359.9f, -360.0f,    -360.001f, 719.99994f, 720.0f,    1e6f,     -1e6f,  12345.678f,
                          30.0f,  119.99999f, 240.00002f, 300.0f,    inf,       -inf,     nan};
    const float sl[][2] = {{1, 0.5f}, {0.3f, 0.2f}, {0.8f, 0.7f}, {1e-7f, 0.4f}, {1.5f, -0.2f}, {0.5f, 1.2f}};
    for (float h : hues) {
        for (const auto& v : sl) {
            const float hsl[3] = {h, v[0], v[1]};
            float a[3], b[3];
            hslToRgb(hsl, a);
            point::hslToRgbInline(hsl, b);
            EXPECT_TRUE(pointHslSameBits(a, b)) << h << " " << v[0] << " " << v[1];
        }
    }
    uint32_t s = 99;
    for (int i = 0; i < 200000; ++i) {
        float rgb[3];
        for (float& c : rgb) {
            s = s * 1664525u + 1013904223u;
            // s >> 8 has 24 bits, which a float holds exactly, so c runs from -0.2 to just under
            // 1.3.
            c = -0.2f + 1.5f * static_cast<float>(s >> 8) / 16777216.0f;
        }
        // Equal channels reach the ties in finding the largest and smallest one.
        if (i % 7 == 0) rgb[1] = rgb[0];
        float a[3], b[3], ra[3], rb[3];
        rgbToHsl(rgb, a);
        point::rgbToHslInline(rgb, b);
        ASSERT_TRUE(pointHslSameBits(a, b)) << i;
        // Shifts run from -200 to 189.2 degrees; both conversions then start from the same a.
        a[0] += static_cast<float>(i % 5) * 97.3f - 200.0f;  // hues off the usual range too
        hslToRgb(a, ra);
        point::hslToRgbInline(a, rb);
        ASSERT_TRUE(pointHslSameBits(ra, rb)) << i;
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
