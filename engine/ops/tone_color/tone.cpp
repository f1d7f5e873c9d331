/*
 * Applies contrast, highlights, shadows, whites and blacks to an image through one of several tone
 * models. preparerModele turns the settings into constants and picks the model; toneSamples then
 * takes blocks of pixels through a highlight and shadow pass followed by a shared finish of
 * points, contrast and clamp. The version-7 model also needs knees taken from the image histogram,
 * so fixerGenoux must run before its pixels are processed. toneAppliquer tries the compute backend
 * first and falls back to the CPU. The four- and eight-lane routines repeat the scalar formulas,
 * so a change to one must be made in its counterparts too.
 */
#include "engine/ops/tone_color/tone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ops/point_support.h"
#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace tone_detail {

constexpr float kToneHighlightSplit = 0.75f;
constexpr float kToneShadowSplit = 0.25f;
constexpr float kToneShoulderKnee = 0.5f;
constexpr float kToneShoulderMax = 0.25f;
constexpr float kTonePointFactor = 0.15f;
constexpr float kToneMinPointSpan = 0.05f;
constexpr float kToneCurveFactor = 0.7f;
constexpr float kToneMinExponent = 0.05f;
constexpr float kToneLegacyWeight = 0.35f;
// These limits keep the version-7 curves increasing for settings within -1..1. The slope of t + c
// t^2 (1 - t) is 1 + c (2t - 3t^2): with c = -2.5 it is lowest at t = 1/3, about 0.17, and with c
// = 0.75 it is lowest at t = 1, 0.25.
constexpr float kToneV7Strong = 2.5f;
constexpr float kToneV7Soft = 0.75f;
constexpr float kTonePivotLinearShare = 0.5f;

inline float toneLuma(float r, float g, float b) { return couleur::luma(r, g, b); }

inline float toneMax3(float r, float g, float b) { return std::max(r, std::max(g, b)); }

// The exponential compression k (1 - (1 - t)^(1/k)) or the cubic push
// t + a t^2 (1 - t) of the version-4 range curves, with its constants
// hoisted: compress selects the first form.
struct ToneRangeCurve {
    bool compress = false;
    float k = 1.0f;
    float invK = 1.0f;
    float push = 0.0f;
};

// Both forms start at 0 with slope 1, so a curve leaves its split point without a kink. With k =
// 0.3, the compression brings t = 1 down to 0.3; the push keeps 1 at 1 and, with 0.7, lifts 0.5 to
// 0.5875. The min keeps the base of pow from going negative.
inline float toneRangeShape(float t, const ToneRangeCurve& rc) {
    if (rc.compress) return rc.k * (1.0f - std::pow(1.0f - std::min(t, 1.0f), rc.invK));
    return t + rc.push * (t * t) * (1.0f - t);
}

// Lowering highlights compresses, raising them pushes. At h = -1, k is 0.3 and a value of 1 lands
// on 0.75 + 0.25 x 0.3 = 0.825. The floor on k keeps invK finite for stronger settings.
ToneRangeCurve toneHighlightRange(float h) {
    ToneRangeCurve rc;
    if (h < 0.0f) {
        rc.compress = true;
        rc.k = std::max(1.0f + kToneCurveFactor * h, kToneMinExponent);
        rc.invK = 1.0f / rc.k;
    } else {
        rc.push = kToneCurveFactor * h;
    }
    return rc;
}

// The signs are the reverse of toneHighlightRange because the curve works on the distance below
// the split: shortening that distance lifts shadows. At s = 1, black moves from 0 to 0.25 - 0.25 x
// 0.3 = 0.175.
ToneRangeCurve toneShadowRange(float s) {
    ToneRangeCurve rc;
    if (s > 0.0f) {
        rc.compress = true;
        rc.k = std::max(1.0f - kToneCurveFactor * s, kToneMinExponent);
        rc.invK = 1.0f / rc.k;
    } else {
        rc.push = -kToneCurveFactor * s;
    }
    return rc;
}

inline float toneHighlightV4(float value, const ToneRangeCurve& rc) {
    // Written as a negated comparison so that NaN is returned unchanged. Values above 1 are shaped
    // as if they were 1.
    if (!(value > kToneHighlightSplit)) return value;
    const float t = (std::min(value, 1.0f) - kToneHighlightSplit) * 4.0f;
    return kToneHighlightSplit + 0.25f * toneRangeShape(t, rc);
}

inline float toneShadowV4(float value, const ToneRangeCurve& rc) {
    if (!(value < kToneShadowSplit)) return value;
    const float t = (kToneShadowSplit - std::max(value, 0.0f)) * 4.0f;
    return kToneShadowSplit - 0.25f * toneRangeShape(t, rc);
}

// Version-7 white and black point coefficients around the pivot P.
struct ToneV7Points {
    float pivot = 0.25f;
    float invHaut = 1.0f / 0.75f;
    float invBas = 4.0f;
    float cw = 0.0f;
    float cb = 0.0f;
};

// Solves for the curve strength that puts a chosen input exactly on the end of the range. With
// pivot 0.25 and w = 1, f = 0.85 is 0.8 of the way from pivot to white, and cw = 0.2 / 0.72 =
// 0.278 brings it to 1. The pivot must lie strictly between 0 and 1, and with a negative b it must
// also stay above 0.15 |b|, or g reaches zero.
ToneV7Points toneV7PointsPrepare(float w, float b, float pivot) {
    ToneV7Points pt;
    pt.pivot = pivot;
    pt.invHaut = 1.0f / (1.0f - pivot);
    pt.invBas = 1.0f / pivot;
    const float f = 1.0f - kTonePointFactor * w;
    if (w > 0.0f) {
        const float fp = (f - pivot) * pt.invHaut;  // f maps to 1
        pt.cw = (1.0f - fp) / (0.5f * fp + 0.5f * (fp * fp));
    } else if (w < 0.0f) {
        pt.cw = (1.0f / f - pivot) * pt.invHaut - 1.0f;  // 1 maps to 1 / f
    }
    if (b < 0.0f) {
        const float g = (kTonePointFactor * b + pivot) * pt.invBas;  // -0.15 b maps to 0
        pt.cb = (1.0f - g) / (0.5f * g + 0.5f * (g * g));
    } else if (b > 0.0f) {
        const float lift = kTonePointFactor * b;  // 0 maps to lift / (1 + lift)
        pt.cb = (pivot - lift / (lift + 1.0f)) * pt.invBas - 1.0f;
    }
    return pt;
}

// t + k (a t + (1 - a) t^2) up to 1, then its tangent line (slope floored at 0).
inline float toneV7PivotCurve(float t, float k) {
    constexpr float a = kTonePivotLinearShare;
    if (t <= 1.0f) return t + k * (a * t + (1.0f - a) * (t * t));
    // The straight continuation keeps values beyond the end ordered, where the quadratic could
    // turn back down for a negative k. The floor makes it flat at worst.
    return (1.0f + k) + std::max(1.0f + k * (a + 2.0f * (1.0f - a)), 0.0f) * (t - 1.0f);
}

// Each side of the pivot has its own strength, and a zero strength leaves its side untouched. The
// pivot itself and NaN match neither test and come back as they are.
inline float toneV7PointsApply(float v, const ToneV7Points& pt) {
    const float p = pt.pivot;
    if (pt.cw != 0.0f && v > p) return p + (1.0f - p) * toneV7PivotCurve((v - p) * pt.invHaut, pt.cw);
    if (pt.cb != 0.0f && v < p) return p - p * toneV7PivotCurve((p - v) * pt.invBas, pt.cb);
    return v;
}

// Everything a pass needs, computed once per call.
struct TonePrep {
    float c = 0, h = 0, s = 0, w = 0, b = 0;
    float k = 1;           // contrast factor 1 + 1.5 c
    float k2 = 0;          // 2 (k - 1)
    float soften = 0;      // 0.6 (-c) of a negative contrast
    float blackPoint = 0;  // -0.15 b
    float whitePoint = 1;  // 1 - 0.15 w
    float span = 1;        // max(whitePoint - blackPoint, 0.05)
    ToneRangeCurve hiCurve, loCurve;
    ToneV7Genoux knees;
    ToneV7Points points;
    bool v7 = false;
    bool pointsV7 = false;  // w or b set on the version-7 path
    // The factors of toneHighlightCurveV7 and toneShadowCurveV7, already multiplied by the setting
    // for the lanes.
    float cHautes = 0;      // h (2.5 below 0, else 0.75)
    float cOmbres = 0;      // -s (2.5 above 0, else 0.75)
    // Hoisted pieces of the version-7 pivot curves (same operations).
    float wEnd = 1, wSlope = 1, bEnd = 1, bSlope = 1;
};

// Pixels per block: the per-pixel pass and the per-sample pass run on one
// block at a time, while it sits in the first-level cache.
constexpr std::size_t kToneBlockPixels = 256;

// The per-sample end of every model, four lanes at a time: the points
// (division by the span, or the version-7 pivot curves), the contrast and
// the clamp. Same operations as the scalar functions above.
inline simd::F4 toneFinish4(simd::F4 v, const TonePrep& tp) {
    using simd::F4;
    using simd::splat;
    if (!tp.v7) {
        v = (v - splat(tp.blackPoint)) / splat(tp.span);
    } else if (tp.pointsV7) {
        const ToneV7Points& pt = tp.points;
        const F4 P = splat(pt.pivot);
        const F4 one = splat(1.0f);
        const F4 a = splat(kTonePivotLinearShare), ra = splat(1.0f - kTonePivotLinearShare);
        // Both sides are computed from the incoming v and merged into out. Their conditions, below
        // and above the pivot, never hold together, so the order of the two blocks does not
        // matter.
        F4 out = v;
        if (pt.cb != 0.0f) {
            const F4 t = (P - v) * splat(pt.invBas);
            const F4 cb = splat(pt.cb);
            const F4 near = t + cb * (a * t + ra * (t * t));
            const F4 far = splat(tp.bEnd) + splat(tp.bSlope) * (t - one);
            out = simd::blend(v < P, P - P * simd::blend(t <= one, near, far), out);
        }
        if (pt.cw != 0.0f) {
            const F4 t = (v - P) * splat(pt.invHaut);
            const F4 cw = splat(pt.cw);
            const F4 near = t + cw * (a * t + ra * (t * t));
            const F4 far = splat(tp.wEnd) + splat(tp.wSlope) * (t - one);
            out = simd::blend(v > P, P + (one - P) * simd::blend(t <= one, near, far), out);
        }
        v = out;
    }
    // Positive contrast is an S-curve that keeps 0, 0.5 and 1 fixed: at c = 1 (k 2.5, k2 3), 0.75
    // becomes 0.625 / 1.75 + 0.5 = 0.857. Negative contrast is a plain blend towards 0.5, so at c
    // = -1 white falls to 0.7 and black rises to 0.3.
    if (tp.c > 0.0f) {
        const F4 d = v - splat(0.5f);
        v = d * splat(tp.k) / (splat(1.0f) + splat(tp.k2) * simd::absf(d)) + splat(0.5f);
    } else if (tp.c < 0.0f) {
        v = v + splat(tp.soften) * (splat(0.5f) - v);
    }
    return simd::clampKeepNaN(v, 0.0f, 1.0f);
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_TONE_AVX2 1
// std::clamp(v, 0, 1) on eight lanes: t = min(1, v) is 1 < v ? 1 : v, then
// max(0, t) is 0 > t ? 0 : t (v < 0 leaves t = v), the selects' lanes, NaN
// and -0 included.
ARL_SIMD_AVX2_INLINE simd::F8 toneBorne8(simd::F8 v) {
    return simd::maxAvx2(simd::F8{}, simd::minAvx2(simd::F8{} + 1.0f, v));
}

// toneLegacyPixels eight pixels at a time, lane for lane the same operations
// (std::clamp's bits): the same bits. Returns how many pixels were done.
__attribute__((target("avx2"))) std::size_t toneLegacyHuit(float* p, std::size_t pixels, const TonePrep& tp) {
    using simd::F8;
    const float hw = kToneLegacyWeight * tp.h;
    const float sw = kToneLegacyWeight * tp.s;
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        F8 c[3];
        simd::chargerRvb<F8>(p + 3 * i, c[0], c[1], c[2]);
        const F8 lum = couleur::luma(c[0], c[1], c[2]);
        // Every luma in [0.25, 0.75]: both weights +0, so each step adds a
        // zero, which leaves a finite sample other than -0 as it is.
        if (simd::bitsVoies((lum >= 0.25f) & (lum <= 0.75f)) == 0xFF) {
            const auto garde = [](F8 v) __attribute__((target("avx2"), always_inline)) {
                // v - v is 0 just for finite values, and the integer comparison finds -0, which a
                // float comparison would take for +0. One such sample sends all eight pixels
                // through the full computation.
                return ((v - v) == 0.0f) & (reinterpret_cast<simd::I8&>(v) != static_cast<int32_t>(0x80000000u));
            };
            if (simd::bitsVoies(garde(c[0]) & garde(c[1]) & garde(c[2])) == 0xFF) continue;
        }
        F8 tH = (lum - 0.75f) * 4.0f, tS = (0.25f - lum) * 4.0f;
        tH = toneBorne8(tH);
        tS = toneBorne8(tS);
        const F8 wH = tH * tH * (3.0f - 2.0f * tH);
        const F8 wS = tS * tS * (3.0f - 2.0f * tS);
        for (F8& v : c) {
            v = v + hw * wH * (v - 0.5f);
            v = v + sw * wS * (0.5f - v);
        }
        simd::rangerRvb<F8>(p + 3 * i, c[0], c[1], c[2]);
    }
    return i;
}

// toneV4Pixels with both shoulders, eight pixels at a time: the operations
// of toneHighlightShoulderGainV5 and toneShadowShoulderDeltaV6 lane for lane,
// their early answers (a gain of 1, a shift of 0) as selects: the same bits.
// Gives the pixels done.
__attribute__((target("avx2"))) std::size_t toneEpaulesHuit(float* p, std::size_t pixels, const TonePrep& tp) {
    using simd::F8;
    using simd::select;
    const float h = tp.h, s = tp.s;
    // The scalar functions answer 1 or 0 for a setting that is not finite, so the lanes must test
    // the setting as well as the luma.
    const bool hFini = std::isfinite(h), sFini = std::isfinite(s);
    const float fH = h < 0.0f ? kToneShoulderMax * h : 0.125f * h;
    const float fS = s > 0.0f ? kToneShoulderMax * s : 0.125f * s;
    const F8 zero = F8{} + 0.0f, one = F8{} + 1.0f;
    const auto fini = [](F8 v) { return (v - v) == 0.0f; };
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        F8 c[3];
        simd::chargerRvb<F8>(p + 3 * i, c[0], c[1], c[2]);
        if (h != 0.0f) {
            const F8 luma = couleur::luma(c[0], c[1], c[2]);
            const F8 t = (luma - kToneShoulderKnee) / (1.0f - kToneShoulderKnee);
            const F8 tc = simd::minAvx2(one, t);  // one < t ? one : t
            const F8 dip = 4.0f * tc * (1.0f - tc);
            const auto pris = fini(luma) & (t > 0.0f);
            const F8 gain = hFini ? select<F8>(pris, 1.0f + fH * dip, one) : one;
            for (F8& v : c) v *= gain;
        }
        if (s != 0.0f) {
            // The luma is taken again because the highlight gain has just changed the channels;
            // toneV4Pixels does the same, and reusing the first value would change the result.
            const F8 luma = couleur::luma(c[0], c[1], c[2]);
            const F8 u = (kToneShoulderKnee - luma) / kToneShoulderKnee;
            const F8 uc = simd::minAvx2(one, u);
            const F8 dip = 4.0f * uc * (1.0f - uc);
            const F8 borne = toneBorne8(luma);
            const auto pris = fini(luma) & (u > 0.0f);
            const F8 d = sFini ? select<F8>(pris, fS * dip * (1.0f - borne), zero) : zero;
            for (F8& v : c) v = v + d;
        }
        simd::rangerRvb<F8>(p + 3 * i, c[0], c[1], c[2]);
    }
    return i;
}

// toneFinish4 without the version-7 points, eight samples at a time: the
// same bits. Returns how many samples were done.
__attribute__((target("avx2"))) std::size_t toneFinishHuit(float* p, std::size_t n, const TonePrep& tp) {
    using simd::F8;
    using simd::select;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 v;
        std::memcpy(&v, p + i, sizeof v);
        v = (v - tp.blackPoint) / (F8{} + tp.span);
        if (tp.c > 0.0f) {
            const F8 d = v - 0.5f;
            const F8 a = (F8)((decltype(d < d))d & 0x7fffffff);  // std::fabs
            v = d * tp.k / (1.0f + tp.k2 * a) + 0.5f;
        } else if (tp.c < 0.0f) {
            v = v + tp.soften * (0.5f - v);
        }
        v = toneBorne8(v);
        std::memcpy(p + i, &v, sizeof v);
    }
    return i;
}
#else
#define ARL_TONE_AVX2 0
#endif

// Uses the widest lanes first and hands the rest down: eight samples, then four, then a padded
// group. The eight-lane version has no pivot curves, so version 7 starts directly at four.
void toneFinishSamples(float* p, std::size_t n, const TonePrep& tp) {
    std::size_t i = 0;
#if ARL_TONE_AVX2
    if (!tp.v7 && simd::niveau() >= simd::Niveau::avx2) i = toneFinishHuit(p, n, tp);
#endif
    for (; i + simd::kLanes <= n; i += simd::kLanes) simd::store(p + i, toneFinish4(simd::load(p + i), tp));
    if (i < n) {
        // The remainder goes through the same four-lane code, padded with zeros whose results are
        // not copied back, so a sample's value does not depend on its position in the span.
        float tail[simd::kLanes] = {};
        std::copy(p + i, p + n, tail);
        simd::store(tail, toneFinish4(simd::load(tail), tp));
        std::copy(tail, tail + (n - i), p + i);
    }
}

// Weights rise by smoothstep above luma 0.75 and below 0.25; a luma of 0.875 gives t = 0.5 and a
// weight of 0.5. Positive highlights push channels away from 0.5 and positive shadows pull them
// towards it: at full weight, h = 1 takes 1 to 1.175 and s = 1 takes 0 to 0.175. toneFinishSamples
// clamps the overshoot afterwards.
void toneLegacyPixels(float* p, std::size_t pixels, const TonePrep& tp) {
    const float hw = kToneLegacyWeight * tp.h;
    const float sw = kToneLegacyWeight * tp.s;
    std::size_t i = 0;
#if ARL_TONE_AVX2
    if (simd::niveau() >= simd::Niveau::avx2) i = toneLegacyHuit(p, pixels, tp);
#endif
    for (; i < pixels; ++i) {
        float* px = p + 3 * i;
        const float lum = toneLuma(px[0], px[1], px[2]);
        const float tH = std::clamp((lum - 0.75f) * 4.0f, 0.0f, 1.0f);
        const float wH = tH * tH * (3.0f - 2.0f * tH);
        const float tS = std::clamp((0.25f - lum) * 4.0f, 0.0f, 1.0f);
        const float wS = tS * tS * (3.0f - 2.0f * tS);
        for (int c = 0; c < 3; ++c) {
            float v = px[c];
            v = v + hw * wH * (v - 0.5f);
            px[c] = v + sw * wS * (0.5f - v);
        }
    }
}

// The two flags choose the highlight and shadow halves separately. Shoulders are driven by luma,
// the older range curves by the largest channel. Highlights act as a common gain, which keeps the
// ratios between channels, while shadows act as a common offset, which keeps their differences and
// works on black pixels too.
template <bool kShoulder5, bool kShoulder6>
void toneV4Pixels(float* p, std::size_t pixels, const TonePrep& tp) {
    const float h = tp.h;
    const float s = tp.s;
    std::size_t i = 0;
#if ARL_TONE_AVX2
    if constexpr (kShoulder5 && kShoulder6)
        if (simd::niveau() >= simd::Niveau::avx2) i = toneEpaulesHuit(p, pixels, tp);
#endif
    for (; i < pixels; ++i) {
        float* px = p + 3 * i;
        float r = px[0], g = px[1], b = px[2];
        float val;
        if constexpr (kShoulder5) {
            if (h != 0.0f) {
                const float gain = toneHighlightShoulderGainV5(toneLuma(r, g, b), h);
                r *= gain;
                g *= gain;
                b *= gain;
            }
            val = toneMax3(r, g, b);
        } else {
            val = toneMax3(r, g, b);
            if (h != 0.0f && val > kToneHighlightSplit) {
                // val is above 0.75 here, so the division cannot meet zero.
                const float gain = toneHighlightV4(val, tp.hiCurve) / val;
                px[0] = r * gain;
                px[1] = g * gain;
                px[2] = b * gain;
                continue;  // no shadows term after the highlight curve
            }
        }
        if (s != 0.0f) {
            if constexpr (kShoulder6) {
                const float d = toneShadowShoulderDeltaV6(toneLuma(r, g, b), s);
                r += d;
                g += d;
                b += d;
            } else if (val < kToneShadowSplit) {
                const float d = toneShadowV4(val, tp.loCurve) - val;
                r += d;
                g += d;
                b += d;
            }
        }
        px[0] = r;
        px[1] = g;
        px[2] = b;
    }
}

// Four pixels of the version-7 highlight and shadow curves, deinterleaved
// into lanes; the lanes repeat toneHighlightCurveV7 and toneShadowCurveV7
// operation for operation, with selects where those return early.
inline void toneV7Pixels4(float* px, const TonePrep& tp) {
    using simd::F4;
    using simd::splat;
    F4 r = {px[0], px[3], px[6], px[9]};
    F4 g = {px[1], px[4], px[7], px[10]};
    F4 b = {px[2], px[5], px[8], px[11]};
    const F4 one = splat(1.0f);
    if (tp.h != 0.0f) {
        const F4 knee = splat(tp.knees.genouHautes);
        const F4 lum = couleur::luma(r, g, b);
        const F4 t = (lum - knee) / (one - knee);
        const F4 curved = knee + (one - knee) * (t + splat(tp.cHautes) * (t * t) * (one - t));
        // Lanes at or outside the knee and 1 keep their own luma, which is where
        // toneHighlightCurveV7 returns early.
        const F4 y = simd::blend((lum > knee) & (lum < one), curved, lum);
        const F4 gain = y / lum;
        // A lane with zero luma may hold NaN in gain; this mask discards it, and also leaves
        // pixels whose luma did not move exactly as they were.
        const auto scale = (lum > splat(0.0f)) & (y != lum);
        r = simd::blend(scale, r * gain, r);
        g = simd::blend(scale, g * gain, g);
        b = simd::blend(scale, b * gain, b);
    }
    if (tp.s != 0.0f) {
        const F4 knee = splat(tp.knees.genouOmbres);
        const F4 lum = couleur::luma(r, g, b);
        const F4 u = (knee - lum) / knee;
        const F4 curved = knee - knee * (u + splat(tp.cOmbres) * (u * u) * (one - u));
        const F4 d = simd::blend((lum < knee) & (lum > splat(0.0f)), curved, lum) - lum;
        // An infinite luma gives infinity minus infinity, which is NaN; such pixels get no offset.
        const auto add = simd::finite(d);
        r = simd::blend(add, r + d, r);
        g = simd::blend(add, g + d, g);
        b = simd::blend(add, b + d, b);
    }
    // Writes the lanes back in the interleaved order they were loaded from.
    for (int j = 0; j < 4; ++j) {
        px[3 * j] = r[j];
        px[3 * j + 1] = g[j];
        px[3 * j + 2] = b[j];
    }
}

void toneV7Pixels(float* p, std::size_t pixels, const TonePrep& tp) {
    if (tp.h == 0.0f && tp.s == 0.0f) return;
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) toneV7Pixels4(p + 3 * i, tp);
    // One to three leftover pixels are run as a group of four. The padding is black, which both
    // curves leave alone, and it is not copied back.
    if (i < pixels) {
        float tail[12] = {};
        std::copy(p + 3 * i, p + 3 * pixels, tail);
        toneV7Pixels4(tail, tp);
        std::copy(tail, tail + 3 * (pixels - i), p + 3 * i);
    }
}

// Quantile f of the histogram of n samples, on [0, 1].
double toneHistogramQuantile(const std::vector<uint32_t>& bins, double n, double f) {
    const double target = f * n;
    double running = 0.0;
    for (std::size_t j = 0; j < bins.size(); ++j) {
        if (bins[j] == 0) continue;
        const double count = static_cast<double>(bins[j]);
        if (target <= running + count)
            return (static_cast<double>(j) + std::clamp((target - running) / count, 0.0, 1.0)) / 4096.0;
        running += count;
    }
    return 1.0;
}

}  // namespace tone_detail

using namespace tone_detail;

// Rebuilds the curve constants on each call; the pixel passes use the copies kept in TonePrep
// instead.
float toneHighlightCurveV4(float value, float h) { return toneHighlightV4(value, toneHighlightRange(h)); }

float toneShadowCurveV4(float value, float s) { return toneShadowV4(value, toneShadowRange(s)); }

// A bump over the upper half of the range: the gain is 1 at luma 0.5 and from 1 up, and strongest
// at 0.75, where h = -1 gives 0.75 and h = 1 gives 1.125. toneEpaulesHuit repeats these operations
// in the same order.
float toneHighlightShoulderGainV5(float luma, float h) {
    if (!std::isfinite(luma) || !std::isfinite(h)) return 1.0f;
    const float t = (luma - kToneShoulderKnee) / (1.0f - kToneShoulderKnee);
    if (!(t > 0.0f)) return 1.0f;
    const float tc = std::min(t, 1.0f);
    const float dip = 4.0f * tc * (1.0f - tc);
    const float f = h < 0.0f ? kToneShoulderMax * h : 0.125f * h;
    return 1.0f + f * dip;
}

// The counterpart for the lower half, as an offset: zero at luma 0 and 0.5. At 0.25, s = 1 gives
// 0.25 x 0.75 = 0.1875 and s = -1 gives -0.09375. The last factor weakens the shift as luma grows.
float toneShadowShoulderDeltaV6(float luma, float s) {
    if (!std::isfinite(luma) || !std::isfinite(s)) return 0.0f;
    const float u = (kToneShoulderKnee - luma) / kToneShoulderKnee;
    if (!(u > 0.0f)) return 0.0f;
    const float uc = std::min(u, 1.0f);
    const float dip = 4.0f * uc * (1.0f - uc);
    const float f = s > 0.0f ? kToneShoulderMax * s : 0.125f * s;
    return f * dip * (1.0f - std::clamp(luma, 0.0f, 1.0f));
}

// Places the curve knees by the image's own luma distribution. The defaults come back for an empty
// image, a buffer smaller than its dimensions, or an image without one finite sampled luma.
ToneV7Genoux toneV7Genoux(const ImageF32& image) {
    const ToneV7Genoux defaults;
    if (image.width <= 0 || image.height <= 0) return defaults;
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t h = static_cast<std::size_t>(image.height);
    if (image.data.size() < w * h * 3) return defaults;

    const double pixels = static_cast<double>(w) * static_cast<double>(h);
    // Keeps the histogram near a million samples, whatever the image size. For 6000 x 4000,
    // sqrt(24000000 / 2^20) is about 4.78, so the step is 4 and the grid holds 1500 x 1000
    // samples. Small images get a step of 1.
    const std::size_t step =
        static_cast<std::size_t>(std::max(1.0, std::floor(std::sqrt(pixels * std::ldexp(1.0, -20)))));
    // Starting half a step in centres the grid; the limit keeps the first sample inside an image
    // narrower than that.
    const std::size_t x0 = std::min(step / 2, w - 1);
    const std::size_t y0 = std::min(step / 2, h - 1);

    std::vector<uint32_t> bins(4096, 0);
    uint64_t counted = 0;
    for (std::size_t y = y0; y < h; y += step) {
        const float* row = image.data.data() + y * w * 3;
        for (std::size_t x = x0; x < w; x += step) {
            const float* px = row + x * 3;
            const float lum = toneLuma(px[0], px[1], px[2]);
            // Must come before the conversion to int, which is undefined for NaN.
            if (!std::isfinite(lum)) continue;
            // A luma of 1 scales to 4096, one past the last bin, hence the min.
            const int bin = std::min(static_cast<int>(std::clamp(lum, 0.0f, 1.0f) * 4096.0f), 4095);
            ++bins[static_cast<std::size_t>(bin)];
            ++counted;
        }
    }
    if (counted == 0) return defaults;

    const double n = static_cast<double>(counted);
    const double median = toneHistogramQuantile(bins, n, 0.5);
    const double q60 = toneHistogramQuantile(bins, n, static_cast<double>(0.6f));
    ToneV7Genoux g;
    // The bounds keep the curves usable on extreme images: with a median of 0.1 the shadow knee
    // stays at 0.35 and the pivot at 0.25. The highlight knee is never below the shadow knee, so
    // the two ranges do not overlap, and the denominators 1 - knee, knee, pivot and 1 - pivot all
    // stay well above zero.
    g.genouOmbres = static_cast<float>(std::clamp(median, 0.35, 0.5));
    g.genouHautes = std::max(static_cast<float>(std::clamp(q60, 0.35, 0.7)), g.genouOmbres);
    g.pivot = static_cast<float>(std::clamp(median, 0.25, 0.5));
    return g;
}

float toneHighlightCurveV7(float luma, float h, float knee) {
    if (!std::isfinite(luma) || !std::isfinite(h) || h == 0.0f || !(luma > knee) || !(luma < 1.0f)) return luma;
    const float t = (luma - knee) / (1.0f - knee);
    const float cH = h * (h < 0.0f ? kToneV7Strong : kToneV7Soft);
    return knee + (1.0f - knee) * (t + cH * (t * t) * (1.0f - t));
}

float toneShadowCurveV7(float luma, float s, float knee) {
    if (!std::isfinite(luma) || !std::isfinite(s) || s == 0.0f || !(luma < knee) || !(luma > 0.0f)) return luma;
    const float u = (knee - luma) / knee;
    const float cS = -s * (s > 0.0f ? kToneV7Strong : kToneV7Soft);
    return knee - knee * (u + cS * (u * u) * (1.0f - u));
}

float tonePointsV7(float value, float w, float b, float pivot) {
    return toneV7PointsApply(value, toneV7PointsPrepare(w, b, pivot));
}

// The stage's settings prepared, the version-7 knees aside.
struct ToneEnLignes::Modele {
    TonePrep tp;
    bool neutre = true;
    bool modelV4 = false, shoulder5 = false, shoulder6 = false;
};

namespace {

void preparerModele(const ToneSettings& st, ToneEnLignes::Modele& m) {
    m.neutre = st.contrast == 0 && st.highlights == 0 && st.shadows == 0 && st.whites == 0 && st.blacks == 0;
    // Returns with tp at its defaults, so v7 is false for neutral settings.
    if (m.neutre) return;
    TonePrep& tp = m.tp;
    tp.c = point::slider(st.contrast);
    tp.h = point::slider(st.highlights);
    tp.s = point::slider(st.shadows);
    tp.w = point::slider(st.whites);
    tp.b = point::slider(st.blacks);
    tp.k = 1.0f + 1.5f * tp.c;
    tp.k2 = 2.0f * (tp.k - 1.0f);
    tp.soften = 0.6f * (-tp.c);
    // In the models before version 7 the points are a linear remap: b = 1 puts the black point at
    // -0.15, and 0 comes out as 0.15 / 1.15 = 0.130. w = 1 puts the white point at 0.85, so
    // everything from there up reaches 1.
    tp.blackPoint = -kTonePointFactor * tp.b;
    tp.whitePoint = 1.0f - kTonePointFactor * tp.w;
    // The floor keeps the later division away from a zero or negative span.
    tp.span = std::max(tp.whitePoint - tp.blackPoint, kToneMinPointSpan);
    tp.hiCurve = toneHighlightRange(tp.h);
    tp.loCurve = toneShadowRange(tp.s);
    // Version 7 needs both model flags and at least one setting besides contrast. Contrast alone
    // needs no knees, so it stays on the path that treats each pixel without looking at the image.
    tp.v7 = st.modelV7 && st.modelV4 && (tp.h != 0 || tp.s != 0 || tp.w != 0 || tp.b != 0);
    m.modelV4 = st.modelV4;
    m.shoulder5 = st.shoulderV5 && st.modelV4 && !tp.v7;
    m.shoulder6 = st.shoulderV6 && st.modelV4 && !tp.v7;
    tp.cHautes = tp.h * (tp.h < 0.0f ? kToneV7Strong : kToneV7Soft);
    tp.cOmbres = -tp.s * (tp.s > 0.0f ? kToneV7Strong : kToneV7Soft);
}

// The version-7 knees and the points and slopes that follow from them.
void fixerGenoux(TonePrep& tp, const ToneV7Genoux& knees) {
    tp.knees = knees;
    tp.points = toneV7PointsPrepare(tp.w, tp.b, tp.knees.pivot);
    tp.pointsV7 = tp.w != 0.0f || tp.b != 0.0f;
    constexpr float a = kTonePivotLinearShare;
    tp.wEnd = 1.0f + tp.points.cw;
    tp.wSlope = std::max(1.0f + tp.points.cw * (a + 2.0f * (1.0f - a)), 0.0f);
    tp.bEnd = 1.0f + tp.points.cb;
    tp.bSlope = std::max(1.0f + tp.points.cb * (a + 2.0f * (1.0f - a)), 0.0f);
}

// n interleaved samples, one block of pixels at a time.
void toneSamples(float* p, std::size_t n, const ToneEnLignes::Modele& m) {
    const TonePrep& tp = m.tp;
    for (std::size_t done = 0; done < n / 3;) {
        const std::size_t count = std::min(kToneBlockPixels, n / 3 - done);
        float* block = p + 3 * done;
        if (tp.v7)
            toneV7Pixels(block, count, tp);
        else if (!m.modelV4)
            toneLegacyPixels(block, count, tp);
        else if (m.shoulder5 && m.shoulder6)
            toneV4Pixels<true, true>(block, count, tp);
        else if (m.shoulder5)
            toneV4Pixels<true, false>(block, count, tp);
        else if (m.shoulder6)
            toneV4Pixels<false, true>(block, count, tp);
        else
            toneV4Pixels<false, false>(block, count, tp);
        toneFinishSamples(block, 3 * count, tp);
        done += count;
    }
}

// The tone stage; knees measured on the image unless imposed.
void toneAppliquer(ImageF32& image, const ToneSettings& st, const ToneV7Genoux* imposes) {
    ToneEnLignes::Modele m;
    preparerModele(st, m);
    if (m.neutre) return;
    TonePrep& tp = m.tp;
    const bool v7 = tp.v7;
    if (v7) {
        ComputeResidency* cur = currentResidency();
        // The knees are measured from image.data on the CPU, so a residency holding this image is
        // flushed before it is read.
        if (cur != nullptr && cur->holds(image)) cur->flush();
        fixerGenoux(tp, imposes != nullptr ? *imposes : toneV7Genoux(image));
    }

    if (ComputeResidency* r = point::residencyFor(image)) {
        const compute::Backend* backend = computeBackend();
        // A backend without the chosen model leaves the work to the CPU loop at the end; the
        // models without version 7 or shoulders need no capability check.
        const bool supported = v7 ? backend->supportsToneV7()
                                  : (!(m.shoulder5 || m.shoulder6) || backend->supportsToneShoulders());
        if (supported) {
            compute::ToneStageParams gp;
            gp.contrast = tp.c;
            gp.highlights = tp.h;
            gp.shadows = tp.s;
            gp.shadowSplit = kToneShadowSplit;
            gp.highlightSplit = kToneHighlightSplit;
            gp.shoulderKnee = kToneShoulderKnee;
            gp.shoulderMax = kToneShoulderMax;
            gp.v7PartLineaire = kTonePivotLinearShare;
            if (v7) {
                // Version 7 handles whites and blacks through the pivot curves, so the linear
                // points are passed as neutral.
                gp.blackPoint = 0.0f;
                gp.whitePoint = 1.0f;
                gp.modelV4 = true;
                gp.modelV7 = true;
                gp.v7GenouOmbres = tp.knees.genouOmbres;
                gp.v7GenouHautes = tp.knees.genouHautes;
                gp.v7CHautes = tp.cHautes;
                gp.v7COmbres = tp.cOmbres;
                gp.v7Pivot = tp.points.pivot;
                gp.v7Cw = tp.points.cw;
                gp.v7Cb = tp.points.cb;
                gp.v7InvHaut = tp.points.invHaut;
                gp.v7InvBas = tp.points.invBas;
            } else {
                gp.blackPoint = tp.blackPoint;
                gp.whitePoint = tp.whitePoint;
                gp.modelV4 = st.modelV4;
                gp.shoulderV5 = m.shoulder5;
                gp.shoulderV6 = m.shoulder6;
                // Neutral values for a path that does not use them, matching the defaults of
                // ToneV7Points for the pivot and its inverses.
                gp.v7GenouOmbres = 0.35f;
                gp.v7GenouHautes = 0.35f;
                gp.v7Pivot = 0.25f;
                gp.v7InvHaut = 1.0f / 0.75f;
                gp.v7InvBas = 4.0f;
            }
            // A false result falls through to the CPU loop below.
            if (r->toneStage(gp)) return;
        }
    }

    point::forEachSpan(image, [&](float* p, std::size_t n) { toneSamples(p, n, m); });
}

}  // namespace

// Prepares the settings without an image, so no knees are set here; that is why appliquer declines
// version 7.
ToneEnLignes::ToneEnLignes(const ToneSettings& settings) : modele_(std::make_unique<Modele>()) {
    preparerModele(settings, *modele_);
}

// Defined here, where Modele is complete, as the unique_ptr needs the full type to delete it.
ToneEnLignes::~ToneEnLignes() = default;

bool ToneEnLignes::neutre() const { return modele_->neutre; }

// False when the result depends on knees measured over a whole image, in which case applyTone has
// to be used. Neutral settings count as true.
bool ToneEnLignes::ponctuel() const { return !modele_->tp.v7; }

// Leaves the samples untouched both for neutral settings and for version 7, so callers check
// ponctuel first to tell the two apart.
void ToneEnLignes::appliquer(float* p, std::size_t n) const {
    if (!modele_->neutre && !modele_->tp.v7) toneSamples(p, n, *modele_);
}

void applyTone(ImageF32& image, const ToneSettings& st) { toneAppliquer(image, st, nullptr); }

// Uses the given knees as they are, without measuring or clamping them, so their pivot must meet
// the conditions of toneV7PointsPrepare. They have no effect on the other models.
void applyTone(ImageF32& image, const ToneSettings& st, const ToneV7Genoux& imposedKnees) {
    toneAppliquer(image, st, &imposedKnees);
}

}  // namespace vantorel::engine::ops
