/*
 * Builds a mask of strong luminance edges and uses it to desaturate pixels of one hue range in
 * place. Row-parallel stages hand planes to one another: luma, edge strength, its maximum along
 * rows, then down columns. Each stage must be finished over the whole image before the next
 * starts, since the edge and column passes read rows that other workers may have written. The last
 * stage reads only the mask and the pixel itself, so it can overwrite the image as it goes.
 */
#include "engine/ops/detail/defringe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/plane_pool.h"

namespace vantorel::engine::ops {

namespace {

float defringeLuma(const float* px) { return couleur::luma(px[0], px[1], px[2]); }

}  // namespace

void applyDefringe(ImageF32& image, const Defringe& d) {
    const int w = image.width, h = image.height;
    if (!(d.amount > 0.0) || w < 3 || h < 3) return;
    const float k = static_cast<float>(std::min(d.amount, 100.0)) / 100.0f;
    // fmod keeps the sign, so -400 becomes -40 here and 320 after the next line.
    double hue = std::isfinite(d.hueDeg) ? std::fmod(d.hueDeg, 360.0) : 0.0;
    if (hue < 0.0) hue += 360.0;
    const float h0 = static_cast<float>(hue);

    const std::size_t n = static_cast<std::size_t>(w) * h;
    PlanEmprunte Lp(n), Ep(n), Hmp(n), Mp(n);
    float* const L = Lp.data();
    float* const E = Ep.data();
    float* const Hm = Hmp.data();
    float* const M = Mp.data();
    parallelForRows(h, [&](int y0, int y1) {
        for (std::size_t i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w; ++i)
            L[i] = defringeLuma(image.data.data() + 3 * i);
    });
    // Sobel on the inner pixels; the border keeps E = 0.
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (y == 0 || y == h - 1) {
                // The maximum passes read the border too, so it has to be written even though
                // Sobel never reaches it.
                std::fill(E + static_cast<std::size_t>(y) * w, E + static_cast<std::size_t>(y + 1) * w, 0.0f);
            } else {
                E[static_cast<std::size_t>(y) * w] = 0.0f;
                E[static_cast<std::size_t>(y) * w + w - 1] = 0.0f;
            }
        for (int y = std::max(y0, 1); y < std::min(y1, h - 1); ++y) {
            const float* up = L + static_cast<std::size_t>(y - 1) * w;
            const float* mid = L + static_cast<std::size_t>(y) * w;
            const float* dn = L + static_cast<std::size_t>(y + 1) * w;
            float* e = E + static_cast<std::size_t>(y) * w;
            for (int x = 1; x < w - 1; ++x) {
                const float gx = (up[x + 1] + 2.0f * mid[x + 1] + dn[x + 1]) - (up[x - 1] + 2.0f * mid[x - 1] + dn[x - 1]);
                const float gy = (dn[x - 1] + 2.0f * dn[x] + dn[x + 1]) - (up[x - 1] + 2.0f * up[x] + up[x + 1]);
                // The factor 0.25 undoes the Sobel weights: a straight vertical edge with a step
                // of 0.15 gives gx = 0.6 and g = 0.15, which the next line maps to 0.5. Steps up
                // to 0.1 count as no edge, 0.2 and above as a full one.
                const float g = std::sqrt(gx * gx + gy * gy) * 0.25f;
                e[x] = std::isfinite(g) ? std::clamp((g - 0.1f) / 0.1f, 0.0f, 1.0f) : 0.0f;
            }
        }
    });
    // 7 x 7 maximum, horizontal then vertical.
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* e = E + static_cast<std::size_t>(y) * w;
            float* o = Hm + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                float m = 0.0f;
                for (int j = std::max(x - 3, 0); j <= std::min(x + 3, w - 1); ++j) m = std::max(m, e[j]);
                o[x] = m;
            }
        }
    });
    // The column maximum of the row maxima equals the maximum over the whole square, with at most
    // 7 + 7 reads per pixel instead of 49.
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* o = M + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) o[x] = 0.0f;
            for (int j = std::max(y - 3, 0); j <= std::min(y + 3, h - 1); ++j) {
                const float* src = Hm + static_cast<std::size_t>(j) * w;
                for (int x = 0; x < w; ++x) o[x] = std::max(o[x], src[x]);
            }
        }
    });
    parallelForRows(h, [&](int y0, int y1) {
        for (std::size_t i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w; ++i) {
            const float m = M[i];
            if (!(m > 0.0f)) continue;
            float* px = image.data.data() + 3 * i;
            if (!std::isfinite(px[0]) || !std::isfinite(px[1]) || !std::isfinite(px[2])) continue;
            float hsl[3];
            couleur::rgbToHsl(px, hsl);
            if (!(hsl[1] > 0.02f)) continue;
            float delta = std::fabs(hsl[0] - h0);
            // Hue is circular: 350 against 10 differs by 340, which becomes 20.
            if (delta > 180.0f) delta = 360.0f - delta;
            if (!(delta < 45.0f)) continue;
            const float v = 1.0f - delta / 45.0f;
            // At 22.5 degrees from the fringe hue v = 0.5 and the smooth curve gives 0.5; with m =
            // 1 and amount 50 the weight is 0.25.
            const float wgt = std::clamp(v * v * (3.0f - 2.0f * v) * (m * k), 0.0f, 1.0f);
            // Zero weight has to skip, because the clamp below would still clip a pixel outside
            // [0, 1].
            if (!(wgt > 0.0f)) continue;
            const float y = defringeLuma(px);
            for (int c = 0; c < 3; ++c) px[c] = std::clamp(px[c] + (y - px[c]) * wgt, 0.0f, 1.0f);
        }
    });
}

}  // namespace vantorel::engine::ops
