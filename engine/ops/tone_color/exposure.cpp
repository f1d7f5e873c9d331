#include "engine/ops/tone_color/exposure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/compute/simd.h"
#include "engine/ops/point_support.h"

namespace vantorel::engine::ops {

namespace {

// Eight samples a step in vector lanes, then one by one: the same products.
void exposurePureSpan(float* p, std::size_t n, float gain) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        simd::F8 v;
        std::memcpy(&v, p + i, sizeof v);
        v *= gain;
        std::memcpy(p + i, &v, sizeof v);
    }
    for (; i < n; ++i) p[i] *= gain;
}

// The shoulder 0.85 + 0.25 (1 - e^(-4 (v - 0.85))) has slope 1 at the knee
// and tends to 1.1; the clamp cuts it at 1 (v = 0.85 + ln(2.5) / 4).
inline float exposureShoulder(float x, float gain) {
    float v = x * gain;
    if (v > 0.85f) v = 0.85f + 0.25f * (1.0f - std::exp(-4.0f * (v - 0.85f)));
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The shoulder on n samples one by one.
void exposureShoulderScalaire(float* p, std::size_t n, float gain) {
    for (std::size_t i = 0; i < n; ++i) p[i] = exposureShoulder(p[i], gain);
}

#if ARL_SIMD_X86
// Eight samples a step: the product and the clamp in vector lanes, the
// exponential of the samples past the knee one by one (std::exp itself):
// the same bits.
ARL_SIMD_AVX2 void exposureShoulderAvx2(float* p, std::size_t n, float gain) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 v;
        std::memcpy(&v, p + i, sizeof v);
        v *= gain;
        for (unsigned m = simd::bitsVoies(v > 0.85f); m != 0; m &= m - 1) {
            const int k = __builtin_ctz(m);
            v[k] = 0.85f + 0.25f * (1.0f - std::exp(-4.0f * (v[k] - 0.85f)));
        }
        v = simd::choixSigne(v < 0.0f, F8{}, simd::choixSigne(v > 1.0f, F8{} + 1.0f, v));
        std::memcpy(p + i, &v, sizeof v);
    }
    exposureShoulderScalaire(p + i, n - i, gain);
}
#endif

void exposureShoulderSpan(float* p, std::size_t n, float gain) {
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) return exposureShoulderAvx2(p, n, gain);
#endif
    exposureShoulderScalaire(p, n, gain);
}

float exposureGain(double ev) { return std::exp2(static_cast<float>(std::clamp(ev, -5.0, 5.0))); }

}  // namespace

std::function<void(float* p, std::size_t n)> exposureEnLignes(double ev, bool pureGain) {
    if (ev == 0.0 || !std::isfinite(ev)) return {};
    const float gain = exposureGain(ev);
    if (pureGain) return [gain](float* p, std::size_t n) { exposurePureSpan(p, n, gain); };
    return [gain](float* p, std::size_t n) { exposureShoulderSpan(p, n, gain); };
}

void applyExposure(ImageF32& image, double ev, bool pureGain) {
    if (ev == 0.0 || !std::isfinite(ev)) return;
    const float gain = exposureGain(ev);
    if (ComputeResidency* r = point::residencyFor(image)) {
        if (r->exposureStage(compute::ExposureStageParams{gain, pureGain})) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) {
        if (pureGain)
            exposurePureSpan(p, n, gain);
        else
            exposureShoulderSpan(p, n, gain);
    });
}

}  // namespace vantorel::engine::ops
