/*
 * Retouches one face region of an image in place. appliquerPortrait first heals spots on the image
 * itself, then copies the face box into a working buffer plus an untouched copy. Skin smoothing,
 * shine reduction and the pointwise steps run on that buffer in a fixed order, each guided by a
 * feathered mask weight per pixel. The buffer, weight planes and blurred planes share one
 * row-major index over the box. The result goes back to the image at the very end, so a
 * cancellation after the healing leaves the image as the healing left it.
 */
#include "engine/ops/retouch/portrait.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>

#include "engine/compute/colour.h"
#include "engine/compute/fast_math.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/plane_pool.h"
#include "engine/ops/retouch/heal.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace portrait_detail {

bool arret(const CancelToken* c) { return cancelRequested(c); }

inline float lumaP(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

// Smooth ramp from 0 to 1, flat at both ends: 0.25 gives 0.156, 0.5 gives 0.5, and anything
// outside the range sticks at 0 or 1.
inline float lisse(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// The pointwise steps after the smoothing and shine: brightening of the
// face, dark circles, eye whites, red eyes, iris detail and teeth. An amount
// of 0 (or a null weight plane) leaves its step out; flou holds the blurred
// box planes of the iris detail.
struct EtapesPixel {
    float sE = 0, sC = 0, sBY = 0, sR = 0, sI = 0, sD = 0;
    const float* wE = nullptr;
    const float* wC = nullptr;
    const float* wBY = nullptr;
    // Shared by the red eyes and the iris detail. etapes loads it without a null test once sR or
    // sI is above 0, so it must be set together with either amount.
    const float* wI = nullptr;
    const float* wD = nullptr;
    // Must hold three planes whenever sI is above 0; they are indexed like the weights.
    const float* flou[3] = {nullptr, nullptr, nullptr};
};

// Lanes of V (four or eight pixels): every lane takes the same
// single-precision steps, selects standing for the branches (std::min,
// std::max and std::clamp keep their comparison order), the power from
// fastmath: a pixel's result does not depend on its place in the row.
template <class V>
struct Lanes {
    using M = decltype(V{} < V{});
    static constexpr int N = int(sizeof(V) / sizeof(float));
    // Both a and b are computed for every lane before the choice, so a discarded side may hold an
    // infinity or NaN.
    static ARL_SIMD_INLINE V sel(M m, V a, V b) { return simd::select<V>(m, a, b); }

    static ARL_SIMD_INLINE V lisse(V t) {
        t = sel(t < 0.f, V{} + 0.f, sel(1.f < t, V{} + 1.f, t));
        return t * t * (3.f - 2.f * t);
    }

    // Toward the luma by min(k, 1) where k > 0.
    static ARL_SIMD_INLINE void desaturer(V* q, V k) {
        // k = 0.25 keeps 0.75 of each channel's distance from the luma; k of 1 or more gives plain
        // grey.
        const V f = 1.f - sel(1.f < k, V{} + 1.f, k);
        const V Y = couleur::luma(q[0], q[1], q[2]);
        const M act = k > 0.f;
        for (int c = 0; c < 3; ++c) q[c] = sel(act, Y + (q[c] - Y) * f, q[c]);
    }

    // Luma Y raised to 1 - (1 - Y)^(k + 1), the chroma scaled with it,
    // unless k <= 0 or Y <= 1e-5.
    static ARL_SIMD_INLINE void eclaircir(V* q, V k) {
        const V Y = couleur::luma(q[0], q[1], q[2]);
        const V u = 1.f - Y;
        // A luma above 1 would hand pow a negative base, so it is held at 0.
        const V base = sel(u < 0.f, V{} + 0.f, u);
        // With Y = 0.5 and k = 1 the new luma is 1 - 0.25 = 0.75, so the channels are scaled by g
        // = 1.5. Black lanes divide by zero here; the mask below drops their result.
        const V g = (1.f - fastmath::pow(base, k + 1.f)) / Y;
        // Written as negated tests, so a NaN weight or luma counts as active, unlike with k > 0.
        // The NaN then travels on to reporterZone, which writes the old value instead.
        const M act = ~(k <= 0.f) & ~(Y <= 1e-5f);
        for (int c = 0; c < 3; ++c) q[c] = sel(act, q[c] * g, q[c]);
    }

    // Reads N floats from an address that need not be aligned. All N must be readable, which is
    // why plage pads the end of its range.
    static ARL_SIMD_INLINE V charge(const float* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Whether a weight is not 0 in some lane: a step whose weights are all
    // 0 changes nothing, and is left out.
    static ARL_SIMD_INLINE bool actif(V w) { return simd::unVrai(w != 0.f); }

    // Pixels [i, i + N) of the box: q holds their channels.
    static ARL_SIMD_INLINE void etapes(V* q, std::size_t i, const EtapesPixel& e) {
        // The order of the steps matters, since each one reads the colours left by the one before.
        // At full amount and weight k is 0.6, which lifts a luma of 0.5 to about 0.67.
        if (e.wE) {
            const V w = charge(e.wE + i);
            if (actif(w)) eclaircir(q, (0.6f * e.sE) * w);
        }
        if (e.wC) {
            const V w = charge(e.wC + i);
            if (actif(w)) {
                // Colour is taken out first; eclaircir then works from the luma of the desaturated
                // pixel.
                desaturer(q, (0.25f * e.sC) * w);
                eclaircir(q, (0.45f * e.sC) * w);
            }
        }
        if (e.wBY) {
            const V w = charge(e.wBY + i);
            if (actif(w)) {
                desaturer(q, (0.6f * e.sBY) * w);
                eclaircir(q, (0.5f * e.sBY) * w);
            }
        }
        if (e.sR > 0.f && actif(charge(e.wI + i))) {
            const V gb = sel(q[1] < q[2], q[2], q[1]);
            // Redness is the share of red above the larger of green and blue. It starts to count
            // at 15 % and is full at 40 %: (0.8, 0.3, 0.2) gives about 0.62, hence full strength,
            // and red falls to the mean 0.25. A grey pixel comes out negative and is left alone.
            // The small addend keeps the division finite when red is 0.
            const V red = ((q[0] - gb) / (q[0] + 1e-4f) - 0.15f) * 4.f;
            const V k = charge(e.wI + i) * lisse(red) * e.sR;
            q[0] = sel(k > 0.f, q[0] + k * ((q[1] + q[2]) / 2.f - q[0]), q[0]);
        }
        if (e.sI > 0.f && actif(charge(e.wI + i))) {
            const V k = charge(e.wI + i) * e.sI;
            const M act = k > 0.f;
            V t[3];
            // Sharpens by pushing the pixel away from its blurred surroundings: 0.5 over a blurred
            // 0.4 becomes 0.59 at k = 1. The work goes into t, so that lanes of weight 0 can keep
            // q exactly.
            for (int c = 0; c < 3; ++c) t[c] = q[c] + (0.9f * k) * (q[c] - charge(e.flou[c] + i));
            const V Y = couleur::luma(t[0], t[1], t[2]);
            // Spreads the channels around the luma, by up to 1.6 times at k = 1, to strengthen the
            // iris colour before the slight brightening.
            for (int c = 0; c < 3; ++c) t[c] = Y + (t[c] - Y) * (1.f + 0.6f * k);
            eclaircir(t, 0.15f * k);
            for (int c = 0; c < 3; ++c) q[c] = sel(act, t[c], q[c]);
        }
        if (e.wD) {
            const V w = charge(e.wD + i);
            if (actif(w)) {
                desaturer(q, (0.8f * e.sD) * w);
                eclaircir(q, (0.35f * e.sD) * w);
            }
        }
    }

    // Pixels [i0, i1) of the box in lanes; the last few go through a padded
    // copy, so that they take the same steps.
    static ARL_SIMD_INLINE void plage(float* box, std::size_t i0, std::size_t i1, const EtapesPixel& e) {
        std::size_t i = i0;
        // Takes full groups only: ten pixels in lanes of four make two groups here and leave two
        // for the tail.
        for (; i + N <= i1; i += N) {
            float* p = box + 3 * i;
            V q[3];
            simd::chargerRvb(p, q[0], q[1], q[2]);
            etapes(q, i, e);
            simd::rangerRvb(p, q[0], q[1], q[2]);
        }
        if (i == i1) return;
        const int m = int(i1 - i);
        // The tail's pixels and weights copied into lanes of zeros.
        float px[3 * N] = {}, poids[5][N] = {}, fl[3][N] = {};
        std::copy(box + 3 * i, box + 3 * i1, px);
        // A private copy, because e is shared by the threads working on other rows and its
        // pointers are about to be redirected.
        EtapesPixel t = e;
        // Pointers to the pointers, so the loop can swap each plane for its padded copy. A null
        // plane stays null and its step stays out.
        const float** w[5] = {&t.wE, &t.wC, &t.wBY, &t.wI, &t.wD};
        for (int k = 0; k < 5; ++k)
            if (*w[k]) std::copy(*w[k] + i, *w[k] + i1, poids[k]), *w[k] = poids[k];
        for (int c = 0; c < 3; ++c)
            if (t.flou[c]) std::copy(t.flou[c] + i, t.flou[c] + i1, fl[c]), t.flou[c] = fl[c];
        V q[3];
        for (int j = 0; j < N; ++j)
            for (int c = 0; c < 3; ++c) q[c][j] = px[3 * j + c];
        // Index 0, since the copied planes start at the tail's first pixel.
        etapes(q, 0, t);
        // Writes back the m real pixels; the padding lanes are dropped, as their place in box
        // belongs to the next rows or lies past the end.
        for (int j = 0; j < m; ++j)
            for (int c = 0; c < 3; ++c) box[3 * (i + j) + c] = q[c][j];
    }
};

void plageF4(float* box, std::size_t i0, std::size_t i1, const EtapesPixel& e) {
    Lanes<simd::F4>::plage(box, i0, i1, e);
}

// Reached only after etapesPixels has seen that the processor level is at least avx2.
ARL_SIMD_AVX2 void plageF8(float* box, std::size_t i0, std::size_t i1, const EtapesPixel& e) {
    Lanes<simd::F8>::plage(box, i0, i1, e);
}

// The steps of e over the n pixels of a bw x bh box, rows on the row pool.
void etapesPixels(float* box, std::size_t n, int bw, int bh, const EtapesPixel& e) {
    // wI by itself does not count as work: it needs sR or sI above 0.
    if (!(e.wE || e.wC || e.wBY || e.sR > 0.f || e.sI > 0.f || e.wD) || n == 0) return;
    const bool huit = simd::niveau() >= simd::Niveau::avx2;
    parallelForRows(bh, [&](int y0, int y1) {
        // Rows map to separate pixel ranges, so threads never write the same pixel. Lane groups
        // may straddle rows, which is harmless because the steps look at no neighbours.
        const std::size_t i0 = std::size_t(y0) * bw, i1 = std::size_t(y1) * bw;
        if (huit) return plageF8(box, i0, i1, e);
        plageF4(box, i0, i1, e);
    });
}

void lisserPeauZone(float* rgb, int width, int height, const float* weights, float amount, float preRadius,
                    float guideRadius, const CancelToken* cancel);

// The face box in whole pixels, w by h from (left, top), with the full image size W by H. The
// image size is needed because masks are sampled in coordinates of the whole image.
struct Boite {
    int left = 0, top = 0, w = 0, h = 0, W = 0, H = 0;
};

// The feathered mask weights over the box, into `out` (b.w * b.h); false
// for an invalid mask.
bool poidsMasqueZone(const RasterMaskData& m, float radius, const Boite& b, PlanEmprunte& out) {
    // On false, out has not been written, so callers must leave out the step that wanted these
    // weights.
    if (m.width < 1 || m.height < 1 || m.weights.empty() || m.weights.size() != std::size_t(m.width) * m.height)
        return false;
    const RasterEchantillonneur ech(m);
    float* o = out.data();
    // Samples at pixel centres, as a fraction of the image height: row 0 of a box with top 100 in
    // a 1000-pixel image reads the mask at 0.1005.
    parallelForRows(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            ech.ligne(b.left, b.w, b.W, (float(b.top + y) + 0.5f) / float(b.H), o + std::size_t(y) * b.w);
    });
    // Half the radius, because the blur runs twice; the second pass turns the straight ramp of a
    // single box mean into a softer one. A radius of 9 gives r = 5.
    const int r = std::max(1, int(std::lround(radius * 0.5f)));
    flouBoite(*out, b.w, b.h, r);
    flouBoite(*out, b.w, b.h, r);
    return true;
}

// f(i0, i1) over the pixel indices of whole rows of a w-wide box, on the
// row pool.
void parPixels(int w, int h, const std::function<void(std::size_t, std::size_t)>& f) {
    // f runs on several threads at once and must write only to its own index range.
    parallelForRows(h, [&](int y0, int y1) { f(std::size_t(y0) * w, std::size_t(y1) * w); });
}

// In place box means of `planes` planes of w x h at once (flouBoite on each).
void flouPlans(float* const* plans, int planes, int w, int h, int r) {
    // Source and destination are the same planes: rows are handed out as direct pointers, and the
    // means are written back over them in spans of n columns from c0.
    fluxBoite(
        w, h, r, planes, boite::Arrondi::Produit,
        [&](int y, int k, float*) -> const float* { return plans[k] + std::size_t(y) * w; },
        [&](int y, int c0, int n, const float* const* m) {
            for (int k = 0; k < planes; ++k) std::copy(m[k], m[k] + n, plans[k] + std::size_t(y) * w + c0);
        });
}

void reporterZone(ImageF32& img, const Boite& b, const float* zone, const float* avant) {
    parallelForRows(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* dst = img.row(b.top + y) + std::size_t(b.left) * 3;
            const std::size_t o = std::size_t(y) * b.w * 3;
            for (int i = 0; i < b.w * 3; ++i) {
                const float v = zone[o + i], a = avant[o + i];
                // An exact comparison, so a channel no step has changed keeps its value bit for
                // bit, even one outside 0 to 1 that the clamp below would alter.
                if (v == a) continue;
                // A result that is not finite falls back to the value from before.
                dst[i] = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : a;
            }
        }
    });
}

// Percentage to a factor from 0 to 1: 250 gives 1, while negative or non-finite values give 0 and
// so switch the step off.
float montant(double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 100.0) / 100.0); }

// Works in two passes: the first finds the mean colour of well-lit skin, the second pulls bright,
// pale pixels toward a darker version of it.
void reduireBrillance(float* box, const float* w, int bw, int bh, float s) {
    const std::size_t n = std::size_t(bw) * bh;
    double sr = 0, sg = 0, sb = 0;
    long cnt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float* p = box + 3 * i;
        const float Y = lumaP(p);
        // Leaves out shadows and the highlights themselves, so that the shine does not tint the
        // reference colour. If no pixel qualifies, mY stays 0 and the second pass uses the pixel's
        // own colour alone.
        if (w[i] > 0.5f && Y > 0.15f && Y < 0.8f) sr += p[0], sg += p[1], sb += p[2], ++cnt;
    }
    float M[3] = {0, 0, 0};
    float mY = 0;
    if (cnt > 0) {
        M[0] = float(sr / cnt), M[1] = float(sg / cnt), M[2] = float(sb / cnt);
        mY = lumaP(M);
    }
    parPixels(bw, bh, [&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) {
            if (!(w[i] > 0.f)) continue;
            float* p = box + 3 * i;
            const float Y = lumaP(p);
            const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
            const float sat = mx > 1e-4f ? (mx - mn) / mx : 0.f;
            // Shine means bright and nearly colourless. The luma ramp runs from 0.55 to 0.92, the
            // saturation ramp down from 0.12 to 0.35. A luma of 0.735 with saturation 0.1 gives
            // half of w times s.
            const float k = w[i] * lisse((Y - 0.55f) / 0.37f) * (1.f - lisse((sat - 0.12f) / 0.23f)) * s;
            if (!(Y > 1e-5f && k > 0.f)) continue;
            // Keeps 35 % of the luma above 0.55: 0.95 is aimed at 0.69, so highlights are
            // flattened but keep their order.
            const float T = 0.55f + 0.35f * (Y - 0.55f);
            const float ratio = T / Y;
            for (int c = 0; c < 3; ++c) {
                // The target mixes 60 % mean skin colour with 40 % of the pixel's own colour, both
                // scaled to the luma T. That brings skin tone back where the highlight had washed
                // it out.
                const float cible = mY > 1e-4f ? 0.6f * M[c] * (T / mY) + 0.4f * ratio * p[c] : ratio * p[c];
                p[c] = p[c] + k * (cible - p[c]);
            }
        }
    });
}

}  // namespace portrait_detail

RayonsPortrait rayonsPortrait(const PortraitSettings& p, int imageHeight) {
    const float e = std::isfinite(p.echelle) ? float(p.echelle) : 0.f;
    // Radii follow the face scale, with a floor of 16 pixels. A height of 4000 and a scale of 0.25
    // give x = 1000 and radii 3, 30, 30 and 6; a non-finite scale ends at the floor, where the
    // lower limits 1, 2, 1 and 1 apply.
    const float x = std::max(float(imageHeight) * e, 16.f);
    return {std::max(0.003f * x, 1.f), std::max(0.03f * x, 2.f), std::max(0.03f * x, 1.f), std::max(0.006f * x, 1.f)};
}

void lisserPeau(std::vector<float>& rgb, int width, int height, const std::vector<float>& weights, float amount,
                float preRadius, float guideRadius, const CancelToken* cancel) {
    using namespace portrait_detail;
    // The negated test also turns away a NaN amount. Wrong sizes return silently with rgb
    // unchanged, since lisserPeauZone checks nothing itself.
    if (width <= 0 || height <= 0 || !(amount > 0.f)) return;
    const std::size_t n = std::size_t(width) * height;
    if (rgb.size() != 3 * n || weights.size() != n) return;
    lisserPeauZone(rgb.data(), width, height, weights.data(), amount, preRadius, guideRadius, cancel);
}

namespace portrait_detail {

// Removes detail of middle size. P is the colour blurred lightly, Q is P after an edge-keeping
// guided filter steered by its luma I. Subtracting part of P - Q evens out blotches, while fine
// texture (rgb - P) and large shapes and edges (Q) stay. The buffers must hold 3 * width * height
// and width * height floats.
void lisserPeauZone(float* rgb, int width, int height, const float* weights, float amount, float preRadius,
                    float guideRadius, const CancelToken* cancel) {
    const std::size_t n = std::size_t(width) * height;
    const int t = std::max(1, int(std::lround(2.f * preRadius)));
    PlanEmprunte P0(n), P1(n), P2(n);
    float* P[3] = {P0.data(), P1.data(), P2.data()};
    parPixels(width, height, [&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i)
            for (int c = 0; c < 3; ++c) P[c][i] = rgb[3 * i + c];
    });
    flouPlans(P, 3, width, height, t);
    flouPlans(P, 3, width, height, t);
    if (arret(cancel)) return;
    PlanEmprunte Ip(n), mIp(n), varp(n);
    float* I = Ip.data();
    float* mI = mIp.data();
    float* var = varp.data();
    parPixels(width, height, [&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) I[i] = couleur::luma(P[0][i], P[1][i], P[2][i]);
    });
    const int g = std::max(2, int(std::lround(guideRadius)));
    // Means of I and I * I; the variance straight from them.
    fluxBoite(
        width, height, g, 2, boite::Arrondi::Produit,
        [&](int y, int k, float* tampon) -> const float* {
            const float* l = I + std::size_t(y) * width;
            if (k == 0) return l;
            for (int x = 0; x < width; ++x) tampon[x] = l[x] * l[x];
            return tampon;
        },
        [&](int y, int c0, int m, const float* const* moy) {
            const std::size_t o = std::size_t(y) * width + c0;
            for (int j = 0; j < m; ++j) {
                mI[o + j] = moy[0][j];
                // Rounding can make the mean of squares fall just below the squared mean in flat
                // areas, hence the floor at 0.
                var[o + j] = std::max(moy[1][j] - moy[0][j] * moy[0][j], 0.f);
            }
        });
    PlanEmprunte Ap(n), Bp(n);
    float* A = Ap.data();
    float* B = Bp.data();
    for (int c = 0; c < 3; ++c) {
        // Cancelling here can leave some channels smoothed and others not, so after a cancellation
        // the caller must discard rgb.
        if (arret(cancel)) return;
        const float* Pc = P[c];
        // The guided filter's a and b from the means of Pc and I * Pc.
        fluxBoite(
            width, height, g, 2, boite::Arrondi::Produit,
            [&](int y, int k, float* tampon) -> const float* {
                const float* l = Pc + std::size_t(y) * width;
                if (k == 0) return l;
                const float* li = I + std::size_t(y) * width;
                for (int x = 0; x < width; ++x) tampon[x] = li[x] * l[x];
                return tampon;
            },
            [&](int y, int c0, int m, const float* const* moy) {
                const std::size_t o = std::size_t(y) * width + c0;
                for (int j = 0; j < m; ++j) {
                    const float mP = moy[0][j], mIP = moy[1][j];
                    // a is near 1 across strong edges and near 0 in flat skin. If the channel
                    // equals the guide, a variance of 0.01 gives 0.01 / 0.0125 = 0.8, and one of
                    // 0.0025 gives 0.5. The constant also prevents division by zero.
                    const float a = (mIP - mI[o + j] * mP) / (var[o + j] + 0.0025f);
                    A[o + j] = a;
                    B[o + j] = mP - a * mI[o + j];
                }
            });
        // Each pixel lies in many windows with their own a and b; averaging these before use keeps
        // window borders from showing.
        fluxBoite(
            width, height, g, 2, boite::Arrondi::Produit,
            [&](int y, int k, float*) -> const float* { return (k == 0 ? A : B) + std::size_t(y) * width; },
            [&](int y, int c0, int m, const float* const* moy) {
                const std::size_t o = std::size_t(y) * width + c0;
                for (int j = 0; j < m; ++j) {
                    // Even at full amount and weight, 15 % of the detail P - Q remains.
                    const float k = amount * 0.85f * weights[o + j];
                    if (!(k > 0.f)) continue;
                    const float Q = moy[0][j] * I[o + j] + moy[1][j];
                    rgb[3 * (o + j) + c] -= k * (Pc[o + j] - Q);
                }
            });
    }
}

}  // namespace portrait_detail

bool portraitNeutre(const PortraitSettings& p) {
    const double montants[9] = {p.lissage, p.brillance, p.imperfections, p.eclairer, p.blancYeux,
                                p.iris,    p.dents,     p.cernes,        p.yeuxRouges};
    // Tests for exactly 0, so a negative or NaN amount is not neutral here; montant later turns it
    // into 0.
    return p.visages < 1 || std::all_of(std::begin(montants), std::end(montants), [](double v) { return v == 0; });
}

void appliquerPortrait(ImageF32& image, const PortraitSettings& p, const CancelToken* cancel) {
    using namespace portrait_detail;
    if (portraitNeutre(p)) return;
    const int W = image.width, H = image.height;
    if (W < 1 || H < 1 || image.data.size() != std::size_t(W) * H * 3) return;

    if (p.imperfections > 0 && !p.taches.empty()) {
        // A higher amount admits less certain spots: 30 needs a score above 0.7, 100 any score
        // above 0.
        const float tau = 1.f - float(std::min(p.imperfections, 100.0) / 100.0);
        std::vector<HealSpot> spots;
        for (const auto& t : p.taches) {
            if (!(t.score > tau)) continue;
            HealSpot h;
            h.mode = 1;
            h.cx = t.cx;
            h.cy = t.cy;
            h.radius = t.rayon;
            h.dx = t.dx;
            h.dy = t.dy;
            h.feather = 0.6;
            h.opacity = 100;
            h.seed = 0;
            h.render = 2;
            spots.push_back(std::move(h));
        }
        // Healing comes before the box is copied, so the later steps start from healed skin. It
        // also applies when the box turns out unusable below.
        if (!spots.empty()) applyHeal(image, spots, cancel);
    }
    if (arret(cancel)) return;
    const float sL = montant(p.lissage), sB = montant(p.brillance), sE = montant(p.eclairer),
                sBY = montant(p.blancYeux), sI = montant(p.iris), sD = montant(p.dents), sC = montant(p.cernes),
                sR = montant(p.yeuxRouges);
    // No amount can be negative after montant, so a sum of 0 means that every step is off.
    if (sL + sB + sE + sBY + sI + sD + sC + sR <= 0.f) return;

    for (double v : p.boite)
        if (!std::isfinite(v)) return;
    Boite b;
    b.W = W;
    b.H = H;
    // The box holds left, top, right and bottom as fractions of the image. Rounding outward keeps
    // partly covered pixels: 0.1 to 0.3 of a width of 105 gives columns 10 to 31, so w = 22. A
    // reversed box gets a negative size and is rejected by the test below.
    b.top = int(std::clamp(std::floor(p.boite[1] * H), 0.0, double(H)));
    b.left = int(std::clamp(std::floor(p.boite[0] * W), 0.0, double(W)));
    b.h = int(std::clamp(std::ceil(p.boite[3] * H), 0.0, double(H))) - b.top;
    b.w = int(std::clamp(std::ceil(p.boite[2] * W), 0.0, double(W))) - b.left;
    if (b.w < 4 || b.h < 4) return;
    const RayonsPortrait r = rayonsPortrait(p, H);
    const std::size_t n = std::size_t(b.w) * b.h;
    // box is worked on; avant keeps the values from before, for reporterZone to compare with.
    PlanEmprunte boxPlan(3 * n), avantPlan(3 * n);
    float* const box = boxPlan.data();
    float* const avant = avantPlan.data();
    parallelForRows(b.h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* s = image.row(b.top + y) + std::size_t(b.left) * 3;
            std::copy(s, s + std::size_t(b.w) * 3, box + std::size_t(y) * b.w * 3);
            std::copy(s, s + std::size_t(b.w) * 3, avant + std::size_t(y) * b.w * 3);
        }
    });
    PlanEmprunte wPlan(n);
    const float* const w = wPlan.data();

    if (sL > 0.f || sB > 0.f) {
        // Smoothing and shine share this one mask, so an invalid one leaves out both.
        if (poidsMasqueZone(p.peau, r.contourPeau, b, wPlan)) {
            if (sL > 0.f) lisserPeauZone(box, b.w, b.h, w, sL, r.preFlou, r.guide, cancel);
            if (arret(cancel)) return;
            if (sB > 0.f) reduireBrillance(box, w, b.w, b.h, sB);
        }
    }
    if (arret(cancel)) return;
    // The pointwise steps, each with its own feathered mask, run together
    // pixel by pixel in their order; the iris detail needs the blurred box
    // after the red eyes, so it and the teeth come in a second pass.
    PlanEmprunte wE(n), wC(n), wBY(n), wI(n), wD(n);
    EtapesPixel e;
    if (sE > 0.f && poidsMasqueZone(p.visage, r.contourPeau * 1.5f, b, wE)) e.sE = sE, e.wE = wE.data();
    if (sC > 0.f && poidsMasqueZone(p.masqueCernes, r.contourPeau, b, wC)) e.sC = sC, e.wC = wC.data();
    if (sBY > 0.f && poidsMasqueZone(p.blancs, r.contourYeux, b, wBY)) e.sBY = sBY, e.wBY = wBY.data();
    // One mask serves both the red eyes and the iris detail, and is built if either is wanted.
    const bool iris = (sI > 0.f || sR > 0.f) && poidsMasqueZone(p.masqueIris, r.contourYeux, b, wI);
    if (iris && sR > 0.f) e.sR = sR, e.wI = wI.data();
    const bool dents = sD > 0.f && poidsMasqueZone(p.masqueDents, r.contourYeux, b, wD);
    const bool detailIris = iris && sI > 0.f;
    // Teeth come last in the order, so they wait for the second pass when there is one.
    if (dents && !detailIris) e.sD = sD, e.wD = wD.data();
    if (arret(cancel)) return;
    etapesPixels(box, n, b.w, b.h, e);
    if (detailIris) {
        PlanEmprunte f0(n), f1(n), f2(n);
        float* fl[3] = {f0.data(), f1.data(), f2.data()};
        const int ri = std::max(1, int(std::lround(r.contourYeux * 1.5f)));
        parPixels(b.w, b.h, [&](std::size_t i0, std::size_t i1) {
            for (std::size_t i = i0; i < i1; ++i)
                for (int c = 0; c < 3; ++c) fl[c][i] = box[3 * i + c];
        });
        flouPlans(fl, 3, b.w, b.h, ri);
        flouPlans(fl, 3, b.w, b.h, ri);
        // Starts empty, with sR left at 0, so that the red-eye correction and the brightening
        // steps of the first pass are not applied twice.
        EtapesPixel e2;
        e2.sI = sI, e2.wI = wI.data();
        e2.flou[0] = fl[0], e2.flou[1] = fl[1], e2.flou[2] = fl[2];
        if (dents) e2.sD = sD, e2.wD = wD.data();
        etapesPixels(box, n, b.w, b.h, e2);
    }
    if (arret(cancel)) return;
    reporterZone(image, b, box, avant);
}

}  // namespace vantorel::engine::ops
