/*
 * Applies the calibration in place to whole groups of interleaved RGB floats, with one templated
 * body for both lane widths. The entry point runs groups of eight first when the level allows,
 * then groups of four from where those stopped. It returns the index reached, so the pixels after
 * it are left untouched for the caller to finish.
 */
#include "engine/compute/calibration_voies.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/compute/colour.h"
#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

// One group of pixels: the primaries' hue and saturation on the lanes whose
// channel sum is above 1e-6, the shadow tint, then every channel clipped to
// [0, 1], as the one-pixel step does them.
template <class V>
ARL_SIMD_INLINE void calibrationGroupe(float* px, const CalibrationVoies& c) {
    namespace q = couleur::simdv;
    using simd::select;
    constexpr int n = int(sizeof(V) / sizeof(float));
    V r, g, b;
    q::loadPixels(px, r, g, b);
    if (c.primaires) {
        const V somme = r + g + b;
        const q::Masque<V> colore = somme > 1e-6f;
        if (simd::auMoinsUneVoie(colore)) {
            // A lane whose sum is 0 divides by zero here; the selects below put its old r, g, b
            // back, so no inf or NaN gets out.
            const V wR = r / somme, wG = g / somme, wB = b / somme;
            V h, s, l;
            q::rgbToHsl(r, g, b, h, s, l);
            h = h + wR * c.hR + wG * c.hG + wB * c.hB;
            s = q::clamp01(s * q::maxOf(1.0f + wR * c.sR + wG * c.sG + wB * c.sB, q::bcv<V>(0.0f)));
            V nr, ng, nb;
            q::hslToRgb(h, s, l, nr, ng, nb);
            r = select<V>(colore, nr, r);
            g = select<V>(colore, ng, g);
            b = select<V>(colore, nb, b);
        }
    }
    if (c.teinte) {
        const V y = couleur::luma(r, g, b);
        // Falls smoothly from the full tint at luma 0 to none from 0.25 up: y = 0.125 gives u =
        // 0.5 and k = c.t * 0.25 * 2 = c.t / 2.
        const V u = q::clamp01((0.25f - y) * 4.0f);
        const V k = c.t * (u * u) * (3.0f - 2.0f * u);
        if (simd::auMoinsUneVoie(k != 0.0f))
            for (int i = 0; i < n; ++i) {
                if (k[i] == 0.0f) continue;
                const float magenta = std::exp2(0.1f * k[i]);
                r[i] *= magenta;
                g[i] *= std::exp2(-0.25f * k[i]);
                b[i] *= magenta;
            }
    }
    q::storePixels(px, q::clamp01(r), q::clamp01(g), q::clamp01(b));
}

#if ARL_SIMD_X86
ARL_SIMD_AVX2 std::size_t calibrationHuit(float* px, std::size_t pixels, const CalibrationVoies& c) {
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) calibrationGroupe<simd::F8>(px + 3 * i, c);
    return i;
}
#endif

}  // namespace

std::size_t calibrationVoies(float* px, std::size_t pixels, const CalibrationVoies& c) {
    const simd::Niveau niveau = simd::niveau();
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (niveau >= simd::Niveau::avx2) i = calibrationHuit(px, pixels, c);
#endif
    // Takes up what the eights left: 15 pixels at avx2 are done as 8 + 4, and 12 is returned.
    if (niveau >= simd::Niveau::sse)
        for (; i + 4 <= pixels; i += 4) calibrationGroupe<simd::F4>(px + 3 * i, c);
    return i;
}

}  // namespace vantorel::engine
