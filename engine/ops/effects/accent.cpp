/*
 * Applies an automatic accent in two stages: a white balance move on the scene image, then
 * exposure, tone, micro-contrast and vibrance on the display image. The display stage samples the
 * image to set its exposure table and its shadow and highlight amounts, and only then changes
 * pixels, row by row. Each row is exposed first, then passes through the accent step in blocks,
 * with detail from the streaming filter when the image is large enough. Skin and sky weights, from
 * masks or else from hue and saturation, hold the vibrance back. The lane kernels and the
 * one-pixel code carry the same formulas, so a change to one has to be made in the other.
 */
#include "engine/ops/effects/accent.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::engine::ops {

namespace accent_detail {

// Clamped smooth step used for all the fades here: 0.25 gives about 0.156, 0.5 gives 0.5, and
// anything outside [0, 1] gives 0 or 1.
inline float lisseAccent(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

inline float lumaAccent(const float* p) { return couleur::luma(p[0], p[1], p[2]); }

// std::fmod(d / k + 6, 6): on [0, 12) the subtraction is exact, so only
// other values need the library call.
inline float modulo6(float d, float k) {
    // When red is the largest channel, d / k lies in [-1, 1] and x in [5, 7]. A ratio of -0.5
    // gives 5.5, hue 330, and 0.5 gives 6.5, which wraps to 0.5, hue 30.
    const float x = d / k + 6.f;
    if (x >= 0.f && x < 12.f) return x >= 6.f ? x - 6.f : x;
    return std::fmod(x, 6.f);
}

// Full weight for hues 12 to 35 degrees with saturation 0.14 to 0.6. It fades to 0 at hues 5 and
// 45 and at saturations 0.08 and 0.72; accentV repeats these limits.
inline float poidsPeauHS(float h, float s) {
    return lisseAccent((s - 0.08f) / 0.06f) * (1.f - lisseAccent((s - 0.6f) / 0.12f)) * lisseAccent((h - 5.f) / 7.f) *
           (1.f - lisseAccent((h - 35.f) / 10.f));
}

// Full weight for hues 195 to 240 degrees at saturation 0.12 and above, fading to 0 at hues 185
// and 255 and at saturation 0.05.
inline float poidsCielHS(float h, float s) {
    return (1.f - lisseAccent((h - 240.f) / 15.f)) * lisseAccent((h - 185.f) / 10.f) * lisseAccent((s - 0.05f) / 0.07f);
}

// Four or eight pixels at a time (V = F4 or F8): every lane takes the
// scalar code's single-precision steps in the same order, selects standing
// for its branches (std::max, std::min and std::clamp keep their comparison
// order): the same bits whatever the lane count.
using simd::F4;
using couleur::simdv::bcv;
using couleur::simdv::maxOf;
using couleur::simdv::minOf;

template <class V>
ARL_SIMD_INLINE V clampA(V v, V lo, V hi) {
    // A NaN lane fails both comparisons and passes through, as it does in std::clamp.
    return simd::select<V>(v < lo, lo, simd::select<V>(hi < v, hi, v));
}
template <class V>
ARL_SIMD_INLINE V lisseA(V t) {
    t = clampA(t, bcv<V>(0.f), bcv<V>(1.f));
    return t * t * (bcv<V>(3.f) - bcv<V>(2.f) * t);
}
template <class V>
ARL_SIMD_INLINE V lumaA(const V* p) {
    return couleur::luma(p[0], p[1], p[2]);
}
template <class V>
ARL_SIMD_INLINE V maxA3(const V* p) {
    return maxOf(maxOf(p[0], p[1]), p[2]);
}
template <class V>
ARL_SIMD_INLINE V minA3(const V* p) {
    return minOf(minOf(p[0], p[1]), p[2]);
}

template <class V>
ARL_SIMD_INLINE void teinteSaturationV(const V* p, V& hue, V& sat) {
    constexpr int N = int(sizeof(V) / sizeof(float));
    const V mx = maxA3(p), mn = minA3(p);
    const V k = mx - mn;
    sat = simd::select<V>(mx > bcv<V>(1e-6f), k / mx, bcv<V>(0.f));
    // One division: each lane divides the numerator of the branch it takes.
    const auto rouge = mx == p[0], vert = mx == p[1];
    // A grey pixel divides by zero here; the last select replaces its hue with 0. Red is tested
    // before green so that ties resolve as in teinteSaturation. For (0.8, 0.6, 0.4), k is 0.4, q
    // is 0.5 and the hue is 30.
    const V q = simd::select<V>(rouge, p[1] - p[2], simd::select<V>(vert, p[2] - p[0], p[0] - p[1])) / k;
    const V x = q + bcv<V>(6.f);
    V m6 = simd::select<V>(x >= bcv<V>(6.f), x - bcv<V>(6.f), x);
    // Outside [0, 12) (a flat or non-finite pixel) the library's fmod.
    const auto dedans = (x >= bcv<V>(0.f)) & (x < bcv<V>(12.f));
    if (!simd::tousVrais(dedans))
        for (int j = 0; j < N; ++j)
            if (!dedans[j]) m6[j] = std::fmod(x[j], 6.f);
    const V hA = bcv<V>(60.f) * m6;
    const V hB = bcv<V>(60.f) * (q + bcv<V>(2.f));
    const V hC = bcv<V>(60.f) * (q + bcv<V>(4.f));
    hue = simd::select<V>(k > bcv<V>(1e-6f), simd::select<V>(rouge, hA, simd::select<V>(vert, hB, hC)), bcv<V>(0.f));
}

// The exposure move of the analysis: a gain read from a table of the luma
// curve by the pixel's largest channel.
struct Exposition {
    const float* table = nullptr;  // 4097 gains over [0, 1]
    // Exposure move in stops, the gain in linear light being 2^e near black; its sign decides
    // whether pixels from 0.97 up are left alone.
    float e = 0;
};

// One pixel; the lanes below take the same steps.
inline void exposerPixel(float* p, const Exposition& x) {
    const float mx = std::max({p[0], p[1], p[2]});
    // Left as they are: pixels with no positive channel, those at 1 or above and, when
    // brightening, those already at 0.97. The remaining mx is below 1, which bounds the table
    // index.
    if (!(mx > 0.f) || mx >= 1.f || (mx >= 0.97f && x.e > 0.f)) return;
    const float f = mx * 4096.f;
    // Index and fraction for linear interpolation: mx = 0.3 gives f = 1228.8, so entry 1228 counts
    // for 0.2 and entry 1229 for 0.8. The index stops at 4095 because the next entry is read too.
    const int i = std::min(int(f), 4095);
    const float fr = f - float(i);
    float g = x.table[std::size_t(i)] * (1.f - fr) + x.table[std::size_t(i) + 1] * fr;
    // A brightening gain fades out between 0.85 and 0.97 and may not lift the largest channel past
    // 0.97. With mx = 0.91 and g = 1.2 the fade leaves 1.1, and the cap 0.97 / 0.91 then brings it
    // to about 1.066.
    if (g > 1.f) g = std::min(0.97f / mx, 1.f + (g - 1.f) * (1.f - lisseAccent((mx - 0.85f) / 0.12f)));
    // One gain for the three channels keeps their ratios, and so the hue and saturation.
    p[0] *= g, p[1] *= g, p[2] *= g;
}

template <class V>
ARL_SIMD_INLINE int exposerLigneV(float* r, int W, const Exposition& x) {
    constexpr int N = int(sizeof(V) / sizeof(float));
    int n = 0;
    for (; n + N <= W; n += N) {
        float* q = r + 3 * n;
        V p[3];
        simd::chargerRvb(q, p[0], p[1], p[2]);
        const V mx = maxA3(p);
        auto act = (mx > bcv<V>(0.f)) & ~(mx >= bcv<V>(1.f));
        if (x.e > 0.f) act &= ~(mx >= bcv<V>(0.97f));
        if (!simd::unVrai(act)) continue;
        // Inactive lanes look up entry 0, since a negative, infinite or NaN value would give an
        // index outside the table. Their original samples are put back when the pixels are stored.
        const V f = simd::select<V>(act, mx * bcv<V>(4096.f), bcv<V>(0.f));
        V g;
#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
        if constexpr (N == 8) {
            // The table read by gathers (the body is only ever inlined into
            // the AVX2 function): the same index, fraction and blend.
            using I = decltype(V{} < V{});
            I i = __builtin_convertvector(f, I);
            i = simd::select<I>(i > 4095, I{} + 4095, i);
            const V fr = f - __builtin_convertvector(i, V);
            const V t0 = simd::rassemblerEnGabarit<V>(x.table, i);
            const V t1 = simd::rassemblerEnGabarit<V>(x.table + 1, i);
            g = t0 * (1.f - fr) + t1 * fr;
        } else
#endif
        for (int j = 0; j < N; ++j) {
            const int i = std::min(int(f[j]), 4095);
            const float fr = f[j] - float(i);
            g[j] = x.table[std::size_t(i)] * (1.f - fr) + x.table[std::size_t(i) + 1] * fr;
        }
        const V one = bcv<V>(1.f);
        const V borne =
            minOf(bcv<V>(0.97f) / mx, one + (g - one) * (one - lisseA((mx - bcv<V>(0.85f)) / bcv<V>(0.12f))));
        g = simd::select<V>(g > one, borne, g);
        simd::rangerRvb(q, simd::select<V>(act, p[0] * g, p[0]), simd::select<V>(act, p[1] * g, p[1]),
                        simd::select<V>(act, p[2] * g, p[2]));
    }
    // The count is always a multiple of N; the caller must finish the remaining W - n pixels.
    return n;
}

// What the per-pixel step of the display accent needs.
struct PasAccent {
    // c is the overall strength in 0..1; hc scales the lowering of highlights and lf the lifting
    // of shadows, both with c already included.
    float c = 0, hc = 0, lf = 0;
    bool peauMasque = false, cielMasque = false;
};

// N pixels at q; mp and mc hold their skin and sky mask weights (when the
// masks are valid), detail (null when unused) their detail.
template <class V>
ARL_SIMD_INLINE void accentV(float* q, const float* mp, const float* mc, const float* detail, const PasAccent& a) {
    auto charge = [](const float* s) {
        V v;
        std::memcpy(&v, s, sizeof v);
        return v;
    };
    const float c = a.c;
    const V zero = bcv<V>(0.f), un = bcv<V>(1.f);
    V p[3];
    simd::chargerRvb(q, p[0], p[1], p[2]);
    for (V& ck : p) ck = clampA(ck, zero, un);
    // Ceiling for the steps that follow: 0.97, or the pixel's own largest channel when that is
    // higher, so bright pixels are neither pushed up nor pulled down to 0.97 by the limits.
    const V T = maxOf(maxA3(p), bcv<V>(0.97f));
    V Y = lumaA(p);
    {
        const auto bas = Y < bcv<V>(0.6f);
        const V zs = simd::select<V>(bas, Y / bcv<V>(0.6f), zero);
        // 6.75 makes both bumps peak at exactly 1. The shadow bump runs over luma 0 to 0.6 with
        // its peak at 0.2, the highlight bump over 0.5 to 1 with its peak near 0.833, and both are
        // 0 at their ends.
        const V ombre = simd::select<V>(bas, bcv<V>(6.75f) * zs * (un - zs) * (un - zs), zero);
        const V zh = (Y - bcv<V>(0.5f)) * bcv<V>(2.f);
        const V haute = simd::select<V>((Y > bcv<V>(0.5f)) & (Y < un), bcv<V>(6.75f) * zh * zh * (un - zh), zero);
        V g = (Y + bcv<V>(a.lf) * ombre - bcv<V>(a.hc) * haute) / Y;
        const V mx = maxA3(p);
        // A gain above 1 is cut so that the largest channel stops at T, but it never turns into a
        // darkening.
        g = simd::select<V>((g > un) & (mx > zero), minOf(g, maxOf(T / mx, un)), g);
        const auto actif = Y > bcv<V>(1e-6f);
        // For luma near 0 the gain came from a division by almost nothing, so those lanes keep
        // their samples.
        for (V& ck : p) ck = simd::select<V>(actif, ck * g, ck);
    }
    if (detail) {
        Y = lumaA(p);
        V d = charge(detail) * bcv<V>(c) * bcv<V>(0.45f) * lisseA(Y / bcv<V>(0.08f)) *
              (un - lisseA((Y - bcv<V>(0.85f)) / bcv<V>(0.15f)));
        const V mn = minA3(p), mx = maxA3(p);
        // The shift is bounded so that the smallest channel stays at or above 0 and the largest at
        // or below T. Limiting the shared shift, rather than each channel, keeps the differences
        // between channels.
        d = clampA(d, -mn, maxOf(maxOf(T - mx, zero), -mn));
        for (V& ck : p) ck = ck + d;
    }
    V hue, sat;
    // Hue and saturation are taken after tone and detail, as the vibrance works on the pixel in
    // that state.
    teinteSaturationV(p, hue, sat);
    V wPeau, wCiel;
    if (a.peauMasque) {
        wPeau = charge(mp);
    } else {
        wPeau = lisseA((sat - bcv<V>(0.08f)) / bcv<V>(0.06f)) * (un - lisseA((sat - bcv<V>(0.6f)) / bcv<V>(0.12f))) *
                lisseA((hue - bcv<V>(5.f)) / bcv<V>(7.f)) * (un - lisseA((hue - bcv<V>(35.f)) / bcv<V>(10.f)));
    }
    if (a.cielMasque) {
        wCiel = charge(mc);
    } else {
        wCiel = (un - lisseA((hue - bcv<V>(240.f)) / bcv<V>(15.f))) * lisseA((hue - bcv<V>(185.f)) / bcv<V>(10.f)) *
                lisseA((sat - bcv<V>(0.05f)) / bcv<V>(0.07f));
    }
    // The stronger protection wins: full skin weight blocks 85 % of the vibrance, full sky weight
    // 60 %.
    const V prot = maxOf(bcv<V>(0.85f) * wPeau, bcv<V>(0.6f) * wCiel);
    const V mx = maxA3(p);
    const V sigma = simd::select<V>(mx > bcv<V>(1e-6f), un - sat, un);
    // Dull colours get more than vivid ones. At c = 1 and saturation 0.3 the factor is 1.21
    // without protection, and 1.0315 on full skin.
    const V A = un + sigma * bcv<V>(0.3f) * bcv<V>(c) * (un - prot);
    {
        Y = lumaA(p);
        const V hr = maxOf(T - Y, zero);
        const V grand = bcv<V>(1e9f);
        // E becomes the largest spread around Y that keeps every channel within [0, T]. With Y =
        // 0.5, T = 0.97 and distances 0.3 and -0.4, the limits are about 1.57 and 1.25, so E is
        // 1.25. Channels almost equal to Y set no limit.
        V E = grand;
        for (const V& ck : p) {
            const V d = ck - Y;
            const auto haut = d > bcv<V>(1e-6f);
            const V f = simd::select<V>(haut | (d < bcv<V>(-1e-6f)),
                                        simd::select<V>(haut, hr, Y) / simd::select<V>(haut, d, -d), grand);
            E = minOf(E, minOf(f, grand));
        }
        // E is raised to at least 1 first, so a pixel with no room keeps its colour instead of
        // losing saturation.
        const V fac = minOf(maxOf(E, un), A);
        const auto actif = A > un;
        for (V& ck : p) ck = simd::select<V>(actif, Y + fac * (ck - Y), ck);
    }
    simd::rangerRvb(q, clampA(p[0], zero, un), clampA(p[1], zero, un), clampA(p[2], zero, un));
}

// Pixels [0, n) of a row piece in whole lanes; returns how many.
template <class V>
ARL_SIMD_INLINE int accentLigneV(float* q, int n, const float* mp, const float* mc, const float* detail,
                                 const PasAccent& a) {
    constexpr int N = int(sizeof(V) / sizeof(float));
    int x = 0;
    // mp and mc are advanced even when their mask is invalid and the buffers hold nothing useful;
    // accentV reads them only under the matching flag.
    for (; x + N <= n; x += N) accentV<V>(q + 3 * x, mp + x, mc + x, detail ? detail + x : nullptr, a);
    return x;
}

int accentLigneF4(float* q, int n, const float* mp, const float* mc, const float* detail, const PasAccent& a) {
    return accentLigneV<F4>(q, n, mp, mc, detail, a);
}
int exposerLigneF4(float* r, int W, const Exposition& x) { return exposerLigneV<F4>(r, W, x); }

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_ACCENT_AVX2 1
__attribute__((target("avx2"))) int accentLigneF8(float* q, int n, const float* mp, const float* mc,
                                                  const float* detail, const PasAccent& a) {
    return accentLigneV<simd::F8>(q, n, mp, mc, detail, a);
}
__attribute__((target("avx2"))) int exposerLigneF8(float* r, int W, const Exposition& x) {
    return exposerLigneV<simd::F8>(r, W, x);
}
#endif

// A whole row: eight lanes where AVX2 runs, four, then one pixel at a time.
void exposerLigne(float* r, int W, const Exposition& x) {
    int n = 0;
#ifdef ARL_ACCENT_AVX2
    if (simd::niveau() >= simd::Niveau::avx2) n = exposerLigneF8(r, W, x);
#endif
    // Each narrower pass starts where the wider one stopped: for 1003 pixels, 1000 by eight, none
    // by four, then three singly.
    n += exposerLigneF4(r + 3 * n, W - n, x);
    for (; n < W; ++n) exposerPixel(r + 3 * n, x);
}

void teinteSaturation(const float* p, float& hue, float& sat) {
    const float mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
    const float k = mx - mn;
    sat = mx > 1e-6f ? k / mx : 0.f;
    // Written as a negated test so that a NaN spread also ends with hue 0.
    if (!(k > 1e-6f)) {
        hue = 0.f;
        return;
    }
    if (mx == p[0]) hue = 60.f * modulo6(p[1] - p[2], k);
    else if (mx == p[1]) hue = 60.f * ((p[2] - p[0]) / k + 2.f);
    else hue = 60.f * ((p[0] - p[1]) / k + 4.f);
}

double fini(double v) { return std::isfinite(v) ? v : 0.0; }

bool imageValide(const ImageF32& im) {
    // Everything after this check indexes data by width and height, so a size that does not match
    // makes both accent stages return without touching the image.
    return im.width >= 1 && im.height >= 1 && im.data.size() == std::size_t(im.width) * im.height * 3;
}

bool masqueAccentValide(const RasterMaskData& m) {
    return m.width >= 1 && m.height >= 1 && m.weights.size() == std::size_t(m.width) * m.height;
}

// Luma samples of every s-th pixel, in image order; with an exposure, of
// the pixel as that step leaves it.
std::vector<float> echantillonsLuma(const ImageF32& im, const Exposition* x = nullptr) {
    const std::size_t N = std::size_t(im.width) * im.height;
    // Keeps the sample near 250000 values on large images: 24 million pixels give a step of 96.
    // Below 500000 pixels the step is 1 and every pixel counts.
    const std::size_t s = std::max<std::size_t>(1, N / 250000);
    std::vector<float> v;
    v.reserve(N / s + 1);
    for (std::size_t i = 0; i < N; i += s) {
        // The exposure runs on a copy of the pixel, so the statistics describe the exposed image
        // while the image itself is still unexposed.
        float p[3] = {im.data[3 * i], im.data[3 * i + 1], im.data[3 * i + 2]};
        if (x) exposerPixel(p, *x);
        v.push_back(lumaAccent(p));
    }
    return v;
}

// out[j] = the sample at index floor((n - 1) q[j] + 0.5) of the sorted
// samples, for k increasing q (the samples are reordered; none empty).
void centiles(std::vector<float>& v, const double* q, int k, float* out) {
    const std::size_t n = v.size();
    // Nearest rank: with n = 5 and t = 0.5 the index is 2, the middle sample. An empty vector
    // would make n - 1 wrap around, hence the rule that there is at least one sample.
    auto rang = [&](double t) { return std::min(n - 1, std::size_t(std::floor(double(n - 1) * t + 0.5))); };
    if (std::any_of(v.begin(), v.end(), [](float f) { return std::isnan(f); })) {
        // No strict order: the order statistics of a full sort, as ever.
        std::sort(v.begin(), v.end());
        for (int j = 0; j < k; ++j) out[j] = v[rang(q[j])];
        return;
    }
    std::size_t debut = 0;
    for (int j = 0; j < k; ++j) {
        const std::size_t i = rang(q[j]);
        if (i >= debut) {
            // nth_element leaves nothing smaller to the right of i, so the next, higher rank is
            // searched only from i + 1. A rank equal to the last one is already in place and is
            // just read. This is why q has to increase.
            std::nth_element(v.begin() + std::ptrdiff_t(debut), v.begin() + std::ptrdiff_t(i), v.end());
            debut = i + 1;
        }
        out[j] = v[i];
    }
}

}  // namespace accent_detail

float poidsTeintePeau(const float* p) {
    using namespace accent_detail;
    float h, s;
    teinteSaturation(p, h, s);
    return poidsPeauHS(h, s);
}

float poidsTeinteCiel(const float* p) {
    using namespace accent_detail;
    float h, s;
    teinteSaturation(p, h, s);
    return poidsCielHS(h, s);
}

void appliquerAccentScene(ImageF32& image, const AccentSettings& a, double temperature, double tint, bool cat16,
                          const CancelToken* cancel) {
    using namespace accent_detail;
    (void)cancel;
    if (!std::isfinite(a.intensite)) return;
    const float c = float(std::clamp(a.intensite, 0.0, 100.0) / 100.0);
    if (!(c > 0.f) || !a.analyse || !imageValide(image)) return;
    // Only the gap between the analysed value and the current setting is applied, scaled by
    // strength: 20 against 5 at half strength moves by 7.5.
    const double dT = (fini(a.temperature) - fini(temperature)) * c;
    const double dN = (fini(a.teinte) - fini(tint)) * c;
    if (!(std::fabs(dT) > 1e-9 || std::fabs(dN) > 1e-9)) return;
    // A single white pixel goes through the same balance as the image, to show how far the move
    // lifts white.
    ImageF32 sonde(1, 1);
    sonde.data = {1.f, 1.f, 1.f};
    if (cat16) {
        applyWhiteBalanceCat16(sonde, dT, dN);
        applyWhiteBalanceCat16(image, dT, dN);
    } else {
        applyWhiteBalance(sonde, dT, dN);
        applyWhiteBalance(image, dT, dN);
    }
    const float mx = std::max({sonde.data[0], sonde.data[1], sonde.data[2]});
    // If white came out as (1.08, 1, 0.94), everything is divided by 1.08 so that it peaks at 1
    // again. A move that does not lift white is not compensated.
    if (mx > 1.f)
        parallelForRows(image.height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* r = image.row(y);
                for (int i = 0; i < image.width * 3; ++i) r[i] /= mx;
            }
        });
}

void appliquerAccentAffichage(ImageF32& image, const AccentSettings& a, double exposure, const RasterMaskData& skin,
                              const RasterMaskData& sky, const CancelToken* cancel) {
    using namespace accent_detail;
    if (!std::isfinite(a.intensite)) return;
    const float c = float(std::clamp(a.intensite, 0.0, 100.0) / 100.0);
    if (!(c > 0.f) || !imageValide(image)) return;
    const int W = image.width, H = image.height;
    std::vector<float> table;
    Exposition expo;
    if (a.analyse) {
        // The gap is limited to two stops either way before the strength scales it.
        float e = float(std::clamp(fini(a.exposition) - fini(exposure), -2.0, 2.0)) * c;
        if (e != 0.f) {
            std::vector<float> ech = echantillonsLuma(image);
            const double demi = 0.5;
            float mediane;
            centiles(ech, &demi, 1, &mediane);
            // q goes from 0 at a median luma of 0.35 to 1 at 0.55. Brightening is kept on dark
            // images and darkening on bright ones; at 0.45 either is halved.
            const float q = lisseAccent((mediane - 0.35f) / 0.2f);
            e *= e > 0.f ? 1.f - q : q;
            if (std::fabs(e) > 1e-6f) {
                table.resize(4097);
                // The entries are ratios of output to input, undefined at 0, so the first is set
                // by hand.
                table[0] = 1.f;
                const double m = std::pow(2.0, double(e));
                for (int i = 1; i <= 4096; ++i) {
                    const double v = i / 4096.0;
                    const double t = couleur::decodeSrgb(v);
                    // The curve works in linear light and leaves 0 and 1 where they are: with m =
                    // 2, 0.25 becomes 0.5 / 1.25 = 0.4.
                    const double tp = m * t / ((m - 1) * t + 1);
                    const double u = couleur::encodeSrgb(tp);
                    table[std::size_t(i)] = float(u / v);
                }
                // expo points into table, so the vector must not be resized from here on and has
                // to outlive the row passes.
                expo = {table.data(), e};
            }
            if (cancelRequested(cancel)) {
                // Stopped here: the exposure alone, as a finished step.
                if (expo.table)
                    parallelForRows(H, [&](int y0, int y1) {
                        for (int y = y0; y < y1; ++y) exposerLigne(image.row(y), W, expo);
                    });
                return;
            }
        }
    }
    // The percentiles of the image as the exposure leaves it, which is
    // applied to each row just before the detail filter reads it.
    const Exposition* const avecExpo = expo.table ? &expo : nullptr;
    std::vector<float> ech = echantillonsLuma(image, avecExpo);
    const double qs[2] = {0.05, 0.98};
    float pc[2];
    centiles(ech, qs, 2, pc);
    const float p5 = pc[0], p98 = pc[1];
    PasAccent pas;
    pas.c = c;
    // Highlights are lowered only when the 98th percentile passes 0.75, in full from 0.95; shadows
    // are lifted only when the 5th is under 0.2, in full at 0. At c = 1, p98 = 0.85 gives hc =
    // 0.03 and p5 = 0.1 gives lf = 0.035.
    pas.hc = c * 0.06f * lisseAccent((p98 - 0.75f) / 0.2f);
    pas.lf = c * 0.07f * lisseAccent((0.2f - p5) / 0.2f);
    const float hc = pas.hc, lf = pas.lf;
    const bool peauMasque = masqueAccentValide(skin), cielMasque = masqueAccentValide(sky);
    pas.peauMasque = peauMasque, pas.cielMasque = cielMasque;
    const RasterEchantillonneur echPeau(skin), echCiel(sky);
#ifdef ARL_ACCENT_AVX2
    const bool huit = simd::niveau() >= simd::Niveau::avx2;
#endif
    // Pixels [x0, x1) of row y, at most kBloc; detail (null when unused)
    // holds their detail.
    constexpr int kBloc = 256;
    auto bloc = [&](int y, int x0, int x1, const float* detail) {
        float* r = image.row(y);
        const float v = (float(y) + 0.5f) / float(H);
        float mp[kBloc], mc[kBloc];
        if (peauMasque) echPeau.ligne(x0, x1 - x0, W, v, mp);
        if (cielMasque) echCiel.ligne(x0, x1 - x0, W, v, mc);
        // The mask buffers stay indexed from the block's first pixel, while detail is advanced
        // along with x0 after the lanes. That is why the loop below reads mp[x - debut] but
        // detail[x - x0].
        const int debut = x0;
        int fait = 0;
#ifdef ARL_ACCENT_AVX2
        if (huit) fait = accentLigneF8(r + 3 * x0, x1 - x0, mp, mc, detail, pas);
#endif
        fait += accentLigneF4(r + 3 * (x0 + fait), x1 - x0 - fait, mp + fait, mc + fait,
                              detail ? detail + fait : nullptr, pas);
        x0 += fait;
        if (detail) detail += fait;
        for (int x = x0; x < x1; ++x) {
            float* p = r + 3 * x;
            for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], 0.f, 1.f);
            const float T = std::max(std::max({p[0], p[1], p[2]}), 0.97f);
            float Y = lumaAccent(p);
            if (Y > 1e-6f) {
                float zs = Y < 0.6f ? Y / 0.6f : 0.f;
                const float ombre = Y < 0.6f ? 6.75f * zs * (1.f - zs) * (1.f - zs) : 0.f;
                const float zh = (Y - 0.5f) * 2.f;
                const float haute = (Y > 0.5f && Y < 1.f) ? 6.75f * zh * zh * (1.f - zh) : 0.f;
                float g = (Y + lf * ombre - hc * haute) / Y;
                const float mx = std::max({p[0], p[1], p[2]});
                if (g > 1.f && mx > 0.f) g = std::min(g, std::max(T / mx, 1.f));
                p[0] *= g, p[1] *= g, p[2] *= g;
            }
            if (detail) {
                Y = lumaAccent(p);
                float d = detail[x - x0] * c * 0.45f * lisseAccent(Y / 0.08f) * (1.f - lisseAccent((Y - 0.85f) / 0.15f));
                const float mn = std::min({p[0], p[1], p[2]}), mx = std::max({p[0], p[1], p[2]});
                d = std::clamp(d, -mn, std::max(std::max(T - mx, 0.f), -mn));
                p[0] += d, p[1] += d, p[2] += d;
            }
            // One hue and saturation serve both colour weights and the vibrance.
            float hue = 0.f, sat;
            // With both masks valid the hue is not used, so only the saturation is computed, by
            // the same formula as teinteSaturation.
            if (peauMasque && cielMasque) {
                const float mxs = std::max({p[0], p[1], p[2]}), mns = std::min({p[0], p[1], p[2]});
                sat = mxs > 1e-6f ? (mxs - mns) / mxs : 0.f;
            } else {
                teinteSaturation(p, hue, sat);
            }
            const float wPeau = peauMasque ? mp[x - debut] : poidsPeauHS(hue, sat);
            const float wCiel = cielMasque ? mc[x - debut] : poidsCielHS(hue, sat);
            const float prot = std::max(0.85f * wPeau, 0.6f * wCiel);
            const float mx = std::max({p[0], p[1], p[2]});
            const float sigma = mx > 1e-6f ? 1.f - sat : 1.f;
            const float A = 1.f + sigma * 0.3f * c * (1.f - prot);
            if (A > 1.f) {
                Y = lumaAccent(p);
                const float hr = std::max(T - Y, 0.f);
                float E = 1e9f;
                for (int k = 0; k < 3; ++k) {
                    const float d = p[k] - Y;
                    float f = 1e9f;
                    if (d > 1e-6f) f = hr / d;
                    else if (d < -1e-6f) f = Y / (-d);
                    E = std::min(E, std::min(f, 1e9f));
                }
                const float fac = std::min(std::max(E, 1.f), A);
                for (int k = 0; k < 3; ++k) p[k] = Y + fac * (p[k] - Y);
            }
            for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k], 0.f, 1.f);
        }
    };
    auto pixels = [&](int y, int x0, int x1, const float* detail) {
        // Cuts a run to the size of the mask buffers: 1000 pixels go as 256, 256, 256 and 232. A
        // null detail stays null from block to block.
        for (; x0 < x1; x0 += kBloc, detail = detail ? detail + kBloc : nullptr)
            bloc(y, x0, std::min(x1, x0 + kBloc), detail);
    };
    if (W > 2 && H > 2) {
        // The micro-contrast detail, used as soon as the filter delivers it:
        // each row comes with its luminance as it was before any change.
        PreparerLigne exposer;
        // Left empty when there is no exposure to apply. Otherwise the filter must see exposed
        // rows, so that the detail matches the pixels it is added to.
        if (avecExpo) exposer = [&](int, float* row) { exposerLigne(row, W, expo); };
        // The radius is three times the one Relief uses, so coarser structures count as detail
        // here.
        fluxDetailImage(image, 3 * rayonRelief(std::max(W, H)), cancel, exposer,
                        [&](int y, int c0, int n, const float* lum, const float* ma, const float* mb) {
                            float d[kLargeurDetail];
                            for (int j = 0; j < n; ++j) d[j] = detailDe(lum[j], ma[j], mb[j]);
                            pixels(y, c0, c0 + n, d);
                        });
        return;
    }
    // Images of 2 pixels or less on a side skip the detail filter but still get exposure, tone and
    // vibrance, in the same order.
    parallelForRows(H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            if (avecExpo) exposerLigne(image.row(y), W, expo);
            pixels(y, 0, W, nullptr);
        }
    });
}

}  // namespace vantorel::engine::ops
