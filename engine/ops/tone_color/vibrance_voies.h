#pragma once
// The vibrance and saturation step on the HSL saturation of a group of
// lanes, for the kernels that hold the pixels' HSL already: the same
// operations whatever the lane type, so the same bits (O: the clamp's form,
// couleur::simdv).

#include <cstdint>
#include <cstring>

#include "engine/compute/colour.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops::vibrance_voies {

constexpr float kProtectionPeau = 0.7f;

// The new saturation of hue h (degrees) and saturation s: vibrance v scaled
// down on skin hues, then the factor f, clamped to [0, 1].
template <class V, class O = couleur::simdv::ParSelections>
ARL_SIMD_INLINE V saturer(V h, V s, float v, float f) {
    using simd::select;
    namespace q = couleur::simdv;
    if (v != 0.0f) {
        V k = q::bcv<V>(0.0f);
        // The ramps only where a lane has a skin hue: elsewhere k stays 0.
        if (simd::auMoinsUneVoie((h > 15.0f) & (h < 50.0f))) {
            const V up = (h - 15.0f) / 10.0f;
            const V down = (50.0f - h) / 10.0f;
            k = select<V>((h > 15.0f) & (h < 25.0f), up * up * (3.0f - 2.0f * up), k);
            k = select<V>((h >= 25.0f) & (h <= 40.0f), q::bcv<V>(1.0f), k);
            k = select<V>((h > 40.0f) & (h < 50.0f), down * down * (3.0f - 2.0f * down), k);
        }
        const V gk = 1.0f - kProtectionPeau * k;
        s = select<V>(s > 0.0f, s * (1.0f + v * (1.0f - s) * gk), s);
    }
    return O::clamp01(s * f);
}

}  // namespace vantorel::engine::ops::vibrance_voies
