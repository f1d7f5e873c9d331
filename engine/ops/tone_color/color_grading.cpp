/*
 * Grades and split-tones pixels in three steps: a prepare function reduces the settings to plain
 * numbers, a pass hands out spans of the image, and gradingSpan runs each span through the widest
 * vector path available, then narrower ones, then pixel by pixel. An inactive prepare skips its
 * half, which is how the single-operation entry points share the combined pass. The scalar and
 * lane versions of each formula have to change together, operation for operation, or a pixel's
 * result would depend on where it falls in its span.
 */
#include "engine/ops/tone_color/color_grading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"
#include "engine/ops/point_support.h"
#include "engine/ops/tone_color/voies_seize.h"

namespace vantorel::engine::ops {

namespace {

[[gnu::always_inline]] inline float gradingSmooth(float x) {
    x = std::min(std::max(x, 0.0f), 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

float gradingLuma(const float* px) { return couleur::luma(px[0], px[1], px[2]); }

// The fully saturated colour of the hue minus its luminance, times k.
std::array<float, 3> gradingTint(double hue, float k) {
    const float hsl[3] = {static_cast<float>(hue), 1.0f, 0.5f};
    float p[3];
    hslToRgb(hsl, p);
    // Taking the luminance out leaves a tint whose own luminance is 0, so adding it shifts colour
    // but not brightness until the clip. Pure red with k = 0.3 gives about (0.236, -0.064,
    // -0.064).
    const float y = gradingLuma(p);
    return {(p[0] - y) * k, (p[1] - y) * k, (p[2] - y) * k};
}

// Tints fade below 0.09 and above 0.91.
[[gnu::always_inline]] inline float gradingProtection(float y) {
    const float q = 1.0f - 0.91f;
    return gradingSmooth(y / 0.09f) * (1.0f - gradingSmooth((y - 0.91f) / q));
}

float gradingClamped(double v, double lo, double hi) {
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, lo, hi));
}

// One wheel reduced to what the pixel code needs: tint is already scaled by the saturation, and
// the flags let an unused half be skipped without touching the samples.
struct GradingZone {
    std::array<float, 3> tint{};
    float gain = 1.0f;
    bool hasTint = false;
    bool hasGain = false;
};

GradingZone gradingZone(const ColorGradeWheel& wheel) {
    GradingZone z;
    const float s = gradingClamped(wheel.sat, 0, 100) / 100.0f;
    if (s > 0.0f) {
        z.tint = gradingTint(std::isfinite(wheel.hue) ? wheel.hue : 0.0, 0.3f * s);
        z.hasTint = true;
    }
    const float l = gradingClamped(wheel.lum, -100, 100) / 100.0f;
    if (l != 0.0f) {
        // Exponential, so opposite settings cancel: 100 gives 2^0.6 = 1.516 and -100 gives 0.660,
        // whose product is 1.
        z.gain = std::exp2(0.6f * l);
        z.hasGain = true;
    }
    return z;
}

// The gain comes before the tint, so the tint is not scaled by its own zone's gain. w blends the
// gain from 1: with a gain of 1.516 and w = 0.5 the factor is 1.258. p holds back the tint only.
[[gnu::always_inline]] inline void gradingApplyZone(float* px, const GradingZone& z, float w, float p) {
    if (z.hasGain) {
        const float g = 1.0f + w * (z.gain - 1.0f);
        for (int c = 0; c < 3; ++c) px[c] *= g;
    }
    if (z.hasTint)
        for (int c = 0; c < 3; ++c) px[c] += z.tint[c] * p * w;
}

// Any non-zero finite sat or lum, even one that clamps to 0, switches the
// operation (and its final clip) on.
bool gradingWheelActive(const ColorGradeWheel& w) {
    return (w.sat != 0.0 && std::isfinite(w.sat)) || (w.lum != 0.0 && std::isfinite(w.lum));
}

// Branch-free clamp to [0, 1].
float gradingClip(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

struct GradingPrepare {
    bool active = false;
    GradingZone zs, zm, zh, zg;
    float lo0 = 0, span0 = 1, lo1 = 0, span1 = 1;
};

struct ToningPrepare {
    bool active = false;
    std::array<float, 3> tH{}, tS{};
    float lo = 0, span = 1;
};

GradingPrepare gradingPrepare(const ColorGrading& g) {
    GradingPrepare p;
    p.active = gradingWheelActive(g.shadows) || gradingWheelActive(g.midtones) || gradingWheelActive(g.highlights) ||
               gradingWheelActive(g.global);
    if (!p.active) return p;
    p.zs = gradingZone(g.shadows), p.zm = gradingZone(g.midtones), p.zh = gradingZone(g.highlights);
    p.zg = gradingZone(g.global);
    // A positive balance lowers both borders and so widens the highlights: 100 gives b = -0.2 and
    // centres 0.13 and 0.46.
    const float b = -(gradingClamped(g.balance, -100, 100) / 100.0f) * 0.2f;
    const float cL = 0.33f + b, cH = 0.66f + b;
    // At least 0.04 on each side, so the spans that gradingPixel divides by stay above 0. Blending
    // 50 gives w = 0.22, and with balance 0 the shadow border runs from 0.11 to 0.55.
    const float w = 0.04f + 0.36f * (gradingClamped(g.blending, 0, 100) / 100.0f);
    p.lo0 = cL - w, p.span0 = (cL + w) - (cL - w);
    p.lo1 = cH - w, p.span1 = (cH + w) - (cH - w);
    return p;
}

ToningPrepare toningPrepare(const SplitToning& t) {
    ToningPrepare p;
    p.active = (t.highlightSaturation != 0.0 && std::isfinite(t.highlightSaturation)) ||
               (t.shadowSaturation != 0.0 && std::isfinite(t.shadowSaturation));
    if (!p.active) return p;
    const float sH = gradingClamped(t.highlightSaturation, 0, 100) / 100.0f;
    const float sS = gradingClamped(t.shadowSaturation, 0, 100) / 100.0f;
    p.tH = gradingTint(std::isfinite(t.highlightHue) ? t.highlightHue : 0.0, 0.3f * sH);
    p.tS = gradingTint(std::isfinite(t.shadowHue) ? t.shadowHue : 0.0, 0.3f * sS);
    // 100 moves the pivot to 0.2, giving more of the range to the highlight tint. The ramp reaches
    // 0.25 to either side, here from -0.05 to 0.45.
    const float c = 0.5f + 0.3f * (-(gradingClamped(t.balance, -100, 100) / 100.0f));
    p.lo = c - 0.25f, p.span = (c + 0.25f) - (c - 0.25f);
    return p;
}

[[gnu::always_inline]] inline void gradingPixel(float* px, const GradingPrepare& g) {
    // Luminance and protection are read once, before a zone changes the pixel, so the weights of
    // the later zones do not depend on the earlier ones.
    const float y = gradingLuma(px);
    const float p = gradingProtection(y);
    const float sl = gradingSmooth((y - g.lo0) / g.span0);
    const float sh = gradingSmooth((y - g.lo1) / g.span1);
    const float ws = 1.0f - sl;
    // Both ramps have the same width and the upper one starts later, so sh <= sl and the three
    // weights add up to 1. With blending 50, balance 0 and y = 0.5: ws 0.036, wm 0.913, wh 0.051.
    const float wm = std::clamp((1.0f - sh) - (1.0f - sl), 0.0f, 1.0f);
    const float wh = sh;
    if (ws > 0.0f) gradingApplyZone(px, g.zs, ws, p);
    if (wm > 0.0f) gradingApplyZone(px, g.zm, wm, p);
    if (wh > 0.0f) gradingApplyZone(px, g.zh, wh, p);
    if (g.zg.hasGain)
        for (int c = 0; c < 3; ++c) px[c] *= g.zg.gain;
    if (g.zg.hasTint)
        for (int c = 0; c < 3; ++c) px[c] += g.zg.tint[c] * p;
    // Clipped only after the last wheel, so a value pushed past 1 by one zone can still be brought
    // back by the next.
    for (int c = 0; c < 3; ++c) px[c] = gradingClip(px[c]);
}

[[gnu::always_inline]] inline void toningPixel(float* px, const ToningPrepare& t) {
    const float y = gradingLuma(px);
    const float p = gradingProtection(y);
    const float m = gradingSmooth((y - t.lo) / t.span);
    const float a = m * p, b = (1.0f - m) * p;
    for (int k = 0; k < 3; ++k) px[k] = gradingClip(px[k] + (t.tH[k] * a + t.tS[k] * b));
}

// Several pixels at a time (4 lanes, or 8 with AVX2): every lane does the
// operations of the one-pixel functions above, selects standing for their
// branches, so all paths give the same bits. V is a GCC vector of floats;
// scalars in its expressions are broadcast.
// The eight-lane helpers are always inlined into the AVX2 function, so no
// 32-byte vector crosses a call.
namespace gradingv {

using simd::F8;
// v < lo ? lo : (v > hi ? hi : v), as std::clamp: NaN passes through. On
// eight lanes (only in the AVX2 function) by a min and a max of those bits.
template <class V>
[[gnu::always_inline]] inline V clamp01(V v) {
    if constexpr (std::is_same_v<V, F8>) {
        return couleur::simdv::ParMinMaxAvx2::clamp01(v);
    } else {
        const V zero = V{} + 0.0f, one = V{} + 1.0f;
        return simd::select<V>(v < zero, zero, simd::select<V>(v > one, one, v));
    }
}
template <class V>
[[gnu::always_inline]] inline V smooth(V x) {
    x = clamp01(x);
    return x * x * (3.0f - 2.0f * x);
}
template <class V>
[[gnu::always_inline]] inline V luma(const V* c) {
    return couleur::luma(c[0], c[1], c[2]);
}
template <class V>
[[gnu::always_inline]] inline V protection(V y) {
    const float q = 1.0f - 0.91f;
    return smooth(y / 0.09f) * (1.0f - smooth((y - 0.91f) / q));
}

template <class V>
[[gnu::always_inline]] inline void zone(V* c, const GradingZone& z, V w, V p) {
    // Lanes cannot branch apart, so the mask keeps the old samples where the scalar code would
    // skip the zone; a NaN weight compares false and keeps them too. hasGain and hasTint are the
    // same for the whole image and stay real branches.
    const auto on = w > 0.0f;
    if (z.hasGain) {
        const V g = 1.0f + w * (z.gain - 1.0f);
        for (int k = 0; k < 3; ++k) c[k] = simd::select<V>(on, c[k] * g, c[k]);
    }
    if (z.hasTint)
        for (int k = 0; k < 3; ++k) c[k] = simd::select<V>(on, c[k] + z.tint[k] * p * w, c[k]);
}

template <class V>
[[gnu::always_inline]] inline void grade(V* c, const GradingPrepare& g) {
    const V y = luma(c);
    const V p = protection(y);
    const V sl = smooth((y - g.lo0) / g.span0);
    const V sh = smooth((y - g.lo1) / g.span1);
    zone(c, g.zs, 1.0f - sl, p);
    zone(c, g.zm, clamp01((1.0f - sh) - (1.0f - sl)), p);
    zone(c, g.zh, sh, p);
    if (g.zg.hasGain)
        for (int k = 0; k < 3; ++k) c[k] = c[k] * g.zg.gain;
    if (g.zg.hasTint)
        for (int k = 0; k < 3; ++k) c[k] = c[k] + g.zg.tint[k] * p;
    for (int k = 0; k < 3; ++k) c[k] = clamp01(c[k]);
}

template <class V>
[[gnu::always_inline]] inline void tone(V* c, const ToningPrepare& t) {
    const V y = luma(c);
    const V p = protection(y);
    const V m = smooth((y - t.lo) / t.span);
    const V a = m * p, b = (1.0f - m) * p;
    for (int k = 0; k < 3; ++k) c[k] = clamp01(c[k] + (t.tH[k] * a + t.tS[k] * b));
}

// Pixels [0, count) of an interleaved span, N at a time; returns how many
// were done.
template <class V, int N>
[[gnu::always_inline]] inline std::size_t run(float* data, std::size_t count, const GradingPrepare& g,
                                              const ToningPrepare& t) {
    std::size_t done = 0;
    // Stops before a partial group, so nothing is read or written past the span; the return value
    // tells the caller where to go on.
    for (; done + N <= count; done += N) {
        static_assert(sizeof(V) == N * sizeof(float));
        float* px = data + 3 * done;
        V c[3];
        simd::chargerRvb(px, c[0], c[1], c[2]);
        if (g.active) grade(c, g);
        if (t.active) tone(c, t);
        simd::rangerRvb(px, c[0], c[1], c[2]);
    }
    return done;
}

std::size_t runSse(float* data, std::size_t count, const GradingPrepare& g, const ToningPrepare& t) {
    return run<simd::F4, 4>(data, count, g, t);
}

ARL_SIMD_AVX2 std::size_t runAvx2(float* data, std::size_t count, const GradingPrepare& g, const ToningPrepare& t) {
    // The four-lane pass picks up after the eight-lane one: 23 pixels go as 16, then 4, and 3 are
    // left to the caller.
    const std::size_t done = run<F8, 8>(data, count, g, t);
    return done + run<simd::F4, 4>(data + 3 * done, count - done, g, t);
}

#if ARL_VOIES_SEIZE
// run on sixteen pixels a step in AVX-512 registers: the same operations.
ARL_SIMD_AVX512 std::size_t runSeize(float* data, std::size_t count, const GradingPrepare& g, const ToningPrepare& t) {
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        float* px = data + 3 * done;
        seize::F16 c[3];
        seize::charger(px, c[0], c[1], c[2]);
        if (g.active) grade(c, g);
        if (t.active) tone(c, t);
        seize::ranger(px, c[0], c[1], c[2]);
    }
    return done;
}
#endif

}  // namespace gradingv

// Each pixel of n samples graded, then toned.
void gradingSpan(float* data, std::size_t n, const GradingPrepare& g, const ToningPrepare& t) {
    const std::size_t pixels = n / 3;
    const simd::Niveau niveau = simd::niveau();
    std::size_t seize = 0;
#if ARL_VOIES_SEIZE
    if (simd::octetsLarges()) seize = gradingv::runSeize(data, pixels, g, t);
#endif
    float* reste = data + 3 * seize;
    const std::size_t pixelsReste = pixels - seize;
    // seize and the run results count pixels while i counts samples, hence the factor 3. With all
    // paths in use, 61 pixels split into 48, 8, 4 and 1; with none, i starts at 0 and the loop
    // does everything.
    std::size_t i = 3 * (seize + (niveau >= simd::Niveau::avx2 ? gradingv::runAvx2(reste, pixelsReste, g, t)
                                  : niveau >= simd::Niveau::sse ? gradingv::runSse(reste, pixelsReste, g, t)
                                                                : 0));
    for (; i + 3 <= n; i += 3) {
        if (g.active) gradingPixel(data + i, g);
        if (t.active) toningPixel(data + i, t);
    }
}

// One pass for both operations: each pixel is graded, then toned.
void gradingRun(ImageF32& image, const GradingPrepare& g, const ToningPrepare& t) {
    // Leaving here also avoids the clip, so neutral settings keep samples outside [0, 1] intact.
    if (!g.active && !t.active) return;
    point::forEachSpan(image, [&](float* data, std::size_t n) { gradingSpan(data, n, g, t); });
}

}  // namespace

void applyColorGrading(ImageF32& image, const ColorGrading& grading) {
    gradingRun(image, gradingPrepare(grading), ToningPrepare{});
}

void applySplitToning(ImageF32& image, const SplitToning& toning) {
    gradingRun(image, GradingPrepare{}, toningPrepare(toning));
}

void applyColorGradingAndSplitToning(ImageF32& image, const ColorGrading& grading, const SplitToning& toning) {
    // Matches two separate passes because gradingPixel ends with its clip and toningPixel measures
    // the luminance of that clipped result.
    gradingRun(image, gradingPrepare(grading), toningPrepare(toning));
}

std::function<void(float* p, std::size_t n)> gradingEnLignes(const ColorGrading& grading, const SplitToning& toning) {
    const GradingPrepare g = gradingPrepare(grading);
    const ToningPrepare t = toningPrepare(toning);
    if (!g.active && !t.active) return {};
    // g and t are captured by value, so the returned function does not depend on the caller's
    // settings staying alive.
    return [g, t](float* p, std::size_t n) { gradingSpan(p, n, g, t); };
}

}  // namespace vantorel::engine::ops
