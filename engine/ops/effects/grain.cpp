#include "engine/ops/effects/grain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace grain_detail {

constexpr uint32_t kPrimeX = 0x9E3779B1u;
constexpr uint32_t kPrimeY = 0x85EBCA77u;
constexpr uint32_t kPrimeS = 0xC2B2AE3Du;

// The lowbias32 finaliser.
inline uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

// A layer seed's two hashing keys.
struct Keys {
    uint32_t a;
    uint32_t b;
};

inline Keys keys(uint32_t s) { return {s * kPrimeS, (s ^ 0x9E3779B9u) * kPrimeS}; }

// A layer of the relative mode: its keys and its rotation over the cell size.
struct Layer {
    Keys k;
    float cs, sn;
};

struct Prepared {
    float g, h, l, m, o, norm, c, v;
    Keys base, fine, colour[3];
    // Relative mode.
    Layer rBase, rFine, rColour[3];
    float a1, a2, unit;  // unit: max(B, 1e-6), pixels per long-edge unit
};

float finiteOr(double v, double fallback) { return static_cast<float>(std::isfinite(v) ? v : fallback); }

Prepared prepare(const Grain& grain, uint32_t seed, int width, int height) {
    Prepared p{};
    p.g = static_cast<float>(std::min(grain.amount, 100.0)) / 100.0f * 0.12f;
    p.h = std::clamp(finiteOr(grain.size, 25), 0.0f, 100.0f) / 100.0f * 3.0f + 1.0f;
    p.l = std::clamp(finiteOr(grain.frequency, 50), 0.0f, 100.0f) / 100.0f;
    p.m = 1.0f - p.l;
    p.o = std::max(0.5f * p.h, 1.0f);
    p.norm = std::sqrt(p.m * p.m + p.l * p.l);
    p.c = p.g * std::clamp(finiteOr(grain.chroma, 0), 0.0f, 100.0f) / 100.0f * 0.5f;
    p.v = std::clamp(finiteOr(grain.tonal, 0), 0.0f, 100.0f) / 100.0f;
    p.base = keys(seed);
    p.fine = keys(seed ^ 0x51ED270Bu);
    p.colour[0] = keys(seed ^ 0xB5297A4Du);
    p.colour[1] = keys(seed ^ 0x1B56C4E9u);
    p.colour[2] = keys(seed ^ 0x68E31DA4u);
    // 23 degrees for the base and colour layers, -55 for the fine layer.
    const float c23 = 0.92050487f, s23 = 0.39073113f, c55 = 0.57357645f, s55 = -0.81915206f;
    p.rBase = {p.base, c23 / p.h, s23 / p.h};
    p.rFine = {p.fine, c55 / p.o, s55 / p.o};
    for (int ch = 0; ch < 3; ++ch) p.rColour[ch] = {p.colour[ch], c23 / p.h, s23 / p.h};
    const float b = static_cast<float>(std::max(width, height)) / 3000.0f;
    p.a1 = std::min(p.h * b, 1.0f);
    p.a2 = std::min(p.o * b, 1.0f);
    p.unit = std::max(b, 1e-6f);
    return p;
}

inline __attribute__((always_inline)) float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The grain weight of a pixel's luma: faded towards black and white, then
// concentrated in the mid-tones by v.
inline __attribute__((always_inline)) float weight(float y, float v) {
    const float a = clamp01(y / 0.08f);
    const float b = clamp01((y - 0.92f) / 0.07999998f);
    float w = a * a * (3.0f - 2.0f * a) * (1.0f - b * b * (3.0f - 2.0f * b));
    if (v > 0.0f) w = (v * 4.0f * y * (1.0f - y) + (1.0f - v)) * w;
    return w;
}

// Several lanes of the noise at once: every lane does the very operations
// of the scalar definition, so the grain is the same whatever the lane count
// and instruction set. Eight lanes in GCC builds (one AVX2 register in the
// x86-64-v3 clone, two SSE ones otherwise; clang refuses eight-lane values
// across the helpers it inlines), four elsewhere. Inlined into each
// instruction-set clone of the row loop.
template <int L>
struct Voies;
template <>
struct Voies<4> {
    using F = simd::F4;
    using I = simd::I4;
    using U = simd::U4;
};
template <>
struct Voies<8> {
    using F = simd::F8;
    using I = simd::I8;
    using U = simd::U8;
};
#if ARL_SIMD_X86
#define ARL_GRAIN_HUIT 1
constexpr int kVoies = 8;
#else
constexpr int kVoies = 4;
#endif
using F = Voies<kVoies>::F;
using I = Voies<kVoies>::I;
using U = Voies<kVoies>::U;

// The integer lanes of a float lane type.
template <class V>
struct VoiesDe;
template <>
struct VoiesDe<simd::F4> {
    using I = simd::I4;
    using U = simd::U4;
};
template <>
struct VoiesDe<simd::F8> {
    using I = simd::I8;
    using U = simd::U8;
};
#ifdef ARL_GRAIN_HUIT
template <>
struct VoiesDe<simd::F16> {
    using I = simd::I16;
    using U = simd::U16;
};
#endif

template <class U>
ARL_SIMD_INLINE U mix8(U h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h;
}

template <class V>
ARL_SIMD_INLINE V lattice8(typename VoiesDe<V>::U pi, typename VoiesDe<V>::U pj, Keys k) {
    using VU = typename VoiesDe<V>::U;
    using VI = typename VoiesDe<V>::I;
    const VU a = pi ^ pj;
    const VU ha = mix8(a ^ k.a), hb = mix8(a ^ k.b);
    const VU sum = (ha >> 16) + ((ha & 0xFFFFu) ^ (ha >> 16)) + (hb >> 16) + ((hb & 0xFFFFu) ^ (hb >> 16));
    return __builtin_convertvector(reinterpret_cast<const VI&>(sum), V) * 7.629511e-6f - 1.0f;
}

template <class V>
ARL_SIMD_INLINE V lerp8(V a, V b, V t) { return a + (b - a) * t; }

// The four cells around (fx, fy) (both >= 0) with weights wx, wy.
template <class V>
ARL_SIMD_INLINE V cells8(Keys k, V fx, V fy, V wx, V wy) {
    using VU = typename VoiesDe<V>::U;
    using VI = typename VoiesDe<V>::I;
    const VI i = __builtin_convertvector(fx, VI), j = __builtin_convertvector(fy, VI);
    const VU pi = reinterpret_cast<const VU&>(i) * kPrimeX, pj = reinterpret_cast<const VU&>(j) * kPrimeY;
    const VU pi1 = pi + kPrimeX, pj1 = pj + kPrimeY;
    return lerp8(lerp8(lattice8<V>(pi, pj, k), lattice8<V>(pi1, pj, k), wx),
                 lerp8(lattice8<V>(pi, pj1, k), lattice8<V>(pi1, pj1, k), wx), wy);
}

template <class V>
ARL_SIMD_INLINE V frac8(V v) {
    return v - __builtin_convertvector(__builtin_convertvector(v, typename VoiesDe<V>::I), V);
}

template <class V>
ARL_SIMD_INLINE V noiseAbsolute8(Keys k, float scale, V x, float y) {
    const V fx = scale * x;
    const float fy = scale * y;
    const V fy8 = V{} + fy;
    return cells8(k, fx, fy8, frac8(fx), fy8 - std::trunc(fy));
}

template <class V>
ARL_SIMD_INLINE V quintic8(V f) { return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f); }

template <class V>
ARL_SIMD_INLINE V noiseRelative8(const Layer& l, V t, float u) {
    const V x = t * l.cs - u * l.sn + 65536.0f;
    const V y = t * l.sn + u * l.cs + 65536.0f;
    return cells8(l.k, x, y, quintic8(frac8(x)), quintic8(frac8(y)));
}

template <class V>
ARL_SIMD_INLINE V clamp8(V v, float lo, float hi) {
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
}

// clamp8 as the selects above, for any lane type.
struct BorneSelections {
    template <class V>
    static ARL_SIMD_INLINE V borne(V v, float lo, float hi) {
        return clamp8(v, lo, hi);
    }
};

// clamp8 on eight lanes for the functions only ever inlined into AVX2 code
// (GCC checks a builtin where it lands): max(lo, v) is lo > v ? lo : v, then
// min(hi, t) is hi < t ? hi : t, the selects' lanes, NaN included.
struct BorneMinMax8 {
    static ARL_SIMD_INLINE F borne(F v, float lo, float hi) {
#if ARL_SIMD_X86 && !defined(__clang__)
        return __builtin_ia32_minps256(F{} + hi, __builtin_ia32_maxps256(F{} + lo, v));
#else
        return clamp8(v, lo, hi);
#endif
    }
};

// weight() on lanes: the same operations, the same bits. Where every lane
// has y >= 0.08 (y <= 0.92) the first (second) factor is 1, its clamped
// quotient being 1 (0 or -0): its division is left out.
template <class V, class O = BorneSelections>
ARL_SIMD_INLINE V weight8(V y, float v) {
    V fa = V{} + 1.0f, fb = V{} + 1.0f;
    if (simd::auMoinsUneVoie(~(y >= 0.08f))) {
        const V a = O::borne(y / 0.08f, 0.0f, 1.0f);
        fa = a * a * (3.0f - 2.0f * a);
    }
    if (simd::auMoinsUneVoie(~(y <= 0.92f))) {
        const V b = O::borne((y - 0.92f) / 0.07999998f, 0.0f, 1.0f);
        fb = 1.0f - b * b * (3.0f - 2.0f * b);
    }
    V w = fa * fb;
    if (v > 0.0f) w = (v * 4.0f * y * (1.0f - y) + (1.0f - v)) * w;
    return w;
}

// Eight whole pixels (24 interleaved floats at px) take their offsets d
// (and colour offsets k, or null) where `prend` is set: the offsets spread
// over the interleaved samples, then clamp01(px + d + k) as in the one-pixel
// steps, so the same bits.
#ifdef ARL_GRAIN_HUIT
template <class O = BorneSelections>
ARL_SIMD_INLINE void appliquer8(float* px, I prend, F d, const F* k) {
    const F dd[3] = {__builtin_shufflevector(d, d, 0, 0, 0, 1, 1, 1, 2, 2),
                     __builtin_shufflevector(d, d, 2, 3, 3, 3, 4, 4, 4, 5),
                     __builtin_shufflevector(d, d, 5, 5, 6, 6, 6, 7, 7, 7)};
    const I mm[3] = {__builtin_shufflevector(prend, prend, 0, 0, 0, 1, 1, 1, 2, 2),
                     __builtin_shufflevector(prend, prend, 2, 3, 3, 3, 4, 4, 4, 5),
                     __builtin_shufflevector(prend, prend, 5, 5, 6, 6, 6, 7, 7, 7)};
    F kk[3];
    if (k != nullptr) {
        // Channel c of pixel i sits at 3 i + c.
        const F t0 = __builtin_shufflevector(k[0], k[1], 0, 8, 0, 1, 9, 0, 2, 10);
        const F t1 = __builtin_shufflevector(k[0], k[1], 0, 3, 11, 0, 4, 12, 0, 5);
        const F t2 = __builtin_shufflevector(k[0], k[1], 13, 0, 6, 14, 0, 7, 15, 0);
        kk[0] = __builtin_shufflevector(t0, k[2], 0, 1, 8, 3, 4, 9, 6, 7);
        kk[1] = __builtin_shufflevector(t1, k[2], 10, 1, 2, 11, 4, 5, 12, 7);
        kk[2] = __builtin_shufflevector(t2, k[2], 0, 13, 2, 3, 14, 5, 6, 15);
    }
    for (int j = 0; j < 3; ++j) {
        F v;
        std::memcpy(&v, px + 8 * j, sizeof v);
        F r = v + dd[j];
        if (k != nullptr) r = r + kk[j];
        r = O::borne(r, 0.0f, 1.0f);
        v = mm[j] ? r : v;
        std::memcpy(px + 8 * j, &v, sizeof v);
    }
}
#endif

// The lanes' pixels from x0 (count of them, the others weighing 0) with
// their weights w, some of them above 0: the noise, then the pixels.
template <class V>
ARL_SIMD_INLINE void grainGroupe(float* row, int x0, int count, V w, float fy, float u, const Prepared& p,
                                 bool relative) {
    using VI = typename VoiesDe<V>::I;
    constexpr int L = sizeof(V) / sizeof(float);
    const bool colour = p.c > 0.0f;
    const VI prend = w > 0.0f;
    V fx;
    for (int i = 0; i < L; ++i) fx[i] = static_cast<float>(x0 + i);
    V n, k[3];
    if (relative) {
        const V t = fx / p.unit;
        n = (p.m * p.a1 * noiseRelative8(p.rBase, t, u) + p.l * p.a2 * noiseRelative8(p.rFine, t, u)) /
            (p.norm * 0.6785737f);
        if (colour)
            for (int c = 0; c < 3; ++c)
                k[c] = clamp8(p.a1 * noiseRelative8(p.rColour[c], t, u) * 1.4736792f, -1.0f, 1.0f);
    } else {
        n = (p.m * noiseAbsolute8(p.base, 1.0f / p.h, fx, fy) + p.l * noiseAbsolute8(p.fine, 1.0f / p.o, fx, fy)) /
            p.norm;
        if (colour)
            for (int c = 0; c < 3; ++c) k[c] = noiseAbsolute8(p.colour[c], 1.0f / p.h, fx, fy);
    }
    n = clamp8(n, -1.0f, 1.0f);
    const V d = w * p.g * n;
    if (colour) {
        const V e = w * p.c;
        for (int c = 0; c < 3; ++c) k[c] = e * k[c];
    }
#ifdef ARL_GRAIN_HUIT
    if constexpr (L == 8) {
        if (count == 8) {
            appliquer8(row + 3 * x0, prend, d, colour ? k : nullptr);
            return;
        }
    } else if constexpr (L == 16) {
        if (count == 16) {
            for (int h = 0; h < 2; ++h) {
                simd::I8 ph;
                simd::F8 dh, kh[3];
                std::memcpy(&ph, reinterpret_cast<const char*>(&prend) + 32 * h, sizeof ph);
                std::memcpy(&dh, reinterpret_cast<const char*>(&d) + 32 * h, sizeof dh);
                if (colour)
                    for (int c = 0; c < 3; ++c)
                        std::memcpy(&kh[c], reinterpret_cast<const char*>(&k[c]) + 32 * h, sizeof kh[c]);
                appliquer8(row + 3 * (x0 + 8 * h), ph, dh, colour ? kh : nullptr);
            }
            return;
        }
    }
#endif
    for (int i = 0; i < count; ++i) {
        if (!prend[i]) continue;
        float* px = row + 3 * (x0 + i);
        if (colour) {
            for (int c = 0; c < 3; ++c) px[c] = clamp01(px[c] + d[i] + k[c][i]);
        } else {
            for (int c = 0; c < 3; ++c) px[c] = clamp01(px[c] + d[i]);
        }
    }
}

#ifdef ARL_GRAIN_HUIT
// Pixels of a stretch of a row, whose lattice cells are set together.
constexpr int kGrainTroncon = 256;

// One absolute layer's lattice rows j and j + 1 along an image row, kept by
// each thread from one image row to the next (the next one mostly reads the
// same lattice rows, or the lower one and the next): each stretch's cells
// set when a group of it is first read, every value the one lattice8 gives
// its cell, so the noise read from them has its bits whatever was kept.
struct GrainRangees {
    uint32_t ka = 0, kb = 0;
    float scale = 0.0f;
    int largeur = -1, debut = -1;  // the image row's width, the first stretch's column
    int j[2] = {-1, -1};           // the lattice row each slot holds
    std::vector<float> v[2];       // its cells from 0
    std::vector<uint8_t> fait[2];  // per stretch: its cells set
};

// An image row's view of a layer's two lattice rows.
struct GrainTable {
    float* haut;
    float* bas;
    uint8_t* faitHaut;
    uint8_t* faitBas;
    int j;
    float scale, wy;
    bool etroit;  // eight columns reach at most seven cells: read by permutes
};

// The slots of lattice rows j and j + 1 for row y at scale, those of the
// previous row kept where they are the same rows.
GrainTable grainRangees(GrainRangees& g, Keys k, float scale, int x0, int width, int y) {
    if (g.ka != k.a || g.kb != k.b || g.scale != scale || g.largeur != width || g.debut != x0) {
        g.ka = k.a, g.kb = k.b, g.scale = scale, g.largeur = width, g.debut = x0;
        // Past the last cell: a stretch's cells set eight at a time, then
        // the eight a group's read takes from its first cell.
        const std::size_t cellules = static_cast<std::size_t>(scale * static_cast<float>(width)) + 32;
        const std::size_t troncons = static_cast<std::size_t>((width - x0) / kGrainTroncon + 1);
        for (int s = 0; s < 2; ++s) {
            g.j[s] = -1;
            g.v[s].assign(cellules, 0.0f);
            g.fait[s].assign(troncons, 0);
        }
    }
    GrainTable t{};
    const float fy = scale * static_cast<float>(y);
    t.scale = scale;
    t.wy = fy - std::trunc(fy);
    // Seven steps of scale below 6 with the products' rounding: the columns
    // of a group of eight span at most six cells past their first.
    t.etroit = scale * 7.0f < 5.99f;
    t.j = static_cast<int>(fy);
    int sh = g.j[0] == t.j ? 0 : (g.j[1] == t.j ? 1 : -1);
    int sb = g.j[0] == t.j + 1 ? 0 : (g.j[1] == t.j + 1 ? 1 : -1);
    if (sh < 0) {
        sh = sb == 0 ? 1 : 0;
        g.j[sh] = t.j;
        std::fill(g.fait[sh].begin(), g.fait[sh].end(), uint8_t{0});
    }
    if (sb < 0) {
        sb = 1 - sh;
        g.j[sb] = t.j + 1;
        std::fill(g.fait[sb].begin(), g.fait[sb].end(), uint8_t{0});
    }
    t.haut = g.v[sh].data(), t.bas = g.v[sb].data();
    t.faitHaut = g.fait[sh].data(), t.faitBas = g.fait[sb].data();
    return t;
}

// Lattice row j's cells that columns [x0, x1) reach, at scale, into v (from
// cell 0), eight at a time.
ARL_SIMD_AVX2 void grainRemplirRangee(float* v, Keys k, float scale, int j, int x0, int x1) {
    const U pj = static_cast<uint32_t>(j) * kPrimeY + U{};
    const int i0 = static_cast<int>(scale * static_cast<float>(x0));
    const int i1 = static_cast<int>(scale * static_cast<float>(x1 - 1)) + 2;  // past the last cell's right one
    for (int c = i0; c < i1; c += 8) {
        const I i = I{0, 1, 2, 3, 4, 5, 6, 7} + c;
        const U pi = reinterpret_cast<const U&>(i) * kPrimeX;
        const F a = lattice8<F>(pi, pj, k);
        std::memcpy(v + c, &a, sizeof a);
    }
}

// Stretch s (columns [x0, x1)) of both rows set.
ARL_SIMD_AVX2 void grainRemplirTroncon(GrainTable& t, Keys k, int s, int x0, int x1) {
    if (!t.faitHaut[s]) grainRemplirRangee(t.haut, k, t.scale, t.j, x0, x1), t.faitHaut[s] = 1;
    if (!t.faitBas[s]) grainRemplirRangee(t.bas, k, t.scale, t.j + 1, x0, x1), t.faitBas[s] = 1;
}

// noiseAbsolute8 of the eight columns x (a group of a stretch whose cells
// are set) read from the rows: the same operations on the same values.
ARL_SIMD_AVX2_INLINE F grainBruitTable(const GrainTable& t, F x) {
    const F fx = t.scale * x;
    const I i = __builtin_convertvector(fx, I);
    const F wx = fx - __builtin_convertvector(i, F);
    F h0, h1, b0, b1;
    if (t.scale == 1.0f) {
        // Columns and cells coincide: the values side by side.
        const int o = i[0];
        std::memcpy(&h0, t.haut + o, sizeof h0);
        std::memcpy(&h1, t.haut + o + 1, sizeof h1);
        std::memcpy(&b0, t.bas + o, sizeof b0);
        std::memcpy(&b1, t.bas + o + 1, sizeof b1);
    } else if (t.etroit) {
        // The cells of the group from its first one, picked in a register.
        const int o = i[0];
        const I d = i - o;
        const I d1 = d + 1;
        h0 = simd::lireHuit(t.haut + o, d);
        h1 = simd::lireHuit(t.haut + o, d1);
        b0 = simd::lireHuit(t.bas + o, d);
        b1 = simd::lireHuit(t.bas + o, d1);
    } else {
        simd::rassemblerPaires(t.haut, i, h0, h1);
        simd::rassemblerPaires(t.bas, i, b0, b1);
    }
    return lerp8(lerp8(h0, h1, wx), lerp8(b0, b1, wx), F{} + t.wy);
}

// Each thread's lattice rows of the two layers.
thread_local GrainRangees tlsGrainBase, tlsGrainFin;

// The absolute mode without colour on the whole groups of eight of a row
// from x0, the two layers' noise read from their lattice rows: grainGroupe's
// bits. Gives the pixels done.
ARL_SIMD_AVX2_FMA int grainGroupesTables(float* row, int x0, int width, int y, const Prepared& p) {
    GrainTable base = grainRangees(tlsGrainBase, p.base, 1.0f / p.h, x0, width, y);
    GrainTable fine = grainRangees(tlsGrainFin, p.fine, 1.0f / p.o, x0, width, y);
    for (int s = 0; x0 + 8 <= width; ++s) {
        const int xs = x0;
        const int x1 = x0 + std::min(kGrainTroncon, (width - x0) / 8 * 8);
        bool tables = false;
        for (; x0 < x1; x0 += 8) {
            F r, g, b;
            simd::chargerRvb(row + 3 * x0, r, g, b);
            const F lum =
                simd::fmaAvx2(b, F{} + couleur::kLumaB, simd::fmaAvx2(r, F{} + couleur::kLumaR, g * couleur::kLumaG));
            const F w = weight8<F, BorneMinMax8>(lum, p.v);
            const I prend = w > 0.0f;
            if (simd::bitsVoies(prend) == 0) continue;
            if (!tables) {
                grainRemplirTroncon(base, p.base, s, xs, x1);
                grainRemplirTroncon(fine, p.fine, s, xs, x1);
                tables = true;
            }
            // Exact: columns stay far below 2^24.
            const F fx = F{0, 1, 2, 3, 4, 5, 6, 7} + static_cast<float>(x0);
            F n = (p.m * grainBruitTable(base, fx) + p.l * grainBruitTable(fine, fx)) / p.norm;
            n = BorneMinMax8::borne(n, -1.0f, 1.0f);
            appliquer8<BorneMinMax8>(row + 3 * x0, prend, w * p.g * n, nullptr);
        }
    }
    return x0;
}

// The whole groups of eight of a row from x0, their lumas from the channels
// split in registers (lumaFma lane for lane: the same bits); gives the
// pixels done. The lanes built from scalar stores stalled the load that read
// them back, a third of the row's time.
ARL_SIMD_AVX2_FMA int grainGroupesHuit(float* row, int x0, int width, int y, const Prepared& p, bool relative) {
    if (!relative && !(p.c > 0.0f)) return grainGroupesTables(row, x0, width, y, p);
    const float fy = static_cast<float>(y);
    const float u = fy / p.unit;
    for (; x0 + 8 <= width; x0 += 8) {
        F r, g, b;
        simd::chargerRvb(row + 3 * x0, r, g, b);
        const F lum =
            simd::fmaAvx2(b, F{} + couleur::kLumaB, simd::fmaAvx2(r, F{} + couleur::kLumaR, g * couleur::kLumaG));
        const F w = weight8(lum, p.v);
        if (simd::bitsVoies(w > 0.0f) == 0) continue;
        grainGroupe(row, x0, 8, w, fy, u, p, relative);
    }
    return x0;
}

// The AVX-512 road: grainGroupesHuit's lumas and weights, two groups of
// eight at a time, their noise on sixteen lanes (the same operations lane
// for lane: the same bits); gives the pixels done.
__attribute__((target("avx2,fma,avx512f,avx512dq,avx512bw,avx512vl"))) int grainGroupesSeize(
    float* row, int width, int y, const Prepared& p, bool relative) {
    using simd::F8;
    const float fy = static_cast<float>(y);
    const float u = fy / p.unit;
    int x0 = 0;
    for (; x0 + 16 <= width; x0 += 16) {
        F8 w[2];
        for (int h = 0; h < 2; ++h) {
            F8 r, g, b;
            simd::chargerRvb(row + 3 * (x0 + 8 * h), r, g, b);
            const F8 lum = simd::fmaAvx2(b, F8{} + couleur::kLumaB,
                                         simd::fmaAvx2(r, F8{} + couleur::kLumaR, g * couleur::kLumaG));
            w[h] = weight8(lum, p.v);
        }
        if (simd::bitsVoies(w[0] > 0.0f) == 0 && simd::bitsVoies(w[1] > 0.0f) == 0) continue;
        const simd::F16 w16 =
            __builtin_shufflevector(w[0], w[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        grainGroupe(row, x0, 16, w16, fy, u, p, relative);
    }
    return x0;
}
#endif

// One row from x0: weights per pixel, then the groups of kVoies pixels.
ARL_KERNEL_CLONES
void grainReste(float* row, int x0, int width, int y, const Prepared& p, bool relative) {
    const float fy = static_cast<float>(y);
    const float u = fy / p.unit;
    for (; x0 < width; x0 += kVoies) {
        const int count = std::min(kVoies, width - x0);
        F lum{};  // lanes past the row's end weigh 0
        for (int i = 0; i < count; ++i) {
            const float* px = row + 3 * (x0 + i);
            lum[i] = couleur::lumaFma(px[0], px[1], px[2]);
        }
        const F w = weight8(lum, p.v);
        bool any = false;
        for (int i = 0; i < kVoies; ++i) any = any || w[i] > 0.0f;
        if (any) grainGroupe(row, x0, count, w, fy, u, p, relative);
    }
}

// Groups of sixteen where larges, whole groups of eight at the AVX2 level,
// the rest (or all) by the lanes.
void grainRow(float* row, int width, int y, const Prepared& p, bool relative) {
    int fait = 0;
#ifdef ARL_GRAIN_HUIT
    if (simd::octetsLarges()) fait = grainGroupesSeize(row, width, y, p, relative);
    if (simd::niveau() >= simd::Niveau::avx2) fait = grainGroupesHuit(row, fait, width, y, p, relative);
#endif
    grainReste(row, fait, width, y, p, relative);
}

}  // namespace grain_detail

float grainPoids(float luma, float tonal) { return grain_detail::weight(luma, tonal); }

void grainPoidsVoies(const float* luma, float tonal, float* poids) {
    using namespace grain_detail;
    for (int o = 0; o < 8; o += kVoies) {
        F y;
        std::memcpy(&y, luma + o, sizeof y);
        const F w = weight8(y, tonal);
        std::memcpy(poids + o, &w, sizeof w);
    }
}

std::uint32_t grainSeedAbsolute(int width, int height) {
    return static_cast<uint32_t>(height) ^ (static_cast<uint32_t>(width) * 0x9E3779B1u);
}

bool grainNeutre(const Grain& grain) { return !(grain.amount > 0.0); }

struct GrainEnLignes::Prepare {
    grain_detail::Prepared p;
};

GrainEnLignes::GrainEnLignes(const Grain& grain, std::uint32_t seed, bool relative, int width, int height)
    : prepare_(std::make_unique<const Prepare>(Prepare{grain_detail::prepare(grain, seed, width, height)})),
      relative_(relative) {}

GrainEnLignes::~GrainEnLignes() = default;

void GrainEnLignes::ligne(float* row, int y, int width) const {
    grain_detail::grainRow(row, width, y, prepare_->p, relative_);
}

void applyGrain(ImageF32& image, const Grain& grain, std::uint32_t seed, bool relative) {
    if (grainNeutre(grain) || image.width <= 0 || image.height <= 0) return;
    const GrainEnLignes lignes(grain, seed, relative, image.width, image.height);
    const int w = image.width;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) lignes.ligne(image.row(y), y, w);
    });
}

}  // namespace vantorel::engine::ops
