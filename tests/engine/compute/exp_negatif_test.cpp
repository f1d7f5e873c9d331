/*
 * Compares the scalar and two-lane forms of fastmath::expNegatif with each other bit by bit, and
 * with std::exp by relative error.
 */
#include "engine/compute/exp_negatif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vantorel::engine {
namespace {

// Stricter than ==, which takes 0.0 and -0.0 as equal.
bool memesBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The two-lane form gives the bits of the one-double form, lane by lane,
// and both stay within 1e-13 of std::exp; the ends are exact.
TEST(FastMathExpNegatif, LanesGiveTheBitsOfTheDoubleAndStayNearExp) {
    const double bouts[] = {0.0, -0.0, -1e-300, -708.0, -708.0000001, -745.2, -1e6,
                            -std::numeric_limits<double>::infinity()};
    for (double x : bouts) {
        SCOPED_TRACE(x);
        // The second lane holds an ordinary value, so an end case in the first must not disturb
        // its neighbour.
        const simd::D2 v = fastmath::expNegatif(simd::D2{x, -0.5});
        EXPECT_TRUE(memesBits(v[0], fastmath::expNegatif(x)));
        EXPECT_TRUE(memesBits(v[1], fastmath::expNegatif(-0.5)));
    }
    EXPECT_EQ(fastmath::expNegatif(0.0), 1.0);
    EXPECT_EQ(fastmath::expNegatif(-708.5), 0.0);
    EXPECT_EQ(fastmath::expNegatif(-std::numeric_limits<double>::infinity()), 0.0);
    double pire = 0;
    for (int i = 0; i <= 200000; ++i) {
        // Sweeps x from 0 to -708, where exp is still a normal double and can be divided by, while
        // y stays between 0 and about -0.98.
        const double x = -708.0 * double(i) / 200000.0;
        const double y = -double(i % 977) * 1e-3 - 1e-9 * i;
        const simd::D2 v = fastmath::expNegatif(simd::D2{x, y});
        ASSERT_TRUE(memesBits(v[0], fastmath::expNegatif(x))) << x;
        ASSERT_TRUE(memesBits(v[1], fastmath::expNegatif(y))) << y;
        pire = std::max({pire, std::fabs(v[0] / std::exp(x) - 1), std::fabs(v[1] / std::exp(y) - 1)});
    }
    EXPECT_LT(pire, 1e-13);
}

}  // namespace
}  // namespace vantorel::engine
