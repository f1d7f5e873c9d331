#pragma once
// Interleaved RGB pixels to and from lanes of one channel each, for
// per-pixel loops on the lane types (F4: four pixels, F8: eight
// pixels, in always-inlined code of an AVX2 function). Pure data movement by
// shuffles of whole vectors: no value changes, and no vector is built from
// scalar stores (which stall the load that reads it back).

#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine::simd {

// r, g, b get the channels of the pixels at p (3 * lanes floats).
template <class V>
ARL_SIMD_INLINE void chargerRvb(const float* p, V& r, V& g, V& b) {
    V a, m, c;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&m, p + sizeof(V) / sizeof(float), sizeof m);
    std::memcpy(&c, p + 2 * (sizeof(V) / sizeof(float)), sizeof c);
    if constexpr (sizeof(V) == 16) {
        // a = r0 g0 b0 r1, m = g1 b1 r2 g2, c = b2 r3 g3 b3
        r = ARL_MELANGER(ARL_MELANGER(a, m, 0, 3, 6, 0), c, 0, 1, 2, 5);
        g = ARL_MELANGER(ARL_MELANGER(a, m, 1, 4, 7, 0), c, 0, 1, 2, 6);
        b = ARL_MELANGER(ARL_MELANGER(a, m, 2, 5, 0, 0), c, 0, 1, 4, 7);
    } else {
        static_assert(sizeof(V) == 32, "four or eight lanes");
        // Two blends keep every value at its place, so that each vector holds
        // one channel of the eight pixels; one permute then puts them in
        // pixel order (blend and permute instructions on AVX2).
        const V rr = ARL_MELANGER(ARL_MELANGER(a, m, 0, 9, 2, 3, 12, 5, 6, 15), c, 0, 1, 10, 3, 4, 13, 6, 7);
        const V gg = ARL_MELANGER(ARL_MELANGER(a, m, 0, 1, 10, 3, 4, 13, 6, 7), c, 8, 1, 2, 11, 4, 5, 14, 7);
        const V bb = ARL_MELANGER(ARL_MELANGER(a, m, 8, 1, 2, 11, 4, 5, 14, 7), c, 0, 9, 2, 3, 12, 5, 6, 15);
        r = ARL_MELANGER(rr, rr, 0, 3, 6, 1, 4, 7, 2, 5);
        g = ARL_MELANGER(gg, gg, 1, 4, 7, 2, 5, 0, 3, 6);
        b = ARL_MELANGER(bb, bb, 2, 5, 0, 3, 6, 1, 4, 7);
    }
}

// The pixels at p (3 * lanes floats) from the channels r, g, b.
template <class V>
ARL_SIMD_INLINE void rangerRvb(float* p, const V& r, const V& g, const V& b) {
    V a, m, c;
    if constexpr (sizeof(V) == 16) {
        a = ARL_MELANGER(ARL_MELANGER(r, g, 0, 4, 0, 1), b, 0, 1, 4, 3);
        m = ARL_MELANGER(ARL_MELANGER(r, g, 5, 0, 2, 6), b, 0, 5, 2, 3);
        c = ARL_MELANGER(ARL_MELANGER(r, g, 0, 3, 7, 0), b, 6, 1, 2, 7);
    } else {
        static_assert(sizeof(V) == 32, "four or eight lanes");
        // The load's steps backwards: permutes, then blends.
        const V rr = ARL_MELANGER(r, r, 0, 3, 6, 1, 4, 7, 2, 5);
        const V gg = ARL_MELANGER(g, g, 5, 0, 3, 6, 1, 4, 7, 2);
        const V bb = ARL_MELANGER(b, b, 2, 5, 0, 3, 6, 1, 4, 7);
        a = ARL_MELANGER(ARL_MELANGER(rr, gg, 0, 9, 2, 3, 12, 5, 6, 15), bb, 0, 1, 10, 3, 4, 13, 6, 7);
        m = ARL_MELANGER(ARL_MELANGER(rr, gg, 0, 1, 10, 3, 4, 13, 6, 7), bb, 8, 1, 2, 11, 4, 5, 14, 7);
        c = ARL_MELANGER(ARL_MELANGER(rr, gg, 8, 1, 2, 11, 4, 5, 14, 7), bb, 0, 9, 2, 3, 12, 5, 6, 15);
    }
    std::memcpy(p, &a, sizeof a);
    std::memcpy(p + sizeof(V) / sizeof(float), &m, sizeof m);
    std::memcpy(p + 2 * (sizeof(V) / sizeof(float)), &c, sizeof c);
}

// Whether every lane of a comparison result is set, or any is.
template <class M>
ARL_SIMD_INLINE bool tousVrais(M m) {
    M tous;
    std::memset(&tous, 0xff, sizeof tous);
    return std::memcmp(&m, &tous, sizeof m) == 0;
}
template <class M>
ARL_SIMD_INLINE bool unVrai(M m) {
    const M aucun{};
    return std::memcmp(&m, &aucun, sizeof m) != 0;
}

}  // namespace vantorel::engine::simd
