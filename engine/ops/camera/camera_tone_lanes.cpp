// The camera tone curve on ordered knots, two groups of four pixels at a
// time in double precision: the operations of evaluerCourbeBoitier in the same order, so
// every result is the same to the bit.
#include "engine/ops/camera/camera_rendering_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops::boitier {

namespace {

// Cells of the luminance grid; the last one holds every luminance past it.
constexpr int kCellules = 4096;

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses four-double values across its inlined helpers
using simd::D4;
using simd::F4;
using simd::I4;
using simd::L4;
using simd::select;

// t[i] and t[i + 1] for each lane's i: one load a lane, unpacked (gathers
// cost more).
ARL_SIMD_AVX2 ARL_SIMD_INLINE void paires(const double* t, I4 i, D4& bas, D4& haut) {
    typedef double D2 __attribute__((vector_size(16)));
    const auto moities = [](const double* u, const double* v) __attribute__((always_inline)) {
        D2 p, q;
        std::memcpy(&p, u, 16);
        std::memcpy(&q, v, 16);
        return D4(__builtin_shufflevector(p, q, 0, 1, 2, 3));
    };
    const D4 a = moities(t + i[0], t + i[2]), b = moities(t + i[1], t + i[3]);
    bas = ARL_MELANGER(a, b, 0, 4, 2, 6);
    haut = ARL_MELANGER(a, b, 1, 5, 3, 7);
}

// The one-pixel form, for a group that leaves the knots.
void courbeQuatreSeul(const CourbeBoitier& courbe, double rouges, double verts, float* p) {
    const Rvb q = equilibrerRougeVert(evaluerCourbeBoitier(courbe, {p[0], p[1], p[2]}, true), rouges, verts);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(q[k]);
}

// Eight lanes of doubles in AVX-512 registers: twice the pixels through the
// curve's long chain of dependent steps (loads at indices, divisions).
using simd::D8;
using simd::F8;
using simd::I8;
using simd::L8;

// paires on eight lanes: the two halves' loads.
ARL_SIMD_AVX512 ARL_SIMD_INLINE void pairesHuit(const double* t, I8 i, D8& bas, D8& haut) {
    const I4 i0 = {i[0], i[1], i[2], i[3]}, i1 = {i[4], i[5], i[6], i[7]};
    D4 b0, h0, b1, h1;
    paires(t, i0, b0, h0);
    paires(t, i1, b1, h1);
    bas = __builtin_shufflevector(b0, b1, 0, 1, 2, 3, 4, 5, 6, 7);
    haut = __builtin_shufflevector(h0, h1, 0, 1, 2, 3, 4, 5, 6, 7);
}

// courbeQuatreAvx2 on eight pixels a step, lane for lane the same
// operations: the same bits. Gives the pixels done.
ARL_SIMD_AVX512 std::size_t courbeHuitAvx512(const CourbeLanes& lanes, double rouges, double verts, float* rgb,
                                         std::size_t n) {
    const CourbeBoitier& courbe = *lanes.courbe;
    const bool equilibre = rouges != 0 || verts != 0;
    const bool grille = !lanes.cellules.empty();
    const auto& d = courbe.noeuds[31];
    const auto& a = courbe.noeuds[30];
    const double pente = std::clamp((d[1] - a[1]) / (d[0] - a[0]), 0.1, 16.0);
    const double plancher = std::max(1.0 - d[1], 0.01);
    const D8 derniere = D8{} + double(kCellules);
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        float* p = rgb + 3 * x;
        F8 f[3];
        simd::chargerRvb<F8>(p, f[0], f[1], f[2]);
        D8 c[3];
        for (int k = 0; k < 3; ++k) {
            const D8 v = __builtin_convertvector(f[k], D8);
            c[k] = select<D8>(v < 0.0, D8{}, v);
        }
        const D8 y = 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2];
        const L8 positif = y > 0.0;
        const L8 dehors = positif & ((y - y) != 0.0);
        if (simd::uneVoie(dehors)) {
            for (int l = 0; l < 8; ++l) courbeQuatreSeul(courbe, rouges, verts, p + 3 * l);
            continue;
        }
        const I8 actif = __builtin_convertvector(positif, I8);
        I8 i{};
        bool compte = !grille;
        if (grille) {
            D8 u = y * lanes.echelle;
            u = select<D8>(u < derniere, u, derniere);
            const I8 cellule = actif & __builtin_convertvector(u, I8);
            const int32_t* cel = lanes.cellules.data();
            const I8 v{cel[cellule[0]], cel[cellule[1]], cel[cellule[2]], cel[cellule[3]],
                       cel[cellule[4]], cel[cellule[5]], cel[cellule[6]], cel[cellule[7]]};
            i = v & 255;
            compte = simd::bitsVoies(actif & (i != (v >> 8))) != 0;
        }
        if (compte) {
            L8 j{};
            for (const auto& noeud : courbe.noeuds) j -= noeud[0] < y;
            i = actif & __builtin_convertvector(j, I8);
        }
        const I8 k = select<I8>(i < 31, i, I8{} + 31);
        D8 xp, xk, yp, yk;
        pairesHuit(lanes.x.data(), k, xp, xk);
        pairesHuit(lanes.y.data(), k, yp, yk);
        D8 t = yp + (y - xp) / (xk - xp) * (yk - yp);
        if (const unsigned epaule = simd::bitsVoies(actif & (i == 32)); epaule != 0)
            for (int l = 0; l < 8; ++l)
                if ((epaule >> l) & 1u) t[l] = 1.0 - (1.0 - d[1]) * std::exp(-(y[l] - d[0]) * pente / plancher);
        const D8 borne = select<D8>(t < 0.0, D8{}, select<D8>(1.0 < t, D8{} + 1.0, t));
        const D8 q = borne * 7.0;
        I8 m = actif & __builtin_convertvector(q, I8);
        m = select<I8>(m < 0, I8{}, select<I8>(m > 6, I8{} + 6, m));
        D8 c0, c1;
        pairesHuit(courbe.chroma.data(), m, c0, c1);
        const D8 kappa = c0 + (q - __builtin_convertvector(m, D8)) * (c1 - c0);
        D8 o[3];
        for (int ch = 0; ch < 3; ++ch) o[ch] = select<D8>(positif, t + (t * c[ch] / y - t) * kappa, D8{});
        if (equilibre) {
            for (int l = 0; l < 8; ++l) {
                const Rvb s = equilibrerRougeVert({o[0][l], o[1][l], o[2][l]}, rouges, verts);
                for (int ch = 0; ch < 3; ++ch) o[ch][l] = s[ch];
            }
        }
        for (int ch = 0; ch < 3; ++ch) f[ch] = __builtin_convertvector(o[ch], F8);
        simd::rangerRvb<F8>(p, f[0], f[1], f[2]);
    }
    return x;
}

// G groups of four pixels at rgb, each lane the steps of the one-pixel form.
struct ConstantesCourbe {
    const CourbeLanes* lanes;
    double rouges, verts;
    bool equilibre, grille;
    double d0, d1, pente, plancher;
};

template <int G>
ARL_SIMD_AVX2 ARL_SIMD_INLINE void courbeGroupes(const ConstantesCourbe& k, float* rgb) {
    const CourbeLanes& lanes = *k.lanes;
    const CourbeBoitier& courbe = *lanes.courbe;
    const D4 derniere = D4{} + double(kCellules);
    float* p[G];
    D4 c[G][3], y[G];
    L4 positif[G], dehors[G];
    for (int g = 0; g < G; ++g) {
        p[g] = rgb + 12 * g;
        F4 f[3];
        simd::chargerRvb<F4>(p[g], f[0], f[1], f[2]);
        for (int ch = 0; ch < 3; ++ch) {
            const D4 v = __builtin_convertvector(f[ch], D4);
            c[g][ch] = select<D4>(v < 0.0, D4{}, v);
        }
        y[g] = 0.2627 * c[g][0] + 0.678 * c[g][1] + 0.0593 * c[g][2];
        positif[g] = y[g] > 0.0;
        dehors[g] = positif[g] & ((y[g] - y[g]) != 0.0);
    }
    L4 unDehors = dehors[0];
    for (int g = 1; g < G; ++g) unDehors |= dehors[g];
    if ((unDehors[0] | unDehors[1] | unDehors[2] | unDehors[3]) != 0) {
        for (int l = 0; l < 4 * G; ++l) courbeQuatreSeul(courbe, k.rouges, k.verts, rgb + 3 * l);
        return;
    }
    I4 actif[G], i[G];
    for (int g = 0; g < G; ++g) {
        actif[g] = __builtin_convertvector(positif[g], I4);
        i[g] = I4{};
        bool compte = !k.grille;
        if (k.grille) {
            D4 u = y[g] * lanes.echelle;
            u = select<D4>(u < derniere, u, derniere);
            const I4 cellule = actif[g] & __builtin_convertvector(u, I4);
            const int32_t* cel = lanes.cellules.data();
            const I4 v{cel[cellule[0]], cel[cellule[1]], cel[cellule[2]], cel[cellule[3]]};
            i[g] = v & 255;
            compte = simd::bitsVoies(actif[g] & (i[g] != (v >> 8))) != 0;
        }
        if (compte) {
            L4 j{};
            for (const auto& noeud : courbe.noeuds) j -= noeud[0] < y[g];
            i[g] = actif[g] & __builtin_convertvector(j, I4);
        }
    }
    D4 t[G];
    for (int g = 0; g < G; ++g) {
        const I4 m = select<I4>(i[g] < 31, i[g], I4{} + 31);
        D4 xp, xk, yp, yk;
        paires(lanes.x.data(), m, xp, xk);
        paires(lanes.y.data(), m, yp, yk);
        t[g] = yp + (y[g] - xp) / (xk - xp) * (yk - yp);
    }
    for (int g = 0; g < G; ++g)
        if (const unsigned epaule = simd::bitsVoies(actif[g] & (i[g] == 32)); epaule != 0)
            for (int l = 0; l < 4; ++l)
                if ((epaule >> l) & 1u) t[g][l] = 1.0 - (1.0 - k.d1) * std::exp(-(y[g][l] - k.d0) * k.pente / k.plancher);
    for (int g = 0; g < G; ++g) {
        const D4 borne = select<D4>(t[g] < 0.0, D4{}, select<D4>(1.0 < t[g], D4{} + 1.0, t[g]));
        const D4 q = borne * 7.0;
        I4 m = actif[g] & __builtin_convertvector(q, I4);
        m = select<I4>(m < 0, I4{}, select<I4>(m > 6, I4{} + 6, m));
        D4 c0, c1;
        paires(courbe.chroma.data(), m, c0, c1);
        const D4 kappa = c0 + (q - __builtin_convertvector(m, D4)) * (c1 - c0);
        D4 o[3];
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = select<D4>(positif[g], t[g] + (t[g] * c[g][ch] / y[g] - t[g]) * kappa, D4{});
        if (k.equilibre) {
            for (int l = 0; l < 4; ++l) {
                const Rvb e = equilibrerRougeVert({o[0][l], o[1][l], o[2][l]}, k.rouges, k.verts);
                for (int ch = 0; ch < 3; ++ch) o[ch][l] = e[ch];
            }
        }
        F4 f[3];
        for (int ch = 0; ch < 3; ++ch) f[ch] = __builtin_convertvector(o[ch], F4);
        simd::rangerRvb<F4>(p[g], f[0], f[1], f[2]);
    }
}

ARL_SIMD_AVX2 std::size_t courbeQuatreAvx2(const CourbeLanes& lanes, double rouges, double verts, float* rgb,
                                           std::size_t n) {
    const CourbeBoitier& courbe = *lanes.courbe;
    // Past the last knot: the exponential shoulder of the one-pixel form.
    const auto& d = courbe.noeuds[31];
    const auto& a = courbe.noeuds[30];
    const ConstantesCourbe k{&lanes,
                             rouges,
                             verts,
                             rouges != 0 || verts != 0,
                             !lanes.cellules.empty(),
                             d[0],
                             d[1],
                             std::clamp((d[1] - a[1]) / (d[0] - a[0]), 0.1, 16.0),
                             std::max(1.0 - d[1], 0.01)};
    std::size_t x = 0;
    // Eight groups of four in flight: the curve's long chain of dependent
    // steps (loads at indices, divisions) of each overlaps the others'.
    for (; x + 32 <= n; x += 32) courbeGroupes<8>(k, rgb + 3 * x);
    for (; x + 16 <= n; x += 16) courbeGroupes<4>(k, rgb + 3 * x);
    for (; x + 8 <= n; x += 8) courbeGroupes<2>(k, rgb + 3 * x);
    // A last group of four: the one-pixel form, the same bits.
    if (x + 4 <= n) {
        for (int l = 0; l < 4; ++l) courbeQuatreSeul(courbe, rouges, verts, rgb + 3 * (x + l));
        x += 4;
    }
    return x;
}
#endif

}  // namespace

CourbeLanes preparerCourbeLanes(const CourbeBoitier& courbe) {
    CourbeLanes l;
    l.courbe = &courbe;
    for (std::size_t j = 0; j < courbe.noeuds.size(); ++j) {
        l.x[j + 1] = courbe.noeuds[j][0];
        l.y[j + 1] = courbe.noeuds[j][1];
    }
    const double dernier = courbe.noeuds[31][0];
    if (!(dernier > 0) || !std::isfinite(dernier) || !noeudsCroissants(courbe)) return l;
    // Cell c takes the luminances whose product with the scale truncates to
    // c: every one lies in [(c - 0.01) / s, (c + 1.01) / s], the products'
    // rounding well inside. The last cell starts past the last knot.
    l.echelle = double(kCellules - 2) / dernier;
    l.cellules.resize(std::size_t(kCellules) + 1);
    std::size_t bas = 0, haut = 0;
    for (int c = 0; c <= kCellules; ++c) {
        const double debut = (c - 0.01) / l.echelle;
        const double fin = c == kCellules ? HUGE_VAL : (c + 1.01) / l.echelle;
        while (bas < courbe.noeuds.size() && courbe.noeuds[bas][0] < debut) ++bas;
        while (haut < courbe.noeuds.size() && courbe.noeuds[haut][0] <= fin) ++haut;
        l.cellules[std::size_t(c)] = int32_t(bas | (haut << 8));
    }
    return l;
}

std::size_t courbeQuatre(const CourbeLanes& lanes, double rouges, double verts, float* rgb, std::size_t n) {
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses four-double values across its inlined helpers
    if (lanes.courbe != nullptr && simd::niveau() >= simd::Niveau::avx2) {
        const std::size_t x = simd::octetsLarges() ? courbeHuitAvx512(lanes, rouges, verts, rgb, n) : 0;
        return x + courbeQuatreAvx2(lanes, rouges, verts, rgb + 3 * x, n - x);
    }
#endif
    (void)lanes, (void)rouges, (void)verts, (void)rgb, (void)n;
    return 0;
}

std::size_t courbeQuatre(const CourbeBoitier& courbe, double rouges, double verts, float* rgb, std::size_t n) {
    return courbeQuatre(preparerCourbeLanes(courbe), rouges, verts, rgb, n);
}

}  // namespace vantorel::engine::ops::boitier
