// The grey bytes of RGB floats against the plain formula, byte for byte, on
// random pixels, on the rounding and clamping edges, NaN and infinities, over
// pixel counts that end inside a group of lanes (run once per vector level
// with the other kernels).

#include "engine/compute/gris_octets.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace gris_octets_essai {

std::uint8_t attendu(const float* p) {
    const float f = 255.0f * (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) + 0.5f;
    if (f >= 255.0f) return 255;
    return f > 0.0f ? std::uint8_t(int(f)) : 0;
}

TEST(SimdGrisOctets, GivesThePlainFormulasBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> rgb = {nan, 0.5f, 0.5f, inf, 0, 0, -inf, 1, 1, 2, 2, 2, -1, 0.1f, 0.1f, 1, 1, 1,
                              0, 0, 0, 0.5f / 255, 0.5f / 255, 0.5f / 255, 254.5f / 255, 254.5f / 255, 254.5f / 255};
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    for (int i = 0; i < 3 * 1001; ++i) rgb.push_back(u(gen));
    // Levels exactly on the rounding steps, in grey.
    for (int k = 0; k < 256; ++k)
        for (float d : {-0.5f, 0.5f}) {
            const float v = (float(k) + d) / 255.0f;
            rgb.insert(rgb.end(), {v, v, v});
        }
    const std::size_t pixels = rgb.size() / 3;
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(7), pixels}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> out(pixels, 77);
        grisOctets(rgb.data(), n, out.data());
        for (std::size_t x = 0; x < pixels; ++x)
            ASSERT_EQ(x < n ? attendu(&rgb[3 * x]) : 77, out[x]) << x;
    }
}

}  // namespace gris_octets_essai
}  // namespace vantorel::engine
