#include "engine/ops/detail/capture_sharpen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

// One output of the horizontal pass near an edge: columns clamped. Compiled
// twice so that the AVX2 pass's edges get fma as one instruction.
ARL_KERNEL_CLONES
float captureTapH(const float* row, int x, int width, const float* w, int k) {
    float acc = 0.0f;
    for (int i = -k; i <= k; ++i) acc = std::fma(w[i + k], row[std::clamp(x + i, 0, width - 1)], acc);
    return acc;
}

void captureRowHScalar(const float* row, float* out, int width, const float* w, int k) {
    for (int x = 0; x < width; ++x) out[x] = captureTapH(row, x, width, w, k);
}

// Rows [y0, y1) of the vertical pass over a strip of source rows starting
// at image row r0 (`src` is that row), written from `dst` (row y0); source
// rows clamped to the image's [0, height).
void captureColumnsVScalar(const float* src, int r0, float* dst, int width, int height, const float* w, int k,
                           int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        float* d = dst + static_cast<std::size_t>(y - y0) * width;
        for (int x = 0; x < width; ++x) {
            float acc = 0.0f;
            for (int i = -k; i <= k; ++i)
                acc = std::fma(w[i + k],
                               src[static_cast<std::size_t>(std::clamp(y + i, 0, height - 1) - r0) * width + x], acc);
            d[x] = acc;
        }
    }
}

// Eight outputs at a time with the same fused operations in the same tap
// order as the scalar loops, so both give the same bits.
ARL_SIMD_AVX2_FMA void captureRowHAvx2(const float* row, float* out, int width, const float* w, int k) {
    using simd::F8;
    int x = 0;
    for (; x < std::min(k, width); ++x) out[x] = captureTapH(row, x, width, w, k);
    for (; x + k + 8 <= width; x += 8) {
        F8 acc{};
        for (int i = -k; i <= k; ++i) {
            F8 v;
            std::memcpy(&v, row + x + i, sizeof v);
            acc = simd::fmaAvx2(F8{} + w[i + k], v, acc);
        }
        std::memcpy(out + x, &acc, sizeof acc);
    }
    for (; x < width; ++x) out[x] = captureTapH(row, x, width, w, k);
}

ARL_SIMD_AVX2_FMA void captureColumnsVAvx2(const float* src, int r0, float* dst, int width, int height,
                                           const float* w, int k, int y0, int y1) {
    using simd::F8;
    for (int y = y0; y < y1; ++y) {
        float* d = dst + static_cast<std::size_t>(y - y0) * width;
        const float* rows[9];
        for (int i = -k; i <= k; ++i)
            rows[i + k] = src + static_cast<std::size_t>(std::clamp(y + i, 0, height - 1) - r0) * width;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            F8 acc{};
            for (int i = 0; i <= 2 * k; ++i) {
                F8 v;
                std::memcpy(&v, rows[i] + x, sizeof v);
                acc = simd::fmaAvx2(F8{} + w[i], v, acc);
            }
            std::memcpy(d + x, &acc, sizeof acc);
        }
        for (; x < width; ++x) {
            float acc = 0.0f;
            for (int i = 0; i <= 2 * k; ++i) acc = std::fma(w[i], rows[i][x], acc);
            d[x] = acc;
        }
    }
}

void captureRowH(const float* row, float* out, int width, const float* w, int k) {
    if (simd::niveau() >= simd::Niveau::avx2) return captureRowHAvx2(row, out, width, w, k);
    captureRowHScalar(row, out, width, w, k);
}

void captureColumnsV(const float* src, int r0, float* dst, int width, int height, const float* w, int k, int y0,
                     int y1) {
    if (simd::niveau() >= simd::Niveau::avx2) return captureColumnsVAvx2(src, r0, dst, width, height, w, k, y0, y1);
    captureColumnsVScalar(src, r0, dst, width, height, w, k, y0, y1);
}

constexpr float kCaptureEps = 1.44e-4f;

// The luma of n pixels: l.r R + l.g G + l.b B, each product rounded.
void captureLumaReste(const float* rgb, float* Y, std::size_t n, const LumaCoeffs& l) {
    for (std::size_t i = 0; i < n; ++i, rgb += 3) Y[i] = l.r * rgb[0] + l.g * rgb[1] + l.b * rgb[2];
}

// The sharpened luma y + (a d^2 / (d^2 + eps)) d (d: y minus its blur),
// clamped to [0, ceiling], plus each channel's difference to y, clamped.
void captureAppliquerReste(float* rgb, const float* Y, const float* Yb, std::size_t n, float a, float ceiling) {
    for (std::size_t i = 0; i < n; ++i, rgb += 3) {
        const float y = Y[i];
        const float dR = rgb[0] - y, dG = rgb[1] - y, dB = rgb[2] - y;
        const float d = y - Yb[i];
        const float d2 = d * d;
        const float net = std::clamp(y + (a * d2 / (d2 + kCaptureEps)) * d, 0.0f, ceiling);
        rgb[0] = std::clamp(net + dR, 0.0f, ceiling);
        rgb[1] = std::clamp(net + dG, 0.0f, ceiling);
        rgb[2] = std::clamp(net + dB, 0.0f, ceiling);
    }
}

#if ARL_SIMD_X86
// The two per-pixel loops on eight pixels at a time, the same operations
// (std::clamp as selects): the same bits. Return how many were done.
ARL_SIMD_AVX2 std::size_t captureLumaHuit(const float* rgb, float* Y, std::size_t n, const LumaCoeffs& l) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 r, g, b;
        simd::chargerRvb(rgb + 3 * i, r, g, b);
        const F8 y = l.r * r + l.g * g + l.b * b;
        std::memcpy(Y + i, &y, sizeof y);
    }
    return i;
}

// std::clamp(v, 0, ceiling) on lanes.
ARL_SIMD_AVX2_INLINE simd::F8 captureSerrer(simd::F8 v, float ceiling) {
    using simd::F8;
    return simd::choixSigne(v < 0.0f, F8{}, simd::choixSigne(ceiling < v, F8{} + ceiling, v));
}

ARL_SIMD_AVX2 std::size_t captureAppliquerHuit(float* rgb, const float* Y, const float* Yb, std::size_t n, float a,
                                               float ceiling) {
    using simd::F8;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 r, g, b, y, yb;
        simd::chargerRvb(rgb + 3 * i, r, g, b);
        std::memcpy(&y, Y + i, sizeof y);
        std::memcpy(&yb, Yb + i, sizeof yb);
        const F8 d = y - yb;
        const F8 d2 = d * d;
        const F8 net = captureSerrer(y + (a * d2 / (d2 + kCaptureEps)) * d, ceiling);
        simd::rangerRvb(rgb + 3 * i, captureSerrer(net + (r - y), ceiling), captureSerrer(net + (g - y), ceiling),
                        captureSerrer(net + (b - y), ceiling));
    }
    return i;
}
#endif

void captureLuma(const float* rgb, float* Y, std::size_t n, const LumaCoeffs& l) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = captureLumaHuit(rgb, Y, n, l);
#endif
    captureLumaReste(rgb + 3 * i, Y + i, n - i, l);
}

void captureAppliquer(float* rgb, const float* Y, const float* Yb, std::size_t n, float a, float ceiling) {
    std::size_t i = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) i = captureAppliquerHuit(rgb, Y, Yb, n, a, ceiling);
#endif
    captureAppliquerReste(rgb + 3 * i, Y + i, Yb + i, n - i, a, ceiling);
}

// Rows of a strip of the blurred luma: its own rows and the k above and
// below that the vertical pass reads.
constexpr int kCaptureBande = 64;

}  // namespace

CaptureSharpenSettings captureSharpenOf(const DevelopParams& p) {
    return {p.captureSharpen.amount, p.captureSharpenRadius};
}

std::vector<float> captureSharpenTaps(double radius) {
    float rho = std::isfinite(radius) ? static_cast<float>(radius) : 1.0f;
    rho = std::clamp(rho, 0.5f, 1.5f);
    const int k = std::min(std::max(static_cast<int>(std::ceil(3.0f * rho)), 1), 4);
    const float c = 1.0f / (2.0f * rho * rho);
    std::vector<float> w(static_cast<std::size_t>(2 * k + 1));
    float sum = 0.0f;
    for (int i = -k; i <= k; ++i) {
        w[static_cast<std::size_t>(i + k)] = std::exp(c * -static_cast<float>(i * i));
        sum += w[static_cast<std::size_t>(i + k)];
    }
    for (float& v : w) v /= sum;
    return w;
}

void applyCaptureSharpen(ImageF32& image, const CaptureSharpenSettings& s, const LumaCoeffs& luma, bool keepHeadroom) {
    if (!(s.amount > 0.0) || image.width <= 0 || image.height <= 0) return;
    const int width = image.width, height = image.height;
    const std::size_t n = static_cast<std::size_t>(width) * height;
    // One plane, the luma; the blur is made strip by strip, and the
    // differences to the luma are taken again from the image, untouched
    // until its strip's last pass, with the same operations.
    PlanEmprunte Yp(n);
    float* const Y = Yp.data();
    parallelForRows(height, [&](int y0, int y1) {
        const std::size_t debut = static_cast<std::size_t>(y0) * width;
        captureLuma(image.data.data() + 3 * debut, Y + debut, static_cast<std::size_t>(y1 - y0) * width, luma);
    });
    const std::vector<float> w = captureSharpenTaps(s.radius);
    const int k = static_cast<int>(w.size() / 2);

    const float a = static_cast<float>(std::min(s.amount, 100.0)) / 100.0f * 1.5f;
    const float ceiling = keepHeadroom ? std::numeric_limits<float>::infinity() : 1.0f;
    parallelForRows(height, [&](int b0, int b1) {
        std::vector<float> tmp(static_cast<std::size_t>(kCaptureBande + 2 * k) * width);
        std::vector<float> Yb(static_cast<std::size_t>(kCaptureBande) * width);
        for (int y0 = b0; y0 < b1; y0 += kCaptureBande) {
            const int y1 = std::min(y0 + kCaptureBande, b1);
            const int r0 = std::max(y0 - k, 0), r1 = std::min(y1 + k, height);
            for (int r = r0; r < r1; ++r)
                captureRowH(Y + static_cast<std::size_t>(r) * width, tmp.data() + static_cast<std::size_t>(r - r0) * width,
                            width, w.data(), k);
            captureColumnsV(tmp.data(), r0, Yb.data(), width, height, w.data(), k, y0, y1);
            const std::size_t debut = static_cast<std::size_t>(y0) * width;
            captureAppliquer(image.data.data() + 3 * debut, Y + debut, Yb.data(),
                             static_cast<std::size_t>(y1 - y0) * width, a, ceiling);
        }
    });
}

}  // namespace vantorel::engine::ops
