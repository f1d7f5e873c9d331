#pragma once
// Four-float vectors (GCC/Clang vector extensions) for the per-sample passes
// of the point operations: every lane does the same IEEE single-precision
// operations as the scalar code, so results are identical; selects replace
// branches. Sixteen-byte vectors keep the standard calling convention on
// every target. Internal to the engine's operations.

#include <cstdint>
#include <cstring>

namespace vantorel::engine::ops::simd {

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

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

}  // namespace vantorel::engine::ops::simd
