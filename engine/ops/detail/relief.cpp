/*
 * Sharpens or softens fine local contrast by shifting R, G and B together by a share of the
 * luminance detail. appliquerRelief turns the settings into one signed gain, and fluxDetailImage
 * then delivers runs of pixels with their luminance and two filter coefficients, which the
 * callback uses to change the row in place. Without a face mask the vector kernels go first and
 * the one-pixel loop finishes the run; with one, that loop does every pixel, because the gain then
 * varies across the row.
 */
#include "engine/ops/detail/relief.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace relief_detail {

// N pixels a vector (V = F4 or F8), each with the one-pixel steps below; a
// pixel whose amount is 0 keeps its values. Returns how many pixels.
template <class V>
ARL_SIMD_INLINE int reliefV(float* row, const float* lum, const float* ma, const float* mb, int n, float k) {
    constexpr int N = int(sizeof(V) / sizeof(float));
    auto charge = [](const float* s) {
        V v;
        std::memcpy(&v, s, sizeof v);
        return v;
    };
    const V zero = V{} + 0.f, un = V{} + 1.f, kk = V{} + k;
    int j = 0;
    for (; j + N <= n; j += N) {
        const V p = charge(lum + j), a4 = charge(ma + j);
        // a4 * p + mb is the smoothed luminance, and 1 - a4 weakens what is left after subtracting
        // it. With p = 0.5, a4 = 0.2 and mb = 0.36 the smooth value is 0.46, the detail 0.04, and
        // 0.032 remains before the gain.
        const V amt = kk * ((un - a4) * (p - (a4 * p + charge(mb + j))));
        const auto change = amt != zero;
        float* q = row + 3 * j;
        V c[3];
        simd::chargerRvb(q, c[0], c[1], c[2]);
        for (V& v : c) {
            const V w = v + amt;
            // The floor at 0 is for changed lanes only, as in the one-pixel loop, which skips a
            // zero amount before its std::max.
            v = simd::select<V>(change, simd::select<V>(w < zero, zero, w), v);
        }
        simd::rangerRvb(q, c[0], c[1], c[2]);
    }
    return j;
}

int reliefF4(float* row, const float* lum, const float* ma, const float* mb, int n, float k) {
    return reliefV<simd::F4>(row, lum, ma, mb, n, k);
}

ARL_SIMD_AVX2 int reliefF8(float* row, const float* lum, const float* ma, const float* mb, int n, float k) {
    return reliefV<simd::F8>(row, lum, ma, mb, n, k);
}

}  // namespace relief_detail

bool reliefNeutre(const ReliefSettings& r) { return !std::isfinite(r.force) || r.force == 0; }

void appliquerRelief(ImageF32& image, const ReliefSettings& r, const RasterMaskData& faces,
                     const CancelToken* cancel) {
    if (reliefNeutre(r)) return;
    const int W = image.width, H = image.height;
    if (W <= 2 || H <= 2 || image.data.size() != std::size_t(W) * H * 3) return;
    // Force 100 gives 1.5 and force -50 gives -0.5; at -1 the whole attenuated detail is taken
    // away.
    float k = float(std::clamp(r.force, -100.0, 100.0) / 100.0);
    if (k > 0) k *= 1.5f;
    const bool epargne = r.epargnerVisages && faces.width >= 1 && faces.height >= 1 && !faces.weights.empty() &&
                         faces.weights.size() == std::size_t(faces.width) * faces.height;
    const RasterEchantillonneur ech(faces);
    using namespace relief_detail;
    const bool huit = simd::niveau() >= simd::Niveau::avx2;
    // The detail of each pixel is used as soon as the filter delivers it:
    // each row comes with its luminance as it was before any change.
    fluxDetailImage(
        image, rayonRelief(std::max(W, H)), cancel,
        [&](int y, int c0, int n, const float* lum, const float* ma, const float* mb) {
            float* row = image.row(y) + std::size_t(c0) * 3;
            int j = 0;
            if (!epargne) {
                if (huit) j = reliefF8(row, lum, ma, mb, n, k);
                j += reliefF4(row + 3 * j, lum + j, ma + j, mb + j, n - j, k);
            }
            for (; j < n; ++j) {
                float a = k;
                // The mask is read at the pixel's centre in 0..1 coordinates, so its size may
                // differ from the image's; weight 1 cancels the change.
                if (epargne) a *= 1.f - ech((float(c0 + j) + 0.5f) / float(W), (float(y) + 0.5f) / float(H));
                a *= detailDe(lum[j], ma[j], mb[j]);
                if (a == 0.f) continue;
                for (int c = 0; c < 3; ++c) row[3 * j + c] = std::max(row[3 * j + c] + a, 0.f);
            }
        });
}

}  // namespace vantorel::engine::ops
