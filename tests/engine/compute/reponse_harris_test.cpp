// The Harris response kernel against the plain 5 × 5 loop, bit for bit, over
// widths that cover the eight lanes, their remainder and the clamped edges
// (run once per vector level with the other kernels).

#include "engine/compute/reponse_harris.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

TEST(SimdReponseHarris, GivesThePlainLoopsBitsAtEveryWidth) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const float k = 0.04f;
    for (int w : {1, 2, 5, 11, 12, 13, 19, 20, 21, 64, 67}) {
        for (int h : {1, 3, 6}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            // The response starts at -7 so that a pixel the kernel skips does not pass for a
            // computed one.
            std::vector<float> ix(std::size_t(w) * h), iy(ix.size()), resp(ix.size(), -7.0f);
            for (float& v : ix) v = u(gen);
            for (float& v : iy) v = u(gen);
            reponsesHarris5(ix.data(), iy.data(), w, h, k, 0, h, resp.data());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Single-precision sums, taken row by row through the window; both the type
                    // and the order decide the last bits.
                    float sxx = 0, syy = 0, sxy = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            // Outside the image the nearest edge pixel is repeated: at x = 0 the
                            // window reads columns 0, 0, 0, 1, 2, and at width 1 it reads column 0
                            // five times.
                            const std::size_t i = std::size_t(std::clamp(y + dy, 0, h - 1)) * w + std::clamp(x + dx, 0, w - 1);
                            sxx += ix[i] * ix[i];
                            syy += iy[i] * iy[i];
                            sxy += ix[i] * iy[i];
                        }
                    const float tr = sxx + syy;
                    // Determinant minus k times the squared trace.
                    const float attendu = sxx * syy - sxy * sxy - k * tr * tr;
                    const float obtenu = resp[std::size_t(y) * w + x];
                    ASSERT_EQ(std::memcmp(&obtenu, &attendu, sizeof(float)), 0) << x << ", " << y << ": " << obtenu
                                                                                 << " " << attendu;
                }
        }
    }
}

TEST(SimdReponseHarris, WritesOnlyTheRowsAsked) {
    const int w = 24, h = 8;
    std::vector<float> ix(std::size_t(w) * h, 0.5f), iy(ix.size(), 0.25f), resp(ix.size(), -7.0f);
    // The row range is half open: 2 to 5 means rows 2, 3 and 4.
    reponsesHarris5(ix.data(), iy.data(), w, h, 0.04f, 2, 5, resp.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = resp[std::size_t(y) * w + x];
            // Constant gradients give sums 6.25, 1.5625 and 3.125, so the determinant is 0 and the
            // response about -0.04 x 7.8125² = -2.44. A computed row therefore cannot be mistaken
            // for the -7 filling.
            if (y < 2 || y >= 5) EXPECT_EQ(-7.0f, v);
            else EXPECT_NE(-7.0f, v);
        }
}

}  // namespace
}  // namespace vantorel::engine
