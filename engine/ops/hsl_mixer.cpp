/*
 * Applies two hue-driven adjustments in place: a mixer that shifts hue, saturation and lightness,
 * and a black-and-white conversion. Both read eight per-band settings and interpolate them at the
 * pixel's hue, so neighbouring bands blend smoothly. The public functions convert the sliders
 * once, offer the work to the image's compute residency if it has one, and run the span loops on
 * the CPU when that stage does not take it.
 */
#include "engine/ops/hsl_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/hsl.h"
#include "engine/compute/kernel_clones.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine::ops {

namespace {

constexpr float kHslCentres[8] = {0.0f, 30.0f, 60.0f, 120.0f, 180.0f, 240.0f, 285.0f, 315.0f};

// fmod(x, 360) moved into [0, 360) by adding 360 when negative; the fast
// paths give the same floats (x - 360 is exact for x in [360, 720)).
inline float hslWrapDegrees(float x) {
    float r;
    if (x >= 0.0f && x < 360.0f)
        r = x;
    else if (x >= 360.0f && x < 720.0f)
        r = x - 360.0f;
    else
        r = std::fmod(x, 360.0f);
    // A tiny negative remainder plus 360 can round to exactly 360. hslBandPosition copes: t is
    // then 1, which selects band 0 in full, the same as hue 0.
    if (r < 0.0f) r += 360.0f;
    return r;
}

// Band pair and smoothstep weight of a hue already wrapped to [0, 360].
struct HslBandPos {
    int i;
    int j;
    float u;
};

inline HslBandPos hslBandPosition(float h) {
    HslBandPos pos{0, 1, 0.0f};
    float t;
    // The last band wraps round to the first: hue 337.5 gives t = 0.5, an even blend of bands 7
    // and 0. Below 315, hue 40 falls in bands 1 and 2 with t = 1/3 and u = 0.26.
    if (h >= 315.0f) {
        pos.i = 7;
        pos.j = 0;
        t = (h - 315.0f) / 45.0f;
    } else {
        int i = 0;
        for (int k = 1; k < 7; ++k)
            if (h >= kHslCentres[k]) i = k;
        pos.i = i;
        pos.j = i + 1;
        t = (h - kHslCentres[i]) / (kHslCentres[i + 1] - kHslCentres[i]);
    }
    pos.u = t * t * (3.0f - 2.0f * t);
    return pos;
}

inline float hslBandAt(const float* a, const HslBandPos& pos) { return (1.0f - pos.u) * a[pos.i] + pos.u * a[pos.j]; }

struct HslArrays {
    float hue[8];
    float sat[8];
    float lum[8];
};

inline float hslClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void hslMixerSpan(float* p, std::size_t n, const HslArrays& a) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        float* px = p + i;
        const float mx = std::max(px[0], std::max(px[1], px[2]));
        const float mn = std::min(px[0], std::min(px[1], px[2]));
        const float chroma = mx - mn;
        if (chroma < 1e-4f) continue;
        float hsl[3];
        rgbToHsl(px, hsl);
        // Hue is unstable near grey, so the effect grows smoothly with chroma: half strength at
        // 0.04, full from 0.08. Without it, noise in neutral areas would turn into colour
        // blotches.
        const float g0 = std::min(chroma / 0.08f, 1.0f);
        const float g = g0 * g0 * (3.0f - 2.0f * g0);
        const HslBandPos pos = hslBandPosition(hslWrapDegrees(hsl[0]));
        const float dh = g * hslBandAt(a.hue, pos);
        const float ds = g * hslBandAt(a.sat, pos);
        const float dl = g * hslBandAt(a.lum, pos);
        // Leaving here keeps the pixel's exact values, with no rounding from a trip through HSL.
        if (dh == 0.0f && ds == 0.0f && dl == 0.0f) continue;
        // The curve below keeps black and white fixed: l = 0.5 becomes 0.655 for dl = 1 and 0.091
        // for dl = -1. The factor 0.9 keeps 1 + k * l positive over that range of dl.
        const float k = 0.9f * dl;
        const float l = hsl[2];
        const float out[3] = {hslWrapDegrees(hsl[0] + 30.0f * dh), hslClamp01(hsl[1] * (1.0f + ds)),
                              hslClamp01((1.0f + k) * l / (1.0f + k * l))};
        float rgb[3];
        hslToRgb(out, rgb);
        px[0] = hslClamp01(rgb[0]);
        px[1] = hslClamp01(rgb[1]);
        px[2] = hslClamp01(rgb[2]);
    }
}

ARL_KERNEL_CLONES
void hslBwSpan(float* p, std::size_t n, const float* weights, bool allZero) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        float* px = p + i;
        float y = std::fma(px[2], 0.0722f, std::fma(px[0], 0.2126f, px[1] * 0.7152f));
        if (!allZero) {
            const float mx = std::max(px[0], std::max(px[1], px[2]));
            const float mn = std::min(px[0], std::min(px[1], px[2]));
            const float chroma = mx - mn;
            if (chroma > 1e-4f) {
                float hsl[3];
                rgbToHsl(px, hsl);
                const float w = hslBandAt(weights, hslBandPosition(hslWrapDegrees(hsl[0])));
                // Scaling by chroma makes the shift vanish towards grey, so the threshold above
                // leaves no visible step. Pure red with weight 1 goes from 0.2126 to 0.8126.
                y = y + 0.6f * w * chroma;
            }
        }
        px[0] = px[1] = px[2] = hslClamp01(y);
    }
}

}  // namespace

float hslBandValue(const std::array<float, 8>& bands, float hueDegrees) {
    return hslBandAt(bands.data(), hslBandPosition(hslWrapDegrees(hueDegrees)));
}

void applyHslMixer(ImageF32& image, const std::array<HslBand, 8>& bands) {
    HslArrays a{};
    bool any = false;
    for (std::size_t b = 0; b < 8; ++b) {
        a.hue[b] = point::slider(bands[b].hue);
        a.sat[b] = point::slider(bands[b].sat);
        a.lum[b] = point::slider(bands[b].lum);
        any = any || a.hue[b] != 0.0f || a.sat[b] != 0.0f || a.lum[b] != 0.0f;
    }
    if (!any) return;
    if (ComputeResidency* r = point::residencyFor(image)) {
        compute::HslMixStageParams gp;
        std::copy(a.hue, a.hue + 8, gp.hue);
        std::copy(a.sat, a.sat + 8, gp.sat);
        std::copy(a.lum, a.lum + 8, gp.lum);
        // A false return falls through to the CPU loop, which needs the same slider values.
        if (r->hslMixStage(gp)) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) { hslMixerSpan(p, n, a); });
}

void applyBwMix(ImageF32& image, const std::array<double, 8>& weights) {
    // There is no early return for zero weights, unlike in the mixer: the picture must still
    // become grey, from luma alone.
    if (image.height <= 0) return;
    float w[8];
    bool allZero = true;
    for (std::size_t b = 0; b < 8; ++b) {
        w[b] = point::slider(weights[b]);
        allZero = allZero && w[b] == 0.0f;
    }
    if (ComputeResidency* r = point::residencyFor(image)) {
        compute::BwMixStageParams gp;
        std::copy(w, w + 8, gp.adj);
        gp.flat = allZero;
        if (r->bwMixStage(gp)) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) { hslBwSpan(p, n, w, allZero); });
}

}  // namespace vantorel::engine::ops
