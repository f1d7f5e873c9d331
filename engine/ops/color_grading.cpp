/*
 * Colours an image in place by luminance range, either with three wheels plus a global one or with
 * a two-colour split tone. For each pixel the luma is measured first, the range weights and the
 * tint protection are derived from it, and only then do the channels change. Those weights stay
 * fixed while the zones are applied in turn, so one zone cannot move a pixel into another's range.
 */
#include "engine/ops/color_grading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/compute/hsl.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine::ops {

namespace {

float gradingSmooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

float gradingLuma(const float* px) { return 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2]; }

// The fully saturated colour of the hue minus its luminance, times k.
std::array<float, 3> gradingTint(double hue, float k) {
    // Subtracting the luma makes the tint's own luma 0, because the three weights add up to 1, so
    // adding it shifts colour but not brightness until a channel clips. Pure red with k = 0.3
    // gives about (0.236, -0.064, -0.064).
    const float hsl[3] = {static_cast<float>(hue), 1.0f, 0.5f};
    float p[3];
    hslToRgb(hsl, p);
    const float y = gradingLuma(p);
    return {(p[0] - y) * k, (p[1] - y) * k, (p[2] - y) * k};
}

// Tints fade below 0.09 and above 0.91.
float gradingProtection(float y) {
    const float q = 1.0f - 0.91f;
    return gradingSmooth(y / 0.09f) * (1.0f - gradingSmooth((y - 0.91f) / q));
}

float gradingClamped(double v, double lo, double hi) {
    // Infinities become 0, not the nearest limit; std::clamp would let NaN through.
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, lo, hi));
}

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
        z.gain = std::exp2(0.6f * l);
        z.hasGain = true;
    }
    return z;
}

void gradingApplyZone(float* px, const GradingZone& z, float w, float p) {
    // Gain comes before tint, so a zone's brightness change does not scale its own tint, though it
    // does scale those added by earlier zones.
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

}  // namespace

void applyColorGrading(ImageF32& image, const ColorGrading& g) {
    // Returning here also skips the clip, so values outside [0, 1] survive neutral wheels.
    if (!gradingWheelActive(g.shadows) && !gradingWheelActive(g.midtones) && !gradingWheelActive(g.highlights) &&
        !gradingWheelActive(g.global))
        return;
    const GradingZone zs = gradingZone(g.shadows), zm = gradingZone(g.midtones), zh = gradingZone(g.highlights),
                      zg = gradingZone(g.global);
    // A positive balance lowers both crossovers and so widens the highlights: 100 moves them from
    // 0.33 and 0.66 to 0.13 and 0.46.
    const float b = -(gradingClamped(g.balance, -100, 100) / 100.0f) * 0.2f;
    const float cL = 0.33f + b, cH = 0.66f + b;
    // The half-width runs from 0.04 to 0.40, so the spans divided by below are never 0.
    const float w = 0.04f + 0.36f * (gradingClamped(g.blending, 0, 100) / 100.0f);
    const float lo0 = cL - w, span0 = (cL + w) - (cL - w);
    const float lo1 = cH - w, span1 = (cH + w) - (cH - w);
    point::forEachSpan(image, [&](float* data, std::size_t n) {
        for (std::size_t i = 0; i + 3 <= n; i += 3) {
            float* px = data + i;
            const float y = gradingLuma(px);
            const float p = gradingProtection(y);
            const float sl = gradingSmooth((y - lo0) / span0);
            const float sh = gradingSmooth((y - lo1) / span1);
            const float ws = 1.0f - sl;
            // The three weights add up to 1. With blending 50 and balance 0, a luma of 0.33 gives
            // shadows 0.5, midtones 0.5 and highlights 0.
            const float wm = std::clamp((1.0f - sh) - (1.0f - sl), 0.0f, 1.0f);
            const float wh = sh;
            if (ws > 0.0f) gradingApplyZone(px, zs, ws, p);
            if (wm > 0.0f) gradingApplyZone(px, zm, wm, p);
            if (wh > 0.0f) gradingApplyZone(px, zh, wh, p);
            if (zg.hasGain)
                for (int c = 0; c < 3; ++c) px[c] *= zg.gain;
            if (zg.hasTint)
                for (int c = 0; c < 3; ++c) px[c] += zg.tint[c] * p;
            for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c], 0.0f, 1.0f);
        }
    });
}

void applySplitToning(ImageF32& image, const SplitToning& t) {
    const float sH = gradingClamped(t.highlightSaturation, 0, 100) / 100.0f;
    const float sS = gradingClamped(t.shadowSaturation, 0, 100) / 100.0f;
    const bool active = (t.highlightSaturation != 0.0 && std::isfinite(t.highlightSaturation)) ||
                        (t.shadowSaturation != 0.0 && std::isfinite(t.shadowSaturation));
    if (!active) return;
    const auto tH = gradingTint(std::isfinite(t.highlightHue) ? t.highlightHue : 0.0, 0.3f * sH);
    const auto tS = gradingTint(std::isfinite(t.shadowHue) ? t.shadowHue : 0.0, 0.3f * sS);
    // The single ramp is 0.5 wide and centred here; balance 100 moves the centre to 0.2, giving
    // more of the range to the highlight tint.
    const float c = 0.5f + 0.3f * (-(gradingClamped(t.balance, -100, 100) / 100.0f));
    const float lo = c - 0.25f, span = (c + 0.25f) - (c - 0.25f);
    point::forEachSpan(image, [&](float* data, std::size_t n) {
        for (std::size_t i = 0; i + 3 <= n; i += 3) {
            float* px = data + i;
            const float y = gradingLuma(px);
            const float p = gradingProtection(y);
            const float m = gradingSmooth((y - lo) / span);
            const float a = m * p, b = (1.0f - m) * p;
            for (int k = 0; k < 3; ++k) px[k] = std::clamp(px[k] + (tH[k] * a + tS[k] * b), 0.0f, 1.0f);
        }
    });
}

}  // namespace vantorel::engine::ops
