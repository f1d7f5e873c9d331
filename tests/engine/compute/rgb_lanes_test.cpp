/*
 * Checks the helpers that split interleaved RGB floats into one vector per channel and join them
 * again, and those that reduce a lane comparison to one bool. The same template body runs for four
 * and for eight lanes, with plain array indexing as the reference. Pixels are compared as bytes,
 * because NaN is unequal to itself and -0.0f equals 0.0f.
 */
#include "engine/compute/rgb_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vantorel::engine {
namespace {

// Each lane gets the channel of its own pixel, and the pixels come back with
// their bits (NaN payloads, signed zeros) wherever they lie.
template <class V>
void lanesDePixels() {
    constexpr int N = int(sizeof(V) / sizeof(float));
    float px[3 * N], retour[3 * N];
    for (int i = 0; i < 3 * N; ++i) {
        // The largest i is 23, so the added payload stays far below the exponent bits and the
        // values remain NaNs. They are copied in as bytes to keep the pattern intact.
        const uint32_t bits = 0x7fc00000u + uint32_t(i) * 977u;  // distinct NaN payloads
        std::memcpy(&px[i], &bits, sizeof bits);
    }
    px[4] = -0.0f, px[3 * N - 1] = 1.5f;
    V r, g, b;
    simd::chargerRvb(px, r, g, b);
    float lr[N], lg[N], lb[N];
    std::memcpy(lr, &r, sizeof r);
    std::memcpy(lg, &g, sizeof g);
    std::memcpy(lb, &b, sizeof b);
    for (int j = 0; j < N; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(std::memcmp(&lr[j], &px[3 * j], sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&lg[j], &px[3 * j + 1], sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&lb[j], &px[3 * j + 2], sizeof(float)), 0);
    }
    simd::rangerRvb(retour, r, g, b);
    EXPECT_EQ(std::memcmp(retour, px, sizeof px), 0);
    // Channels swapped on the way back land where they are put.
    simd::rangerRvb(retour, b, r, g);
    // With b, r, g passed in, slot 0 of a pixel must hold its old blue (3 * j + 2) and slot 1 its
    // old red (3 * j).
    for (int j = 0; j < N; ++j) {
        EXPECT_EQ(std::memcmp(&retour[3 * j], &px[3 * j + 2], sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&retour[3 * j + 1], &px[3 * j], sizeof(float)), 0);
    }
}

TEST(RgbLanes, InterleavedPixelsToChannelLanesAndBack) {
    lanesDePixels<simd::F4>();
    lanesDePixels<simd::F8>();
}

TEST(RgbLanes, AllAndAnyOfAComparison) {
    struct Cas {
        float v[8];
        bool tous, un;
    };
    const Cas cas[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1}, true, true},
        {{1, 1, 1, 1, 1, 1, 1, 0}, false, true},
        {{0, 0, 0, 0, 0, 0, 0, 0}, false, false},
        {{0, 0, 0, 1, 0, 0, 0, 0}, false, true},
    };
    for (const Cas& c : cas) {
        simd::F8 v8;
        std::memcpy(&v8, c.v, sizeof v8);
        EXPECT_EQ(simd::tousVrais(v8 > 0.5f), c.tous);
        EXPECT_EQ(simd::unVrai(v8 > 0.5f), c.un);
        // The four-lane check takes the upper half, lanes 4 to 7. In the last case only lane 3 is
        // set, so "any" is true for eight lanes and false for these four.
        const simd::F4 v4 = simd::load(c.v + 4);
        bool tous4 = true, un4 = false;
        for (int j = 4; j < 8; ++j) tous4 = tous4 && c.v[j] > 0.5f, un4 = un4 || c.v[j] > 0.5f;
        EXPECT_EQ(simd::tousVrais(v4 > 0.5f), tous4);
        EXPECT_EQ(simd::unVrai(v4 > 0.5f), un4);
    }
}

}  // namespace
}  // namespace vantorel::engine
