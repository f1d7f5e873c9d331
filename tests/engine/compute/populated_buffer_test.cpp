/*
 * Checks that redimensionnerPeuple leaves a vector as resize would, with the right size, new
 * elements zero and old values kept, for small and large sizes.
 */
#include "engine/compute/populated_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantorel {

TEST(PopulatedBuffer, SizesAndZeroesLikeResize) {
    struct Case {
        size_t n;
    } cases[] = {{0}, {1000}, {size_t(24) << 20}, {(size_t(24) << 20) + 7}};  // small, then 48 MiB of uint16
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<uint16_t> v;
        detail::redimensionnerPeuple(v, c.n);
        ASSERT_EQ(v.size(), c.n);
        EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](uint16_t x) { return x == 0; }));
    }
    std::vector<float> plein(10, 1.0f);  // not empty: resized as usual, values kept
    // Grows to 64 MiB; index 9 is the last old value.
    detail::redimensionnerPeuple(plein, size_t(16) << 20);
    EXPECT_EQ(plein[9], 1.0f);
    EXPECT_EQ(plein.back(), 0.0f);
}

}  // namespace vantorel
