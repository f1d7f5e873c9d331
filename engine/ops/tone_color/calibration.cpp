/*
 * Turns the seven sliders into signed strengths once, then walks the image in parallel spans. A
 * lane routine takes the pixels it can and the loop finishes the rest, so the two have to compute
 * the same thing. Each pixel gets the hue and saturation move, the shadow tint and the clip in
 * that order, and the tint reads the already moved colour.
 */
#include "engine/ops/tone_color/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/calibration_voies.h"
#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine::ops {

namespace {

bool calibrationActive(double v) { return v != 0.0 && std::isfinite(v); }

}  // namespace

Calibration calibrationOf(const DevelopParams& p) {
    return {p.shadowTint, p.redHue, p.redSaturation, p.greenHue, p.greenSaturation, p.blueHue, p.blueSaturation};
}

void applyCalibration(ImageF32& image, const Calibration& c) {
    const double all[] = {c.shadowTint, c.redHue,   c.redSaturation, c.greenHue,
                          c.greenSaturation, c.blueHue, c.blueSaturation};
    if (std::none_of(std::begin(all), std::end(all), calibrationActive)) return;
    const float hR = point::slider(c.redHue) * 45.0f, hG = point::slider(c.greenHue) * 45.0f,
                hB = point::slider(c.blueHue) * 45.0f;
    const float sR = point::slider(c.redSaturation), sG = point::slider(c.greenSaturation),
                sB = point::slider(c.blueSaturation);
    const float t = point::slider(c.shadowTint);
    const bool primaries = hR != 0.0f || hG != 0.0f || hB != 0.0f || sR != 0.0f || sG != 0.0f || sB != 0.0f;
    const bool tint = t != 0.0f;
    const CalibrationVoies voies{hR, hG, hB, sR, sG, sB, t, primaries, tint};
    point::forEachSpan(image, [&](float* p, std::size_t n) {
        // Whole groups on lanes, the rest pixel by pixel.
        const std::size_t faits = calibrationVoies(p, n / 3, voies);
        for (std::size_t i = 3 * faits; i + 3 <= n; i += 3) {
            float* px = p + i;
            if (primaries) {
                const float sum = px[0] + px[1] + px[2];
                // A near-black pixel has no usable shares and the division would blow up, so it
                // keeps its colour here.
                if (sum > 1e-6f) {
                    const float wR = px[0] / sum, wG = px[1] / sum, wB = px[2] / sum;
                    float hsl[3];
                    couleur::rgbToHsl(px, hsl);
                    // Red 0.6, green 0.3, blue 0.1 with hR at 45 and the others at 0 turns the hue
                    // by 0.6 * 45 = 27 degrees.
                    hsl[0] = hsl[0] + wR * hR + wG * hG + wB * hB;
                    hsl[1] = std::clamp(hsl[1] * std::max(1.0f + wR * sR + wG * sG + wB * sB, 0.0f), 0.0f, 1.0f);
                    couleur::hslToRgb(hsl, px);
                }
            }
            if (tint) {
                const float y = couleur::luma(px[0], px[1], px[2]);
                const float u = std::clamp((0.25f - y) * 4.0f, 0.0f, 1.0f);
                // Fades smoothly from full strength at black to nothing at 0.25. At y = 0.125, u
                // is 0.5 and q is t / 2; with t = 1, red and blue are scaled by 2^0.05 = 1.035 and
                // green by 2^-0.125 = 0.917.
                const float q = t * (u * u) * (3.0f - 2.0f * u);
                if (q != 0.0f) {  // 2^0 = 1: nothing to scale at luminance 0.25 and above
                    const float magenta = std::exp2(0.1f * q);
                    px[0] *= magenta;
                    px[1] *= std::exp2(-0.25f * q);
                    px[2] *= magenta;
                }
            }
            for (int k = 0; k < 3; ++k) px[k] = std::clamp(px[k], 0.0f, 1.0f);
        }
    });
}

}  // namespace vantorel::engine::ops
