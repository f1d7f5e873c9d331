#pragma once
// Internal to the colour operations: sixteen float lanes in AVX-512
// registers, for the kernels that have a road wider than AVX2 (taken where
// simd::octetsLarges() holds), with the HSL helpers they share. Every
// operation is the eight-lane one's, lane for lane: the same bits.

#include <cstdint>

#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

#if ARL_SIMD_X86 && !defined(__clang__)
#define ARL_VOIES_SEIZE 1

namespace vantorel::engine::ops::seize {

using simd::F16;
using simd::I16;
using simd::uneVoie;

// Sixteen interleaved pixels to channel lanes and back.
ARL_SIMD_AVX512 ARL_SIMD_INLINE void charger(const float* px, F16& r, F16& g, F16& b) {
    simd::F8 r0, g0, b0, r1, g1, b1;
    simd::chargerRvb<simd::F8>(px, r0, g0, b0);
    simd::chargerRvb<simd::F8>(px + 24, r1, g1, b1);
    r = __builtin_shufflevector(r0, r1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    g = __builtin_shufflevector(g0, g1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    b = __builtin_shufflevector(b0, b1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

ARL_SIMD_AVX512 ARL_SIMD_INLINE void ranger(float* px, F16 r, F16 g, F16 b) {
    simd::rangerRvb<simd::F8>(px, __builtin_shufflevector(r, r, 0, 1, 2, 3, 4, 5, 6, 7),
                              __builtin_shufflevector(g, g, 0, 1, 2, 3, 4, 5, 6, 7),
                              __builtin_shufflevector(b, b, 0, 1, 2, 3, 4, 5, 6, 7));
    simd::rangerRvb<simd::F8>(px + 24, __builtin_shufflevector(r, r, 8, 9, 10, 11, 12, 13, 14, 15),
                              __builtin_shufflevector(g, g, 8, 9, 10, 11, 12, 13, 14, 15),
                              __builtin_shufflevector(b, b, 8, 9, 10, 11, 12, 13, 14, 15));
}

// couleur::simdv::hslToRgb, its turn of the hue tested by a mask (a loop
// over sixteen lanes is not vectorised).
ARL_SIMD_AVX512 ARL_SIMD_INLINE void hslVersRvb(F16 hue, F16 sat, F16 lig, F16& r, F16& g, F16& b) {
    using simd::select;
    namespace q = couleur::simdv;
    const I16 pres = (hue > -360.0f) & (hue < 360.0f);
    F16 h;
    if (uneVoie(~pres)) {
        for (int i = 0; i < 16; ++i) h[i] = couleur::toursHsl(hue[i]);
    } else {
        const F16 bt = hue + 360.0f;
        h = select<F16>(bt >= 360.0f, select<F16>(bt >= 720.0f, bt - 720.0f, bt - 360.0f), bt) / 360.0f;
    }
    const F16 s = q::clamp01(sat);
    const F16 l = q::clamp01(lig);
    const F16 qq = select<F16>(l < 0.5f, l * (1.0f + s), l + s - l * s);
    const F16 p = 2.0f * l - qq;
    constexpr float kTiers = 1.0f / 3.0f;
    const I16 gris = s <= 1e-6f;
    r = select<F16>(gris, l, q::hueChannel(p, qq, h + kTiers));
    g = select<F16>(gris, l, q::hueChannel(p, qq, h));
    b = select<F16>(gris, l, q::hueChannel(p, qq, h - kTiers));
}

}  // namespace vantorel::engine::ops::seize

#else
#define ARL_VOIES_SEIZE 0
#endif
