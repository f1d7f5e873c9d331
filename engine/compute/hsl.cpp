/*
 * Converts single pixels between RGB and HSL. Towards HSL, the hue comes from whichever channel
 * holds the maximum and the saturation from the spread between maximum and minimum; back to RGB,
 * lightness and saturation give two bounds, and one piecewise ramp is read three times, a third of
 * a turn apart.
 */
#include "engine/compute/hsl.h"

#include <algorithm>
#include <cmath>

namespace vantorel::engine {

namespace {

// t counts turns; callers pass h, h + 1/3 or h - 1/3, so a single wrap either way suffices.
float hslHueChannel(float p, float q, float t) {
    constexpr float kSixieme = 1.0f / 6.0f;
    constexpr float kDemi = 0.5f;
    constexpr float kDeuxTiers = 2.0f / 3.0f;
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < kSixieme) return p + (q - p) * 6.0f * t;
    if (t < kDemi) return q;
    if (t < kDeuxTiers) return p + (q - p) * (kDeuxTiers - t) * 6.0f;
    return p;
}

}  // namespace

void rgbToHsl(const float* rgb, float* hsl) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float d = mx - mn;
    const float l = (mx + mn) * 0.5f;
    float h = 0.0f, s = 0.0f;
    if (d > 1e-6f) {
        s = l > 0.5f ? d / std::max(1e-6f, 2.0f - mx - mn) : d / std::max(1e-6f, mx + mn);
        // Sector 0 to 6, then times 60: pure blue gives 0 / 1 + 4, so 240 degrees.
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

void hslToRgb(const float* hsl, float* rgb) {
    const float h = std::fmod(std::fmod(hsl[0], 360.0f) + 360.0f, 360.0f) / 360.0f;
    const float s = std::clamp(hsl[1], 0.0f, 1.0f);
    const float l = std::clamp(hsl[2], 0.0f, 1.0f);
    if (s <= 1e-6f) {
        rgb[0] = rgb[1] = rgb[2] = l;
        return;
    }
    const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float p = 2.0f * l - q;
    constexpr float kTiers = 1.0f / 3.0f;
    rgb[0] = hslHueChannel(p, q, h + kTiers);
    rgb[1] = hslHueChannel(p, q, h);
    rgb[2] = hslHueChannel(p, q, h - kTiers);
}

}  // namespace vantorel::engine
