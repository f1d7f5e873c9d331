// The camera tone curve on ordered knots, four pixels at a time in double
// precision: the operations of evaluerCourbeBoitier in the same order, so
// every result is the same to the bit.
#include "engine/ops/camera/camera_rendering_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/compute/simd.h"

namespace vantorel::engine::ops::boitier {

namespace {

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses four-double values across its inlined helpers
using simd::D4;
using simd::L4;

// The one-pixel form, for a group that leaves the knots.
void courbeQuatreSeul(const CourbeBoitier& courbe, double rouges, double verts, float* p) {
    const Rvb q = equilibrerRougeVert(evaluerCourbeBoitier(courbe, {p[0], p[1], p[2]}, true), rouges, verts);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(q[k]);
}

ARL_SIMD_AVX2 std::size_t courbeQuatreAvx2(const CourbeBoitier& courbe, double rouges, double verts, float* rgb,
                                           std::size_t n) {
    const bool equilibre = rouges != 0 || verts != 0;
    // Past the last knot: the exponential shoulder of the one-pixel form.
    const auto& d = courbe.noeuds[31];
    const auto& a = courbe.noeuds[30];
    const double pente = std::clamp((d[1] - a[1]) / (d[0] - a[0]), 0.1, 16.0);
    const double plancher = std::max(1.0 - d[1], 0.01);
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        float* p = rgb + 3 * x;
        D4 c[3];
        for (int k = 0; k < 3; ++k) {
            const D4 v{p[k], p[3 + k], p[6 + k], p[9 + k]};
            c[k] = simd::select<D4>(v < 0.0, D4{}, v);
        }
        const D4 y = 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2];
        const L4 positif = y > 0.0;
        // The first knot with y <= x: on ordered knots, those below y.
        L4 i{};
        for (const auto& noeud : courbe.noeuds) i -= noeud[0] < y;
        // A luminance that is not finite takes the one-pixel form.
        const L4 dehors = positif & ((y - y) != 0.0);
        if ((dehors[0] & dehors[1] & dehors[2] & dehors[3]) != 0) {
            for (int l = 0; l < 4; ++l) courbeQuatreSeul(courbe, rouges, verts, p + 3 * l);
            continue;
        }
        D4 xp{}, yp{}, xk{}, yk{};
        for (int l = 0; l < 4; ++l) {
            const int k = static_cast<int>(std::min<std::int64_t>(i[l], 31));
            if (k > 0) {
                xp[l] = courbe.noeuds[k - 1][0];
                yp[l] = courbe.noeuds[k - 1][1];
            }
            xk[l] = courbe.noeuds[k][0];
            yk[l] = courbe.noeuds[k][1];
        }
        D4 t = yp + (y - xp) / (xk - xp) * (yk - yp);
        for (int l = 0; l < 4; ++l)
            if (positif[l] != 0 && dehors[l] == 0 && i[l] == 32)
                t[l] = 1.0 - (1.0 - d[1]) * std::exp(-(y[l] - d[0]) * pente / plancher);
        const D4 borne = simd::select<D4>(t < 0.0, D4{}, simd::select<D4>(1.0 < t, D4{} + 1.0, t));
        const D4 q = borne * 7.0;
        D4 kappa{};
        for (int l = 0; l < 4; ++l) {
            if (positif[l] == 0 || dehors[l] != 0) continue;  // no curve value there
            const int m = std::min(static_cast<int>(std::floor(q[l])), 6);
            kappa[l] = courbe.chroma[m] + (q[l] - m) * (courbe.chroma[m + 1] - courbe.chroma[m]);
        }
        D4 o[3];
        for (int k = 0; k < 3; ++k) o[k] = simd::select<D4>(positif, t + (t * c[k] / y - t) * kappa, D4{});
        for (int l = 0; l < 4; ++l) {
            if (dehors[l] != 0) {
                courbeQuatreSeul(courbe, rouges, verts, p + 3 * l);
                continue;
            }
            Rvb s{o[0][l], o[1][l], o[2][l]};
            if (equilibre) s = equilibrerRougeVert(s, rouges, verts);
            for (int k = 0; k < 3; ++k) p[3 * l + k] = static_cast<float>(s[k]);
        }
    }
    return x;
}
#endif

}  // namespace

std::size_t courbeQuatre(const CourbeBoitier& courbe, double rouges, double verts, float* rgb, std::size_t n) {
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses four-double values across its inlined helpers
    if (simd::niveau() >= simd::Niveau::avx2) return courbeQuatreAvx2(courbe, rouges, verts, rgb, n);
#endif
    (void)courbe, (void)rouges, (void)verts, (void)rgb, (void)n;
    return 0;
}

}  // namespace vantorel::engine::ops::boitier
