/*
 * Gives the colour header's inline formulas an out-of-line form: an encoding table, luma over a
 * run of pixels, and the RGB/HSL pair. The luma run does groups of eight where the level allows
 * and leaves the rest to a scalar loop.
 */
#include "engine/compute/colour.h"

#include <array>
#include <cstring>

#include "engine/compute/kernel_clones.h"

namespace vantorel::engine {

const uint8_t* tableSrgb8DepuisLineaire16() {
    // Filled on the first call; threads that arrive meanwhile wait for that one fill, as for any
    // local static.
    static const std::array<uint8_t, 65536> kTable = [] {
        std::array<uint8_t, 65536> t{};
        for (int v = 0; v < 65536; ++v) t[size_t(v)] = uint8_t(int(couleur::encodeSrgb(v / 65535.0) * 255.0 + 0.5));
        return t;
    }();
    return kTable.data();
}

namespace {

#if ARL_SIMD_X86
// Whole groups of eight; gives the pixels done.
ARL_SIMD_AVX2_FMA std::size_t lumasHuit(const float* rgb, std::size_t n, float* Y) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 r, g, b;
        simd::chargerRvb(rgb + 3 * i, r, g, b);
        // Nested as in lumaFma: g is the rounded product, then r and b are fused in. Another order
        // would round differently.
        const F8 y = simd::fmaAvx2(b, F8{} + couleur::kLumaB, simd::fmaAvx2(r, F8{} + couleur::kLumaR, g * couleur::kLumaG));
        std::memcpy(Y + i, &y, sizeof y);
    }
    return i;
}
#endif

// Compiled per instruction set so that the fused multiply-adds stay inline.
ARL_KERNEL_CLONES void lumasReste(const float* rgb, std::size_t n, float* Y) {
    for (std::size_t i = 0; i < n; ++i) Y[i] = couleur::lumaFma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

}  // namespace

void lumasFma(const float* rgb, std::size_t n, float* Y) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = lumasHuit(rgb, n, Y);
#endif
    lumasReste(rgb + 3 * i, n - i, Y + i);
}

void rgbToHsl(const float* rgb, float* hsl) { couleur::rgbToHsl(rgb, hsl); }

void hslToRgb(const float* hsl, float* rgb) { couleur::hslToRgb(hsl, rgb); }

}  // namespace vantorel::engine
