#pragma once
// Interleaved RGB pixels to and from lanes of one channel each, for the
// retouching and effect loops on the lane types (F4: four pixels, F8: eight
// pixels, in always-inlined code of an AVX2 function). Pure data movement by
// shuffles of whole vectors: no value changes, and no vector is built from
// scalar stores (which stall the load that reads it back).

#include <cstring>

#include "engine/compute/simd.h"

// Lanes of two vectors of one type picked by constant indices (0.. for the
// first, lanes.. for the second), in GCC's and clang's spelling.
#if defined(__clang__)
#define ARL_MELANGER(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define ARL_MELANGER(a, b, ...) __builtin_shuffle(a, b, decltype((a) < (a)){__VA_ARGS__})
#endif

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
        // a = r0 g0 b0 r1 g1 b1 r2 g2, m = b2 r3 g3 b3 r4 g4 b4 r5,
        // c = g5 b5 r6 g6 b6 r7 g7 b7
        r = ARL_MELANGER(ARL_MELANGER(a, m, 0, 3, 6, 9, 12, 15, 0, 0), c, 0, 1, 2, 3, 4, 5, 10, 13);
        g = ARL_MELANGER(ARL_MELANGER(a, m, 1, 4, 7, 10, 13, 0, 0, 0), c, 0, 1, 2, 3, 4, 8, 11, 14);
        b = ARL_MELANGER(ARL_MELANGER(a, m, 2, 5, 8, 11, 14, 0, 0, 0), c, 0, 1, 2, 3, 4, 9, 12, 15);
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
        a = ARL_MELANGER(ARL_MELANGER(r, g, 0, 8, 0, 1, 9, 0, 2, 10), b, 0, 1, 8, 3, 4, 9, 6, 7);
        m = ARL_MELANGER(ARL_MELANGER(r, g, 0, 3, 11, 0, 4, 12, 0, 5), b, 10, 1, 2, 11, 4, 5, 12, 7);
        c = ARL_MELANGER(ARL_MELANGER(r, g, 13, 0, 6, 14, 0, 7, 15, 0), b, 0, 13, 2, 3, 14, 5, 6, 15);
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
