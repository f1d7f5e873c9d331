// The distance split of the nearest-points search against the plain loop,
// bit for bit, over lengths that cover the lanes and their remainders (run
// once per vector level with the other kernels).

#include "engine/compute/partage_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

using Point = std::array<float, 2>;

TEST(SimdPartageDistance, GivesThePlainLoopsSumsCountsAndCandidates) {
    std::mt19937 gen(11);
    std::normal_distribution<float> u(0.0f, 0.4f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 64u, 1001u}) {
        SCOPED_TRACE(n);
        std::vector<Point> p(n);
        for (Point& q : p) q = {u(gen), u(gen)};
        if (n > 4) p[3] = {nan, 0.1f};  // never taken, never a candidate below infinity
        if (n > 6) p[6] = p[5];         // a tie
        const double cx = 0.05, cy = -0.02, bas = 0.04, haut = 0.09;
        std::vector<std::pair<double, uint32_t>> candidats;
        const PartageDistance r = partagerParDistance(p.data(), n, cx, cy, bas, haut, candidats);
        double sx[4] = {0, 0, 0, 0}, sy[4] = {0, 0, 0, 0};
        std::size_t dessous = 0;
        std::vector<std::pair<double, uint32_t>> attendus;
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = double(p[i][0]) - cx, dy = double(p[i][1]) - cy;
            double d2 = dx * dx + dy * dy;
            if (std::isnan(d2)) d2 = std::numeric_limits<double>::infinity();
            if (d2 < bas) {
                sx[i % 4] += p[i][0];
                sy[i % 4] += p[i][1];
                ++dessous;
            } else if (d2 <= haut) {
                attendus.emplace_back(d2, uint32_t(i));
            }
        }
        const double ax = (sx[0] + sx[1]) + (sx[2] + sx[3]), ay = (sy[0] + sy[1]) + (sy[2] + sy[3]);
        EXPECT_EQ(r.dessous, dessous);
        EXPECT_EQ(std::memcmp(&r.sx, &ax, sizeof ax), 0) << r.sx << " " << ax;
        EXPECT_EQ(std::memcmp(&r.sy, &ay, sizeof ay), 0) << r.sy << " " << ay;
        EXPECT_EQ(candidats, attendus);
    }
}

TEST(SimdPartageDistance, InfiniteBoundsMakeEveryPointACandidateInOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Point> p{{0, 0}, {nan, nan}, {1, 1}, {0, 0}, {2, 0}};
    std::vector<std::pair<double, uint32_t>> candidats;
    const PartageDistance r =
        partagerParDistance(p.data(), p.size(), 0, 0, 0.0, std::numeric_limits<double>::infinity(), candidats);
    EXPECT_EQ(r.dessous, 0u);
    ASSERT_EQ(candidats.size(), 5u);
    EXPECT_EQ(candidats[1].first, std::numeric_limits<double>::infinity());
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(candidats[i].second, i);
    EXPECT_EQ(candidats[4].first, 4.0);
}

}  // namespace
}  // namespace vantorel::engine
