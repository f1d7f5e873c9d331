#pragma once
// One walk of the nearest-points search over 2-D float points: their squared
// distances to a centre, taken in double as (x - cx)^2 + (y - cy)^2 with NaN
// as +infinity, split at two bounds. The same bits at every vector level:
// point i is summed on running sum i mod 4 in both forms. Any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vantorel::engine {

struct PartageDistance {
    std::size_t dessous = 0;  // points with d2 < bas
    double sx = 0, sy = 0;    // their sums
};

// The squared distance the walk gives point p.
inline double distanceCarree(const std::array<float, 2>& p, double cx, double cy) {
    const double dx = double(p[0]) - cx, dy = double(p[1]) - cy;
    const double d2 = dx * dx + dy * dy;
    return d2 == d2 ? d2 : std::numeric_limits<double>::infinity();
}

// Sums the points with d2 < bas; appends (d2, decalage + index) of those
// with bas <= d2 <= haut to `candidats`, in ascending index.
PartageDistance partagerParDistance(const std::array<float, 2>* points, std::size_t n, double cx, double cy,
                                    double bas, double haut, std::vector<std::pair<double, uint32_t>>& candidats,
                                    uint32_t decalage = 0);

// Moves the points with d2 <= garde2 to the front, in their order, and
// returns how many there are; the rest of the array is left unspecified.
std::size_t garderDansRayon(std::array<float, 2>* points, std::size_t n, double cx, double cy, double garde2);

// How many points have d2 <= rayon2.
std::size_t compterDansRayon(const std::array<float, 2>* points, std::size_t n, double cx, double cy, double rayon2);

}  // namespace vantorel::engine
