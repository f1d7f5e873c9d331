/*
 * Checks the 3x3 matrix helpers: when inverse gives a result and when it returns an empty
 * optional, and that inverse, product and apply give identical bits in constant expressions and at
 * run time. A returned inverse is judged by multiplying it back onto its matrix with product.
 */
#include "engine/compute/mat3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vantorel::engine {
namespace {

TEST(Mat3, InverseUndoesTheMatrixAndRefusesSingularOnes) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Mat3 m;
        double minAbsDet;
        bool invertible;
    };
    // The floor is inclusive: 0.5 * 0.5 * 4 is exactly 1.0 and passes a floor of 1.0. With a floor
    // of 0, 1e-13 is accepted, while an exact zero, a NaN or an infinite determinant is still
    // refused.
    const Case cases[] = {
        {"skewed", {2, 1, 0, 0, 1, 0, 1, 0, 4}, 1e-12, true},
        {"rec2020 to xyz", {0.6369580483012911, 0.14461690358620835, 0.16888097516417208, 0.262700212011267,
                            0.6779980715188709, 0.05930171646986195, 0, 0.028072693049087435, 1.0609850577107909},
         1e-12, true},
        {"rank two", {1, 2, 3, 2, 4, 6, 0, 0, 1}, 0, false},
        {"determinant 1e-13 below 1e-12", {1e-5, 0, 0, 0, 1e-5, 0, 0, 0, 1e-3}, 1e-12, false},
        {"determinant 1e-13 without a floor", {1e-5, 0, 0, 0, 1e-5, 0, 0, 0, 1e-3}, 0, true},
        {"determinant exactly at the floor", {0.5, 0, 0, 0, 0.5, 0, 0, 0, 4}, 1.0, true},
        {"not a number", {kNan, 0, 0, 0, 1, 0, 0, 0, 1}, 0, false},
        {"infinite determinant", {kInf, 0, 0, 0, 1, 0, 0, 0, 1}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Mat3> inv = mat3::inverse(c.m, c.minAbsDet);
        ASSERT_EQ(inv.has_value(), c.invertible);
        if (!inv) continue;
        const Mat3 id = mat3::product(c.m, *inv);
        // Entries 0, 4 and 8 are the diagonal, hence k % 4 == 0.
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(id[k], k % 4 == 0 ? 1 : 0, 1e-12) << k;
    }
}

// The constant matrices of the colour frame are built at compile time: they
// must be the very bits a run-time call gives.
TEST(Mat3, CompileTimeAndRunTimeGiveTheSameBits) {
    constexpr Mat3 m{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522, 0.072175, 0.0193339, 0.119192, 0.9503041};
    // Dereferencing an empty optional is no constant expression, so a refusal here would stop the
    // build.
    constexpr Mat3 inverseAtCompileTime = *mat3::inverse(m);
    constexpr Mat3 squareAtCompileTime = mat3::product(m, m);
    constexpr Vec3 appliedAtCompileTime = mat3::apply(m, Vec3{0.25, 0.5, 0.75});
    volatile double entry = m[0];  // keeps the run-time calls from folding
    Mat3 r = m;
    r[0] = entry;
    const Mat3 inverseAtRunTime = *mat3::inverse(r);
    const Mat3 squareAtRunTime = mat3::product(r, r);
    const Vec3 appliedAtRunTime = mat3::apply(r, Vec3{0.25, 0.5, 0.75});
    // memcmp also tells 0.0 from -0.0, which == would let pass.
    EXPECT_EQ(std::memcmp(&inverseAtCompileTime, &inverseAtRunTime, sizeof(Mat3)), 0);
    EXPECT_EQ(std::memcmp(&squareAtCompileTime, &squareAtRunTime, sizeof(Mat3)), 0);
    EXPECT_EQ(std::memcmp(&appliedAtCompileTime, &appliedAtRunTime, sizeof(Vec3)), 0);
    double out[3];
    const double in[3] = {0.25, 0.5, 0.75};
    // The form that writes through a pointer must agree with the one that returns a Vec3.
    mat3::apply(r, in, out);
    EXPECT_EQ(std::memcmp(out, appliedAtRunTime.data(), sizeof out), 0);
}

}  // namespace
}  // namespace vantorel::engine
