#include "engine/ops/detail/relief.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

void appliquerRelief(ImageF32& image, const ReliefSettings& r, const RasterMaskData& faces,
                     const CancelToken* cancel) {
    if (!std::isfinite(r.force) || r.force == 0) return;
    const int W = image.width, H = image.height;
    if (W <= 2 || H <= 2 || image.data.size() != std::size_t(W) * H * 3) return;
    float k = float(std::clamp(r.force, -100.0, 100.0) / 100.0);
    if (k > 0) k *= 1.5f;
    const bool epargne = r.epargnerVisages && faces.width >= 1 && faces.height >= 1 && !faces.weights.empty() &&
                         faces.weights.size() == std::size_t(faces.width) * faces.height;
    const RasterEchantillonneur ech(faces);
    // The detail of each pixel is used as soon as the filter delivers it:
    // the luminance of a row is read again before the row changes.
    fluxDetailImage(
        image, rayonRelief(std::max(W, H)), cancel,
        [&](int y, int c0, int n, const float* lum, const float* ma, const float* mb) {
            float* row = image.row(y) + std::size_t(c0) * 3;
            int j = 0;
            if (!epargne) {
                // Four pixels a vector, each with the scalar steps below; a
                // pixel whose amount is 0 keeps its values.
                using namespace simd;
                const F4 zero = splat(0.f), un = splat(1.f), kk = splat(k);
                for (; j + kLanes <= n; j += kLanes) {
                    const F4 p = load(lum + j), a4 = load(ma + j);
                    const F4 amt = kk * ((un - a4) * (p - (a4 * p + load(mb + j))));
                    const auto change = amt != zero;
                    float* q = row + 3 * j;
                    for (int c = 0; c < 3; ++c) {
                        const F4 v = {q[c], q[3 + c], q[6 + c], q[9 + c]};
                        const F4 w = v + amt;
                        const F4 o = blend(change, blend(w < zero, zero, w), v);
                        q[c] = o[0], q[3 + c] = o[1], q[6 + c] = o[2], q[9 + c] = o[3];
                    }
                }
            }
            for (; j < n; ++j) {
                float a = k;
                if (epargne) a *= 1.f - ech((float(c0 + j) + 0.5f) / float(W), (float(y) + 0.5f) / float(H));
                a *= detailDe(lum[j], ma[j], mb[j]);
                if (a == 0.f) continue;
                for (int c = 0; c < 3; ++c) row[3 * j + c] = std::max(row[3 * j + c] + a, 0.f);
            }
        });
}

}  // namespace vantorel::engine::ops
