#include "engine/ops/camera/camera_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vantorel::engine::ops::boitier {
namespace {

using simd::F4;

float log2Lane(float x) { return lanes::log2Positif(F4{x, 1.0f, 2.0f, 0.5f})[0]; }
float exp2Lane(float y) { return lanes::exp2Court(F4{y, 0.0f, 1.0f, -1.0f})[0]; }

// log2 over normal positive floats against the double formula: within 2e-7
// absolute (the logarithm of a value near 1 is near 0) or 1e-6 relative.
TEST(CameraLanes, Log2AgainstTheFormulaOnRandomAndEdgeInputs) {
    std::vector<float> x = {1.17549435e-38f, 1e-30f, 1e-7f, 0.0031308f, 0.04045f, 0.0906f, 0.5f,
                            0.70710677f,     0.7071068f, 0.99999994f, 1.0f, 1.0000001f, 1.4142135f, 1.4142137f,
                            2.0f,            3.0f, 1e10f, 3.4e38f};
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> exposant(-125.0f, 127.0f), unite(0.0f, 1.0f);
    for (int i = 0; i < 20000; ++i) x.push_back(std::exp2(exposant(gen)));
    for (int i = 0; i < 20000; ++i) x.push_back(0.0001f + unite(gen));
    for (float v : x) {
        const double attendu = std::log2(static_cast<double>(v));
        EXPECT_LE(std::fabs(log2Lane(v) - attendu), std::max(2e-7, 1e-6 * std::fabs(attendu))) << v;
    }
    EXPECT_TRUE(std::isnan(log2Lane(std::nanf(""))));
}

// 2^y against the double formula within 1e-6 relative, subnormal results
// within one of their steps, and the clamped ends: 0 far below, inf above.
TEST(CameraLanes, Exp2AgainstTheFormulaOnRandomAndEdgeInputs) {
    std::vector<float> y = {0.0f, -0.0f, 1e-40f, 1.0f, -1.0f, 0.5f, -0.5f, 0.49999997f, 10.0f, -10.0f,
                            -126.0f, -130.5f, -140.0f, -149.0f, 127.0f, 127.9f};
    std::mt19937 gen(12);
    std::uniform_real_distribution<float> d(-149.0f, 127.9f), court(-9.0f, 0.0f);
    for (int i = 0; i < 20000; ++i) y.push_back(d(gen));
    for (int i = 0; i < 20000; ++i) y.push_back(court(gen));
    for (float v : y) {
        const double attendu = std::exp2(static_cast<double>(v));
        const double pas = 1.4012984643e-45;  // the subnormal step
        EXPECT_LE(std::fabs(exp2Lane(v) - attendu), std::max(1e-6 * attendu, pas)) << v;
    }
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(exp2Lane(-200.0f), 0.0f);
    EXPECT_EQ(exp2Lane(-inf), 0.0f);
    EXPECT_EQ(exp2Lane(200.0f), inf);
    EXPECT_EQ(exp2Lane(inf), inf);
    EXPECT_TRUE(std::isnan(exp2Lane(std::nanf(""))));
}

}  // namespace
}  // namespace vantorel::engine::ops::boitier
