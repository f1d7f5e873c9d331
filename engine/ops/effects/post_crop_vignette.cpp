/*
 * Darkens or lightens pixels according to their distance from the image centre, scaled so that the
 * corners lie at 1. The VignetteEnLignes constructor reduces the settings to a few constants and
 * one distance term per column; ligne adds the row's term and shades the pixels, eight at a time
 * when the shape is elliptic and AVX2 is available, the rest through shade. The prepared state is
 * not modified afterwards, which lets applyPostCropVignette share one object between parallel
 * rows. Settings without effect leave prepare_ null, and ligne then does nothing.
 */
#include "engine/ops/effects/post_crop_vignette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace post_crop_vignette_detail {

// Gives v / 100 within the bounds; the fallback replaces a non-finite v first, because a clamp
// would let NaN through.
float unit(double v, double lo, double hi, double fallback) {
    return static_cast<float>(std::clamp(std::isfinite(v) ? v : fallback, lo, hi)) / 100.0f;
}

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

struct Prepared {
    // a runs from -1 to 1, negative darkening and positive lightening; hc, 0 to 1, spares
    // highlights and is used only when darkening.
    float a, hc;
    float cx, cy, rx, ry, p;
    bool ellipse;  // p == 2: radius by square root
    float s;       // 1 / corner radius
    // Feather band on the scale where the corner is 1: no effect up to inner, full effect from
    // outer on.
    float inner, outer;
    bool hard;     // outer - inner < 1e-6
};

// (|d| / r)^p
inline float axisTerm(float d, float r, const Prepared& pr) {
    const float t = std::fabs(d) / r;
    return pr.ellipse ? t * t : std::pow(t, pr.p);
}

inline float radius(float d, const Prepared& pr) { return pr.ellipse ? std::sqrt(d) : std::pow(d, 1.0f / pr.p); }

// Needs a finite amount and positive dimensions, which the constructor checks before calling.
Prepared prepare(const PostCropVignette& v, int width, int height) {
    Prepared pr{};
    pr.a = static_cast<float>(std::clamp(v.amount, -100.0, 100.0)) / 100.0f;
    const float m = unit(v.midpoint, 0, 100, 50);
    const float f = unit(v.feather, 0, 100, 50);
    const float r = unit(v.roundness, -100, 100, 0);
    pr.hc = unit(v.highlightContrast, 0, 100, 0);
    // Centre in pixel indices, so opposite edges are equally far: width 4 gives 1.5, width 5 gives
    // 2.
    pr.cx = static_cast<float>(width - 1) / 2.0f;
    pr.cy = static_cast<float>(height - 1) / 2.0f;
    const float mean = (pr.cx + pr.cy) / 2.0f;
    const float rp = std::max(r, 0.0f);
    // Positive roundness draws both radii towards their mean: half sizes 300 and 200 become 275
    // and 225 at 50, and a circle of 250 at 100. The floor avoids a division by zero when the
    // image is one pixel wide or high.
    pr.rx = std::max(pr.cx + (mean - pr.cx) * rp, 1e-6f);
    pr.ry = std::max(pr.cy + (mean - pr.cy) * rp, 1e-6f);
    // Negative roundness raises the exponent from 2 up to 8, which squares the shape off: -50
    // gives 5.
    pr.p = 2.0f + 6.0f * std::max(-r, 0.0f);
    pr.ellipse = r >= 0.0f;
    const float rhoMax = radius(axisTerm(pr.cx, pr.rx, pr) + axisTerm(pr.cy, pr.ry, pr), pr);
    // With roundness 0 the corner sum is 1 + 1, so rhoMax is 1.414 and s 0.707. A single-pixel
    // image has a corner distance of 0 and takes s = 0 instead of dividing by it.
    pr.s = rhoMax > 1e-6f ? 1.0f / rhoMax : 0.0f;
    // Midpoint 50 and feather 50 give a band of 0.25 to 0.75; feather 0 puts both ends on the
    // midpoint, the hard edge.
    pr.inner = m * (1.0f - f);
    pr.outer = m + f * (1.0f - m);
    pr.hard = pr.outer - pr.inner < 1e-6f;
    return pr;
}

// Returns before writing where the weight is 0, so those pixels keep even values outside 0..1;
// shaded pixels are clamped.
inline void shade(float* px, float colTerm, float rowTerm, const Prepared& pr) {
    const float q = radius(colTerm + rowTerm, pr) * pr.s;
    float w;
    if (pr.hard) {
        if (!(q >= pr.inner)) return;
        w = 1.0f;
    } else {
        const float t = clamp01((q - pr.inner) / (pr.outer - pr.inner));
        w = t * t * (3.0f - 2.0f * t);
        if (!(w > 0.0f)) return;
    }
    if (pr.a < 0.0f) {
        if (pr.hc > 0.0f) {
            const float l = couleur::luma(px[0], px[1], px[2]);
            const float u = clamp01((l - 0.5f) * 2.0f);
            // Lessens the darkening above a luma of 0.5: with hc = 1, luma 0.75 gives u = 0.5 and
            // half the weight, and luma 1 gives no darkening.
            w = w * (1.0f - pr.hc * u * u * (3.0f - 2.0f * u));
        }
        const float g = 1.0f - std::fabs(pr.a) * w;
        for (int c = 0; c < 3; ++c) px[c] = clamp01(px[c] * g);
    } else {
        // Lightening shrinks the distance to white: 0.5 with a * w = 0.5 becomes 1 - 0.5 * 0.5 =
        // 0.75.
        const float o = 1.0f - pr.a * w;
        for (int c = 0; c < 3; ++c) px[c] = clamp01(1.0f - (1.0f - px[c]) * o);
    }
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_VIGNETTE_AVX2 1
// The elliptic form on eight pixels of a row at a time, each lane with
// shade's steps and the same correctly rounded square root, the pixels
// shade leaves alone kept as they were: the same bits. Returns how many
// pixels were done.
// clamp01 on eight lanes: t = min(1, v) is 1 < v ? 1 : v, then max(0, t)
// is 0 > t ? 0 : t (v < 0 leaves t = v), the same lanes, NaN and -0 included.
ARL_SIMD_AVX2_INLINE simd::F8 vignetteBorne(simd::F8 v) {
    return simd::maxAvx2(simd::F8{}, simd::minAvx2(simd::F8{} + 1.0f, v));
}

// Valid only when pr.ellipse is set, as it takes a square root whatever pr.p holds, and only on a
// processor with AVX2.
__attribute__((target("avx2"))) int shadeHuitAvx2(float* row, const float* columns, int w, float rowTerm,
                                                  const Prepared& pr) {
    using simd::F8;
    const auto borne = [](F8 v) __attribute__((target("avx2"), always_inline)) { return vignetteBorne(v); };
    const float etendue = pr.outer - pr.inner;
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        F8 col;
        std::memcpy(&col, columns + x, sizeof col);
        const F8 q = simd::racineAvx2(col + rowTerm) * pr.s;
        F8 wt;
        decltype(F8{} < F8{}) agit;
        if (pr.hard) {
            agit = q >= pr.inner;
            wt = F8{} + 1.0f;
        } else {
            // Every lane past the feather (inside the midpoint): its clamped
            // quotient 1 (0 or -0) without the division.
            const F8 d = q - pr.inner;
            if (simd::bitsVoies(d <= 0.0f) == 0xFF) continue;  // weight 0: left alone
            if (simd::bitsVoies(d >= etendue) == 0xFF) {
                wt = F8{} + 1.0f;
            } else {
                const F8 t = borne(d / etendue);
                wt = t * t * (3.0f - 2.0f * t);
            }
            agit = wt > 0.0f;
        }
        if (!simd::unVrai(agit)) continue;  // inside the midpoint: pixels not even read
        float* px = row + 3 * static_cast<std::size_t>(x);
        F8 c[3];
        simd::chargerRvb(px, c[0], c[1], c[2]);
        F8 n[3];
        if (pr.a < 0.0f) {
            if (pr.hc > 0.0f) {
                const F8 l = couleur::luma(c[0], c[1], c[2]);
                const F8 u = borne((l - 0.5f) * 2.0f);
                wt = wt * (1.0f - pr.hc * u * u * (3.0f - 2.0f * u));
            }
            const F8 g = 1.0f - std::fabs(pr.a) * wt;
            for (int k = 0; k < 3; ++k) n[k] = borne(c[k] * g);
        } else {
            const F8 o = 1.0f - pr.a * wt;
            for (int k = 0; k < 3; ++k) n[k] = borne(1.0f - (1.0f - c[k]) * o);
        }
        // Puts back the lanes with no weight, which would otherwise come out clamped to 0..1.
        for (int k = 0; k < 3; ++k) n[k] = simd::select(agit, n[k], c[k]);
        simd::rangerRvb(px, n[0], n[1], n[2]);
    }
    return x;
}
#endif

}  // namespace post_crop_vignette_detail

struct VignetteEnLignes::Prepare {
    post_crop_vignette_detail::Prepared pr;
    std::vector<float> columns;
};

VignetteEnLignes::VignetteEnLignes(const PostCropVignette& v, int width, int height) {
    using namespace post_crop_vignette_detail;
    // Leaves prepare_ null for a zero or non-finite amount or an empty image.
    if (v.amount == 0.0 || !std::isfinite(v.amount) || width <= 0 || height <= 0) return;
    auto p = std::make_unique<Prepare>();
    p->pr = prepare(v, width, height);
    p->columns.resize(static_cast<std::size_t>(width));
    // The column term depends on x alone, so its division, and the pow of the squared-off form, is
    // paid once per column and not once per pixel.
    for (int x = 0; x < width; ++x) p->columns[x] = axisTerm(static_cast<float>(x) - p->pr.cx, p->pr.rx, p->pr);
    prepare_ = std::move(p);
}

// Defined here, where Prepare is complete, so that prepare_ can be destroyed.
VignetteEnLignes::~VignetteEnLignes() = default;

// row must start at column 0, y counts in the full image, and w must not exceed the width given to
// the constructor, the length of columns.
void VignetteEnLignes::ligne(float* row, int y, int w) const {
    using namespace post_crop_vignette_detail;
    if (prepare_ == nullptr) return;
    const Prepared& pr = prepare_->pr;
    const float* columns = prepare_->columns.data();
    const float rowTerm = axisTerm(static_cast<float>(y) - pr.cy, pr.ry, pr);
    int x = 0;
#if defined(ARL_VIGNETTE_AVX2)
    if (pr.ellipse && simd::niveau() >= simd::Niveau::avx2) x = shadeHuitAvx2(row, columns, w, rowTerm, pr);
#endif
    // Finishes the last seven pixels at most after the eight-lane pass, or does the whole row when
    // that pass did not run.
    for (; x < w; ++x) shade(row + 3 * x, columns[x], rowTerm, pr);
}

void applyPostCropVignette(ImageF32& image, const PostCropVignette& v) {
    const VignetteEnLignes lignes(v, image.width, image.height);
    if (lignes.neutre()) return;
    const int w = image.width;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) lignes.ligne(image.row(y), y, w);
    });
}

}  // namespace vantorel::engine::ops
