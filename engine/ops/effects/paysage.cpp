/*
 * Each pixel goes through up to three changes in a fixed order: sky darkening and enrichment,
 * vegetation saturation and detail, then golden warmth, each working on the colour the previous
 * one left. appliquerPaysage turns the settings into strengths from 0 to 1, and a strength of 0
 * switches its step off. Rows are cut into blocks of at most 256 pixels, for which the mask
 * weights are sampled once; eight-lane code, four-lane code and a scalar loop then share the
 * block. The scalar loop and Voies::pixels hold the same formulas, so a change to one must be made
 * in the other. With vegetation active, blocks are driven by the detail filter as it delivers
 * spans; otherwise by parallel rows.
 */
#include "engine/ops/effects/paysage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace paysage_detail {

// Smoothstep: flat at both ends, so ramps built on it join without a visible edge. 0.25 gives
// 0.0625 * 2.5 = 0.156, and 0.5 gives 0.5. A NaN passes through the clamp and comes out as NaN.
inline float lissePaysage(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline float lumaPaysage(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

// Requires exactly one weight per mask pixel, which is stricter than the presence test in
// paysageNeutre. The width is widened to size_t before the product so that it cannot overflow int.
bool masqueValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * m.height;
}

// Slider value to 0..1. An unusable mask or a non-finite value gives 0, and the effects run only
// under a "> 0" test, so the mask is then not sampled.
float force(double v, bool valide) {
    if (!valide || !std::isfinite(v)) return 0.f;
    return float(std::clamp(v, 0.0, 100.0) / 100.0);
}

// Four or eight pixels at a time (V = F4 or F8): every lane takes the
// scalar code's single-precision steps in the same order, selects standing
// for its branches (std::max, std::min and std::clamp keep their comparison
// order): the same bits whatever the lane count.
using simd::F4;

namespace cv = couleur::simdv;

template <class V>
struct Voies {
    using M = decltype(V{} < V{});
    static constexpr int N = int(sizeof(V) / sizeof(float));
    static ARL_SIMD_INLINE V sel(M m, V a, V b) { return simd::select<V>(m, a, b); }
    static ARL_SIMD_INLINE V sp(float v) { return V{} + v; }
    // The low bound is tested first and each test is false for NaN, so a NaN lane comes through
    // unchanged, as with std::clamp.
    static ARL_SIMD_INLINE V clampP(V v, float lo, float hi) { return sel(v < sp(lo), sp(lo), sel(sp(hi) < v, sp(hi), v)); }
    static ARL_SIMD_INLINE V lisseP(V t) {
        t = clampP(t, 0.f, 1.f);
        return t * t * (sp(3.f) - sp(2.f) * t);
    }
    static ARL_SIMD_INLINE V charge(const float* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static ARL_SIMD_INLINE bool unPositif(V m) { return simd::unVrai(m > 0.f); }

    // Lane form of poidsVertJaune: all three hue sectors are computed and the selects keep one,
    // red winning ties, then green, as in the scalar if chain.
    static ARL_SIMD_INLINE V vertJaune(V r, V g, V b) {
        const V mx = cv::maxOf(cv::maxOf(r, g), b), mn = cv::minOf(cv::minOf(r, g), b);
        // May be 0 on a grey lane; the division below then yields NaN there, which the last select
        // replaces by 0.
        const V c = mx - mn;
        // One division: each lane divides the numerator of the branch it takes.
        const M rouge = mx == r, vert = mx == g;
        const V q = sel(rouge, g - b, sel(vert, b - r, r - g)) / c;
        // In the red sector q lies in -1..1, so adding 6 makes it positive before the wrap: q =
        // -0.5 gives 5.5, hence 330 degrees, and q = 0.5 gives 6.5, wrapped to 0.5, hence 30
        // degrees.
        const V x = q + sp(6.f);
        V m6 = sel(x >= sp(6.f), x - sp(6.f), x);
        // Outside [0, 12) (a flat or non-finite pixel) the library's fmod.
        const M dedans = (x >= sp(0.f)) & (x < sp(12.f));
        if (!simd::tousVrais(dedans))
            for (int j = 0; j < N; ++j)
                if (!dedans[j]) m6[j] = std::fmod(x[j], 6.f);
        const V hA = sp(60.f) * m6;
        const V hB = sp(60.f) * (q + sp(2.f));
        const V hC = sp(60.f) * (q + sp(4.f));
        const V h = sel(rouge, hA, sel(vert, hB, hC));
        const V w = lisseP((h - sp(40.f)) / sp(20.f)) * (sp(1.f) - lisseP((h - sp(150.f)) / sp(20.f)));
        return sel(c > sp(1e-6f), w, sp(0.f));
    }

    // N pixels at q; mc and mv hold their sky and vegetation weights (when
    // used), detail (null when unused) their detail.
    static ARL_SIMD_INLINE void pixels(float* q, const float* mc, const float* mv, const float* detail, float sCiel,
                                       float sVeg, float sDore) {
        V R, G, B;
        simd::chargerRvb(q, R, G, B);
        const V zero = sp(0.f), un = sp(1.f);
        if (sCiel > 0.f) {
            // Must stay under the strength test: the caller leaves this buffer uninitialised when
            // the sky is off.
            const V m = charge(mc);
            if (unPositif(m)) {
                const V Y = couleur::luma(R, G, B);
                // How far blue leads the stronger of red and green, relative to blue; a lead of
                // one third already counts as fully blue. B = 0.8 against 0.7 gives 0.125 * 3 =
                // 0.375. The floor of 1e-4 keeps black from dividing by zero.
                const V b = clampP((B - cv::maxOf(R, G)) / cv::maxOf(B, sp(1e-4f)) * sp(3.f), 0.f, 1.f);
                const V fq = un + sp(0.5f * sCiel) * b;
                // Extra darkening of bright sky, starting smoothly at 0.7: at full strength Y = 1
                // loses 0.3 * 0.35 = 0.105.
                const V e = sel(Y > sp(0.7f),
                                (Y - sp(0.7f)) * sp(0.35f) * sp(sCiel) * lisseP((Y - sp(0.7f)) / sp(0.3f)), zero);
                // The main darkening peaks in the midtones and vanishes at 0 and 1: at full
                // strength Y = 0.5 becomes 0.5 - 0.3 * 0.25 = 0.425. Capping Y at 1 in the last
                // factor keeps brighter values from being raised instead.
                const V Yp = cv::maxOf(Y - sp(0.3f * sCiel) * Y * (un - cv::minOf(Y, un)) - e, zero);
                const V ratio = sel(Y > sp(1e-6f), Yp / Y, un);
                // Lanes of weight 0 keep their exact input, as the scalar code skips those pixels;
                // blending them with 0 would still spread a non-finite target.
                const M act = m > zero;
                const M bleu = b > zero;
                for (V* c : {&R, &G, &B}) {
                    // Scaling by ratio keeps the proportions between channels; blue pixels are
                    // then also spread around Yp by up to 1.5 times.
                    const V cible = sel(bleu, Yp + (*c * ratio - Yp) * fq, *c * ratio);
                    *c = sel(act, *c + m * (cible - *c), *c);
                }
            }
        }
        if (sVeg > 0.f) {
            const V m = charge(mv);
            if (unPositif(m)) {
                // Computed afresh because the sky step may have changed the colour where both
                // masks overlap.
                const V Y = couleur::luma(R, G, B);
                const V g = vertJaune(R, G, B);
                const M vert = g > zero;
                const V f = un + sp(0.6f * sVeg) * g;
                const M act = m > zero;
                const V d = detail ? sp(0.8f * sVeg) * charge(detail) : zero;
                for (V* c : {&R, &G, &B}) {
                    // Only yellow to green hues gain saturation, but detail goes to every pixel
                    // under the mask, added equally to the three channels so that their
                    // differences stay as they were.
                    V cible = sel(vert, Y + (*c - Y) * f, *c);
                    if (detail) cible = cible + d;
                    *c = sel(act, cv::maxOf(*c + m * (cible - *c), zero), *c);
                }
            }
        }
        if (sDore > 0.f) {
            // Warmth follows brightness: none up to a luma of 0.05, full from 0.85. At k = 1 red
            // is multiplied by 1.14, green by 1.03 and blue by 0.8, with no upper clamp.
            const V k = sp(sDore) * lisseP((couleur::luma(R, G, B) - sp(0.05f)) / sp(0.8f));
            const M act = k > zero;
            R = sel(act, R * (un + sp(0.14f) * k), R);
            G = sel(act, G * (un + sp(0.03f) * k), G);
            B = sel(act, B * (un - sp(0.2f) * k), B);
        }
        simd::rangerRvb(q, R, G, B);
    }

    // Pixels [0, n) of a row piece in whole lanes; returns how many.
    static ARL_SIMD_INLINE int ligne(float* q, int n, const float* mc, const float* mv, const float* detail,
                                     float sCiel, float sVeg, float sDore) {
        int x = 0;
        for (; x + N <= n; x += N)
            pixels(q + 3 * x, mc + x, mv + x, detail ? detail + x : nullptr, sCiel, sVeg, sDore);
        return x;
    }
};

int ligneF4(float* q, int n, const float* mc, const float* mv, const float* detail, float sCiel, float sVeg,
            float sDore) {
    return Voies<F4>::ligne(q, n, mc, mv, detail, sCiel, sVeg, sDore);
}

// Call only once simd::niveau() has reported at least avx2, as appliquerPaysage does.
ARL_SIMD_AVX2 int ligneF8(float* q, int n, const float* mc, const float* mv, const float* detail, float sCiel,
                          float sVeg, float sDore) {
    return Voies<simd::F8>::ligne(q, n, mc, mv, detail, sCiel, sVeg, sDore);
}

}  // namespace paysage_detail

float poidsVertJaune(const float* p) {
    using namespace paysage_detail;
    const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    const float c = mx - mn;
    // Written as a negation so that a NaN chroma also returns 0. Example of the rest: (0.5, 0.8,
    // 0.2) has c = 0.6 and a green maximum, so h = 60 * (-0.5 + 2) = 90 and the weight is 1.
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

bool paysageNeutre(const PaysageSettings& p) {
    // Tests only that some weights exist, so settings with a mask of the wrong size are not
    // neutral here; force then brings that strength to 0. A NaN slider fails "> 0" and counts as
    // off.
    auto present = [](const RasterMaskData& m) { return m.width >= 1 && m.height >= 1 && !m.weights.empty(); };
    return !((p.ciel > 0 && present(p.masqueCiel)) || (p.vegetation > 0 && present(p.masqueVegetation)) ||
             p.heureDoree > 0);
}

void appliquerPaysage(ImageF32& image, const PaysageSettings& p, const CancelToken* cancel) {
    using namespace paysage_detail;
    if (paysageNeutre(p)) return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * H * 3) return;
    const float sCiel = force(p.ciel, masqueValide(p.masqueCiel));
    const float sVeg = force(p.vegetation, masqueValide(p.masqueVegetation));
    // Warmth needs no mask, and its slider is eased: 50 stays 0.5 while 25 gives only 0.156.
    const float sDore = std::isfinite(p.heureDoree) ? lissePaysage(float(std::clamp(p.heureDoree, 0.0, 100.0) / 100.0))
                                                    : 0.f;
    const RasterEchantillonneur ciel(p.masqueCiel), veg(p.masqueVegetation);
    // Pixels [x0, x1) of row y, at most kBloc; detail (null when unused)
    // holds their detail.
    constexpr int kBloc = 256;
    const bool huit = simd::niveau() >= simd::Niveau::avx2;
    auto bloc = [&](int y, int x0, int x1, const float* detail) {
        float* row = image.row(y);
        // Row centre as a fraction of the height, so a mask of another size is read at the same
        // relative place: row 0 of 4 gives 0.125.
        const float v = (float(y) + 0.5f) / float(H);
        float mc[kBloc], mv[kBloc];
        if (sCiel > 0.f) ciel.ligne(x0, x1 - x0, W, v, mc);
        if (sVeg > 0.f) veg.ligne(x0, x1 - x0, W, v, mv);
        // The mask buffers stay indexed from the start of the block, while x0 and detail both move
        // past the pixels already done. With 13 pixels and 12 done in lanes, the last one reads
        // mc[12] but detail[0].
        const int debut = x0;
        int fait = 0;
        if (huit) fait = ligneF8(row + 3 * x0, x1 - x0, mc, mv, detail, sCiel, sVeg, sDore);
        fait += ligneF4(row + 3 * (x0 + fait), x1 - x0 - fait, mc + fait, mv + fait, detail ? detail + fait : nullptr,
                        sCiel, sVeg, sDore);
        x0 += fait;
        if (detail) detail += fait;
        // At most three pixels per block are left for this loop, since the four-lane pass takes
        // whatever groups of four the eight-lane pass leaves.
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
    // Cuts a span to fit the fixed weight buffers of bloc; detail advances in step, and a null one
    // stays null.
    auto pixels = [&](int y, int x0, int x1, const float* detail) {
        for (; x0 < x1; x0 += kBloc, detail = detail ? detail + kBloc : nullptr)
            bloc(y, x0, std::min(x1, x0 + kBloc), detail);
    };
    if (sVeg > 0.f && W > 2 && H > 2) {
        // The vegetation's detail, used as soon as the filter delivers it:
        // each row comes with its luminance as it was before any change.
        fluxDetailImage(image, rayonRelief(std::max(W, H)), cancel,
                        [&](int y, int c0, int n, const float* lum, const float* ma, const float* mb) {
                            // n must not exceed kLargeurDetail, the size of this buffer.
                            float d[kLargeurDetail];
                            for (int j = 0; j < n; ++j) d[j] = detailDe(lum[j], ma[j], mb[j]);
                            pixels(y, c0, c0 + n, d);
                        });
        // The callback has already run all three effects on its spans; going on would apply sky
        // and warmth twice.
        return;
    }
    // Each row is written by one call alone and everything shared is only read, so the bands need
    // no locking. Vegetation, if active on an image this narrow or low, runs without detail.
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) pixels(y, 0, W, nullptr);
    };
    parallelForRows(H, corps);
}

}  // namespace vantorel::engine::ops
