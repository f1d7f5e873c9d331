#include "engine/ops/relief.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"

namespace vantorel::engine::ops {

void appliquerRelief(ImageF32& image, const ReliefSettings& r, const RasterMaskData& faces,
                     const volatile bool* cancel) {
    if (!std::isfinite(r.force) || r.force == 0) return;
    const int W = image.width, H = image.height;
    if (W <= 2 || H <= 2 || image.data.size() != std::size_t(W) * H * 3) return;
    float k = float(std::clamp(r.force, -100.0, 100.0) / 100.0);
    if (k > 0) k *= 1.5f;
    const std::vector<float> detail =
        detailAttenue(planLuminance(image), W, H, rayonRelief(std::max(W, H)), 0.0016f, cancel);
    if (detail.empty() || (cancel && *cancel)) return;
    const bool epargne = r.epargnerVisages && faces.width >= 1 && faces.height >= 1 && !faces.weights.empty() &&
                         faces.weights.size() == std::size_t(faces.width) * faces.height;
    const RasterEchantillonneur ech(faces);
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            const float* d = detail.data() + std::size_t(y) * W;
            for (int x = 0; x < W; ++x) {
                float a = k;
                if (epargne) a *= 1.f - ech((float(x) + 0.5f) / float(W), (float(y) + 0.5f) / float(H));
                a *= d[x];
                if (a == 0.f) continue;
                for (int c = 0; c < 3; ++c) row[3 * x + c] = std::max(row[3 * x + c] + a, 0.f);
            }
        }
    };
    if (H > 1) parallelForRowsImpl(H, corps);
    else corps(0, H);
}

}  // namespace vantorel::engine::ops
