#include "engine/ops/vibrance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/hsl.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine::ops {

namespace {

constexpr float kVibSkinProtection = 0.7f;
constexpr float kSigmoidPivot = 0.18f;
constexpr float kSigmoidExponentBase = 2.473931f;  // 0.5^2.473931 = 0.18
constexpr float kSigmoidFloor = 1e-6f;
constexpr float kEpauleKnee = 0.85f;
constexpr float kEpaulePlage = 0.15f;

inline float vibClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

inline float vibSmooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Share of skin protection: full from 25 to 40 degrees, fading out at 15 and 50.
inline float vibSkinWeight(float h) {
    if (h <= 15.0f || h >= 50.0f) return 0.0f;
    if (h < 25.0f) return vibSmooth((h - 15.0f) / 10.0f);
    if (h <= 40.0f) return 1.0f;
    return vibSmooth((50.0f - h) / 10.0f);
}

void vibSaturationSpan(float* p, std::size_t n, float v, float f) {
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        float* px = p + i;
        float hsl[3];
        rgbToHsl(px, hsl);
        float s = hsl[1];
        if (v != 0.0f && s > 0.0f) {
            const float g = 1.0f - kVibSkinProtection * vibSkinWeight(hsl[0]);
            s = s * (1.0f + v * (1.0f - s) * g);
        }
        hsl[1] = vibClamp01(s * f);
        float rgb[3];
        hslToRgb(hsl, rgb);
        px[0] = vibClamp01(rgb[0]);
        px[1] = vibClamp01(rgb[1]);
        px[2] = vibClamp01(rgb[2]);
    }
}

struct SigmoidPrep {
    float c;
    float p;
};

SigmoidPrep sigmoidPrepare(const SigmoidSettings& s) {
    const double contrast = std::isfinite(s.contrast) ? s.contrast : 0.0;
    const double skew = std::isfinite(s.skew) ? s.skew : 0.0;
    SigmoidPrep sp;
    sp.c = static_cast<float>(std::clamp(contrast, 0.5, 2.5));
    sp.p = std::exp2(-static_cast<float>(std::clamp(skew, -1.0, 1.0))) * kSigmoidExponentBase;
    return sp;
}

// The natural exponential of a base-2 logarithm, as the curve is defined.
inline float sigmoidApply(float x, const SigmoidPrep& sp) {
    const float lg = std::log2(std::max(x, kSigmoidFloor) / kSigmoidPivot);
    const float y = std::pow(1.0f / (1.0f + std::exp(-sp.c * lg)), sp.p);
    return vibClamp01(y);
}

}  // namespace

void applyVibranceSaturation(ImageF32& image, double vibrance, double saturation) {
    const bool noVibrance = vibrance == 0.0 || !std::isfinite(vibrance);
    const bool noSaturation = saturation == 0.0 || !std::isfinite(saturation);
    if (noVibrance && noSaturation) return;
    const float v = point::slider(vibrance);
    const float f = point::slider(saturation) + 1.0f;
    if (ComputeResidency* r = point::residencyFor(image)) {
        if (r->satVibStage(compute::SatVibStageParams{v, f})) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) { vibSaturationSpan(p, n, v, f); });
}

float sigmoidCurve(float x, const SigmoidSettings& s) { return sigmoidApply(x, sigmoidPrepare(s)); }

void applySigmoid(ImageF32& image, const SigmoidSettings& s) {
    if (image.width <= 0 || image.height <= 0) return;
    const SigmoidPrep sp = sigmoidPrepare(s);
    if (ComputeResidency* r = point::residencyFor(image)) {
        if (r->sigmoidStage(compute::SigmoidStageParams{sp.c, sp.p, kSigmoidPivot})) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) p[i] = sigmoidApply(p[i], sp);
    });
}

float epauleAffichage(float x) {
    if (x > kEpauleKnee) return kEpauleKnee + kEpaulePlage * (1.0f - std::exp((x - kEpauleKnee) / -kEpaulePlage));
    return x;
}

void applyEpauleAffichage(ImageF32& image) {
    if (image.width <= 0 || image.height <= 0) return;
    if (ComputeResidency* r = point::residencyFor(image)) {
        if (r->epauleStage(compute::EpauleStageParams{kEpauleKnee, kEpaulePlage})) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) p[i] = epauleAffichage(p[i]);
    });
}

}  // namespace vantorel::engine::ops
