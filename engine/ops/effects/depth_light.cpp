/*
 * Relights an image and lays haze over it, both steered by a depth map. Both passes compute a
 * weight on a reduced grid from position and depth, fit it to the image's square-root luma with a
 * guided filter, and then evaluate the smoothed coefficients against each full-size pixel, so that
 * transitions follow image edges. preparerTravail must therefore run first, since its reduction
 * factor, grid size and guide serve the filter and the final lookup alike. Settings are clamped
 * before use and non-finite ones replaced by defaults. Cancellation is checked only before the
 * final pixel pass, so an image comes back either untouched or fully processed.
 */
#include "engine/ops/effects/depth_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compute/box_filter.h"
#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"
#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {

namespace {

// The guide is the square root of luma, so 0.25 gives 0.5, and the cap at 4 limits it to 2. A NaN
// or negative luma fails the comparison and gives 0. The AVX2 routines repeat this formula and
// must change with it.
inline float lpGuideDe(const float* p) {
    const float Y = couleur::luma(p[0], p[1], p[2]);
    return Y >= 0.0f ? std::sqrt(std::min(Y, 4.0f)) : 0.0f;
}

// Smoothstep with flat ends: 0.5 stays 0.5 and 0.75 becomes 0.84375. It does not clamp, so callers
// must pass t within 0..1.
inline float lpLisse(float t) { return t * t * (3.0f - 2.0f * t); }

inline double lpFini(double v, double repli) { return std::isfinite(v) ? v : repli; }

// Interpolation position on the work grid of a pixel coordinate.
struct LpPos {
    // The two neighbouring grid indices and the share of the second. At the far edge both indices
    // are equal and f is 0.
    int i0, i1;
    float f;
};

// Lines up the centres of grid cells with the centres of the pixel blocks they average. With
// facteur 4, pixel 5 gives 5.5 / 4 - 0.5 = 0.875, so cell 0 weighs 0.125 and cell 1 weighs 0.875.
// Pixels beyond the outer cell centres take the edge cell. n must be at least 1.
inline LpPos lpPosition(int p, int facteur, int n) {
    const float u = std::clamp((p + 0.5f) / facteur - 0.5f, 0.0f, static_cast<float>(n - 1));
    const int i0 = static_cast<int>(u);
    return {i0, std::min(i0 + 1, n - 1), u - i0};
}

// Interpolates along x on both rows, then along y. The full-size lighting pass splits the same
// steps between its row buffers and lpPixelDe.
inline float lpBilin(const std::vector<float>& P, int w, const LpPos& u, const LpPos& v) {
    const float* r0 = P.data() + static_cast<std::size_t>(v.i0) * w;
    const float* r1 = P.data() + static_cast<std::size_t>(v.i1) * w;
    const float a0 = r0[u.i0] + (r0[u.i1] - r0[u.i0]) * u.f;
    const float a1 = r1[u.i0] + (r1[u.i1] - r1[u.i0]) * u.f;
    return a0 + (a1 - a0) * v.f;
}

// Interpolates the filter's coefficients rather than its result, then applies them to the guide of
// the full-size pixel. This is what brings back edges finer than the grid.
inline float lpValeur(const PlanTravail& t, const std::vector<float>& A, const std::vector<float>& B, const float* rgb,
                      const LpPos& u, const LpPos& v) {
    const float q = lpBilin(A, t.largeur, u, v) * lpGuideDe(rgb) + lpBilin(B, t.largeur, u, v);
    // Snaps the ends to exactly 0 and 1, because callers compare with these values. NaN needs its
    // own test, as it would pass through both comparisons.
    if (!std::isfinite(q) || q < 1e-6f) return 0.0f;
    return q > 0.999999f ? 1.0f : q;
}

// Bilinear depth of the map at normalised (x, y), pixel-centre convention.
float lpProfondeur(const CarteFlou& c, float x, float y) {
    // Centre convention: on a map 4 wide, x = 0.5 gives 1.5, halfway between columns 1 and 2. The
    // clamp repeats the border samples outside the outer centres.
    const float fx = std::clamp(x * c.largeur - 0.5f, 0.0f, static_cast<float>(c.largeur - 1));
    const float fy = std::clamp(y * c.hauteur - 0.5f, 0.0f, static_cast<float>(c.hauteur - 1));
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, c.largeur - 1), y1 = std::min(y0 + 1, c.hauteur - 1);
    const float ax = fx - x0, ay = fy - y0;
    const float* p = c.profondeurs.data();
    const float a = p[y0 * c.largeur + x0] + (p[y0 * c.largeur + x1] - p[y0 * c.largeur + x0]) * ax;
    const float b = p[y1 * c.largeur + x0] + (p[y1 * c.largeur + x1] - p[y1 * c.largeur + x0]) * ax;
    return a + (b - a) * ay;
}

// A weight plane on the work grid from a function of (xo, yo, depth), rows
// on the row pool.
template <class Fn>
void lpPlanDans(const PlanTravail& t, int W, int H, const CarteFlou& carte, const Fn& fn, float* plan) {
    // The last cell may overhang the image, hence the limits at 1 below. With W = 2050 and a
    // factor of 3 there are 684 columns, and the last centre falls at 2050.5 / 2050.
    const int f = t.facteur;
    // Each task writes only its own rows of the plane, so no locking is needed; fn is called from
    // several threads and must not change shared state.
    parallelForRows(t.hauteur, [&](int a, int b) {
        for (int io = a; io < b; ++io) {
            const float yo = std::min((io + 0.5f) * f / H, 1.0f);
            for (int jo = 0; jo < t.largeur; ++jo) {
                const float xo = std::min((jo + 0.5f) * f / W, 1.0f);
                plan[static_cast<std::size_t>(io) * t.largeur + jo] = fn(xo, yo, lpProfondeur(carte, xo, yo));
            }
        }
    });
}

// Same as lpPlanDans, but into a vector of its own, which the haze pass then hands to filtreGuide.
template <class Fn>
std::vector<float> lpPlan(const PlanTravail& t, int W, int H, const CarteFlou& carte, const Fn& fn) {
    std::vector<float> plan(static_cast<std::size_t>(t.largeur) * t.hauteur);
    lpPlanDans(t, W, H, carte, fn, plan.data());
    return plan;
}

// A zone that fails this test counts as not set: a missing included zone lets everything through
// and a missing excluded zone removes nothing.
bool lpZoneUtilisable(const RasterMaskData& z) { return z.width >= 1 && z.height >= 1 && !z.weights.empty(); }

// Maps 0..100 to 0..1. A non-finite intensity becomes 0, which turns the source's exposure and
// warmth into neutral gains.
float lpIntensite(const DevelopParams::LumiereProfondeur& l) {
    return static_cast<float>(std::isfinite(l.intensite) ? std::clamp(l.intensite, 0.0, 100.0) / 100 : 0.0);
}

// Maps -100..100 to -1..1; a positive value warms by raising red and lowering blue.
float lpChaleurSource(const DevelopParams::LumiereProfondeur& l) {
    return static_cast<float>(std::isfinite(l.chaleurSource) ? std::clamp(l.chaleurSource, -100.0, 100.0) / 100 : 0.0);
}

// The settings of the full-size pass, resolved once.
struct LpGains {
    // The defaults are neutral. ea and er hold exp2 of EVa and EVr, so that pixels wholly in one
    // plane need no power computed.
    bool plans = false, source = false;
    float EVa = 0, EVr = 0, wa = 0, ea = 1, er = 1;  // planes: exposures, warmth
    float I = 0, ws = 0;                             // source: intensity, warmth
};

// Same limits as lpValeur. lpPixel relies on the exact 0 and 1 to pick its precomputed gains.
inline float lpBorne(float q) {
    if (!std::isfinite(q) || q < 1e-6f) return 0.0f;
    return q > 0.999999f ? 1.0f : q;
}

// One pixel: c and w the smoothed weights of the planes and the source,
// z the zones' share (1 without zones).
inline void lpPixel(float* p, float c, float w, float z, bool zones, const LpGains& k) {
    // Collects all effects as one gain per channel and multiplies the pixel once at the end, which
    // lets the zones fade the total effect toward 1.
    float g[3] = {1, 1, 1};
    if (k.plans) {
        // Blends in stops, not in gains: with EVa = 1, EVr = -1 and c = 0.5 the exponent is 0 and
        // the pixel keeps its exposure.
        const float e = c == 0.0f ? k.ea : (c == 1.0f ? k.er : std::exp2((1 - c) * k.EVa + c * k.EVr));
        // Warmth belongs to the foreground and fades out as c nears 1.
        const float t = (1 - c) * k.wa;
        if (t != 0.0f) {
            const float red = 1 + 0.2f * t, blue = 1 - 0.2f * t;
            // Dividing by the tint's own luma gives the three gains a luma of 1, so the warmth
            // shifts the colour of a grey without changing its brightness.
            const float n = couleur::luma(red, 1.0f, blue);
            g[0] = e * (red / n);
            g[1] = e * (1 / n);
            g[2] = e * (blue / n);
        } else {
            g[0] = g[1] = g[2] = e;
        }
    }
    if (k.source) {
        // At full intensity the centre of the source gains 1.2 stops (about 2.3 times) and areas
        // out of its reach lose 0.5 stop (about 0.71 times). The two cancel near w = 0.29.
        const float ex = std::exp2((1.2f * w - 0.5f * (1 - w)) * k.I);
        const float t = w * k.ws * k.I;
        const float red = 1 + 0.3f * t, blue = 1 - 0.3f * t;
        const float n = couleur::luma(red, 1.0f, blue);
        const float ts[3] = {red / n, 1 / n, blue / n};
        // Multiplies into the planes' gains, so the stops of both effects add up.
        for (int q = 0; q < 3; ++q) g[q] *= ex * ts[q];
    }
    // Mixes each gain with 1: a gain of 2 at z = 0.5 becomes 1.5, and z = 0 leaves the pixel as it
    // was.
    if (zones)
        for (float& gk : g) gk = 1 + z * (gk - 1);
    p[0] *= g[0];
    p[1] *= g[1];
    p[2] *= g[2];
}

// Entries 0 and 1 of h0 and h1 are A and B of the planes, 2 and 3 those of the source. The entries
// of a disabled effect are null, so they may be read only under its flag.
inline void lpPixelDe(float* p, int x, const float* const* h0, const float* const* h1, float vf, const float* zone,
                      const LpGains& k) {
    // Must be read before lpPixel changes p, since the coefficients were fitted to the unlit
    // image.
    const float G = lpGuideDe(p);
    float c = 0.0f, w = 0.0f;
    if (k.plans) {
        const float a = h0[0][x] + (h1[0][x] - h0[0][x]) * vf, b = h0[1][x] + (h1[1][x] - h0[1][x]) * vf;
        c = lpBorne(a * G + b);
    }
    if (k.source) {
        const float a = h0[2][x] + (h1[2][x] - h0[2][x]) * vf, b = h0[3][x] + (h1[3][x] - h0[3][x]) * vf;
        w = lpBorne(a * G + b);
    }
    lpPixel(p, c, w, zone != nullptr ? zone[x] : 1.0f, zone != nullptr, k);
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
// Switches both eight-lane routines and their run-time checks on or off together.
#define ARL_LUMIERE_AVX2 1
// lpPixelDe on eight pixels at a time, lane for lane the same operations
// (selects for the branches, the same square roots, exp2 lane by lane from
// the library): the same bits. Returns how many pixels were done.
__attribute__((target("avx2"))) int lumiereHuitAvx2(float* row, int W, const float* const* h0, const float* const* h1,
                                                    float vf, const float* zone, const LpGains& k) {
    using simd::F8;
    using M8 = decltype(F8{} < F8{});
    const F8 zero = F8{} + 0.0f, un = F8{} + 1.0f;
    const auto bilin = [&](int q, int x) {
        F8 a, b;
        // Copies through memcpy because x + 8 floats into a row carries no promise of vector
        // alignment.
        std::memcpy(&a, h0[q] + x, sizeof a);
        std::memcpy(&b, h1[q] + x, sizeof b);
        return a + (b - a) * vf;
    };
    int x = 0;
    // Stops while a full group of eight still fits, so no load passes the end of the row. For W =
    // 21 it handles 16 pixels and leaves 5 to the scalar loop.
    for (; x + 8 <= W; x += 8) {
        float* px = row + 3 * static_cast<std::size_t>(x);
        F8 c[3];
        simd::chargerRvb(px, c[0], c[1], c[2]);
        const F8 Y = couleur::luma(c[0], c[1], c[2]);
        const F8 Ym = simd::select(4.0f < Y, F8{} + 4.0f, Y);
        const F8 racine = simd::racineAvx2(Ym);
        // Negative lanes come out of the square root as NaN; selecting on Y afterwards turns them
        // into 0, as the scalar branch does.
        const F8 G = simd::select(Y >= 0.0f, racine, zero);
        const auto borne = [&](F8 q) {
            // q - q is 0 for a finite number and NaN for an infinity or NaN, so this stands in for
            // isfinite on each lane.
            const M8 nul = ((q - q) != 0.0f) | (q < 1e-6f) | (q != q);
            return simd::select(nul, zero, simd::select(q > 0.999999f, un, q));
        };
        F8 g[3] = {un, un, un};
        if (k.plans) {
            const F8 cc = borne(bilin(0, x) * G + bilin(1, x));
            const F8 arg = (1.0f - cc) * k.EVa + cc * k.EVr;
            F8 ex;
            for (int j = 0; j < 8; ++j) ex[j] = std::exp2(arg[j]);
            // All three candidates are computed for each lane and the select picks one, in the
            // same order of tests as lpPixel.
            const F8 e = simd::select(cc == 0.0f, F8{} + k.ea, simd::select(cc == 1.0f, F8{} + k.er, ex));
            const F8 t = (1.0f - cc) * k.wa;
            const F8 red = 1.0f + 0.2f * t, blue = 1.0f - 0.2f * t;
            const F8 n = couleur::luma(red, un, blue);
            // Lanes without warmth take e itself, because a division by a rounded luma of white
            // could alter the last bits and differ from the scalar path.
            const M8 teinte = t != 0.0f;
            g[0] = simd::select(teinte, e * (red / n), e);
            g[1] = simd::select(teinte, e * (1.0f / n), e);
            g[2] = simd::select(teinte, e * (blue / n), e);
        }
        if (k.source) {
            const F8 w = borne(bilin(2, x) * G + bilin(3, x));
            const F8 arg = (1.2f * w - 0.5f * (1.0f - w)) * k.I;
            F8 ex;
            for (int j = 0; j < 8; ++j) ex[j] = std::exp2(arg[j]);
            const F8 t = w * k.ws * k.I;
            const F8 red = 1.0f + 0.3f * t, blue = 1.0f - 0.3f * t;
            const F8 n = couleur::luma(red, un, blue);
            g[0] *= ex * (red / n);
            g[1] *= ex * (1.0f / n);
            g[2] *= ex * (blue / n);
        }
        if (zone != nullptr) {
            F8 z;
            std::memcpy(&z, zone + x, sizeof z);
            for (F8& gk : g) gk = 1.0f + z * (gk - 1.0f);
        }
        for (int q = 0; q < 3; ++q) c[q] *= g[q];
        simd::rangerRvb(px, c[0], c[1], c[2]);
    }
    return x;
}
#endif

// One row: h0, h1 the planes (A and B of the planes, then of the source)
// interpolated along x on the two grid rows around it, vf the share of the
// second; zone the zones' share per pixel or null.
void lumiereLigne(float* row, int W, const float* const* h0, const float* const* h1, float vf, const float* zone,
                  const LpGains& k) {
    // The vector routine returns the index of the first pixel it left, and the scalar loop carries
    // on from there, or does the whole row when x stays 0.
    int x = 0;
#if defined(ARL_LUMIERE_AVX2)
    // The routine is built for AVX2 even if the rest of the program is not, so the processor must
    // be asked before it is called.
    if (simd::niveau() >= simd::Niveau::avx2) x = lumiereHuitAvx2(row, W, h0, h1, vf, zone, k);
#endif
    for (; x < W; ++x) lpPixelDe(row + 3 * static_cast<std::size_t>(x), x, h0, h1, vf, zone, k);
}

}  // namespace

namespace {

#if defined(ARL_LUMIERE_AVX2)
// lpGuideDe on eight pixels at a time, lane for lane: the same bits.
__attribute__((target("avx2"))) int lpGuidesHuitAvx2(const float* row, int W, float* out) {
    using simd::F8;
    int x = 0;
    for (; x + 8 <= W; x += 8) {
        F8 c[3];
        simd::chargerRvb(row + 3 * static_cast<std::size_t>(x), c[0], c[1], c[2]);
        const F8 Y = couleur::luma(c[0], c[1], c[2]);
        const F8 Ym = simd::select(4.0f < Y, F8{} + 4.0f, Y);
        const F8 g = simd::select(Y >= 0.0f, simd::racineAvx2(Ym), F8{} + 0.0f);
        std::memcpy(out + x, &g, sizeof g);
    }
    return x;
}
#endif

// The guide of each pixel of a row.
void lpGuidesLigne(const float* row, int W, float* out) {
    int x = 0;
#if defined(ARL_LUMIERE_AVX2)
    if (simd::niveau() >= simd::Niveau::avx2) x = lpGuidesHuitAvx2(row, W, out);
#endif
    // Finishes the last W % 8 pixels after the vector path, or the complete row without it.
    for (; x < W; ++x) out[x] = lpGuideDe(row + 3 * x);
}

}  // namespace

// Picks the smallest whole factor that brings the longer side to 1024 or less: 6000 x 4000 gives a
// factor of 6 and a grid of 1000 x 667. Images up to 1024 keep a factor of 1. An image without
// pixels returns before the guide is allocated.
PlanTravail preparerTravail(const ImageF32& image) {
    PlanTravail t;
    const int W = image.width, H = image.height;
    if (W <= 0 || H <= 0) return t;
    const int L = std::max(W, H);
    t.facteur = std::max(1, (L + 1023) / 1024);
    const int f = t.facteur;
    // Rounds up so that leftover columns and rows still get a cell.
    t.largeur = (W + f - 1) / f;
    t.hauteur = (H + f - 1) / f;
    t.guide.assign(static_cast<std::size_t>(t.largeur) * t.hauteur, 0.0f);
    parallelForRows(t.hauteur, [&](int a, int b) {
        // Buffers belong to the task, so bands do not share them. Summing in double keeps rounding
        // small over large blocks.
        std::vector<double> somme(static_cast<std::size_t>(t.largeur));
        std::vector<float> guides(static_cast<std::size_t>(W));
        for (int io = a; io < b; ++io) {
            std::fill(somme.begin(), somme.end(), 0.0);
            const int y0 = io * f, y1 = std::min((io + 1) * f, H);
            for (int y = y0; y < y1; ++y) {
                lpGuidesLigne(image.row(y), W, guides.data());
                for (int jo = 0; jo < t.largeur; ++jo) {
                    double& sj = somme[static_cast<std::size_t>(jo)];
                    const int xb = std::min((jo + 1) * f, W);
                    for (int x = jo * f; x < xb; ++x) sj += guides[static_cast<std::size_t>(x)];
                }
            }
            for (int jo = 0; jo < t.largeur; ++jo) {
                // Counts only the pixels really inside the image. With W = 2050 and f = 3 the last
                // cell covers one column, so a full-height cell there averages 3 pixels instead of
                // 9.
                const int n = (std::min((jo + 1) * f, W) - jo * f) * (y1 - y0);
                t.guide[static_cast<std::size_t>(io) * t.largeur + jo] =
                    n > 0 ? static_cast<float>(somme[static_cast<std::size_t>(jo)] / n) : 0.0f;
            }
        }
    });
    return t;
}

// source and result must be different vectors, since result is zeroed before source is read.
void moyenneBoite(const std::vector<float>& source, std::vector<float>& result, int w, int h, int r) {
    result.assign(source.size(), 0.0f);
    boite::moyenneReduite(source.data(), result.data(), w, h, r);
}

namespace {

// filtreGuide into A and B (the grid's size each), its planes pooled.
bool lpFiltreGuide(const PlanTravail& t, const float* p, float* A, float* B, const CancelToken* cancel) {
    // Fits the weight p as a * guide + b around each cell, using box means of the products to get
    // covariance and variance.
    const int w = t.largeur, h = t.hauteur;
    // The radius grows with the grid: a long side of 1000 gives 6, and small grids never go below
    // 1.
    int r = static_cast<int>(std::lround(std::max(w, h) * 0.006));
    if (r < 2) r = 1;
    // Sets how much guide contrast counts as an edge. Where the variance equals eps the slope is
    // halved; in flat areas a tends to 0 and b to the local mean, which simply smooths the weight.
    const float eps = 0.002f;
    const float* const I = t.guide.data();
    const std::size_t n = t.guide.size();
    PlanEmprunte Ip(n), II(n), mI(n), mp(n), mIp(n), mII(n);
    // Element by element on the row pool: the same values for any cut.
    const auto parLignes = [&](auto&& f) {
        parallelForRows(h, [&](int y0, int y1) { f(std::size_t(y0) * std::size_t(w), std::size_t(y1) * std::size_t(w)); });
    };
    parLignes([&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) {
            Ip[i] = I[i] * p[i];
            II[i] = I[i] * I[i];
        }
    });
    boite::moyenneReduite(I, mI.data(), w, h, r);
    boite::moyenneReduite(p, mp.data(), w, h, r);
    // Cancellation is looked at between the costly averages. After a false return A and B must not
    // be used.
    if (cancelRequested(cancel)) return false;
    boite::moyenneReduite(Ip.data(), mIp.data(), w, h, r);
    boite::moyenneReduite(II.data(), mII.data(), w, h, r);
    if (cancelRequested(cancel)) return false;
    // a and b in place of Ip and II.
    float* const a = Ip.data();
    // The reuse works because the loop below reads only the averaged planes and no longer the
    // products.
    float* const b = II.data();
    parLignes([&](std::size_t i0, std::size_t i1) {
        for (std::size_t i = i0; i < i1; ++i) {
            // Rounding can push the variance of a flat area slightly below zero; the max keeps the
            // divisor at eps or more.
            a[i] = (mIp[i] - mI[i] * mp[i]) / (std::max(mII[i] - mI[i] * mI[i], 0.0f) + eps);
            // Needs the a[i] just written, so the two lines cannot be swapped.
            b[i] = mp[i] - a[i] * mI[i];
        }
    });
    // Averages the coefficients too, as each cell lies in the windows of several fits.
    boite::moyenneReduite(a, A, w, h, r);
    boite::moyenneReduite(b, B, w, h, r);
    return !cancelRequested(cancel);
}

}  // namespace

// p must have one value per grid cell. A and B are resized here and hold usable coefficients only
// when the result is true.
bool filtreGuide(const PlanTravail& t, const std::vector<float>& p, std::vector<float>& A, std::vector<float>& B,
                 const CancelToken* cancel) {
    A.resize(t.guide.size());
    B.resize(t.guide.size());
    return lpFiltreGuide(t, p.data(), A.data(), B.data(), cancel);
}

// Looks up one pixel by its full-size column and row; A and B must come from a filter run on the
// same t.
float valeurGuidee(const PlanTravail& t, const std::vector<float>& A, const std::vector<float>& B, const float* rgb,
                   int column, int row) {
    return lpValeur(t, A, B, rgb, lpPosition(column, t.facteur, t.largeur), lpPosition(row, t.facteur, t.hauteur));
}

// Returns null for an empty path, an invalid map or a fingerprint that differs. An empty expected
// fingerprint skips that comparison. Validity is tested before the map's fields are read.
std::shared_ptr<const CarteFlou> chargerCarteVerifiee(const std::string& path, const std::string& expected) {
    if (path.empty()) return nullptr;
    std::shared_ptr<const CarteFlou> c = chargerCarteFlou(path);
    if (!carteFlouValide(c.get())) return nullptr;
    if (!expected.empty() && c->empreinte != expected) return nullptr;
    return c;
}

// Gives 0 in the foreground and 1 in the background. With transition 50 and fondu 30 the ramp runs
// from 0.35 to 0.65, and z = 0.575 gives 0.84. The floor of 0.02 keeps the ramp's width above
// zero, so the division holds even for a fondu of 0.
float poidsArrierePlan(float z, const DevelopParams::LumiereProfondeur& l) {
    const float t = static_cast<float>(std::isfinite(l.transition) ? std::clamp(l.transition, 0.0, 100.0) / 100 : 0.5);
    const float m =
        static_cast<float>(std::max(std::isfinite(l.fondu) ? std::clamp(l.fondu, 0.0, 100.0) / 100 : 0.3, 0.02) * 0.5);
    if (z <= t - m) return 0.0f;
    if (z >= t + m) return 1.0f;
    return lpLisse((z - (t - m)) / (2 * m));
}

// Resolves the settings once for many lookups. The floors on both reaches prevent division by
// zero, and s_ stays within 0.05..0.95, so the falloff has a width and the full-strength core
// never vanishes.
PoidsSourcePrepare::PoidsSourcePrepare(const DevelopParams::LumiereProfondeur& l, float aspect)
    : A_((aspect > 0 && std::isfinite(aspect)) ? aspect : 1.0f),
      sx_(static_cast<float>(std::isfinite(l.sourceX) ? std::clamp(l.sourceX, 0.0, 1.0) : 0.5)),
      sy_(static_cast<float>(std::isfinite(l.sourceY) ? std::clamp(l.sourceY, 0.0, 1.0) : 0.5)),
      sz_(static_cast<float>(std::isfinite(l.sourceProfondeur) ? std::clamp(l.sourceProfondeur, 0.0, 1.0) : 0.5)),
      ri_(static_cast<float>(
          std::max(std::isfinite(l.porteeImage) ? std::clamp(l.porteeImage, 0.0, 100.0) / 100 : 0.45, 0.02))),
      rz_(static_cast<float>(
          std::max(std::isfinite(l.porteeProfondeur) ? std::clamp(l.porteeProfondeur, 0.0, 100.0) / 100 : 0.3, 0.02))),
      s_(static_cast<float>(
          0.05 + 0.9 * (std::isfinite(l.douceurSource) ? std::clamp(l.douceurSource, 0.0, 100.0) / 100 : 0.5))),
      norme_(std::hypot(A_, 1.0f)) {}

// Measures an ellipsoid around the source: image distance as a share of the diagonal, over its
// reach, joined with depth distance over its own. r = 1 gives a weight of 0.5 whatever the
// softness, which only widens or narrows the ramp around it.
float PoidsSourcePrepare::operator()(float x, float y, float z) const {
    const float dist = std::hypot(A_ * (x - sx_), y - sy_) / norme_;
    const float r = std::hypot(dist / ri_, (z - sz_) / rz_);
    const float inner = 1 - s_, outer = 1 + s_;
    if (r <= inner) return 1.0f;
    if (r >= outer) return 0.0f;
    return 1.0f - lpLisse((r - inner) / (outer - inner));
}

float poidsSource(float x, float y, float z, const DevelopParams::LumiereProfondeur& l, float aspect) {
    return PoidsSourcePrepare(l, aspect)(x, y, z);
}

// Result in stops. The same formula stands in lpPixel and lumiereHuitAvx2, so a change here has to
// be made there too.
float expositionSource(float w, const DevelopParams::LumiereProfondeur& l) {
    return (1.2f * w - 0.5f * (1 - w)) * lpIntensite(l);
}

// Writes three gains whose luma is 1. Warmth scales with both weight and intensity, so it
// disappears outside the source's reach.
void teinteSource(float w, const DevelopParams::LumiereProfondeur& l, float* gains) {
    const float ws = lpChaleurSource(l);
    const float k = w * ws * lpIntensite(l);
    const float red = 1 + 0.3f * k, blue = 1 - 0.3f * k;
    const float n = couleur::luma(red, 1.0f, blue);
    gains[0] = red / n;
    gains[1] = 1 / n;
    gains[2] = blue / n;
}

void appliquerLumiereProfondeur(ImageF32& image, const DevelopParams::LumiereProfondeur& l,
                                const CancelToken* cancel) {
    // Neutral settings leave before the map is loaded. The negated test also treats a NaN
    // intensity as off.
    if (!(l.intensite > 0) && l.avant == 0 && l.arriere == 0 && l.chaleurAvant == 0) return;
    const auto carte = chargerCarteVerifiee(l.carte, l.empreinteCarte);
    if (carte) appliquerLumiereProfondeurAvecCarte(image, l, *carte, cancel);
}

void appliquerLumiereProfondeurAvecCarte(ImageF32& image, const DevelopParams::LumiereProfondeur& l,
                                         const CarteFlou& carte, const CancelToken* cancel) {
    const bool plans = l.avant != 0 || l.arriere != 0 || l.chaleurAvant != 0;
    const bool source = l.intensite > 0;
    if ((!plans && !source) || !carteFlouValide(&carte) || image.empty()) return;
    const int W = image.width, H = image.height;
    const PlanTravail t = preparerTravail(image);
    if (cancelRequested(cancel)) return;
    const std::size_t ng = t.guide.size();
    // A disabled effect borrows planes of size 0. p serves both effects in turn, which works
    // because the filter is done with it before it is filled again.
    PlanEmprunte p(ng), Aa(plans ? ng : 0), Ba(plans ? ng : 0), As(source ? ng : 0), Bs(source ? ng : 0);
    if (plans) {
        lpPlanDans(t, W, H, carte, [&](float, float, float z) { return poidsArrierePlan(z, l); }, p.data());
        if (!lpFiltreGuide(t, p.data(), Aa.data(), Ba.data(), cancel)) return;
    }
    if (source) {
        const float aspect = static_cast<float>(W) / H;
        lpPlanDans(t, W, H, carte, [&](float x, float y, float z) { return poidsSource(x, y, z, l, aspect); }, p.data());
        if (!lpFiltreGuide(t, p.data(), As.data(), Bs.data(), cancel)) return;
    }
    LpGains k;
    k.plans = plans;
    k.source = source;
    // Limits each plane to 4 stops either way, that is gains from 1/16 to 16.
    k.EVa = static_cast<float>(std::isfinite(l.avant) ? std::clamp(l.avant, -4.0, 4.0) : 0.0);
    k.EVr = static_cast<float>(std::isfinite(l.arriere) ? std::clamp(l.arriere, -4.0, 4.0) : 0.0);
    k.wa = static_cast<float>(std::isfinite(l.chaleurAvant) ? std::clamp(l.chaleurAvant, -100.0, 100.0) / 100 : 0.0);
    k.ea = std::exp2(k.EVa);
    k.er = std::exp2(k.EVr);
    k.I = lpIntensite(l);
    k.ws = lpChaleurSource(l);
    const bool inclus = lpZoneUtilisable(l.zoneIncluse), exclus = lpZoneUtilisable(l.zoneExclue);
    // Column positions are the same on each row, so they are computed once and only read by the
    // tasks.
    std::vector<LpPos> us(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) us[static_cast<std::size_t>(x)] = lpPosition(x, t.facteur, t.largeur);
    const float* const plansAB[4] = {Aa.data(), Ba.data(), As.data(), Bs.data()};
    parallelForRows(H, [&](int ya, int yb) {
        // Each plane's grid rows interpolated along x at every column, kept
        // while the output rows fall between the same two grid rows.
        const std::size_t w = static_cast<std::size_t>(W);
        // Nine rows of W floats: two grid rows for each of the four coefficient planes, and the
        // ninth for the zones.
        std::vector<float> tampon(w * 9);
        const float* h0[4] = {};
        const float* h1[4] = {};
        float* zone = (inclus || exclus) ? tampon.data() + w * 8 : nullptr;
        // Starts at an impossible index so that the first row of each band fills its buffers.
        int dernier0 = -1, dernier1 = -1;
        for (int y = ya; y < yb; ++y) {
            const LpPos v = lpPosition(y, t.facteur, t.hauteur);
            if (v.i0 != dernier0 || v.i1 != dernier1) {
                for (int q = 0; q < 4; ++q) {
                    // Leaves the pointers of a disabled effect null; its plane is empty and must
                    // not be read.
                    if ((q < 2 && !plans) || (q >= 2 && !source)) continue;
                    float* o0 = tampon.data() + w * (2 * q);
                    float* o1 = o0 + w;
                    const float* r0 = plansAB[q] + static_cast<std::size_t>(v.i0) * t.largeur;
                    const float* r1 = plansAB[q] + static_cast<std::size_t>(v.i1) * t.largeur;
                    for (int x = 0; x < W; ++x) {
                        const LpPos& u = us[static_cast<std::size_t>(x)];
                        o0[x] = r0[u.i0] + (r0[u.i1] - r0[u.i0]) * u.f;
                        o1[x] = r1[u.i0] + (r1[u.i1] - r1[u.i0]) * u.f;
                    }
                    h0[q] = o0;
                    h1[q] = o1;
                }
                dernier0 = v.i0;
                dernier1 = v.i1;
            }
            if (zone != nullptr) {
                // Zones are sampled in normalised coordinates, so their size need not match the
                // image's.
                const float vv = (y + 0.5f) / H;
                for (int x = 0; x < W; ++x) {
                    const float uu = (x + 0.5f) / W;
                    const float inc = inclus ? sampleRasterMask(l.zoneIncluse, uu, vv) : 1.0f;
                    const float exc = exclus ? sampleRasterMask(l.zoneExclue, uu, vv) : 0.0f;
                    // Exclusion takes its share out of inclusion: 0.8 included and 0.25 excluded
                    // leave 0.6.
                    zone[x] = std::clamp(inc * (1 - exc), 0.0f, 1.0f);
                }
            }
            lumiereLigne(image.row(y), W, h0, h1, v.f, zone, k);
        }
    });
}

// Turns hue and saturation into a veil colour with a luma of 0.7, so that the hue does not change
// how bright the haze is. At hue 210 the pure colour is (0, 0.5, 1), and full saturation softens
// it to (0.4, 0.7, 1) before scaling.
void couleurVoile(double teinte, double saturation, float* rgb) {
    double h = 210;
    if (std::isfinite(teinte)) {
        h = std::fmod(teinte, 360.0);
        // fmod keeps the sign, so -30 has to be shifted to 330 for the sector tests.
        if (h < 0) h += 360;
    }
    const double d = h / 60;
    const double X = 1 - std::fabs(std::fmod(d, 2.0) - 1);
    const double s = std::isfinite(saturation) ? std::clamp(saturation, 0.0, 100.0) / 100 * 0.6 : 0.096;
    double pur[3];
    if (d < 1) pur[0] = 1, pur[1] = X, pur[2] = 0;
    else if (d < 2) pur[0] = X, pur[1] = 1, pur[2] = 0;
    else if (d < 3) pur[0] = 0, pur[1] = 1, pur[2] = X;
    else if (d < 4) pur[0] = 0, pur[1] = X, pur[2] = 1;
    else if (d < 5) pur[0] = X, pur[1] = 0, pur[2] = 1;
    else pur[0] = 1, pur[1] = 0, pur[2] = X;
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = 1 - s * (1 - pur[k]);
    const double n = couleur::lumaD(c[0], c[1], c[2]);
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<float>(0.7 * c[k] / n);
}

// The power makes low densities gentle: 50 gives about 2.12 and 100 gives 12. A negative or
// non-finite density gives 0, which switches the veil off, and hauteur_ is then not computed.
VoileAtmospherePrepare::VoileAtmospherePrepare(const DevelopParams::Atmosphere& a)
    : force_((std::isfinite(a.densite) && a.densite >= 0) ? 12 * std::pow(std::min(a.densite, 100.0) / 100, 2.5) : 0),
      brume_(a.brume) {
    if (force_ > 0)
        hauteur_ = std::isfinite(a.etendue) ? std::pow(std::clamp(a.etendue, 0.0, 100.0) / 100, 1.5) : 0.7975311906126306;
}

float VoileAtmospherePrepare::operator()(float z, float y) const {
    const double F = force_, h = hauteur_;
    if (!(F > 0)) return 0.0f;
    // Without brume the veil starts at depth 1 - h and thickens exponentially. An etendue of 50
    // gives h = 0.354, so it starts at 0.646; with a density of 50, depth 1 reaches 1 -
    // exp(-0.75), about 0.53.
    if (!brume_) return static_cast<float>(1 - std::exp(-F * std::max(z - (1 - h), 0.0)));
    // With brume the veil starts at depth 0.05 and is densest at the bottom, y = 1. Upward it
    // thins by exp(-3 * height / h), leaving about 5 percent of the strength at the top for h = 1.
    // The floor on h avoids dividing by zero.
    return static_cast<float>(
        1 - std::exp(-F * std::max(z - 0.05, 0.0) * std::exp(-3 * (1 - std::clamp(static_cast<double>(y), 0.0, 1.0)) / std::max(h, 0.02))));
}

float voileAtmosphere(float z, float y, const DevelopParams::Atmosphere& a) { return VoileAtmospherePrepare(a)(z, y); }

void appliquerAtmosphere(ImageF32& image, const DevelopParams::Atmosphere& a, const CancelToken* cancel) {
    if (!(a.densite > 0)) return;
    const auto carte = chargerCarteVerifiee(a.carte, a.empreinteCarte);
    if (carte) appliquerAtmosphereAvecCarte(image, a, *carte, cancel);
}

void appliquerAtmosphereAvecCarte(ImageF32& image, const DevelopParams::Atmosphere& a, const CarteFlou& carte,
                                  const CancelToken* cancel) {
    // Repeats the density test because callers with a map of their own come here directly; an
    // infinite density is refused as well.
    if (!(a.densite > 0) || !std::isfinite(a.densite) || !carteFlouValide(&carte) || image.empty()) return;
    const int W = image.width, H = image.height;
    float V[3];
    couleurVoile(a.teinte, a.saturation, V);
    const PlanTravail t = preparerTravail(image);
    if (cancelRequested(cancel)) return;
    const auto plan = lpPlan(t, W, H, carte, [&](float, float y, float z) { return voileAtmosphere(z, y, a); });
    std::vector<float> A, B;
    if (!filtreGuide(t, plan, A, B, cancel)) return;
    std::vector<LpPos> us(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) us[static_cast<std::size_t>(x)] = lpPosition(x, t.facteur, t.largeur);
    parallelForRows(H, [&](int ya, int yb) {
        for (int y = ya; y < yb; ++y) {
            const LpPos v = lpPosition(y, t.facteur, t.hauteur);
            float* row = image.row(y);
            for (int x = 0; x < W; ++x) {
                float* p = row + x * 3;
                // Reads the guide from the pixel before the blend below changes it.
                const float d = lpValeur(t, A, B, p, us[static_cast<std::size_t>(x)], v);
                // Pixels with no veil keep their exact values; lpValeur returns a true 0 for tiny
                // weights.
                if (d == 0.0f) continue;
                for (int k = 0; k < 3; ++k) p[k] = p[k] * (1 - d) + d * V[k];
            }
        }
    });
}

// Builds haze settings for a mask, whose own settings supply no map here. If no source has one,
// carte stays empty and the load later returns null, so nothing is drawn.
DevelopParams::Atmosphere reglageAtmosphereMasque(const LocalMask::Effets::AtmosphereMasque& m,
                                                  const DevelopParams& params) {
    DevelopParams::Atmosphere r;
    r.densite = m.densite;
    r.etendue = m.etendue;
    r.teinte = m.teinte;
    r.saturation = m.saturation;
    r.brume = m.brume;
    // The first map found wins, in this order: atmosphere, depth lighting, lens blur, then the
    // first depth mask that has one. Path and fingerprint are taken from the same place, since a
    // mixed pair would fail the check on loading.
    if (!params.atmosphere.carte.empty()) {
        r.carte = params.atmosphere.carte;
        r.empreinteCarte = params.atmosphere.empreinteCarte;
    } else if (!params.lumiereProfondeur.carte.empty()) {
        r.carte = params.lumiereProfondeur.carte;
        r.empreinteCarte = params.lumiereProfondeur.empreinteCarte;
    } else if (!params.flouObjectif.carte.empty()) {
        r.carte = params.flouObjectif.carte;
        r.empreinteCarte = params.flouObjectif.empreinteCarte;
    } else {
        for (const LocalMask& lm : params.masks)
            if (lm.type == LocalMask::Type::Depth && !lm.depth.map.empty()) {
                r.carte = lm.depth.map;
                r.empreinteCarte = lm.depth.mapHash;
                break;
            }
    }
    return r;
}

// Veils the whole image it is given; no mask weights are applied here.
void appliquerAtmosphereMasque(ImageF32& image, const LocalMask::Effets::AtmosphereMasque& m,
                               const DevelopParams& params, const CarteFlou* carte, bool utiliserCarte,
                               const CancelToken* cancel) {
    if (!(m.densite > 0)) return;
    const DevelopParams::Atmosphere r = reglageAtmosphereMasque(m, params);
    // With utiliserCarte the caller's map is final: if it is not valid the image stays unchanged,
    // and the map named in the settings is not loaded instead.
    if (utiliserCarte) {
        if (carteFlouValide(carte)) appliquerAtmosphereAvecCarte(image, r, *carte, cancel);
        return;
    }
    const auto c = chargerCarteVerifiee(r.carte, r.empreinteCarte);
    if (c) appliquerAtmosphereAvecCarte(image, r, *c, cancel);
}

}  // namespace vantorel::engine::ops
