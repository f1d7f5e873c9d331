/*
 * Adjusts an interleaved RGB float image in place with up to three effects applied pixel by pixel:
 * a masked one that darkens the sky and strengthens blues, a masked one that saturates
 * yellow-greens and adds local detail, and an unmasked warm tint. appliquerPaysage turns the
 * settings into strengths, builds one sampler per mask, then runs a single pixel lambda either on
 * the row pieces the detail filter delivers or on plain parallel rows. Each effect reads the pixel
 * as the previous one left it, so their order is part of the result.
 */
#include "engine/ops/paysage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/ops/raster_mask.h"

namespace vantorel::engine::ops {

namespace paysage_detail {

inline float lissePaysage(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline float lumaPaysage(const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; }

// The weight count must match the dimensions exactly; the cast makes the product a std::size_t, so
// large masks do not overflow int.
bool masqueValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * m.height;
}

// An invalid mask or a non-finite setting gives 0, which switches the effect off in the pixel
// loop. Otherwise 0 to 100 maps linearly to 0 to 1, and negative values count as 0.
float force(double v, bool valide) {
    if (!valide || !std::isfinite(v)) return 0.f;
    return float(std::clamp(v, 0.0, 100.0) / 100.0);
}

}  // namespace paysage_detail

// Computes the hue in degrees, then a weight that rises from 40 to 60, stays at 1 up to 150 and
// falls to 0 at 170. For (0.5, 1, 0) green is the maximum and c = 1, so h = 60 * (-0.5 + 2) = 90
// and the weight is 1.
float poidsVertJaune(const float* p) {
    using namespace paysage_detail;
    const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    const float c = mx - mn;
    // Greys have no hue and would divide by zero below; the negated test also catches a NaN
    // spread.
    if (!(c > 1e-6f)) return 0.f;
    float h;
    if (mx == p[0]) {
        // std::fmod(x, 6): on [0, 12) the subtraction is exact.
        const float x = (p[1] - p[2]) / c + 6.f;
        h = 60.f * (x >= 0.f && x < 12.f ? (x >= 6.f ? x - 6.f : x) : std::fmod(x, 6.f));
    }
    else if (mx == p[1]) h = 60.f * ((p[2] - p[0]) / c + 2.f);
    else h = 60.f * ((p[0] - p[1]) / c + 4.f);
    return lissePaysage((h - 40.f) / 20.f) * (1.f - lissePaysage((h - 150.f) / 20.f));
}

void appliquerPaysage(ImageF32& image, const PaysageSettings& p, const volatile bool* cancel) {
    using namespace paysage_detail;
    auto present = [](const RasterMaskData& m) { return m.width >= 1 && m.height >= 1 && !m.weights.empty(); };
    if (!((p.ciel > 0 && present(p.masqueCiel)) || (p.vegetation > 0 && present(p.masqueVegetation)) ||
          p.heureDoree > 0))
        return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * H * 3) return;
    const float sCiel = force(p.ciel, masqueValide(p.masqueCiel));
    const float sVeg = force(p.vegetation, masqueValide(p.masqueVegetation));
    // The slider passes through the smoothstep, so it is not linear: 25 gives about 0.16, 50 gives
    // 0.5.
    const float sDore = std::isfinite(p.heureDoree) ? lissePaysage(float(std::clamp(p.heureDoree, 0.0, 100.0) / 100.0))
                                                    : 0.f;
    const RasterEchantillonneur ciel(p.masqueCiel), veg(p.masqueVegetation);
    // Pixels [x0, x1) of row y; detail (null when unused) holds their detail.
    auto pixels = [&](int y, int x0, int x1, const float* detail) {
        float* row = image.row(y);
        const float v = (float(y) + 0.5f) / float(H);
        for (int x = x0; x < x1; ++x) {
            float* q = row + 3 * x;
            const float u = (float(x) + 0.5f) / float(W);
            if (sCiel > 0.f) {
                const float m = ciel(u, v);
                if (m > 0.f) {
                    const float Y = lumaPaysage(q);
                    // Blue's lead over the stronger of the other two channels, relative to blue; a
                    // lead of one third already gives 1. For (0.4, 0.5, 0.6) it is 0.1 / 0.6 * 3 =
                    // 0.5.
                    const float b = std::clamp((q[2] - std::max(q[0], q[1])) / std::max(q[2], 1e-4f) * 3.f, 0.f, 1.f);
                    const float fq = 1.f + 0.5f * sCiel * b;
                    const float e = Y > 0.7f ? (Y - 0.7f) * 0.35f * sCiel * lissePaysage((Y - 0.7f) / 0.3f) : 0.f;
                    // Midtones lose the most: at full strength Y = 0.5 becomes 0.5 - 0.3 * 0.5 *
                    // 0.5 = 0.425. The min stops values above 1 from turning the loss into a gain.
                    const float Yp = std::max(Y - 0.3f * sCiel * Y * (1.f - std::min(Y, 1.f)) - e, 0.f);
                    const float ratio = Y > 1e-6f ? Yp / Y : 1.f;
                    for (int c = 0; c < 3; ++c) {
                        // After scaling by ratio the pixel's luminance is Yp, so stretching the
                        // channels around Yp changes saturation but not luminance.
                        const float cible = b > 0.f ? Yp + (q[c] * ratio - Yp) * fq : q[c] * ratio;
                        q[c] = q[c] + m * (cible - q[c]);
                    }
                }
            }
            if (sVeg > 0.f) {
                const float m = veg(u, v);
                if (m > 0.f) {
                    const float Y = lumaPaysage(q);
                    const float g = poidsVertJaune(q);
                    float cible[3] = {q[0], q[1], q[2]};
                    if (g > 0.f)
                        for (int c = 0; c < 3; ++c) cible[c] = Y + (q[c] - Y) * (1.f + 0.6f * sVeg * g);
                    // Images with 2 rows or columns or fewer take the path without detail and get
                    // the saturation change only.
                    if (detail) {
                        const float d = 0.8f * sVeg * detail[x - x0];
                        for (float& t : cible) t += d;
                    }
                    // Negative detail can push a dark channel below 0, hence the floor; there is
                    // no upper limit.
                    for (int c = 0; c < 3; ++c) q[c] = std::max(q[c] + m * (cible[c] - q[c]), 0.f);
                }
            }
            if (sDore > 0.f) {
                const float k = sDore * lissePaysage((lumaPaysage(q) - 0.05f) / 0.8f);
                if (k > 0.f) {
                    q[0] *= 1.f + 0.14f * k;
                    q[1] *= 1.f + 0.03f * k;
                    q[2] *= 1.f - 0.2f * k;
                }
            }
        }
    };
    if (sVeg > 0.f && W > 2 && H > 2) {
        // The vegetation's detail, used as soon as the filter delivers it:
        // the luminance of a row is read again before the row changes.
        fluxDetailAttenue(
            W, H, rayonRelief(std::max(W, H)), 0.0016f, cancel,
            [&](int y, int, float* tampon) -> const float* {
                luminanceLigne(image.row(y), W, tampon);
                return tampon;
            },
            [&](int y, int c0, int n, const float* ma, const float* mb) {
                // A delivered piece must hold at most kLargeurDetail pixels, the size of this
                // stack buffer.
                float d[kLargeurDetail];
                luminanceLigne(image.row(y) + std::size_t(c0) * 3, n, d);
                for (int j = 0; j < n; ++j) d[j] = detailDe(d[j], ma[j], mb[j]);
                pixels(y, c0, c0 + n, d);
            });
        return;
    }
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) pixels(y, 0, W, nullptr);
    };
    if (H > 1) parallelForRowsImpl(H, corps);
    else corps(0, H);
}

}  // namespace vantorel::engine::ops
