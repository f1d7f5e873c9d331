#pragma once
// Single-precision transcendentals for pixel loops, on the engine's lane
// types (F4, F8) and on one float. Each is within 1e-5 relative of the
// correctly rounded function over the float range (measured against the
// double formula in the tests, typically a few 1e-7), which is well inside
// one level of 8- or 16-bit output. They are not bit-identical to libm:
// a value that is stored, hashed or compared byte for byte keeps the exact
// form.
//
// Forms:
// - log2: exponent split, mantissa in [sqrt(1/2), sqrt(2)), odd series in
//   t = (m - 1) / (m + 1) to t^9; relative-accurate near 1.
// - exp2, exp: nearest integer n and remainder (Cody-Waite split of ln 2 for
//   exp), degree-7 Taylor polynomial, 2^n applied in two factors so that
//   subnormal results and the overflow to infinity come out right.
// - pow(x, y) = exp2(y log2 x) for x >= 0 (NaN for x < 0); pow(x, 0) = 1,
//   pow(1, y) = 1, pow(0, y > 0) = 0 exactly.
// - cbrt: exponent-third first guess, two Halley steps; odd, exact at 0.
// - log = ln 2 log2.
// - the sRGB transfer pair built on pow.
// NaN in gives NaN out; ±inf and 0 give the limits of the functions.

#include <cstdint>
#include <type_traits>

#include "engine/compute/simd.h"

namespace vantorel::engine::fastmath {

using simd::F4;
using simd::F8;

template <class V>
using IntOf = decltype(V{} < V{});

template <class V>
ARL_SIMD_INLINE V bc(float v) {
    return V{} + v;
}

template <class V>
ARL_SIMD_INLINE IntOf<V> bci(int32_t v) {
    return IntOf<V>{} + v;
}

template <class V>
ARL_SIMD_INLINE V bits(IntOf<V> i) {
    return reinterpret_cast<V>(i);
}

template <class V>
ARL_SIMD_INLINE IntOf<V> bitsOf(V v) {
    return reinterpret_cast<IntOf<V>>(v);
}

namespace fm_detail {

// 2^n for integer lanes n in [-152, 129], as two normal factors applied to p.
template <class V>
ARL_SIMD_INLINE V scale2(V p, IntOf<V> n) {
    const IntOf<V> n1 = n >> 1;
    const IntOf<V> n2 = n - n1;
    return p * bits<V>((n1 + 127) << 23) * bits<V>((n2 + 127) << 23);
}

// e^r for |r| <= 0.35, degree-7 Taylor (remainder below 6e-9 relative).
template <class V>
ARL_SIMD_INLINE V expPoly(V r) {
    V p = bc<V>(1.0f / 5040.0f);
    p = p * r + (1.0f / 720.0f);
    p = p * r + (1.0f / 120.0f);
    p = p * r + (1.0f / 24.0f);
    p = p * r + (1.0f / 6.0f);
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    return p * r + 1.0f;
}

// Round to nearest (ties to even) for |v| < 2^22: the float and the int.
template <class V>
ARL_SIMD_INLINE V roundNear(V v, IntOf<V>& n) {
    const V magic = bc<V>(12582912.0f);  // 1.5 * 2^23
    const V t = v + magic;
    n = bitsOf(t) - bitsOf(magic);
    return t - magic;
}

// v < 0 ? 0 : (v > 1 ? 1 : v); NaN passes.
template <class V>
ARL_SIMD_INLINE V clamp01(V v) {
    return simd::select<V>(v < 0.0f, bc<V>(0.0f), simd::select<V>(v > 1.0f, bc<V>(1.0f), v));
}

}  // namespace fm_detail

template <class V>
ARL_SIMD_INLINE V exp2(V y) {
    // Clamp (NaN passes): below -152 the result rounds to 0, above 128 it is inf.
    V c = simd::select<V>(y < -152.0f, bc<V>(-152.0f), y);
    c = simd::select<V>(c > 129.0f, bc<V>(129.0f), c);
    IntOf<V> n;
    const V f = c - fm_detail::roundNear(c, n);  // [-0.5, 0.5], exact
    return fm_detail::scale2(fm_detail::expPoly(f * 0.6931471805599453f), n);
}

template <class V>
ARL_SIMD_INLINE V exp(V x) {
    V c = simd::select<V>(x < -105.0f, bc<V>(-105.0f), x);
    c = simd::select<V>(c > 89.5f, bc<V>(89.5f), c);
    IntOf<V> n;
    const V k = fm_detail::roundNear(c * 1.4426950408889634f, n);
    // ln 2 in two parts: k * kHaut is exact for |k| < 2^9.
    constexpr float kHaut = 0.693145751953125f, kBas = 1.4286068203094172e-06f;
    const V r = (c - k * kHaut) - k * kBas;
    return fm_detail::scale2(fm_detail::expPoly(r), n);
}

template <class V>
ARL_SIMD_INLINE V log2(V x) {
    using I = IntOf<V>;
    const I sousNormal = x < 1.17549435e-38f;
    const V xs = simd::select<V>(sousNormal, x * 8388608.0f, x);  // × 2^23
    const I b = bitsOf(xs);
    I e = ((b >> 23) & 0xff) - 127 + (sousNormal & -23);
    V m = bits<V>((b & 0x007fffff) | 0x3f800000);  // [1, 2)
    const I haut = m > 1.41421356f;
    m = simd::select<V>(haut, m * 0.5f, m);
    e = e - haut;  // +1 where halved
    const V t = (m - 1.0f) / (m + 1.0f);
    const V t2 = t * t;
    // 2 / (k ln 2) for k = 1, 3, 5, 7, 9
    V p = bc<V>(0.32059889f);
    p = p * t2 + 0.41219858f;
    p = p * t2 + 0.57707801f;
    p = p * t2 + 0.96179669f;
    p = p * t2 + 2.8853901f;
    V r = __builtin_convertvector(e, V) + p * t;
    // 0 -> -inf; negative or NaN -> NaN; +inf -> +inf.
    r = simd::select<V>(x == 0.0f, bc<V>(-__builtin_inff()), r);
    r = simd::select<V>(x == __builtin_inff(), bc<V>(__builtin_inff()), r);
    return simd::select<V>(x >= 0.0f, r, bc<V>(__builtin_nanf("")));
}

template <class V>
ARL_SIMD_INLINE V log(V x) {
    return log2(x) * 0.6931471805599453f;
}

// x^y for x >= 0 (NaN below).
template <class V>
ARL_SIMD_INLINE V pow(V x, V y) {
    const V r = exp2(y * log2(x));
    return simd::select<V>(y == 0.0f, bc<V>(1.0f), r);
}

template <class V>
ARL_SIMD_INLINE V pow(V x, float y) {
    return pow(x, bc<V>(y));
}

template <class V>
ARL_SIMD_INLINE V cbrt(V x) {
    using I = IntOf<V>;
    const V a = simd::select<V>(x < 0.0f, -x, x);
    const I sousNormal = a < 1.17549435e-38f;
    const V as = simd::select<V>(sousNormal, a * 16777216.0f, a);  // × 2^24
    // A third of the exponent, within 5 %: the float of the bits is close enough.
    const V b = __builtin_convertvector(bitsOf(as), V) * (1.0f / 3.0f);
    V y = bits<V>(__builtin_convertvector(b, I) + 709958130);
    for (int i = 0; i < 2; ++i) {
        const V r = y * y / as * y;  // y³ / a, without overflow near the top of the range
        y = y * (r + 2.0f) / (r + r + 1.0f);
    }
    y = simd::select<V>(sousNormal, y * (1.0f / 256.0f), y);
    y = simd::select<V>(x < 0.0f, -y, y);
    // ±0, ±inf and NaN stand as they are.
    const I regulier = (a > 0.0f) & (a < __builtin_inff());
    return simd::select<V>(regulier, y, x);
}

// ---- Short forms: no division, polynomials by pairs and powers so that
// their chains of dependent steps stay short (for the longest pixel loops);
// a narrower domain than log2 and exp2 above.

// log2 x for normal x > 0 (NaN passes): exponent split, mantissa in
// [sqrt(1/2), sqrt(2)), ln(1 + t) = t - t²/2 + t³ P(t) (relative error near
// 1e-7). Zero, subnormals, negative values and infinity are not handled.
template <class V>
ARL_SIMD_INLINE V log2Positif(V x) {
    using I = IntOf<V>;
    const I b = bitsOf(x);
    I e = ((b >> 23) & 0xff) - 127;
    V m = bits<V>((b & 0x007fffff) | 0x3f800000);  // [1, 2)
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

// 2^y, y clamped to [-152, 129] (NaN passes): exp2 with its
// degree-7 Taylor polynomial by pairs and powers.
template <class V>
ARL_SIMD_INLINE V exp2Court(V y) {
    using I = IntOf<V>;
    V c = simd::select<V>(y < -152.0f, bc<V>(-152.0f), y);
    c = simd::select<V>(c > 129.0f, bc<V>(129.0f), c);
    I n;
    const V r = (c - fm_detail::roundNear(c, n)) * 0.6931471805599453f;
    const V r2 = r * r;
    const V a01 = 1.0f + r, a23 = 0.5f + r * (1.0f / 6.0f);
    const V a45 = (1.0f / 24.0f) + r * (1.0f / 120.0f), a67 = (1.0f / 720.0f) + r * (1.0f / 5040.0f);
    const V p = (a01 + a23 * r2) + (a45 + a67 * r2) * (r2 * r2);
    return fm_detail::scale2(p, n);
}

// ---- Transfers

// Linear to sRGB-encoded: 12.92 c up to 0.0031308, then 1.055 c^(1/2.4) - 0.055.
template <class V>
ARL_SIMD_INLINE V encodeSrgb(V c) {
    const V p = 1.055f * pow(simd::select<V>(c <= 0.0f, bc<V>(1.0f), c), 1.0f / 2.4f) - 0.055f;
    return simd::select<V>(c <= 0.0031308f, c * 12.92f, p);
}

// sRGB-encoded to linear: e / 12.92 up to 0.04045, then ((e + 0.055) / 1.055)^2.4.
template <class V>
ARL_SIMD_INLINE V decodeSrgb(V e) {
    const V p = pow(simd::select<V>(e <= 0.04045f, bc<V>(1.0f), (e + 0.055f) / 1.055f), 2.4f);
    return simd::select<V>(e <= 0.04045f, e / 12.92f, p);
}

// ---- One float at a time (the four-lane form, one lane used).

ARL_SIMD_INLINE float exp2(float v) { return exp2(simd::splat(v))[0]; }
ARL_SIMD_INLINE float exp(float v) { return exp(simd::splat(v))[0]; }
ARL_SIMD_INLINE float log2(float v) { return log2(simd::splat(v))[0]; }
ARL_SIMD_INLINE float log(float v) { return log(simd::splat(v))[0]; }
ARL_SIMD_INLINE float pow(float x, float y) { return pow(simd::splat(x), simd::splat(y))[0]; }
ARL_SIMD_INLINE float cbrt(float v) { return cbrt(simd::splat(v))[0]; }
ARL_SIMD_INLINE float encodeSrgb(float v) { return encodeSrgb(simd::splat(v))[0]; }
ARL_SIMD_INLINE float decodeSrgb(float v) { return decodeSrgb(simd::splat(v))[0]; }

}  // namespace vantorel::engine::fastmath
