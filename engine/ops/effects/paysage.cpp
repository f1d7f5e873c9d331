#include "engine/ops/effects/paysage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace paysage_detail {

inline float lissePaysage(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline float lumaPaysage(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

bool masqueValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * m.height;
}

float force(double v, bool valide) {
    if (!valide || !std::isfinite(v)) return 0.f;
    return float(std::clamp(v, 0.0, 100.0) / 100.0);
}

// Four pixels at a time: every lane takes the scalar code's single-precision
// steps in the same order, selects standing for its branches (std::max,
// std::min and std::clamp keep their comparison order).
using simd::F4;
using simd::blend;
using simd::splat;

inline F4 maxP(F4 a, F4 b) { return blend(a < b, b, a); }
inline F4 minP(F4 a, F4 b) { return blend(b < a, b, a); }
inline F4 clampP(F4 v, float lo, float hi) { return blend(v < splat(lo), splat(lo), blend(splat(hi) < v, splat(hi), v)); }
inline F4 lisseP(F4 t) {
    t = clampP(t, 0.f, 1.f);
    return t * t * (splat(3.f) - splat(2.f) * t);
}
inline F4 lumaP4(F4 r, F4 g, F4 b) { return couleur::luma(r, g, b); }

F4 vertJaune4(F4 r, F4 g, F4 b) {
    const F4 mx = maxP(maxP(r, g), b), mn = minP(minP(r, g), b);
    const F4 c = mx - mn;
    // One division: each lane divides the numerator of the branch it takes.
    const auto rouge = mx == r, vert = mx == g;
    const F4 q = blend(rouge, g - b, blend(vert, b - r, r - g)) / c;
    F4 x = q + splat(6.f);
    F4 m6 = blend(x >= splat(6.f), x - splat(6.f), x);
    for (int j = 0; j < simd::kLanes; ++j)
        if (!(x[j] >= 0.f && x[j] < 12.f)) m6[j] = std::fmod(x[j], 6.f);
    const F4 hA = splat(60.f) * m6;
    const F4 hB = splat(60.f) * (q + splat(2.f));
    const F4 hC = splat(60.f) * (q + splat(4.f));
    const F4 h = blend(rouge, hA, blend(vert, hB, hC));
    const F4 w = lisseP((h - splat(40.f)) / splat(20.f)) * (splat(1.f) - lisseP((h - splat(150.f)) / splat(20.f)));
    return blend(c > splat(1e-6f), w, splat(0.f));
}

}  // namespace paysage_detail

float poidsVertJaune(const float* p) {
    using namespace paysage_detail;
    const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    const float c = mx - mn;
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

void appliquerPaysage(ImageF32& image, const PaysageSettings& p, const CancelToken* cancel) {
    using namespace paysage_detail;
    auto present = [](const RasterMaskData& m) { return m.width >= 1 && m.height >= 1 && !m.weights.empty(); };
    if (!((p.ciel > 0 && present(p.masqueCiel)) || (p.vegetation > 0 && present(p.masqueVegetation)) ||
          p.heureDoree > 0))
        return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * H * 3) return;
    const float sCiel = force(p.ciel, masqueValide(p.masqueCiel));
    const float sVeg = force(p.vegetation, masqueValide(p.masqueVegetation));
    const float sDore = std::isfinite(p.heureDoree) ? lissePaysage(float(std::clamp(p.heureDoree, 0.0, 100.0) / 100.0))
                                                    : 0.f;
    const RasterEchantillonneur ciel(p.masqueCiel), veg(p.masqueVegetation);
    // Four pixels; mc and mv hold their sky and vegetation weights (when
    // used), detail (null when unused) their detail.
    auto quatre = [&](float* q, const float* mc, const float* mv, const float* detail) {
        F4 R = {q[0], q[3], q[6], q[9]}, G = {q[1], q[4], q[7], q[10]}, B = {q[2], q[5], q[8], q[11]};
        const F4 zero = splat(0.f), un = splat(1.f);
        if (sCiel > 0.f) {
            const F4 m = simd::load(mc);
            if (m[0] > 0.f || m[1] > 0.f || m[2] > 0.f || m[3] > 0.f) {
                const F4 Y = lumaP4(R, G, B);
                const F4 b = clampP((B - maxP(R, G)) / maxP(B, splat(1e-4f)) * splat(3.f), 0.f, 1.f);
                const F4 fq = un + splat(0.5f * sCiel) * b;
                const F4 e = blend(Y > splat(0.7f),
                                   (Y - splat(0.7f)) * splat(0.35f) * splat(sCiel) * lisseP((Y - splat(0.7f)) / splat(0.3f)),
                                   zero);
                const F4 Yp = maxP(Y - splat(0.3f * sCiel) * Y * (un - minP(Y, un)) - e, zero);
                const F4 ratio = blend(Y > splat(1e-6f), Yp / Y, un);
                const auto act = m > zero;
                const auto bleu = b > zero;
                for (F4* c : {&R, &G, &B}) {
                    const F4 cible = blend(bleu, Yp + (*c * ratio - Yp) * fq, *c * ratio);
                    *c = blend(act, *c + m * (cible - *c), *c);
                }
            }
        }
        if (sVeg > 0.f) {
            const F4 m = simd::load(mv);
            if (m[0] > 0.f || m[1] > 0.f || m[2] > 0.f || m[3] > 0.f) {
                const F4 Y = lumaP4(R, G, B);
                const F4 g = vertJaune4(R, G, B);
                const auto vert = g > zero;
                const F4 f = un + splat(0.6f * sVeg) * g;
                const auto act = m > zero;
                const F4 d = detail ? splat(0.8f * sVeg) * simd::load(detail) : zero;
                for (F4* c : {&R, &G, &B}) {
                    F4 cible = blend(vert, Y + (*c - Y) * f, *c);
                    if (detail) cible = cible + d;
                    *c = blend(act, maxP(*c + m * (cible - *c), zero), *c);
                }
            }
        }
        if (sDore > 0.f) {
            const F4 k = splat(sDore) * lisseP((lumaP4(R, G, B) - splat(0.05f)) / splat(0.8f));
            const auto act = k > zero;
            R = blend(act, R * (un + splat(0.14f) * k), R);
            G = blend(act, G * (un + splat(0.03f) * k), G);
            B = blend(act, B * (un - splat(0.2f) * k), B);
        }
        for (int j = 0; j < simd::kLanes; ++j) q[3 * j] = R[j], q[3 * j + 1] = G[j], q[3 * j + 2] = B[j];
    };
    // Pixels [x0, x1) of row y, at most kBloc; detail (null when unused)
    // holds their detail.
    constexpr int kBloc = 256;
    auto bloc = [&](int y, int x0, int x1, const float* detail) {
        float* row = image.row(y);
        const float v = (float(y) + 0.5f) / float(H);
        float mc[kBloc], mv[kBloc];
        if (sCiel > 0.f) ciel.ligne(x0, x1 - x0, W, v, mc);
        if (sVeg > 0.f) veg.ligne(x0, x1 - x0, W, v, mv);
        const int debut = x0;
        for (; x0 + simd::kLanes <= x1; x0 += simd::kLanes, detail = detail ? detail + simd::kLanes : nullptr)
            quatre(row + 3 * x0, mc + (x0 - debut), mv + (x0 - debut), detail);
        for (int x = x0; x < x1; ++x) {
            float* q = row + 3 * x;
            if (sCiel > 0.f) {
                const float m = mc[x - debut];
                if (m > 0.f) {
                    const float Y = lumaPaysage(q);
                    const float b = std::clamp((q[2] - std::max(q[0], q[1])) / std::max(q[2], 1e-4f) * 3.f, 0.f, 1.f);
                    const float fq = 1.f + 0.5f * sCiel * b;
                    const float e = Y > 0.7f ? (Y - 0.7f) * 0.35f * sCiel * lissePaysage((Y - 0.7f) / 0.3f) : 0.f;
                    const float Yp = std::max(Y - 0.3f * sCiel * Y * (1.f - std::min(Y, 1.f)) - e, 0.f);
                    const float ratio = Y > 1e-6f ? Yp / Y : 1.f;
                    for (int c = 0; c < 3; ++c) {
                        const float cible = b > 0.f ? Yp + (q[c] * ratio - Yp) * fq : q[c] * ratio;
                        q[c] = q[c] + m * (cible - q[c]);
                    }
                }
            }
            if (sVeg > 0.f) {
                const float m = mv[x - debut];
                if (m > 0.f) {
                    const float Y = lumaPaysage(q);
                    const float g = poidsVertJaune(q);
                    float cible[3] = {q[0], q[1], q[2]};
                    if (g > 0.f)
                        for (int c = 0; c < 3; ++c) cible[c] = Y + (q[c] - Y) * (1.f + 0.6f * sVeg * g);
                    if (detail) {
                        const float d = 0.8f * sVeg * detail[x - x0];
                        for (float& t : cible) t += d;
                    }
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
    auto pixels = [&](int y, int x0, int x1, const float* detail) {
        for (; x0 < x1; x0 += kBloc, detail = detail ? detail + kBloc : nullptr)
            bloc(y, x0, std::min(x1, x0 + kBloc), detail);
    };
    if (sVeg > 0.f && W > 2 && H > 2) {
        // The vegetation's detail, used as soon as the filter delivers it:
        // the luminance of a row is read again before the row changes.
        fluxDetailImage(image, rayonRelief(std::max(W, H)), cancel,
                        [&](int y, int c0, int n, const float* lum, const float* ma, const float* mb) {
                            float d[kLargeurDetail];
                            for (int j = 0; j < n; ++j) d[j] = detailDe(lum[j], ma[j], mb[j]);
                            pixels(y, c0, c0 + n, d);
                        });
        return;
    }
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) pixels(y, 0, W, nullptr);
    };
    parallelForRows(H, corps);
}

}  // namespace vantorel::engine::ops
