/*
 * Multiplies interleaved RGB floats in place by a 3x3 matrix, either into linear Rec.2020 with a
 * hard clamp or out of it with a soft clip. Image functions cut the picture into bands of whole
 * rows, and each band reaches the same kernels as the row functions, as one run of pixels. Vector
 * and scalar paths use the same fused steps in the same order, so a pixel's result does not depend
 * on where a band or a block of eight begins. The constant matrices and weights are the only
 * shared data, so calls on separate pixels can run together.
 */
#include "engine/color/output_primaries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

// Matrix rows with fused multiply-adds: m0 r + m1 g + m2 b, blue term last.
ARL_KERNEL_CLONES
void primairesEntreeReste(float* p, std::size_t n, const float* m) {
    // The three inputs are copied out first because the results overwrite them in p.
    for (std::size_t i = 0; i < n; ++i, p += 3) {
        const float r = p[0], g = p[1], b = p[2];
        const float x = std::fma(m[2], b, std::fma(m[1], g, m[0] * r));
        const float y = std::fma(m[5], b, std::fma(m[4], g, m[3] * r));
        const float z = std::fma(m[8], b, std::fma(m[7], g, m[6] * r));
        // The operand order matters, as the eight-wide form copies it with selects: a value below
        // 0 takes 0, then a value above 1 takes 1. For -0.0 both comparisons are false, so it
        // passes unchanged in both forms.
        p[0] = std::min(std::max(x, 0.0f), 1.0f);
        p[1] = std::min(std::max(y, 0.0f), 1.0f);
        p[2] = std::min(std::max(z, 0.0f), 1.0f);
    }
}

#if ARL_SIMD_X86
// Eight pixels at a time with the same fused steps and clamps (selects):
// the same bits. Returns how many were done.
ARL_SIMD_AVX2_FMA ARL_SIMD_INLINE simd::F8 primairesEntreeCanal(const float* m, simd::F8 r, simd::F8 g, simd::F8 b) {
    using simd::F8;
    // F8{} + m[2] spreads one coefficient over the eight lanes. The red product is rounded first,
    // then green and blue are fused in, as in the scalar loop; another order would change the last
    // bits.
    const F8 v = simd::fmaAvx2(F8{} + m[2], b, simd::fmaAvx2(F8{} + m[1], g, m[0] * r));
    const F8 bas = simd::choixSigne(v < 0.0f, F8{}, v);      // std::max(v, 0)
    return simd::choixSigne(1.0f < bas, F8{} + 1.0f, bas);  // std::min(., 1)
}

// Handles whole groups of eight and leaves the rest to the caller: n = 21 returns 16, with 5
// pixels to go. m, m + 3 and m + 6 are the matrix rows for red, green and blue.
ARL_SIMD_AVX2_FMA std::size_t primairesEntreeHuit(float* p, std::size_t n, const float* m) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 r, g, b;
        simd::chargerRvb(p + 3 * i, r, g, b);
        simd::rangerRvb(p + 3 * i, primairesEntreeCanal(m, r, g, b), primairesEntreeCanal(m + 3, r, g, b),
                        primairesEntreeCanal(m + 6, r, g, b));
    }
    return i;
}
#endif

void primairesEntreeLigne(float* p, std::size_t n, const float* m) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    // The level is tested at run time because the AVX2 kernel would fault on a processor without
    // those instructions. Below that level i stays 0 and the scalar loop takes the whole run.
    if (simd::niveau() >= simd::Niveau::avx2) i = primairesEntreeHuit(p, n, m);
#endif
    primairesEntreeReste(p + 3 * i, n - i, m);
}

// The soft clip of one converted pixel; the branch-free block form below
// computes the same expressions and selects between them.
inline void primairesClipPixel(float& r, float& g, float& b, float lr, float lg, float lb) {
    const float lo = std::min(r, std::min(g, b));
    // A pixel with no negative channel leaves untouched, including any value above 1.
    if (!(lo < 0.0f)) return;
    const float y = std::fma(lb, b, std::fma(lg, g, lr * r));
    // With almost no light, or a negative luminance, there is no usable grey to move towards, so
    // the pixel becomes a neutral near or at 0. Past this branch y is positive and lo negative,
    // which keeps the divisor y - lo above 0.
    if (y <= 1e-6f) {
        r = g = b = std::max(y, 0.0f);
    } else {
        // Straight towards the grey of the same luminance, just far enough
        // that the smallest channel reaches 0.
        const float t = y / (y - lo);
        // For (0.5, 0.3, -0.1) with y = 0.3, t is 0.3 / 0.4 = 0.75 and the result is (0.45, 0.3,
        // 0). The luminance holds because the weights add up to 1.
        r = std::fma(r - y, t, y);
        g = std::fma(g - y, t, y);
        b = std::fma(b - y, t, y);
    }
    // Rounding can leave the smallest channel a hair below 0, so the floor is applied once more.
    r = std::max(r, 0.0f);
    g = std::max(g, 0.0f);
    b = std::max(b, 0.0f);
}

inline void primairesConvertir(const float* m, float r0, float g0, float b0, float& r, float& g, float& b) {
    r = std::fma(m[2], b0, std::fma(m[1], g0, m[0] * r0));
    g = std::fma(m[5], b0, std::fma(m[4], g0, m[3] * r0));
    b = std::fma(m[8], b0, std::fma(m[7], g0, m[6] * r0));
}

// Eight pixels at a time: de-interleaved into lanes, converted and clipped
// without branches (so the loops vectorise), then interleaved back.
ARL_KERNEL_CLONES
void primairesSortieLigne(float* p, std::size_t n, const float* m, float lr, float lg, float lb) {
    constexpr int kBloc = 8;
    std::size_t i = 0;
    for (; i + kBloc <= n; i += kBloc, p += 3 * kBloc) {
        float r[kBloc], g[kBloc], b[kBloc];
        // The arguments are passed by value and the results go to local lanes, so p is still
        // unmodified while the block is being converted.
        for (int k = 0; k < kBloc; ++k) primairesConvertir(m, p[3 * k], p[3 * k + 1], p[3 * k + 2], r[k], g[k], b[k]);
        for (int k = 0; k < kBloc; ++k) {
            const float lo = std::min(r[k], std::min(g[k], b[k]));
            const float y = std::fma(lb, b[k], std::fma(lg, g[k], lr * r[k]));
            // This runs for every pixel, even where y - lo is 0, as for black, where it gives 0 /
            // 0. That quotient is never kept: black has clip false, and equal negative channels
            // have dark true.
            const float t = y / (y - lo);
            const float grey = std::max(y, 0.0f);
            const bool dark = y <= 1e-6f;
            const float cr = std::max(dark ? grey : std::fma(r[k] - y, t, y), 0.0f);
            const float cg = std::max(dark ? grey : std::fma(g[k] - y, t, y), 0.0f);
            const float cb = std::max(dark ? grey : std::fma(b[k] - y, t, y), 0.0f);
            const bool clip = lo < 0.0f;
            r[k] = clip ? cr : r[k];
            g[k] = clip ? cg : g[k];
            b[k] = clip ? cb : b[k];
        }
        for (int k = 0; k < kBloc; ++k) {
            p[3 * k] = r[k];
            p[3 * k + 1] = g[k];
            p[3 * k + 2] = b[k];
        }
    }
    // Up to seven pixels remain. They go through the scalar form, whose expressions must stay
    // identical to the block's, or results would shift with the way rows are shared out.
    for (; i < n; ++i, p += 3) {
        float r, g, b;
        primairesConvertir(m, p[0], p[1], p[2], r, g, b);
        primairesClipPixel(r, g, b, lr, lg, lb);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

template <class RowFn>
void primairesParLignes(ImageF32& image, const RowFn& fn) {
    if (image.width <= 0 || image.height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(image.width);
    // A single row is done on the calling thread, without going through the pool.
    if (image.height == 1) {
        fn(image.row(0), w);
        return;
    }
    parallelForRows(image.height, [&](int y0, int y1) {
        // A band is handed over as one run, which relies on rows following each other without
        // padding: rows 10 to 13 of a 4,000-pixel-wide image become 16,000 pixels starting at row
        // 10.
        if (y1 > y0) fn(image.row(y0), w * static_cast<std::size_t>(y1 - y0));
    });
}

// The matrix and the weights must belong to the same target, since the luminance is measured after
// conversion, in the target's own primaries.
void primairesSoftClip(ImageF32& image, const std::array<float, 9>& m, LumaCoeffs l) {
    primairesParLignes(image, [&](float* p, std::size_t n) { primairesSortieLigne(p, n, m.data(), l.r, l.g, l.b); });
}

}  // namespace

void srgbVersRec2020Ligne(float* p, std::size_t n) { primairesEntreeLigne(p, n, kMatSrgbToRec2020.data()); }

void srgbVersRec2020(ImageF32& image) {
    primairesParLignes(image, [](float* p, std::size_t n) { primairesEntreeLigne(p, n, kMatSrgbToRec2020.data()); });
}

void rec2020VersSrgbEcretageDoux(ImageF32& image) { primairesSoftClip(image, kMatRec2020ToSrgb, kLumaRec709); }

void rec2020VersCibleEcretageDoux(ImageF32& image, PrimairesSortie primaries) {
    switch (primaries) {
        case PrimairesSortie::Srgb:
            rec2020VersSrgbEcretageDoux(image);
            return;
        case PrimairesSortie::DisplayP3:
            primairesSoftClip(image, kMatRec2020ToDisplayP3, kLumaDisplayP3);
            return;
        case PrimairesSortie::AdobeRgb:
            primairesSoftClip(image, kMatRec2020ToAdobeRgb, kLumaAdobeRgb);
            return;
        default:
            primairesSoftClip(image, kMatRec2020ToProPhoto, kLumaProPhoto);
            return;
    }
}

// Each case must name the same matrix and weights as the image form above, including ProPhoto as
// the default; a new target has to be added to both.
void rec2020VersCibleEcretageDouxLigne(float* p, std::size_t n, PrimairesSortie primaries) {
    switch (primaries) {
        case PrimairesSortie::Srgb:
            primairesSortieLigne(p, n, kMatRec2020ToSrgb.data(), kLumaRec709.r, kLumaRec709.g, kLumaRec709.b);
            return;
        case PrimairesSortie::DisplayP3:
            primairesSortieLigne(p, n, kMatRec2020ToDisplayP3.data(), kLumaDisplayP3.r, kLumaDisplayP3.g,
                                 kLumaDisplayP3.b);
            return;
        case PrimairesSortie::AdobeRgb:
            primairesSortieLigne(p, n, kMatRec2020ToAdobeRgb.data(), kLumaAdobeRgb.r, kLumaAdobeRgb.g,
                                 kLumaAdobeRgb.b);
            return;
        default:
            primairesSortieLigne(p, n, kMatRec2020ToProPhoto.data(), kLumaProPhoto.r, kLumaProPhoto.g,
                                 kLumaProPhoto.b);
            return;
    }
}

}  // namespace vantorel::engine
