#pragma once
// The colour numbers the engine shares: the sRGB transfer, the Rec.709 luma
// weights, the hue wrap and the RGB/HSL pair. Each form is written once, in
// the precision and operation order its callers were tuned with, so that a
// caller gets the same bits as the loop it replaces. Vector forms take the
// simd lane types (a scalar broadcast), lane for lane the scalar operations.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::couleur {

// ---- Luma: Y = 0.2126 R + 0.7152 G + 0.0722 B (Rec.709 / sRGB primaries)

inline constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;
inline constexpr double kLumaRd = 0.2126, kLumaGd = 0.7152, kLumaBd = 0.0722;
// The Y row of the sRGB-to-XYZ (D65) matrix, the unrounded weights.
inline constexpr double kLumaXyzR = 0.2126729, kLumaXyzG = 0.7151522, kLumaXyzB = 0.072175;

// Single precision (float or float lanes): (r R + g G) + b B.
template <class V>
ARL_SIMD_INLINE V luma(const V& r, const V& g, const V& b) {
    static_assert(!std::is_floating_point_v<V> || std::is_same_v<V, float>, "double: lumaD");
    return kLumaR * r + kLumaG * g + kLumaB * b;
}

// Single precision with two fused steps: fma(B, b, fma(R, r, G g)).
ARL_SIMD_INLINE float lumaFma(float r, float g, float b) {
    return std::fma(b, kLumaB, std::fma(r, kLumaR, g * kLumaG));
}

// Double precision: (r R + g G) + b B with the double weights.
ARL_SIMD_INLINE double lumaD(double r, double g, double b) { return kLumaRd * r + kLumaGd * g + kLumaBd * b; }

// Double precision (double or double lanes) with the XYZ weights.
template <class V>
ARL_SIMD_INLINE V lumaXyz(const V& r, const V& g, const V& b) {
    static_assert(!std::is_floating_point_v<V> || std::is_same_v<V, double>, "double weights");
    return kLumaXyzR * r + kLumaXyzG * g + kLumaXyzB * b;
}

// ---- The sRGB transfer (IEC 61966-2-1)

inline constexpr double kSrgbSeuilEncodage = 0.0031308;  // linear side of the join
inline constexpr double kSrgbSeuilDecodage = 0.04045;    // encoded side of the join
static_assert(1.0 / 2.4 == 0.4166666666666667, "one encoding exponent in double");
static_assert(1.0f / 2.4f == 0.41666666f, "one encoding exponent in float");

// constexpr, so that a table whose initializer the compiler evaluates (pow
// folded, correctly rounded) still is, and keeps its bits.

// Linear to encoded, double: 12.92 c up to the join, then 1.055 c^(1/2.4) - 0.055.
constexpr double encodeSrgb(double c) {
    return c <= kSrgbSeuilEncodage ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Encoded to linear, double: e / 12.92 up to the join, then ((e + 0.055) / 1.055)^2.4.
constexpr double decodeSrgb(double e) {
    return e <= kSrgbSeuilDecodage ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

// The same in single precision (powf).
constexpr float encodeSrgbF(float c) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
constexpr float decodeSrgbF(float e) {
    return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f);
}

// ---- Hue wrap, in degrees

// fmod(x, 360), plus 360 when negative: [0, 360) for finite x (a negative
// value within half an ulp of 0 gives 360). The usual ranges skip the
// division; x - 360 is exact on [360, 720), so the bits are fmod's.
ARL_SIMD_INLINE float degres360(float x) {
    float r;
    if (x >= 0.0f && x < 360.0f) r = x;
    else if (x >= 360.0f && x < 720.0f) r = x - 360.0f;
    else r = std::fmod(x, 360.0f);
    if (r < 0.0f) r += 360.0f;
    return r;
}

// fmod(fmod(h, 360) + 360, 360) / 360, the hue in turns as hslToRgb takes
// it (with |h| < 360 no fmod runs: both steps are exact subtractions).
ARL_SIMD_INLINE float toursHsl(float h) {
    const float a = (h > -360.0f && h < 360.0f) ? h : std::fmod(h, 360.0f);
    const float b = a + 360.0f;  // in [0, 720], or NaN
    const float c = b >= 360.0f ? (b >= 720.0f ? b - 720.0f : b - 360.0f) : b;
    return c / 360.0f;
}

// ---- RGB / HSL, single precision. Hue in degrees (0 <= h < 360 for
// finite input from rgbToHsl; any value into hslToRgb, wrapped by
// toursHsl), saturation and lightness clamped to [0, 1].

inline void rgbToHsl(const float* rgb, float* hsl) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float d = mx - mn;
    const float l = (mx + mn) * 0.5f;
    float h = 0.0f, s = 0.0f;
    if (d > 1e-6f) {
        s = l > 0.5f ? d / std::max(1e-6f, 2.0f - mx - mn) : d / std::max(1e-6f, mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6.0f : 0.0f);
        else if (mx == g)
            h = (b - r) / d + 2.0f;
        else
            h = (r - g) / d + 4.0f;
        h *= 60.0f;
    }
    hsl[0] = h;
    hsl[1] = std::clamp(s, 0.0f, 1.0f);
    hsl[2] = std::clamp(l, 0.0f, 1.0f);
}

inline float canalTeinte(float p, float q, float t) {
    constexpr float kSixieme = 1.0f / 6.0f;
    constexpr float kDeuxTiers = 2.0f / 3.0f;
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < kSixieme) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < kDeuxTiers) return p + (q - p) * (kDeuxTiers - t) * 6.0f;
    return p;
}

inline void hslToRgb(const float* hsl, float* rgb) {
    const float h = toursHsl(hsl[0]);
    const float s = std::clamp(hsl[1], 0.0f, 1.0f);
    const float l = std::clamp(hsl[2], 0.0f, 1.0f);
    if (s <= 1e-6f) {
        rgb[0] = rgb[1] = rgb[2] = l;
        return;
    }
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    constexpr float kTiers = 1.0f / 3.0f;
    rgb[0] = canalTeinte(p, q, h + kTiers);
    rgb[1] = canalTeinte(p, q, h);
    rgb[2] = canalTeinte(p, q, h - kTiers);
}

// Four pixels at a time, lane for lane the operations above; branches
// become selects that pick the value the scalar branch computes.
namespace simd4 {

using simd::blend;
using simd::F4;
using simd::I4;
using simd::splat;

// std::max(a, b) and std::min(a, b), NaN included.
inline F4 maxOf(F4 a, F4 b) { return blend(a < b, b, a); }
inline F4 minOf(F4 a, F4 b) { return blend(b < a, b, a); }
// std::clamp(v, 0, 1).
inline F4 clamp01(F4 v) { return simd::clampKeepNaN(v, 0.0f, 1.0f); }

inline void rgbToHsl(F4 r, F4 g, F4 b, F4& h, F4& s, F4& l) {
    const F4 mx = maxOf(r, maxOf(g, b));
    const F4 mn = minOf(r, minOf(g, b));
    const F4 d = mx - mn;
    l = (mx + mn) * splat(0.5f);
    const F4 tiny = splat(1e-6f);
    const F4 den = blend(l > splat(0.5f), maxOf(tiny, splat(2.0f) - mx - mn), maxOf(tiny, mx + mn));
    const I4 onR = mx == r, onG = mx == g;
    const F4 num = blend(onR, g - b, blend(onG, b - r, r - g));
    const F4 add = blend(onR, blend(g < b, splat(6.0f), splat(0.0f)), blend(onG, splat(2.0f), splat(4.0f)));
    const I4 coloured = d > tiny;
    h = blend(coloured, (num / d + add) * splat(60.0f), splat(0.0f));
    s = clamp01(blend(coloured, d / den, splat(0.0f)));
    l = clamp01(l);
}

inline F4 hueChannel(F4 p, F4 q, F4 t) {
    constexpr float kSixieme = 1.0f / 6.0f;
    constexpr float kDeuxTiers = 2.0f / 3.0f;
    const F4 one = splat(1.0f);
    t = blend(t < splat(0.0f), t + one, t);
    t = blend(t > one, t - one, t);
    F4 out = p;
    out = blend(t < splat(kDeuxTiers), p + (q - p) * (splat(kDeuxTiers) - t) * splat(6.0f), out);
    out = blend(t < splat(0.5f), q, out);
    return blend(t < splat(kSixieme), p + (q - p) * splat(6.0f) * t, out);
}

// toursHsl; lanes with |h| >= 360 or NaN go through it one by one.
inline F4 turns(F4 h) {
    const I4 near = (h > splat(-360.0f)) & (h < splat(360.0f));
    if (!(near[0] & near[1] & near[2] & near[3])) return F4{toursHsl(h[0]), toursHsl(h[1]), toursHsl(h[2]), toursHsl(h[3])};
    const F4 b = h + splat(360.0f);
    const F4 c = blend(b >= splat(360.0f), blend(b >= splat(720.0f), b - splat(720.0f), b - splat(360.0f)), b);
    return c / splat(360.0f);
}

inline void hslToRgb(F4 hue, F4 sat, F4 lig, F4& r, F4& g, F4& b) {
    const F4 h = turns(hue);
    const F4 s = clamp01(sat);
    const F4 l = clamp01(lig);
    const F4 q = blend(l < splat(0.5f), l * (splat(1.0f) + s), l + s - l * s);
    const F4 p = splat(2.0f) * l - q;
    constexpr float kTiers = 1.0f / 3.0f;
    const I4 grey = s <= splat(1e-6f);
    r = blend(grey, l, hueChannel(p, q, h + splat(kTiers)));
    g = blend(grey, l, hueChannel(p, q, h));
    b = blend(grey, l, hueChannel(p, q, h - splat(kTiers)));
}

// Four interleaved pixels to planes and back.
inline void loadPixels(const float* px, F4& r, F4& g, F4& b) { simd::chargerRvb(px, r, g, b); }

inline void storePixels(float* px, F4 r, F4 g, F4 b) { simd::rangerRvb(px, r, g, b); }

}  // namespace simd4

// The simd4 helpers for any float lane type V (F8 in AVX2 code, always
// inlined there): the same operations lane for lane, so the same bits.
namespace simdv {

template <class V>
using Masque = decltype(V{} < V{});

template <class V>
ARL_SIMD_INLINE V bcv(float x) {
    return V{} + x;
}
template <class V>
ARL_SIMD_INLINE V maxOf(V a, V b) {
    return simd::select<V>(a < b, b, a);
}
template <class V>
ARL_SIMD_INLINE V minOf(V a, V b) {
    return simd::select<V>(b < a, b, a);
}
template <class V>
ARL_SIMD_INLINE V clamp01(V v) {
    return simd::select<V>(v < 0.0f, bcv<V>(0.0f), simd::select<V>(v > 1.0f, bcv<V>(1.0f), v));
}

// maxOf, minOf and clamp01 as the selects above, for any lane type.
struct ParSelections {
    template <class V>
    static ARL_SIMD_INLINE V maxOf(V a, V b) {
        return simdv::maxOf(a, b);
    }
    template <class V>
    static ARL_SIMD_INLINE V minOf(V a, V b) {
        return simdv::minOf(a, b);
    }
    template <class V>
    static ARL_SIMD_INLINE V clamp01(V v) {
        return simdv::clamp01(v);
    }
};

// The same three on eight lanes, for templates only ever inlined into AVX2
// functions (GCC checks a builtin where it lands): one min or max
// instruction each with the selects' lanes, NaN and -0 included. max(b, a)
// is b > a ? b : a, maxOf(a, b); min(b, a) is b < a ? b : a, minOf(a, b);
// clamp01 is t = min(1, v) = 1 < v ? 1 : v, then max(0, t) = 0 > t ? 0 : t
// (v < 0 leaves t = v). The selects elsewhere.
struct ParMinMaxAvx2 {
#if ARL_SIMD_X86 && !defined(__clang__)
    static ARL_SIMD_INLINE simd::F8 maxOf(simd::F8 a, simd::F8 b) { return __builtin_ia32_maxps256(b, a); }
    static ARL_SIMD_INLINE simd::F8 minOf(simd::F8 a, simd::F8 b) { return __builtin_ia32_minps256(b, a); }
    static ARL_SIMD_INLINE simd::F8 clamp01(simd::F8 v) {
        return __builtin_ia32_maxps256(simd::F8{}, __builtin_ia32_minps256(simd::F8{} + 1.0f, v));
    }
#else
    static ARL_SIMD_INLINE simd::F8 maxOf(simd::F8 a, simd::F8 b) { return simdv::maxOf(a, b); }
    static ARL_SIMD_INLINE simd::F8 minOf(simd::F8 a, simd::F8 b) { return simdv::minOf(a, b); }
    static ARL_SIMD_INLINE simd::F8 clamp01(simd::F8 v) { return simdv::clamp01(v); }
#endif
};

template <class V, class O = ParSelections>
ARL_SIMD_INLINE void rgbToHsl(V r, V g, V b, V& h, V& s, V& l) {
    using simd::select;
    const V mx = O::maxOf(r, O::maxOf(g, b));
    const V mn = O::minOf(r, O::minOf(g, b));
    const V d = mx - mn;
    l = (mx + mn) * 0.5f;
    const V tiny = bcv<V>(1e-6f);
    const V den = select<V>(l > 0.5f, O::maxOf(tiny, 2.0f - mx - mn), O::maxOf(tiny, mx + mn));
    const Masque<V> onR = mx == r, onG = mx == g;
    const V num = select<V>(onR, g - b, select<V>(onG, b - r, r - g));
    const V add = select<V>(onR, select<V>(g < b, bcv<V>(6.0f), bcv<V>(0.0f)), select<V>(onG, bcv<V>(2.0f), bcv<V>(4.0f)));
    const Masque<V> coloured = d > tiny;
    h = select<V>(coloured, (num / d + add) * 60.0f, bcv<V>(0.0f));
    s = O::clamp01(select<V>(coloured, d / den, bcv<V>(0.0f)));
    l = O::clamp01(l);
}

// kSousZero, kSurUn false: the caller's t is never below 0 (above 1), or
// NaN, so that turn of t would leave it as it is and is left out.
template <class V, bool kSousZero = true, bool kSurUn = true>
ARL_SIMD_INLINE V hueChannel(V p, V q, V t) {
    using simd::select;
    constexpr float kSixieme = 1.0f / 6.0f;
    constexpr float kDeuxTiers = 2.0f / 3.0f;
    if constexpr (kSousZero) t = select<V>(t < 0.0f, t + 1.0f, t);
    if constexpr (kSurUn) t = select<V>(t > 1.0f, t - 1.0f, t);
    V out = p;
    out = select<V>(t < kDeuxTiers, p + (q - p) * (kDeuxTiers - t) * 6.0f, out);
    out = select<V>(t < 0.5f, q, out);
    return select<V>(t < kSixieme, p + (q - p) * 6.0f * t, out);
}

template <class V>
ARL_SIMD_INLINE V turns(V h) {
    using simd::select;
    constexpr int n = int(sizeof(V) / sizeof(float));
    const Masque<V> near = (h > -360.0f) & (h < 360.0f);
    // Every lane true (all its bits set) in one AND of the mask's words: a
    // loop over the lanes is not vectorised and branched eight times.
    std::uint64_t mots[sizeof(V) / 8];
    std::memcpy(mots, &near, sizeof mots);
    std::uint64_t tous = ~std::uint64_t{0};
    for (const std::uint64_t m : mots) tous &= m;
    if (tous != ~std::uint64_t{0}) {
        V r;
        for (int i = 0; i < n; ++i) r[i] = toursHsl(h[i]);
        return r;
    }
    const V b = h + 360.0f;
    const V c = select<V>(b >= 360.0f, select<V>(b >= 720.0f, b - 720.0f, b - 360.0f), b);
    return c / 360.0f;
}

template <class V>
ARL_SIMD_INLINE void hslToRgb(V hue, V sat, V lig, V& r, V& g, V& b) {
    using simd::select;
    const V h = turns(hue);
    const V s = clamp01(sat);
    const V l = clamp01(lig);
    const V q = select<V>(l < 0.5f, l * (1.0f + s), l + s - l * s);
    const V p = 2.0f * l - q;
    constexpr float kTiers = 1.0f / 3.0f;
    const Masque<V> grey = s <= 1e-6f;
    r = select<V>(grey, l, hueChannel(p, q, h + kTiers));
    g = select<V>(grey, l, hueChannel(p, q, h));
    b = select<V>(grey, l, hueChannel(p, q, h - kTiers));
}

template <class V>
ARL_SIMD_INLINE void loadPixels(const float* px, V& r, V& g, V& b) {
    simd::chargerRvb(px, r, g, b);
}

template <class V>
ARL_SIMD_INLINE void storePixels(float* px, V r, V g, V b) {
    simd::rangerRvb(px, r, g, b);
}

}  // namespace simdv

}  // namespace vantorel::engine::couleur

namespace vantorel::engine {

// Display bytes of linear 16-bit sRGB samples: 65,536 entries,
// int(encodeSrgb(v / 65535) * 255 + 0.5), made once for the program.
const uint8_t* tableSrgb8DepuisLineaire16();

// Y[i] = couleur::lumaFma of the n interleaved RGB pixels at rgb, eight at a
// time at the AVX2 level (the same bits). Any thread.
void lumasFma(const float* rgb, std::size_t n, float* Y);

// ---- RGB / HSL out of line (couleur::rgbToHsl and couleur::hslToRgb).

// Reads three floats; writes hue in degrees (0 <= h < 360 for finite input),
// saturation and lightness clamped to [0, 1].
void rgbToHsl(const float* rgb, float* hsl);

// Reads hue in degrees (any value, wrapped), saturation and lightness (each
// clamped to [0, 1] before use); writes three floats in [0, 1].
void hslToRgb(const float* hsl, float* rgb);

}  // namespace vantorel::engine
