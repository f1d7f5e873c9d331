/*
 * Selects pixels by their distance from a reference colour in HSL and corrects them in proportion
 * to that selection. prepareTargetedColor compiles the settings into clamped single-precision
 * values; weightOf multiplies the hue, saturation and lightness windows into one weight, and
 * correct moves the HSL values by it. applyTargetedColor converts a pixel to HSL once, runs the
 * active corrections on it in turn, and converts back if one of them took effect. An optional
 * preview then fades the unselected pixels to grey.
 */
#include "engine/ops/tone_color/targeted_color.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace targeted_color_detail {

double fin(double v) { return std::isfinite(v) ? v : 0.0; }

float pct(double v, double lo, double hi) { return static_cast<float>(std::clamp(fin(v), lo, hi)) / 100.0f; }

// NaN fails the first comparison and gives 0.
inline float clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// A soft window of half-width w at distance d: 1 inside w * inner, 0 from w.
inline float window(float w, float d, float inner) {
    if (w <= 1e-6f) return d == 0.0f ? 1.0f : 0.0f;
    const float wq = w * inner;
    if (d <= wq) return 1.0f;
    if (d >= w) return 0.0f;
    return 1.0f - smooth((d - wq) / (w - wq));
}

inline float weightOf(const TargetedColorPrepared& p, float h, float s, float l) {
    // At least 2% of each window fades, so window never divides by a zero-wide ramp. With inner
    // 0.5 and a half-width of 30, a distance of 22.5 gives 0.5.
    const float inner = p.softness < 0.02f ? 0.98f : 1.0f - std::min(p.softness, 1.0f);
    float w = 1.0f;
    if (p.hueSelective) {
        float d = std::fabs(h - p.refH);
        // Hue is a circle: 350 and 10 differ by 340, taken as 20.
        if (d > 180.0f) d = 360.0f - d;
        w = window(p.hueWidth, d, inner);
        if (w == 0.0f) return 0.0f;
        // Near grey the hue is unstable, so the weight fades in between saturation 0 and 0.08.
        w *= smooth(clamp01(s / 0.08f));
    }
    w *= window(p.satWidth, std::fabs(s - p.refS), inner);
    if (w == 0.0f) return 0.0f;
    return w * window(p.lumWidth, std::fabs(l - p.refL), inner);
}

inline void correct(const TargetedColorPrepared& p, float w, float& h, float& s, float& l) {
    if (p.uniform) {
        // Takes the short way round: a hue of 10 against a reference of 350 gives -340, then +20,
        // so the pull goes down through 0 and not across the whole circle.
        float dh = std::fmod(h - p.refH, 360.0f);
        if (dh > 180.0f) dh -= 360.0f;
        if (dh < -180.0f) dh += 360.0f;
        h = couleur::degres360(h - p.uniHue * w * dh);
        s = std::clamp(s + p.uniChroma * w * (p.refS - s), 0.0f, 1.0f);
        l = std::clamp(l + p.uniLum * w * (p.refL - l), 0.0f, 1.0f);
        return;
    }
    h = couleur::degres360(h + w * p.hueShiftDeg);
    s = s + w * (clamp01(p.satFactor * s) - s);
    const float k = p.lumAmount;
    // This curve keeps 0 and 1 in place and bends what lies between: k = 0.9 takes 0.5 to 0.95 /
    // 1.45 = 0.655. The limit of 0.9 on k keeps the denominator at 0.1 or more.
    l = l + w * (clamp01((1.0f + k) * l / (1.0f + k * l)) - l);
}

}  // namespace targeted_color_detail

TargetedColorPrepared prepareTargetedColor(const TargetedColor& tc) {
    using namespace targeted_color_detail;
    TargetedColorPrepared p;
    const float ref[3] = {clamp01(static_cast<float>(fin(tc.refR))), clamp01(static_cast<float>(fin(tc.refG))),
                          clamp01(static_cast<float>(fin(tc.refB)))};
    float hsl[3];
    rgbToHsl(ref, hsl);
    p.refH = hsl[0];
    p.refS = hsl[1];
    p.refL = hsl[2];
    // Variance scales all three windows, from 0.25 at 0 to 2 at 100; a hue range of 20 thus spans
    // 5 to 40 degrees each side.
    const float o = static_cast<float>(std::clamp(fin(tc.variance), 0.0, 100.0)) * 1.75f / 100.0f + 0.25f;
    const double hr = fin(tc.hueRange), sr = fin(tc.satRange), lr = fin(tc.lumRange);
    p.hueWidth = o * (hr < 1 ? 1.0f : static_cast<float>(std::min(hr, 180.0)));
    p.satWidth = o * (sr < 1 ? 0.01f : static_cast<float>(std::min(sr, 100.0)) / 100.0f);
    p.lumWidth = o * (lr < 1 ? 0.01f : static_cast<float>(std::min(lr, 100.0)) / 100.0f);
    const double soft = fin(tc.softness);
    p.softness = soft < 0 ? 0.0f : static_cast<float>(std::min(soft, 100.0)) / 100.0f;
    // A reference this close to grey has no dependable hue, so saturation and lightness alone
    // select.
    p.hueSelective = p.refS >= 0.1f;
    p.hueShiftDeg = pct(tc.hueShift, -100, 100) * 60.0f;
    p.satFactor = pct(tc.satShift, -100, 100) + 1.0f;
    p.lumAmount = static_cast<float>(std::clamp(fin(tc.lumShift), -100.0, 100.0)) * 0.9f / 100.0f;
    p.uniform = tc.skin;
    p.uniHue = pct(tc.uniHue, 0, 100);
    p.uniChroma = pct(tc.uniChroma, 0, 100);
    p.uniLum = pct(tc.uniLum, 0, 100);
    p.inactive = p.uniform ? (p.uniHue == 0 && p.uniChroma == 0 && p.uniLum == 0)
                           : (p.hueShiftDeg == 0 && p.satFactor == 1 && p.lumAmount == 0);
    return p;
}

float targetedColorWeight(const TargetedColor& tc, float r, float g, float b) {
    const TargetedColorPrepared p = prepareTargetedColor(tc);
    const float rgb[3] = {r, g, b};
    float hsl[3];
    rgbToHsl(rgb, hsl);
    return targeted_color_detail::weightOf(p, hsl[0], hsl[1], hsl[2]);
}

void applyTargetedColor(ImageF32& image, const std::vector<TargetedColor>& list, int previewIndex) {
    using namespace targeted_color_detail;
    if (list.empty() || image.width <= 0 || image.height <= 0) return;
    const bool preview = previewIndex >= 0 && static_cast<std::size_t>(previewIndex) < list.size();
    std::vector<TargetedColorPrepared> active;
    for (const TargetedColor& tc : list) {
        const TargetedColorPrepared p = prepareTargetedColor(tc);
        if (!p.inactive) active.push_back(p);
    }
    if (!preview && active.empty()) return;
    // Prepared apart from the active list, so a correction whose sliders are all neutral can still
    // be previewed.
    const TargetedColorPrepared shown = preview ? prepareTargetedColor(list[previewIndex]) : TargetedColorPrepared{};
    const int w = image.width;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            for (int x = 0; x < w; ++x) {
                float* px = row + 3 * x;
                float hsl[3];
                rgbToHsl(px, hsl);
                // Measured before the loop below changes hsl, so the preview shows the selection
                // on the incoming colour.
                const float e = preview ? weightOf(shown, hsl[0], hsl[1], hsl[2]) : 0.0f;
                bool applied = false;
                for (const TargetedColorPrepared& p : active) {
                    const float wt = weightOf(p, hsl[0], hsl[1], hsl[2]);
                    if (!(wt > 0.0f)) continue;
                    correct(p, wt, hsl[0], hsl[1], hsl[2]);
                    applied = true;
                }
                // Unselected pixels skip the HSL round trip and its rounding, and keep their exact
                // values.
                if (applied) {
                    hslToRgb(hsl, px);
                    for (int c = 0; c < 3; ++c) px[c] = clamp01(px[c]);
                }
                if (preview) {
                    const float lum = couleur::luma(px[0], px[1], px[2]);
                    for (int c = 0; c < 3; ++c) px[c] = lum + (px[c] - lum) * e;
                }
            }
        }
    });
}

}  // namespace vantorel::engine::ops
