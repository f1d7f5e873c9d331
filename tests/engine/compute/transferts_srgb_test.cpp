/*
 * Holds the array forms of the sRGB transfers to the bits of the one-float forms in fastmath. Each
 * run works in place on a copy of the same generated samples, and the float before its start must
 * come out unchanged. The array encoder clamps its input itself, so the expected value is clamped
 * before it goes to the one-float form.
 */
#include "engine/compute/transferts_srgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/compute/fast_math.h"

namespace vantorel::engine {
namespace {

// Unlike ==, this tells -0.0 from 0.0 and lets a NaN match itself.
bool memesBitsTransferts(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Edge values among a spread over [-0.5, 1.5], from an unaligned start.
std::vector<float> valeursTransferts(std::size_t n) {
    const float inf = std::numeric_limits<float>::infinity();
    const float bords[] = {0.0f,     -0.0f,      1e-40f, -1e-40f, 0.0031308f, 0.04045f, 0.040450003f, 1.0f,
                           1.000001f, 0.9999999f, inf,    -inf,    std::nanf(""), 1e30f, -1e30f,       0.5f};
    std::vector<float> v(n + 1);
    uint32_t s = 12345u;
    // Every fifth sample from index 2 is an edge value; the 16th comes at index 77, so the runs of
    // 100 and 771 meet them all.
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Unsigned wrap-around makes the sequence the same each time; the 24 bits kept below fit a
        // float exactly.
        s = s * 1664525u + 1013904223u;
        v[i] = i % 5 == 2 ? bords[(i / 5) % std::size(bords)] : -0.5f + 2.0f * float(s >> 8) / 16777216.0f;
    }
    return v;
}

// Every sample of a run gets the bits of the one-float transfer, whatever
// the run's length and start.
TEST(SimdTransfertsSrgb, EachSampleGetsTheBitsOfTheOneFloatForm) {
    for (const std::size_t n : {0u, 1u, 3u, 7u, 8u, 9u, 24u, 31u, 32u, 33u, 100u, 771u}) {
        SCOPED_TRACE(n);
        const std::vector<float> avant = valeursTransferts(n);
        std::vector<float> dec = avant, enc = avant;
        decoderSrgbValeurs(dec.data() + 1, n);
        encoderSrgbBornesValeurs(enc.data() + 1, n);
        EXPECT_TRUE(memesBitsTransferts(dec[0], avant[0]));
        EXPECT_TRUE(memesBitsTransferts(enc[0], avant[0]));
        for (std::size_t i = 1; i <= n; ++i) {
            const float x = avant[i];
            // NaN fails both comparisons and passes through unchanged, as does -0.0.
            const float borne = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
            ASSERT_TRUE(memesBitsTransferts(dec[i], fastmath::decodeSrgb(x))) << i << " " << x;
            ASSERT_TRUE(memesBitsTransferts(enc[i], fastmath::encodeSrgb(borne))) << i << " " << x;
        }
    }
}

// The clamp of the encoding: below 0 gives 0, above 1 gives 1, NaN stays.
TEST(SimdTransfertsSrgb, EncodingClampsAndKeepsNaN) {
    float v[] = {-2.0f, -0.0f, 3.0f, std::numeric_limits<float>::infinity(), std::nanf("")};
    encoderSrgbBornesValeurs(v, std::size(v));
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_NEAR(v[2], 1.0f, 1e-6f);
    EXPECT_NEAR(v[3], 1.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(v[4]));
}

}  // namespace
}  // namespace vantorel::engine
