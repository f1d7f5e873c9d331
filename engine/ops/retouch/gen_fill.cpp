#include "engine/ops/retouch/gen_fill.h"

#include <algorithm>
#include <cmath>

#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

void applyGenFills(ImageF32& image, const std::vector<GenFillSettings>& fills, const CancelToken* cancel) {
    const int W = image.width, H = image.height;
    if (fills.empty() || W < 1 || H < 1) return;
    for (const GenFillSettings& g : fills) {
        if (cancelRequested(cancel)) return;
        if (!genFillUtilisable(g)) continue;
        const double left = g.wx * W, s = g.ws * W, top = g.wy * H;
        const int x0 = int(std::max(std::floor(left), 0.0));
        const int x1 = int(std::min(std::ceil(left + s), double(W)));
        const int y0 = int(std::max(std::floor(top), 0.0));
        const int y1 = int(std::min(std::ceil(top + s), double(H)));
        if (x1 <= x0 || y1 <= y0) continue;
        const bool sansMasque = g.mask.width < 1 || g.mask.height < 1 || g.mask.weights.empty();
        const int side = int(g.side);
        const float cote = float(side - 1);
        const uint8_t* px = g.px.data();
        for (int y = y0; y < y1; ++y) {
            if (cancelRequested(cancel)) return;
            const float v = float((y + 0.5 - top) / s);
            if (!(v >= 0.f && v < 1.f)) continue;
            const float fy = std::clamp(v * float(side) - 0.5f, 0.f, cote);
            const int iy0 = int(std::floor(fy)), iy1 = std::min(iy0 + 1, side - 1);
            const float ty = fy - float(iy0);
            float* ligne = image.row(y);
            for (int x = x0; x < x1; ++x) {
                const float u = float((x + 0.5 - left) / s);
                if (!(u >= 0.f && u < 1.f)) continue;
                const float m = sansMasque ? 1.f : sampleRasterMask(g.mask, u, v);
                if (!(m > 0.f)) continue;
                const float fx = std::clamp(u * float(side) - 0.5f, 0.f, cote);
                const int ix0 = int(std::floor(fx)), ix1 = std::min(ix0 + 1, side - 1);
                const float tx = fx - float(ix0);
                const uint8_t* a = px + (std::size_t(iy0) * side + ix0) * 3;
                const uint8_t* b = px + (std::size_t(iy0) * side + ix1) * 3;
                const uint8_t* c = px + (std::size_t(iy1) * side + ix0) * 3;
                const uint8_t* d = px + (std::size_t(iy1) * side + ix1) * 3;
                float* p = ligne + std::size_t(x) * 3;
                for (int k = 0; k < 3; ++k) {
                    const float haut = float(a[k]) + (float(b[k]) - float(a[k])) * tx;
                    const float bas = float(c[k]) + (float(d[k]) - float(c[k])) * tx;
                    const float patch = (haut + (bas - haut) * ty) / 255.f;
                    p[k] = m >= 1.f ? patch : p[k] + (patch - p[k]) * m;
                }
            }
        }
    }
}

}  // namespace vantorel::engine::ops
