#pragma once
// Short single-precision logarithm and exponential on the engine's lane types
// (F4, F8) for the camera stages' pixel loops: no division, polynomials by
// pairs and powers so that their chains of dependent steps stay short. Every
// lane does the same IEEE operations whatever the lane count.

#include "engine/compute/fast_math.h"

namespace vantorel::engine::ops::boitier::lanes {

// log2 x for normal x > 0 (NaN passes): exponent split, mantissa in
// [sqrt(1/2), sqrt(2)), ln(1 + t) = t - t²/2 + t³ P(t) (relative error near
// 1e-7). Zero, subnormals, negative values and infinity are not handled.
template <class V>
ARL_SIMD_INLINE V log2Positif(V x) {
    using I = fastmath::IntOf<V>;
    const I b = fastmath::bitsOf(x);
    I e = ((b >> 23) & 0xff) - 127;
    V m = fastmath::bits<V>((b & 0x007fffff) | 0x3f800000);  // [1, 2)
    const I haut = m > 1.41421356f;
    m = simd::select<V>(haut, m * 0.5f, m);
    e = e - haut;  // +1 where halved
    const V t = m - 1.0f;
    const V z = t * t, z2 = z * z;
    const V q01 = 3.3333331174e-1f - 2.4999993993e-1f * t, q23 = 2.0000714765e-1f - 1.6668057665e-1f * t;
    const V q45 = 1.4249322787e-1f - 1.2420140846e-1f * t, q67 = 1.1676998740e-1f - 1.1514610310e-1f * t;
    const V p = (q01 + q23 * z) + ((q45 + q67 * z) + 7.0376836292e-2f * z2) * z2;
    const V ln = t + (z * t * p - 0.5f * z);
    const V r = __builtin_convertvector(e, V) + ln * 1.4426950408889634f;
    return simd::select<V>(x == x, r, x);
}

// 2^y, y clamped to [-152, 129] (NaN passes): fastmath::exp2 with its
// degree-7 Taylor polynomial by pairs and powers.
template <class V>
ARL_SIMD_INLINE V exp2Court(V y) {
    using I = fastmath::IntOf<V>;
    V c = simd::select<V>(y < -152.0f, fastmath::bc<V>(-152.0f), y);
    c = simd::select<V>(c > 129.0f, fastmath::bc<V>(129.0f), c);
    I n;
    const V r = (c - fastmath::fm_detail::roundNear(c, n)) * 0.6931471805599453f;
    const V r2 = r * r;
    const V a01 = 1.0f + r, a23 = 0.5f + r * (1.0f / 6.0f);
    const V a45 = (1.0f / 24.0f) + r * (1.0f / 120.0f), a67 = (1.0f / 720.0f) + r * (1.0f / 5040.0f);
    const V p = (a01 + a23 * r2) + (a45 + a67 * r2) * (r2 * r2);
    return fastmath::fm_detail::scale2(p, n);
}

}  // namespace vantorel::engine::ops::boitier::lanes
