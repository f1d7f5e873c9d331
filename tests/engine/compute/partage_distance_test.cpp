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
    // Zero covers the empty input; the others fall on and around multiples of four, the number of
    // partial sums.
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 64u, 1001u}) {
        SCOPED_TRACE(n);
        std::vector<Point> p(n);
        for (Point& q : p) q = {u(gen), u(gen)};
        if (n > 4) p[3] = {nan, 0.1f};  // never taken, never a candidate below infinity
        if (n > 6) p[6] = p[5];         // a tie
        const double cx = 0.05, cy = -0.02, bas = 0.04, haut = 0.09;
        // Appended after what the vector holds, the indices moved on.
        constexpr uint32_t decalage = 1000;
        // The entry already present must survive untouched. Its 0.5 lies above the upper bound, so
        // a kernel that filtered or cleared the old contents would be noticed.
        std::vector<std::pair<double, uint32_t>> candidats{{0.5, 7u}};
        const PartageDistance r = partagerParDistance(p.data(), n, cx, cy, bas, haut, candidats, decalage);
        // Floating-point addition depends on order, so the reference keeps four partial sums by
        // index modulo 4 and joins them in pairs. With n = 5, points 0 and 4 share the first sum;
        // one running total could differ in the last bits.
        double sx[4] = {0, 0, 0, 0}, sy[4] = {0, 0, 0, 0};
        std::size_t dessous = 0;
        std::vector<std::pair<double, uint32_t>> attendus{{0.5, 7u}};
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = double(p[i][0]) - cx, dy = double(p[i][1]) - cy;
            double d2 = dx * dx + dy * dy;
            if (std::isnan(d2)) d2 = std::numeric_limits<double>::infinity();
            // The bounds are squared distances, 0.2 and 0.3 in length. Below the lower one a point
            // is summed and counted; from the lower to the upper, both included, it becomes a
            // candidate; beyond that it is dropped.
            if (d2 < bas) {
                sx[i % 4] += p[i][0];
                sy[i % 4] += p[i][1];
                ++dessous;
            } else if (d2 <= haut) {
                // Point 5 is recorded as 1005.
                attendus.emplace_back(d2, decalage + uint32_t(i));
            }
        }
        const double ax = (sx[0] + sx[1]) + (sx[2] + sx[3]), ay = (sy[0] + sy[1]) + (sy[2] + sy[3]);
        EXPECT_EQ(r.dessous, dessous);
        // Comparing bytes also tells 0.0 from -0.0, which == would not.
        EXPECT_EQ(std::memcmp(&r.sx, &ax, sizeof ax), 0) << r.sx << " " << ax;
        EXPECT_EQ(std::memcmp(&r.sy, &ay, sizeof ay), 0) << r.sy << " " << ay;
        EXPECT_EQ(candidats, attendus);
    }
}

// No squared distance is below a lower bound of 0, so even the two points on the centre are
// candidates. The NaN point counts as infinitely far and passes because the upper bound is
// inclusive.
TEST(SimdPartageDistance, InfiniteBoundsMakeEveryPointACandidateInOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Point> p{{0, 0}, {nan, nan}, {1, 1}, {0, 0}, {2, 0}};
    std::vector<std::pair<double, uint32_t>> candidats;
    // Without the offset argument the indices are the plain positions.
    const PartageDistance r =
        partagerParDistance(p.data(), p.size(), 0, 0, 0.0, std::numeric_limits<double>::infinity(), candidats);
    EXPECT_EQ(r.dessous, 0u);
    ASSERT_EQ(candidats.size(), 5u);
    EXPECT_EQ(candidats[1].first, std::numeric_limits<double>::infinity());
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(candidats[i].second, i);
    EXPECT_EQ(candidats[4].first, 4.0);
}

TEST(SimdPartageDistance, KeepsAndCountsThePointsInReachAsThePlainLoop) {
    std::mt19937 gen(5);
    std::normal_distribution<float> u(0.0f, 0.4f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double infini = std::numeric_limits<double>::infinity();
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 64u, 1001u})
        for (double rayon2 : {0.0, 0.05, 0.3, infini}) {
            SCOPED_TRACE(n);
            SCOPED_TRACE(rayon2);
            std::vector<Point> p(n);
            for (Point& q : p) q = {u(gen), u(gen)};
            if (n > 4) p[3] = {nan, 0.1f};  // kept only within an infinite reach
            if (n > 6) p[6] = p[5];
            // Almost on the centre: the floats widened to double miss 0.05 and -0.02 by less than
            // 1e-9, so the point is within 0.05 but its squared distance is not zero.
            if (n > 2) p[1] = {0.05f, -0.02f};
            const double cx = 0.05, cy = -0.02;
            std::vector<Point> attendus;
            for (const Point& q : p) {
                const double dx = double(q[0]) - cx, dy = double(q[1]) - cy;
                double d2 = dx * dx + dy * dy;
                if (std::isnan(d2)) d2 = infini;
                if (d2 <= rayon2) attendus.push_back(q);
            }
            // Counting comes first, because the next call rewrites the points in place.
            EXPECT_EQ(compterDansRayon(p.data(), n, cx, cy, rayon2), attendus.size());
            // The kept points move to the front in their original order and their number is
            // returned; what lies behind them is not checked.
            const std::size_t gardes = garderDansRayon(p.data(), n, cx, cy, rayon2);
            ASSERT_EQ(gardes, attendus.size());
            // Bytes are compared because a kept NaN point would not equal itself under ==.
            EXPECT_EQ(std::memcmp(p.data(), attendus.data(), gardes * sizeof(Point)), 0);
        }
}

}  // namespace
}  // namespace vantorel::engine
