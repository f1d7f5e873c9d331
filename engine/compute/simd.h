#pragma once
// The engine's SIMD lane types (GCC/Clang vector extensions). Every lane does
// the same IEEE operations as the scalar code it stands for, so results are
// identical whatever the instruction set; selects replace branches. Scalars
// in vector expressions are broadcast (v * 2.0f, v < 0.0f).
//
// Two sets:
// - four lanes of 32 bits in sixteen bytes (F4, I4, U4): SSE2, present on
//   every x86-64, and the standard calling convention on every target, so
//   they may cross calls;
// - 32-byte vectors (F8, I8 of eight lanes; D4, L4 of four doubles or 64-bit
//   integers): for code compiled for AVX2 (a target("avx2") function or an
//   ARL_KERNEL_CLONES one) through always-inlined helpers (ARL_SIMD_INLINE),
//   so that no such vector crosses a call boundary; pass them by reference
//   where a helper cannot be inlined. simd::avx2() tells whether the CPU
//   runs the AVX2 forms.
//
// Comparisons give integer lanes of the same width, all bits set where true.

#include <cstdint>
#include <cstring>

// 32-byte vectors in always-inlined helpers make GCC note an ABI change
// (reported at the end of the translation unit); none crosses a call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#define ARL_SIMD_INLINE inline __attribute__((always_inline))

// Lanes of two vectors of one type picked by constant indices (0.. for the
// first, lanes.. for the second), in GCC's and clang's spelling.
#if defined(__clang__)
#define ARL_MELANGER(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define ARL_MELANGER(a, b, ...) __builtin_shuffle(a, b, decltype((a) < (a)){__VA_ARGS__})
#endif

namespace vantorel::engine::simd {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));

typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef double D4 __attribute__((vector_size(32)));
typedef int64_t L4 __attribute__((vector_size(32)));

// Lanes of F4 (and of I4, U4).
inline constexpr int kLanes = 4;

inline F4 splat(float v) { return F4{v, v, v, v}; }

inline F4 load(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// Lane-wise m ? a : b, m from a comparison (all bits set where true).
inline F4 blend(I4 m, F4 a, F4 b) {
    return reinterpret_cast<F4>((m & reinterpret_cast<I4>(a)) | (~m & reinterpret_cast<I4>(b)));
}

// The same for any lane type V, m from a comparison of V's lanes.
template <class V>
ARL_SIMD_INLINE V select(decltype(V{} < V{}) m, V a, V b) {
    using M = decltype(V{} < V{});
    return (V)((m & (M)a) | (~m & (M)b));
}

// The sign bit cleared, as std::fabs.
inline F4 absf(F4 v) {
    return reinterpret_cast<F4>(reinterpret_cast<I4>(v) & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// v < lo ? lo : (v > hi ? hi : v): NaN passes through, as in the scalar code.
inline F4 clampKeepNaN(F4 v, float lo, float hi) {
    const F4 l = splat(lo), h = splat(hi);
    return blend(v < l, l, blend(v > h, h, v));
}

// All bits set in the lanes holding a finite value.
inline I4 finite(F4 v) { return (v - v) == splat(0.0f); }

// Whether this CPU runs the 32-byte forms compiled for AVX2.
inline bool avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool oui = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return oui;
#else
    return false;
#endif
}

// avx2() with FMA too (the x86-64-v3 level of ARL_KERNEL_CLONES).
inline bool avx2Fma() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool oui = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    return oui;
#else
    return false;
#endif
}

}  // namespace vantorel::engine::simd
