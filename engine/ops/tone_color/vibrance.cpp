/*
 * Three in-place adjustments of interleaved RGB floats: a vibrance and saturation change made in
 * HSL, a sigmoid contrast curve, and a shoulder that compresses values near 1. Each image entry
 * point first offers the stage to the residency found for the image, and runs the CPU loop over
 * spans when there is none or when it declines. The HSL change works on whole pixels and goes
 * through the widest vector routine available, then narrower ones for what remains. The other two
 * treat each channel value alone.
 */
#include "engine/ops/tone_color/vibrance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/colour.h"
#include "engine/compute/simd.h"
#include "engine/ops/point_support.h"
#include "engine/ops/tone_color/vibrance_voies.h"
#include "engine/ops/tone_color/voies_seize.h"

namespace vantorel::engine::ops {

namespace {

// Defined in vibrance_voies, which also supplies saturer to the eight-lane path, so the strength
// is set in one place for the paths here.
constexpr float kVibSkinProtection = vibrance_voies::kProtectionPeau;
constexpr float kSigmoidPivot = 0.18f;
constexpr float kSigmoidExponentBase = 2.473931f;  // 0.5^2.473931 = 0.18
constexpr float kSigmoidFloor = 1e-6f;
constexpr float kEpauleKnee = 0.85f;
// The knee plus this range is 1, the limit the shoulder approaches.
constexpr float kEpaulePlage = 0.15f;

inline float vibClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Four pixels, lane for lane the scalar steps (selects for the skin ranges).
void vibSaturation4(float* px, float v, float f) {
    using simd::blend;
    using simd::F4;
    using simd::splat;
    namespace q = couleur::simd4;
    F4 r, g, b;
    q::loadPixels(px, r, g, b);
    F4 h, s, l;
    q::rgbToHsl(r, g, b, h, s, l);
    if (v != 0.0f) {
        const F4 up = (h - splat(15.0f)) / splat(10.0f);
        const F4 down = (splat(50.0f) - h) / splat(10.0f);
        // Skin weight: ramps over 15..25 and 40..50 degrees, 1 between, 0
        // elsewhere (a NaN hue included).
        F4 k = splat(0.0f);
        // A smoothstep ramp: hue 20 gives up = 0.5 and a weight of 0.25 * (3 - 1) = 0.5.
        k = blend((h > splat(15.0f)) & (h < splat(25.0f)), up * up * (splat(3.0f) - splat(2.0f) * up), k);
        k = blend((h >= splat(25.0f)) & (h <= splat(40.0f)), splat(1.0f), k);
        k = blend((h > splat(40.0f)) & (h < splat(50.0f)), down * down * (splat(3.0f) - splat(2.0f) * down), k);
        const F4 gk = splat(1.0f) - splat(kVibSkinProtection) * k;
        // The factor 1 - s makes the change fade as saturation grows: outside the skin hues with v
        // = 0.5, s = 0.5 becomes 0.5 * 1.25 = 0.625, while s = 1 stays put.
        s = blend(s > splat(0.0f), s * (splat(1.0f) + splat(v) * (splat(1.0f) - s) * gk), s);
    }
    // Saturation scales the result of vibrance. The order matters, because the vibrance step
    // depends on s itself.
    s = q::clamp01(s * splat(f));
    F4 nr, ng, nb;
    q::hslToRgb(h, s, l, nr, ng, nb);
    q::storePixels(px, q::clamp01(nr), q::clamp01(ng), q::clamp01(nb));
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_VIB_AVX2 1
// vibSaturation4 on K groups of eight pixels side by side (each step done
// for every group before the next, so that their chains overlap), lane for
// lane the same operations: the same bits whatever K.
template <int K>
ARL_SIMD_AVX2_INLINE void vibSaturation8(float* px, float v, float f) {
    using simd::F8;
    namespace q = couleur::simdv;
    F8 h[K], s[K], l[K];
    for (int j = 0; j < K; ++j) {
        // Eight pixels of three floats make the stride of 24 per group.
        F8 r, g, b;
        q::loadPixels(px + 24 * j, r, g, b);
        q::rgbToHsl(r, g, b, h[j], s[j], l[j]);
    }
    for (int j = 0; j < K; ++j) s[j] = vibrance_voies::saturer(h[j], s[j], v, f);
    for (int j = 0; j < K; ++j) {
        F8 nr, ng, nb;
        q::hslToRgb(h[j], s[j], l[j], nr, ng, nb);
        q::storePixels(px + 24 * j, q::clamp01(nr), q::clamp01(ng), q::clamp01(nb));
    }
}

// The whole groups of a row in one AVX2 function, sixteen pixels at a time
// then eight: the constants stay in registers across groups. Gives the
// pixels done.
ARL_SIMD_AVX2 std::size_t vibSaturationHuit(float* p, std::size_t pixels, float v, float f) {
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) vibSaturation8<2>(p + 3 * i, v, f);
    for (; i + 8 <= pixels; i += 8) vibSaturation8<1>(p + 3 * i, v, f);
    return i;
}

// vibSaturation8 on sixteen pixels in AVX-512 registers, lane for lane the
// same operations: the same bits.
ARL_SIMD_AVX512 ARL_SIMD_INLINE void vibSaturation16(float* px, float v, float f) {
    using seize::F16;
    using simd::select;
    namespace q = couleur::simdv;
    F16 r, g, b;
    seize::charger(px, r, g, b);
    F16 h, s, l;
    q::rgbToHsl(r, g, b, h, s, l);
    if (v != 0.0f) {
        F16 k = q::bcv<F16>(0.0f);
        // Outside 15..50 degrees the weight is 0 in every case, so skipping the ramps leaves the
        // same k.
        if (seize::uneVoie((h > 15.0f) & (h < 50.0f))) {
            const F16 up = (h - 15.0f) / 10.0f;
            const F16 down = (50.0f - h) / 10.0f;
            k = select<F16>((h > 15.0f) & (h < 25.0f), up * up * (3.0f - 2.0f * up), k);
            k = select<F16>((h >= 25.0f) & (h <= 40.0f), q::bcv<F16>(1.0f), k);
            k = select<F16>((h > 40.0f) & (h < 50.0f), down * down * (3.0f - 2.0f * down), k);
        }
        const F16 gk = 1.0f - kVibSkinProtection * k;
        s = select<F16>(s > 0.0f, s * (1.0f + v * (1.0f - s) * gk), s);
    }
    s = q::clamp01(s * f);
    F16 nr, ng, nb;
    seize::hslVersRvb(h, s, l, nr, ng, nb);
    seize::ranger(px, q::clamp01(nr), q::clamp01(ng), q::clamp01(nb));
}

// The whole groups of sixteen of a row. Gives the pixels done.
ARL_SIMD_AVX512 std::size_t vibSaturationSeize(float* p, std::size_t pixels, float v, float f) {
    std::size_t i = 0;
    // i counts pixels and p points to floats, hence the factor 3.
    for (; i + 16 <= pixels; i += 16) vibSaturation16(p + 3 * i, v, f);
    return i;
}
#else
#define ARL_VIB_AVX2 0
#endif

void vibSaturationSpan(float* p, std::size_t n, float v, float f) {
    // n counts floats; one or two left over after the last whole pixel are not touched.
    const std::size_t pixels = n / 3;
    std::size_t i = 0;
#if ARL_VIB_AVX2
    if (simd::octetsLarges()) i = vibSaturationSeize(p, pixels, v, f);
    // Starts where the sixteen-lane pass stopped and returns only its own count, so the result is
    // added. For 61 pixels the wide passes reach 56, the four-lane loop 60, and the padded tail
    // does the last one.
    if (simd::niveau() >= simd::Niveau::avx2) i += vibSaturationHuit(p + 3 * i, pixels - i, v, f);
#endif
    for (; i + 4 <= pixels; i += 4) vibSaturation4(p + 3 * i, v, f);
    if (i < pixels) {
        // vibSaturation4 reads and writes twelve floats, so one to three last pixels go through a
        // padded buffer to stay within the row. Only the real pixels are copied back.
        float tail[12] = {};
        std::copy(p + 3 * i, p + 3 * pixels, tail);
        vibSaturation4(tail, v, f);
        std::copy(tail, tail + 3 * (pixels - i), p + 3 * i);
    }
}

struct SigmoidPrep {
    float c;
    float p;
};

// Turns the settings into the slope c and exponent p once per image. Non-finite values are
// replaced before the clamp, which would let a NaN through; a contrast replaced by 0 then becomes
// 0.5, the lowest slope.
SigmoidPrep sigmoidPrepare(const SigmoidSettings& s) {
    const double contrast = std::isfinite(s.contrast) ? s.contrast : 0.0;
    const double skew = std::isfinite(s.skew) ? s.skew : 0.0;
    SigmoidPrep sp;
    sp.c = static_cast<float>(std::clamp(contrast, 0.5, 2.5));
    // Skew 1 halves the exponent and brightens the curve, skew -1 doubles it and darkens.
    sp.p = std::exp2(-static_cast<float>(std::clamp(skew, -1.0, 1.0))) * kSigmoidExponentBase;
    return sp;
}

// The natural exponential of a base-2 logarithm, as the curve is defined.
inline float sigmoidApply(float x, const SigmoidPrep& sp) {
    // The floor keeps the logarithm finite for zero and negative input. At the pivot lg is 0, so
    // the logistic is 0.5 and, with skew 0, 0.18 maps to itself whatever the contrast. With c = 1,
    // 0.36 gives lg = 1, a logistic of about 0.731 and a result near 0.46.
    const float lg = std::log2(std::max(x, kSigmoidFloor) / kSigmoidPivot);
    const float y = std::pow(1.0f / (1.0f + std::exp(-sp.c * lg)), sp.p);
    return vibClamp01(y);
}

}  // namespace

bool vibSaturationNeutre(double vibrance, double saturation) {
    const bool noVibrance = vibrance == 0.0 || !std::isfinite(vibrance);
    const bool noSaturation = saturation == 0.0 || !std::isfinite(saturation);
    return noVibrance && noSaturation;
}

void applyVibranceSaturation(ImageF32& image, double vibrance, double saturation) {
    // Leaving here keeps the samples bit for bit, with no HSL round trip or clamping.
    if (vibSaturationNeutre(vibrance, saturation)) return;
    const float v = point::slider(vibrance);
    const float f = point::slider(saturation) + 1.0f;
    if (ComputeResidency* r = point::residencyFor(image)) {
        // A false result means the stage was not taken, and the CPU loop below does the work.
        if (r->satVibStage(compute::SatVibStageParams{v, f})) return;
    }
    point::forEachSpan(image, [&](float* p, std::size_t n) { vibSaturationSpan(p, n, v, f); });
}

// The same change for one row of the caller's, on the CPU without consulting the residency.
void vibranceSaturationLigne(float* p, std::size_t n, double vibrance, double saturation) {
    if (vibSaturationNeutre(vibrance, saturation)) return;
    vibSaturationSpan(p, n, point::slider(vibrance), point::slider(saturation) + 1.0f);
}

// Prepares the settings again on each call; applySigmoid does so once for the whole image.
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
    // Value and slope both match the identity at the knee, so there is no visible join. An input
    // of 1 gives 0.85 + 0.15 * (1 - 1/e), about 0.945.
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
