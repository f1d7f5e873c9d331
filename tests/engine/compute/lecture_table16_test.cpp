// The read of 16-bit samples through a table against the plain read, every
// value and every length's tail.

#include "engine/compute/lecture_table16.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

TEST(SimdLectureTable16, EverySampleTakesItsEntry) {
    std::mt19937 gen(164);
    std::vector<float> table(65536);
    // Distinct bit patterns, NaN and signed zeros among them.
    for (std::size_t v = 0; v < table.size(); ++v) table[v] = std::bit_cast<float>(uint32_t(gen()));
    table[0] = -0.0f;
    table[65535] = std::bit_cast<float>(0x7fc00001u);
    std::vector<uint16_t> src(65536 + 37);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = i < 65536 ? uint16_t(65535 - i) : uint16_t(gen());
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17),
                          src.size()}) {
        SCOPED_TRACE(n);
        std::vector<float> dst(n + 1, 1.0f);
        lireParTable16(src.data(), dst.data(), n, table.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(dst[i]), std::bit_cast<uint32_t>(table[src[i]])) << i;
        EXPECT_EQ(dst[n], 1.0f) << "nothing written past n";
    }
}

}  // namespace
}  // namespace vantorel::engine
