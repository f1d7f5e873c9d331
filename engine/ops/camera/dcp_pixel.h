#pragma once
// Inner helpers of the DCP profiles, shared by their application and the
// base renderings: the blend of two matrices and the per-pixel map application.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compute/colour.h"
#include "engine/compute/simd.h"
#include "engine/ops/camera/dcp_profile.h"
#include "engine/compute/table_fonction.h"

namespace vantorel::engine::dcp::dcpmath {

// (1 - w) a + w b
inline Mat3d melange(const Mat3d& a, const Mat3d& b, double w) {
    Mat3d r{};
    for (std::size_t i = 0; i < 9; ++i) r[i] = (1.0 - w) * a[i] + w * b[i];
    return r;
}

}  // namespace vantorel::engine::dcp::dcpmath

namespace vantorel::engine::dcp::pixel {

inline float versSrgbExact(float c) {
    c = std::min(c, 1.0f);
    return couleur::encodeSrgbF(c);
}

// 0 for NaN, else x clamped to [0, 1].
inline float unite(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline float depuisSrgbExact(float c) {
    c = unite(c);
    return couleur::decodeSrgbF(c);
}

// The sRGB transfer pair tabulated above the octave of their joins.
inline const ops::TableFonction& tableVersSrgb() {
    static const ops::TableFonction t(versSrgbExact, -8, 0);
    return t;
}
inline const ops::TableFonction& tableDepuisSrgb() {
    static const ops::TableFonction t(depuisSrgbExact, -4, 0);
    return t;
}

// A valid map ready for the pixel loop.
struct TablePrete {
    const ops::TableFonction* versSrgb = nullptr;    // set for sRGB-encoded maps
    const ops::TableFonction* depuisSrgb = nullptr;
    const float* d = nullptr;
    uint32_t teintes = 0, saturations = 0, valeurs = 0;
    std::size_t pasTeinte = 0, pasValeur = 0;  // floats between hue divisions, value layers
    std::size_t taille = 0;                    // floats at d
    bool srgb = false;
};

inline TablePrete preparer(const TableHsv& t) {
    TablePrete p;
    p.d = t.donnees.data();
    p.taille = t.donnees.size();
    p.teintes = t.teintes;
    p.saturations = t.saturations;
    p.valeurs = t.valeurs;
    p.pasTeinte = std::size_t(t.saturations) * 3;
    p.pasValeur = std::size_t(t.teintes) * p.pasTeinte;
    p.srgb = t.encodageSrgb;
    if (p.srgb) {
        p.versSrgb = &tableVersSrgb();
        p.depuisSrgb = &tableDepuisSrgb();
    }
    return p;
}

// floor of a finite x in [0, 2^63): truncation, without the library call
// that floor costs on the baseline instruction set.
inline float plancherPositif(float x) { return float(int64_t(x)); }

// (hue shift, saturation factor, value factor) at hue h in [0, 360) degrees,
// saturation s and value v; interpolated across hue, saturation, value.
inline void chercher(const TablePrete& t, float h, float s, float v, float out[3]) {
    const float g = h / 360.0f * float(t.teintes);
    // h in [0, 360): g in [0, teintes], where truncation is the floor.
    const float gf = plancherPositif(g);
    std::size_t h0 = std::size_t(int64_t(gf));  // signed conversions: one instruction
    if (h0 >= t.teintes) h0 %= t.teintes;
    const std::size_t h1 = h0 + 1 == t.teintes ? 0 : h0 + 1;
    const float fh = g - gf;
    const float m = unite(s) * float(t.saturations - 1);
    const std::size_t s0 = std::min<std::size_t>(std::size_t(int64_t(m)), t.saturations - 2);
    const float fs = m - float(s0);
    std::size_t z0 = 0;
    float fv = 0;
    const bool couches = t.valeurs >= 2;
    if (couches) {
        const float l = unite(v) * float(t.valeurs - 1);
        z0 = std::min<std::size_t>(std::size_t(int64_t(l)), t.valeurs - 2);
        fv = l - float(z0);
    }
    const float* a = t.d + z0 * t.pasValeur + h0 * t.pasTeinte + s0 * 3;
    const float* b = t.d + z0 * t.pasValeur + h1 * t.pasTeinte + s0 * 3;
    for (int c = 0; c < 3; ++c) {
        const float lo = (1.0f - fh) * a[c] + fh * b[c];
        const float hi = (1.0f - fh) * a[c + 3] + fh * b[c + 3];
        out[c] = (1.0f - fs) * lo + fs * hi;
    }
    if (couches) {
        const float* a2 = a + t.pasValeur;
        const float* b2 = b + t.pasValeur;
        for (int c = 0; c < 3; ++c) {
            const float lo = (1.0f - fh) * a2[c] + fh * b2[c];
            const float hi = (1.0f - fh) * a2[c + 3] + fh * b2[c + 3];
            out[c] = (1.0f - fv) * out[c] + fv * ((1.0f - fs) * lo + fs * hi);
        }
    }
}

// The hexcone sectors: which of (V, P, Q, T) each of R, G, B takes.
inline constexpr uint8_t kSecteursHexcone[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};

// fmod(fmod(h, 360) + 360, 360) without the library calls in the usual
// range; both fmod steps are exact, so the result is the same bits.
inline float degres360(float h) {
    float t;
    if (h > -360.0f && h < 360.0f)
        t = h;
    else if (h >= 360.0f && h < 720.0f)
        t = h - 360.0f;
    else
        t = std::fmod(h, 360.0f);
    const float u = t + 360.0f;
    return u >= 360.0f ? u - 360.0f : u;
}

// Applies map p to one linear triple at an intensity (1 = the factors as
// they stand). A triple with a non-finite channel is left as it is.
inline void appliquer(const TablePrete& p, float intensite, float* rgb) {
    if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) return;
    const float echelle = std::max(std::max(std::max(rgb[0], rgb[1]), rgb[2]), 1.0f);
    float r = std::max(rgb[0], 0.0f), g = std::max(rgb[1], 0.0f), b = std::max(rgb[2], 0.0f);
    if (echelle != 1.0f) {  // dividing by 1 changes nothing
        r /= echelle;
        g /= echelle;
        b /= echelle;
    }
    if (p.srgb) {
        const ops::TableFonction& e = *p.versSrgb;
        r = e(std::min(r, 1.0f));
        g = e(std::min(g, 1.0f));
        b = e(std::min(b, 1.0f));
    }
    const float v = std::max(std::max(r, g), b);
    const float range = v - std::min(std::min(r, g), b);
    // The numerator and offset of the maximum's case are selected, so that the
    // pixel loop does not branch on the colour (a grey gives 0 / 1, unused).
    const bool rMax = r == v, gMax = !rMax && g == v;
    const float num = rMax ? g - b : (gMax ? b - r : r - g);
    float k = num / (range != 0.0f ? range : 1.0f) + (rMax ? 6.0f : (gMax ? 2.0f : 4.0f));
    if (rMax && k >= 6.0f) k -= 6.0f;  // k in [5, 7]: fmod(k, 6) is exact
    const float h = range != 0.0f ? 60.0f * k : 0.0f;
    const float s = v > 0.0f ? range / v : 0.0f;
    float f[3];
    chercher(p, h, s, v, f);
    float hp, sp, vp;
    if (intensite == 1.0f) {
        hp = h + f[0];
        sp = s * f[1];
        vp = v * f[2];
    } else {
        hp = h + f[0] * intensite;
        sp = s * (1.0f + (f[1] - 1.0f) * intensite);
        vp = v * (1.0f + (f[2] - 1.0f) * intensite);
    }
    sp = unite(sp);
    vp = unite(vp);
    hp = degres360(hp);
    if (!(hp >= 0.0f && hp < 360.0f)) hp = h;  // a non-finite shift from the file keeps the hue
    const float q6 = hp / 60.0f;
    const float fl = plancherPositif(q6);  // hp in [0, 360)
    const int secteur = int(fl) % 6;
    const float fr = q6 - fl;
    const float vals[4] = {vp, vp * (1.0f - sp), vp * (1.0f - sp * fr), vp * (1.0f - sp * (1.0f - fr))};
    const uint8_t* sel = kSecteursHexcone[secteur];
    r = vals[sel[0]];
    g = vals[sel[1]];
    b = vals[sel[2]];
    if (p.srgb) {
        const ops::TableFonction& d = *p.depuisSrgb;
        r = d(unite(r));
        g = d(unite(g));
        b = d(unite(b));
    }
    rgb[0] = r * echelle;
    rgb[1] = g * echelle;
    rgb[2] = b * echelle;
}

namespace voies {

// Any lane of a comparison set.
template <class M>
ARL_SIMD_INLINE bool une(M m) {
    if constexpr (sizeof(M) == 16) {
        return simd::bitsVoies(m) != 0;
    } else {
        simd::I4 a, b;
        std::memcpy(&a, &m, 16);
        std::memcpy(&b, reinterpret_cast<const char*>(&m) + 16, 16);
        return simd::bitsVoies(a | b) != 0;
    }
}

// t[i] for each lane's i: a gather on eight lanes (only ever inlined into
// AVX2 functions), lane by lane on four.
template <class F, class I>
ARL_SIMD_INLINE F charger(const float* t, I i) {
#if ARL_SIMD_X86 && !defined(__clang__)
    if constexpr (sizeof(F) == 32) return simd::rassemblerEnGabarit<F, I>(t, i);
#endif
    F r;
    for (int l = 0; l < int(sizeof(F) / 4); ++l) r[l] = t[i[l]];
    return r;
}

// Six floats from each of eight starts as columns: c[j] lane l holds
// t[o[l] + j]. Lanes l and l + 4 share a vector, one half each, so that the
// transposes stay within the halves (only ever inlined into AVX2 functions).
template <class F, class I>
ARL_SIMD_INLINE void colonnesSixDemi(const float* t, I o, F (&c)[6]) {
    const auto moities = [](const float* a, const float* b) __attribute__((always_inline)) {
        simd::F4 u, v;
        std::memcpy(&u, a, 16);
        std::memcpy(&v, b, 16);
        return F(__builtin_shufflevector(u, v, 0, 1, 2, 3, 4, 5, 6, 7));
    };
    F x[4], z[4];
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
        const float* a = t + o[l];
        const float* b = t + o[l + 4];
        x[l] = moities(a, b);
        z[l] = moities(a + 2, b + 2);
    }
    const F t0 = ARL_MELANGER(x[0], x[1], 0, 8, 1, 9, 4, 12, 5, 13);
    const F t1 = ARL_MELANGER(x[0], x[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const F t2 = ARL_MELANGER(x[2], x[3], 0, 8, 1, 9, 4, 12, 5, 13);
    const F t3 = ARL_MELANGER(x[2], x[3], 2, 10, 3, 11, 6, 14, 7, 15);
    c[0] = ARL_MELANGER(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
    c[1] = ARL_MELANGER(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
    c[2] = ARL_MELANGER(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
    c[3] = ARL_MELANGER(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    // Floats 4 and 5 are the third and fourth of the loads two floats on.
    const F u1 = ARL_MELANGER(z[0], z[1], 2, 10, 3, 11, 6, 14, 7, 15);
    const F u3 = ARL_MELANGER(z[2], z[3], 2, 10, 3, 11, 6, 14, 7, 15);
    c[4] = ARL_MELANGER(u1, u3, 0, 1, 8, 9, 4, 5, 12, 13);
    c[5] = ARL_MELANGER(u1, u3, 2, 3, 10, 11, 6, 7, 14, 15);
}

// A tabulated function on each lane, four at a time.
template <class F>
ARL_SIMD_INLINE F tabuler(const ops::TableFonction& e, F x) {
    if constexpr (sizeof(F) == 16) {
        return e(x);
    } else {
        simd::F4 a, b;
        std::memcpy(&a, &x, 16);
        std::memcpy(&b, reinterpret_cast<const char*>(&x) + 16, 16);
        a = e(a);
        b = e(b);
        F r;
        std::memcpy(&r, &a, 16);
        std::memcpy(reinterpret_cast<char*>(&r) + 16, &b, 16);
        return r;
    }
}

// appliquer on one pixel per lane (channel vectors R, G, B of float lanes F,
// integer lanes I), with the same IEEE operations in the same order: the same
// bits. Lanes outside `actif` or with a non-finite channel are left as they
// are. Eight-lane forms are only ever inlined into AVX2 functions.
template <class F, class I>
ARL_SIMD_INLINE void appliquer(const TablePrete& p, float intensite, F& R, F& G, F& B, I actif) {
    using simd::select;
    constexpr int N = int(sizeof(F) / 4);
    const auto fini = [](F v) { return (v - v) == 0.0f; };
    actif &= fini(R) & fini(G) & fini(B);
    if (!une(actif)) return;
    const auto maxi = [](F a, F b) { return select<F>(a < b, b, a); };  // std::max
    const auto mini = [](F a, F b) { return select<F>(b < a, b, a); };  // std::min
    const F zero = F{} + 0.0f, un = F{} + 1.0f;
    const auto uniteL = [&](F x) { return select<F>(x > 0.0f, select<F>(x < 1.0f, x, un), zero); };
    // Idle lanes compute black.
    F r = select<F>(actif, R, zero), g = select<F>(actif, G, zero), b = select<F>(actif, B, zero);
    const F echelle = maxi(maxi(maxi(r, g), b), un);
    r = maxi(r, zero);
    g = maxi(g, zero);
    b = maxi(b, zero);
    if (une(echelle != un)) {  // dividing by 1 changes nothing
        r /= echelle;
        g /= echelle;
        b /= echelle;
    }
    if (p.srgb) {
        const ops::TableFonction& e = *p.versSrgb;
        r = tabuler(e, mini(r, un));
        g = tabuler(e, mini(g, un));
        b = tabuler(e, mini(b, un));
    }
    const F v = maxi(maxi(r, g), b);
    const F range = v - mini(mini(r, g), b);
    const I rMax = r == v, gMax = ~rMax & (g == v), plat = range == 0.0f;
    const F num = select<F>(rMax, g - b, select<F>(gMax, b - r, r - g));
    F k = num / select<F>(plat, un, range) + select<F>(rMax, F{} + 6.0f, select<F>(gMax, F{} + 2.0f, F{} + 4.0f));
    k = select<F>(rMax & (k >= 6.0f), k - 6.0f, k);
    const F h = select<F>(plat, zero, 60.0f * k);
    const F s = select<F>(v > 0.0f, range / select<F>(v > 0.0f, v, un), zero);

    // The lookup (chercher), lane by lane.
    const F gh = h / 360.0f * float(p.teintes);
    const I ig = __builtin_convertvector(gh, I);
    const F gf = __builtin_convertvector(ig, F);
    const int T = int(p.teintes);
    I h0 = ig;
    const I tour = ig >= T;
    if (une(tour)) h0 = select<I>(tour, ig % T, ig);  // only at the top of the circle
    const I h1 = select<I>(h0 + 1 == T, I{}, h0 + 1);
    const F fh = gh - gf;
    const F m = uniteL(s) * float(p.saturations - 1);
    const I im = __builtin_convertvector(m, I), smax = I{} + int(p.saturations - 2);
    const I s0 = select<I>(im > smax, smax, im);
    const F fs = m - __builtin_convertvector(s0, F);
    const bool couches = p.valeurs >= 2;
    I z0 = I{};
    F fv = zero;
    if (couches) {
        const F l = uniteL(v) * float(p.valeurs - 1);
        const I il = __builtin_convertvector(l, I), zmax = I{} + int(p.valeurs - 2);
        z0 = select<I>(il > zmax, zmax, il);
        fv = l - __builtin_convertvector(z0, F);
    }
    const int pt = int(p.pasTeinte), pv = int(p.pasValeur);
    const I oa = z0 * pv + h0 * pt + s0 * 3, ob = z0 * pv + h1 * pt + s0 * 3;
    F f[3];
    const auto interpoler = [&](int decalage, F* out) __attribute__((always_inline)) {
        const float* d = p.d + decalage;
        // Each lane's two cells as six floats from their starts: a0, a1 and
        // b0, b1 of every channel.
        F ca[6], cb[6];
        bool lignes = false;
        if constexpr (N == 8) {
            // Row loads where the six floats lie in the table, turned to
            // lanes (gathers cost more).
            const I fin = select<I>(oa > ob, oa, ob) + (decalage + 6);
            if (!une(fin > int(p.taille))) {
                colonnesSixDemi<F, I>(d, oa, ca);
                colonnesSixDemi<F, I>(d, ob, cb);
                lignes = true;
            }
        }
        if (!lignes)
#pragma GCC unroll 6
            for (int c = 0; c < 6; ++c) {
                ca[c] = charger<F>(d + c, oa);
                cb[c] = charger<F>(d + c, ob);
            }
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            const F a0 = ca[c], a1 = ca[c + 3];
            const F b0 = cb[c], b1 = cb[c + 3];
            const F lo = (1.0f - fh) * a0 + fh * b0;
            const F hi = (1.0f - fh) * a1 + fh * b1;
            out[c] = (1.0f - fs) * lo + fs * hi;
        }
    };
    interpoler(0, f);
    if (couches) {
        F f2[3];
        interpoler(pv, f2);
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) f[c] = (1.0f - fv) * f[c] + fv * f2[c];
    }

    F hp, sp, vp;
    if (intensite == 1.0f) {
        hp = h + f[0];
        sp = s * f[1];
        vp = v * f[2];
    } else {
        hp = h + f[0] * intensite;
        sp = s * (1.0f + (f[1] - 1.0f) * intensite);
        vp = v * (1.0f + (f[2] - 1.0f) * intensite);
    }
    sp = uniteL(sp);
    vp = uniteL(vp);
    // degres360: the usual range in lanes, the rest (and NaN) by the scalar form.
    const I proche = (hp > -360.0f) & (hp < 360.0f), haut = (hp >= 360.0f) & (hp < 720.0f);
    F t = select<F>(haut, hp - 360.0f, hp);
    const F u = t + 360.0f;
    t = select<F>(u >= 360.0f, u - 360.0f, u);
    const I loin = ~(proche | haut);
    if (une(loin))
        for (int l = 0; l < N; ++l)
            if (loin[l]) t[l] = degres360(hp[l]);
    hp = select<F>((t >= 0.0f) & (t < 360.0f), t, h);  // a non-finite shift keeps the hue
    const F q6 = hp / 60.0f;
    const I iq = __builtin_convertvector(q6, I);  // hp in [0, 360)
    const F fl = __builtin_convertvector(iq, F);
    const I secteur = select<I>(iq >= 6, iq - 6, iq);
    const F fr = q6 - fl;
    const F vals[4] = {vp, vp * (1.0f - sp), vp * (1.0f - sp * fr), vp * (1.0f - sp * (1.0f - fr))};
    F o[3];
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        F x = vals[kSecteursHexcone[0][c]];
#pragma GCC unroll 5
        for (int sec = 1; sec < 6; ++sec) x = select<F>(secteur == sec, vals[kSecteursHexcone[sec][c]], x);
        o[c] = x;
    }
    if (p.srgb) {
        const ops::TableFonction& d = *p.depuisSrgb;
        for (F& c : o) c = tabuler(d, uniteL(c));
    }
    R = select<F>(actif, o[0] * echelle, R);
    G = select<F>(actif, o[1] * echelle, G);
    B = select<F>(actif, o[2] * echelle, B);
}

}  // namespace voies

// appliquer on four pixels, one per lane: the same bits.
inline void appliquer4(const TablePrete& p, float intensite, simd::F4& R, simd::F4& G, simd::F4& B,
                       simd::I4 actif) {
    voies::appliquer<simd::F4, simd::I4>(p, intensite, R, G, B, actif);
}

// appliquer on eight pixels, one per lane: eight lanes at once at the AVX2
// level (niveau), else two groups of four; the same bits either way.
void appliquer8(const TablePrete& p, float intensite, simd::F8& R, simd::F8& G, simd::F8& B, const simd::I8& actif,
                simd::Niveau niveau = simd::niveau());

}  // namespace vantorel::engine::dcp::pixel
