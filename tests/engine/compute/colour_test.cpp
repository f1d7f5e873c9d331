#include "engine/compute/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace vantorel::engine {
namespace {

bool colourSameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// The hue wraps skip fmod in the usual ranges and still give fmod's bits,
// at the ends of each range, off it, and for infinities and NaN.
TEST(Colour, HueWrapsGiveTheBitsOfFmod) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float hues[] = {0.0f,    -0.0f,     1e-30f,    359.99997f, 359.9999f, 360.0f,  -1e-6f,     -1e-30f,
                          -359.9f, -360.0f,   -360.001f, 719.99994f, 720.0f,    1e6f,    -1e6f,      12345.678f,
                          30.0f,   119.9999f, 240.0001f, 300.0f,     inf,       -inf,    nan,        -719.99994f};
    for (const float h : hues) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(colourSameBits(couleur::toursHsl(h), std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f) / 360.0f));
        float r = std::fmod(h, 360.0f);
        if (r < 0.0f) r += 360.0f;
        EXPECT_TRUE(colourSameBits(couleur::degres360(h), r));
    }
}

// The four-lane HSL pair gives the scalar bits, lane for lane, greys,
// out-of-range values and hues off the usual range included.
TEST(Colour, HslLanesGiveTheScalarBits) {
    uint32_t s = 99;
    auto suivant = [&] {
        s = s * 1664525u + 1013904223u;
        return -0.2f + 1.5f * static_cast<float>(s >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 20000; ++i) {
        float px[12];
        for (float& c : px) c = suivant();
        if (i % 7 == 0) px[1] = px[0], px[2] = px[0];  // a grey
        namespace v = couleur::simd4;
        const float decalage = static_cast<float>(i % 5) * 197.3f - 400.0f;  // hues off the usual range
        simd::F4 r, g, b, h, sa, l;
        v::loadPixels(px, r, g, b);
        v::rgbToHsl(r, g, b, h, sa, l);
        float hsl[4][3];
        for (int j = 0; j < 4; ++j) {
            couleur::rgbToHsl(px + 3 * j, hsl[j]);
            ASSERT_TRUE(colourSameBits(hsl[j][0], h[j]) && colourSameBits(hsl[j][1], sa[j]) &&
                        colourSameBits(hsl[j][2], l[j]))
                << i << " " << j;
            hsl[j][0] += decalage;
        }
        simd::F4 r2, g2, b2;
        v::hslToRgb(h + decalage, sa, l, r2, g2, b2);
        float retour[12];
        v::storePixels(retour, r2, g2, b2);
        for (int j = 0; j < 4; ++j) {
            float rgb[3];
            couleur::hslToRgb(hsl[j], rgb);
            for (int c = 0; c < 3; ++c) ASSERT_TRUE(colourSameBits(rgb[c], retour[3 * j + c])) << i << " " << j;
        }
    }
}

// The sRGB pair: known points, the join continuous, round trips, and the
// single-precision forms within float rounding of the double ones.
TEST(Colour, SrgbTransferPair) {
    EXPECT_DOUBLE_EQ(couleur::encodeSrgb(0.0), 0.0);
    EXPECT_NEAR(couleur::encodeSrgb(1.0), 1.0, 1e-15);
    EXPECT_NEAR(couleur::encodeSrgb(0.18), 0.46135612950044164, 1e-12);
    EXPECT_NEAR(couleur::decodeSrgb(0.5), 0.21404114048223255, 1e-12);
    // Both branches meet at the joins.
    const double a = couleur::kSrgbSeuilEncodage;
    EXPECT_NEAR(12.92 * a, 1.055 * std::pow(a, 1.0 / 2.4) - 0.055, 1e-7);
    EXPECT_NEAR(couleur::decodeSrgb(couleur::kSrgbSeuilDecodage), couleur::kSrgbSeuilDecodage / 12.92, 1e-12);
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        EXPECT_NEAR(couleur::decodeSrgb(couleur::encodeSrgb(x)), x, 1e-12) << x;
        const float xf = static_cast<float>(x);
        EXPECT_NEAR(couleur::encodeSrgbF(xf), couleur::encodeSrgb(xf), 4e-7) << x;
        EXPECT_NEAR(couleur::decodeSrgbF(xf), couleur::decodeSrgb(xf), 4e-7) << x;
    }
}

// The luma forms: weights summing to one, the fused form within an ulp or
// two of the plain one, lanes giving the scalar bits.
TEST(Colour, LumaForms) {
    EXPECT_NEAR(couleur::luma(1.0f, 1.0f, 1.0f), 1.0f, 1e-7f);
    EXPECT_DOUBLE_EQ(couleur::lumaD(1.0, 1.0, 1.0), 1.0);
    EXPECT_NEAR(couleur::lumaXyz(1.0, 1.0, 1.0), 1.0, 1e-6);
    const float px[12] = {0.1f, 0.7f, 0.3f, 2.0f, -0.5f, 0.25f, 1e-8f, 0.9f, 0.0f, 0.33f, 0.33f, 0.34f};
    simd::F4 r, g, b;
    couleur::simd4::loadPixels(px, r, g, b);
    const simd::F4 y = couleur::luma(r, g, b);
    for (int j = 0; j < 4; ++j) {
        const float* p = px + 3 * j;
        const float plain = couleur::luma(p[0], p[1], p[2]);
        EXPECT_TRUE(colourSameBits(y[j], plain)) << j;
        EXPECT_NEAR(couleur::lumaFma(p[0], p[1], p[2]), plain, 2.5e-7f * (1.0f + std::fabs(plain))) << j;
        EXPECT_NEAR(couleur::lumaD(p[0], p[1], p[2]), plain, 1e-6) << j;
    }
}

// The row form gives lumaFma's bits in its groups of eight and in the tail,
// for lengths around a group, values off [0, 1], infinities and NaN
// included; nothing past n is written.
TEST(Colour, LumasOfARowGiveTheFusedFormsBits) {
    const float valeurs[] = {0.1f,  0.7f, 0.3f,   2.0f,   -0.5f, 0.25f, 1e-8f, 0.9f,  0.0f, 0.33f,    0.33f,
                             0.34f, 1.0f, 1e-40f, -0.0f,  65.5f, 0.5f,  0.18f, 3e38f, 0.6f, 0.123456f};
    const float infini = std::numeric_limits<float>::infinity();
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(9),
                                std::size_t(23), std::size_t(64)}) {
        SCOPED_TRACE(n);
        std::vector<float> rgb(3 * n);
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = valeurs[(i * 7) % std::size(valeurs)];
        if (n > 10) {
            rgb[3 * 9] = std::nanf("");
            rgb[3 * 10 + 2] = infini;
        }
        std::vector<float> Y(n + 1, -7.0f);
        lumasFma(rgb.data(), n, Y.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(colourSameBits(Y[i], couleur::lumaFma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]))) << i;
        EXPECT_EQ(Y[n], -7.0f);
    }
}

}  // namespace
}  // namespace vantorel::engine
