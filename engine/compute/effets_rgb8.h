#pragma once
// Eight interleaved RGB pixels (24 floats) to and from their three channels
// in eight-lane vectors, by blends and permutes: values moved, never
// computed, so a lane form that uses them keeps its one-pixel bits. For
// code compiled for AVX2 only (a target("avx2") function); x86-64 GCC.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ARL_EFFETS_RGB8 1

#include <immintrin.h>

#include "engine/compute/simd.h"

namespace vantorel::engine::simd {

__attribute__((target("avx2"), always_inline)) inline void separerRgb8(const float* px, F8* c) {
    const __m256 a = _mm256_loadu_ps(px), b = _mm256_loadu_ps(px + 8), d = _mm256_loadu_ps(px + 16);
    const __m256 r = _mm256_blend_ps(_mm256_blend_ps(a, b, 0x92), d, 0x24);
    const __m256 g = _mm256_blend_ps(_mm256_blend_ps(a, b, 0x24), d, 0x49);
    const __m256 bl = _mm256_blend_ps(_mm256_blend_ps(a, b, 0x49), d, 0x92);
    c[0] = reinterpret_cast<F8>(_mm256_permutevar8x32_ps(r, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5)));
    c[1] = reinterpret_cast<F8>(_mm256_permutevar8x32_ps(g, _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6)));
    c[2] = reinterpret_cast<F8>(_mm256_permutevar8x32_ps(bl, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7)));
}

__attribute__((target("avx2"), always_inline)) inline void joindreRgb8(const F8* c, float* px) {
    const __m256 r = _mm256_permutevar8x32_ps(reinterpret_cast<__m256>(c[0]), _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    const __m256 g = _mm256_permutevar8x32_ps(reinterpret_cast<__m256>(c[1]), _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
    const __m256 b = _mm256_permutevar8x32_ps(reinterpret_cast<__m256>(c[2]), _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    _mm256_storeu_ps(px, _mm256_blend_ps(_mm256_blend_ps(r, g, 0x92), b, 0x24));
    _mm256_storeu_ps(px + 8, _mm256_blend_ps(_mm256_blend_ps(r, g, 0x24), b, 0x49));
    _mm256_storeu_ps(px + 16, _mm256_blend_ps(_mm256_blend_ps(r, g, 0x49), b, 0x92));
}

}  // namespace vantorel::engine::simd

#endif
