#include "engine/compute/partage_distance.h"

#include <cmath>
#include <limits>

#include "engine/compute/simd.h"

#if ARL_SIMD_X86
#include <immintrin.h>
#endif

namespace vantorel::engine {

namespace {

struct Sommes {
    double x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
    std::size_t dessous = 0;
};

void partagerSimple(const std::array<float, 2>* p, std::size_t debut, std::size_t n, double cx, double cy,
                    double bas, double haut, Sommes& s, std::vector<std::pair<double, uint32_t>>& candidats) {
    for (std::size_t i = debut; i < n; ++i) {
        const double d2 = distanceCarree(p[i], cx, cy);
        const bool pris = d2 < bas;
        s.x[i & 3] += pris ? double(p[i][0]) : 0.0;
        s.y[i & 3] += pris ? double(p[i][1]) : 0.0;
        s.dessous += pris ? 1 : 0;
        if (!pris && d2 <= haut) candidats.emplace_back(d2, uint32_t(i));
    }
}

#if ARL_SIMD_X86
using simd::D4;
using simd::L4;

// Four points a step: x and y split out of the eight floats, widened to
// double lanes; lane j holds point i + j, so it sums what running sum j does.
ARL_SIMD_AVX2 std::size_t partagerAvx2(const std::array<float, 2>* p, std::size_t n, double cx, double cy,
                                       double bas, double haut, Sommes& s,
                                       std::vector<std::pair<double, uint32_t>>& candidats) {
    const std::size_t blocs = n / 4 * 4;
    D4 ax = {0, 0, 0, 0}, ay = {0, 0, 0, 0};
    const D4 vcx = {cx, cx, cx, cx}, vcy = {cy, cy, cy, cy};
    const D4 vbas = {bas, bas, bas, bas}, vhaut = {haut, haut, haut, haut};
    const D4 infini = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    const D4 zero = {0, 0, 0, 0};
    L4 compte = {0, 0, 0, 0};
    for (std::size_t i = 0; i < blocs; i += 4) {
        const simd::F4 a = simd::chargerVoies<simd::F4>(&p[i][0]), b = simd::chargerVoies<simd::F4>(&p[i + 2][0]);
        const simd::F4 xs = ARL_MELANGER(a, b, 0, 2, 4, 6), ys = ARL_MELANGER(a, b, 1, 3, 5, 7);
        const D4 x = __builtin_convertvector(xs, D4), y = __builtin_convertvector(ys, D4);
        const D4 dx = x - vcx, dy = y - vcy;
        D4 d2 = dx * dx + dy * dy;
        d2 = d2 == d2 ? d2 : infini;
        const L4 pris = d2 < vbas;
        ax += pris ? x : zero;
        ay += pris ? y : zero;
        compte -= pris;  // a true lane is -1
        const L4 candidat = (d2 <= vhaut) & ~pris;
        if (_mm256_movemask_pd(reinterpret_cast<__m256d>(candidat)) != 0)
            for (int j = 0; j < 4; ++j)
                if (candidat[j]) candidats.push_back({double(d2[j]), uint32_t(i + std::size_t(j))});
    }
    for (int j = 0; j < 4; ++j) {
        s.x[j] = ax[j];
        s.y[j] = ay[j];
    }
    s.dessous = std::size_t(compte[0] + compte[1] + compte[2] + compte[3]);
    return blocs;
}
#endif

}  // namespace

PartageDistance partagerParDistance(const std::array<float, 2>* points, std::size_t n, double cx, double cy,
                                    double bas, double haut, std::vector<std::pair<double, uint32_t>>& candidats) {
    candidats.clear();
    Sommes s;
    std::size_t debut = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) debut = partagerAvx2(points, n, cx, cy, bas, haut, s, candidats);
#endif
    partagerSimple(points, debut, n, cx, cy, bas, haut, s, candidats);
    PartageDistance r;
    r.dessous = s.dessous;
    r.sx = (s.x[0] + s.x[1]) + (s.x[2] + s.x[3]);
    r.sy = (s.y[0] + s.y[1]) + (s.y[2] + s.y[3]);
    return r;
}

}  // namespace vantorel::engine
