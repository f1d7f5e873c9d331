// The dot-product kernel against the plain double loop, bit for bit, over
// lengths and counts that cover the lanes and their remainders (run once per
// vector level with the other kernels).

#include "engine/compute/produits_scalaires.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

TEST(SimdProduitsScalaires, GiveThePlainLoopsBitsAtEveryLengthAndCount) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 512u, 517u}) {
        // Counts on and around multiples of eight exercise full groups of vectors as well as the
        // leftovers.
        for (std::size_t nombre : {0u, 1u, 7u, 8u, 9u, 16u, 23u}) {
            SCOPED_TRACE(testing::Message() << n << " x " << nombre);
            std::vector<float> q(n);
            for (float& x : q) x = u(gen);
            std::vector<std::vector<float>> v(nombre, std::vector<float>(n));
            std::vector<const float*> p;
            for (auto& w : v) {
                for (float& x : w) x = u(gen) * 1e3f;
                p.push_back(w.data());
            }
            // Filled with -1 so that an unwritten result shows: at length 0 the kernel must still
            // store 0 for each vector.
            std::vector<double> s(nombre, -1.0);
            produitsScalairesDoubles(q.data(), n, p.data(), nombre, s.data());
            for (std::size_t k = 0; k < nombre; ++k) {
                double attendu = 0;
                // The product of two floats is exact in double (24 + 24 bits fit in 53), so only
                // the additions round. Their order by index is what the kernel has to reproduce.
                for (std::size_t i = 0; i < n; ++i) attendu += double(q[i]) * double(v[k][i]);
                EXPECT_EQ(std::memcmp(&s[k], &attendu, sizeof(double)), 0) << k << ": " << s[k] << " " << attendu;
            }
        }
    }
}

TEST(SimdProduitsScalaires, CarryNaNAndInfinityAsThePlainLoopDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> q(8, 1.0f);
    std::vector<std::vector<float>> v(8, std::vector<float>(8, 0.5f));
    // Each special value sits in a different vector and position, so it must reach its own result
    // and no other.
    v[2][3] = nan;
    v[5][0] = inf;
    v[6][7] = -inf;
    std::vector<const float*> p;
    for (auto& w : v) p.push_back(w.data());
    std::vector<double> s(8);
    produitsScalairesDoubles(q.data(), 8, p.data(), 8, s.data());
    // NaN equals nothing, itself included, hence isnan.
    EXPECT_TRUE(std::isnan(s[2]));
    EXPECT_EQ(s[5], std::numeric_limits<double>::infinity());
    EXPECT_EQ(s[6], -std::numeric_limits<double>::infinity());
    // An ordinary vector among the special ones stays finite: 8 x 1.0 x 0.5 = 4.
    EXPECT_EQ(s[0], 4.0);
}

}  // namespace
}  // namespace vantorel::engine
