#pragma once
// Four-lane reads of lookup tables and of interleaved RGB floats, each lane
// with one 8-byte load where the plain form takes two or three: the same
// values, moved only. Any target.

#include <cstdint>
#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine::simd {

typedef uint64_t Q2 __attribute__((vector_size(16)));

ARL_SIMD_INLINE uint64_t huitOctets(const void* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a = t[j] and b = t[j + 1] for each lane's j (t[j + 1] must exist).
ARL_SIMD_INLINE void lirePaires(const float* t, I4 j, F4& a, F4& b) {
    const F4 lo = reinterpret_cast<F4>(Q2{huitOctets(t + j[0]), huitOctets(t + j[1])});
    const F4 hi = reinterpret_cast<F4>(Q2{huitOctets(t + j[2]), huitOctets(t + j[3])});
    a = ARL_MELANGER(lo, hi, 0, 2, 4, 6);
    b = ARL_MELANGER(lo, hi, 1, 3, 5, 7);
}

// s[c], s[c + 1] and s[c + 2] for each lane's c, as floats: the three
// channels of a table node (s[c + 3] is read too and must exist).
ARL_SIMD_INLINE void lireNoeuds(const uint16_t* s, I4 c, F4 sortie[3]) {
    const U4 lo = reinterpret_cast<U4>(Q2{huitOctets(s + c[0]), huitOctets(s + c[1])});
    const U4 hi = reinterpret_cast<U4>(Q2{huitOctets(s + c[2]), huitOctets(s + c[3])});
    const U4 rg = ARL_MELANGER(lo, hi, 0, 2, 4, 6), bx = ARL_MELANGER(lo, hi, 1, 3, 5, 7);
    sortie[0] = __builtin_convertvector(reinterpret_cast<I4>(rg & 0xffffu), F4);
    sortie[1] = __builtin_convertvector(reinterpret_cast<I4>(rg >> 16), F4);
    sortie[2] = __builtin_convertvector(reinterpret_cast<I4>(bx & 0xffffu), F4);
}

// Four RGB pixels (twelve floats) into one lane per pixel and channel, and
// back.
ARL_SIMD_INLINE void separerRgb(const float* p, F4 c[3]) {
    const F4 v0 = chargerVoies<F4>(p), v1 = chargerVoies<F4>(p + 4), v2 = chargerVoies<F4>(p + 8);
    c[0] = ARL_MELANGER(ARL_MELANGER(v0, v1, 0, 3, 6, 0), v2, 0, 1, 2, 5);
    c[1] = ARL_MELANGER(ARL_MELANGER(v0, v1, 1, 4, 7, 0), v2, 0, 1, 2, 6);
    c[2] = ARL_MELANGER(ARL_MELANGER(v0, v1, 2, 5, 0, 0), v2, 0, 1, 4, 7);
}

ARL_SIMD_INLINE void entrelacerRgb(const F4 c[3], float* p) {
    rangerVoies(p, ARL_MELANGER(ARL_MELANGER(c[0], c[1], 0, 4, 1, 5), c[2], 0, 1, 4, 2));
    rangerVoies(p + 4, ARL_MELANGER(ARL_MELANGER(c[1], c[2], 1, 5, 2, 6), c[0], 0, 1, 6, 2));
    rangerVoies(p + 8, ARL_MELANGER(ARL_MELANGER(c[0], c[1], 3, 7, 3, 7), c[2], 6, 0, 1, 7));
}

// The same on eight lanes, for templates only ever inlined into AVX2
// functions: two halves of four.
ARL_SIMD_INLINE F8 joindre(F4 a, F4 b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }
ARL_SIMD_INLINE F4 moitieBasse(F8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
ARL_SIMD_INLINE F4 moitieHaute(F8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }

ARL_SIMD_INLINE void lirePaires(const float* t, I8 j, F8& a, F8& b) {
    F4 a0, b0, a1, b1;
    lirePaires(t, I4(__builtin_shufflevector(j, j, 0, 1, 2, 3)), a0, b0);
    lirePaires(t, I4(__builtin_shufflevector(j, j, 4, 5, 6, 7)), a1, b1);
    a = joindre(a0, a1);
    b = joindre(b0, b1);
}

ARL_SIMD_INLINE void lireNoeuds(const uint16_t* s, I8 c, F8 sortie[3]) {
    F4 bas[3], haut[3];
    lireNoeuds(s, I4(__builtin_shufflevector(c, c, 0, 1, 2, 3)), bas);
    lireNoeuds(s, I4(__builtin_shufflevector(c, c, 4, 5, 6, 7)), haut);
    for (int k = 0; k < 3; ++k) sortie[k] = joindre(bas[k], haut[k]);
}

ARL_SIMD_INLINE void separerRgb(const float* p, F8 c[3]) {
    F4 bas[3], haut[3];
    separerRgb(p, bas);
    separerRgb(p + 12, haut);
    for (int k = 0; k < 3; ++k) c[k] = joindre(bas[k], haut[k]);
}

ARL_SIMD_INLINE void entrelacerRgb(const F8 c[3], float* p) {
    const F4 bas[3] = {moitieBasse(c[0]), moitieBasse(c[1]), moitieBasse(c[2])};
    const F4 haut[3] = {moitieHaute(c[0]), moitieHaute(c[1]), moitieHaute(c[2])};
    entrelacerRgb(bas, p);
    entrelacerRgb(haut, p + 12);
}

}  // namespace vantorel::engine::simd
