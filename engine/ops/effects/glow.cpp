/*
 * Spreads light from the bright parts of an image over their surroundings. appliquerLueur averages
 * the linear light above a threshold onto a reduced grid, blurs it at up to two radii, tints and
 * desaturates the sum, then interpolates it back to full size and screens it over each row.
 * Halation and diffusion are two settings of that one path. The scalar sample functions have
 * eight-lane AVX2 twins that must follow the same steps, because the scalar code finishes whatever
 * doesn't fill eight lanes.
 */
#include "engine/ops/effects/glow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/rgb_lanes.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace {

// Cubic approximation of the sRGB decoding curve, with the input clamped to [0, 1] first; NaN
// passes through. It rises over the whole range, which the threshold bisection in appliquerLueur
// relies on.
inline float lueurLin(float v) {
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return v * (v * (v * 0.30530602f + 0.6821711f) + 0.012522878f);
}

// Approximate sRGB encoding: the linear toe, then a polynomial in the fourth root of x. The floor
// 0.040449936 is 12.92 * 0.0031308, the toe's end value, so the curve can't step down where the
// pieces meet.
inline float lueurEnc(float x) {
    if (x <= 0.0031308f) return 12.92f * x;
    const float q = std::sqrt(std::sqrt(x));
    const float p = ((((-0.06394833f * q + 0.2752378f) * q - 0.558902f) * q + 1.2439555f) * q + 0.16534632f) * q -
                    0.06170028f;
    return std::max(p, 0.040449936f);
}

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
#define ARL_LUEUR_AVX2 1
// lueurComposee on eight samples at a time, lane for lane the same steps
// (selects for the branches, the same correctly rounded square roots): the
// same bits. Returns how many samples were done.
#define ARL_LUEUR_AVX2_FN __attribute__((target("avx2"), always_inline)) inline
ARL_LUEUR_AVX2_FN simd::F8 lueurRacine8(simd::F8 v) {
    return simd::racineAvx2(v);
}
ARL_LUEUR_AVX2_FN simd::F8 lueurLin8(simd::F8 v) {
    using simd::F8;
    v = simd::select(v < 0.0f, F8{} + 0.0f, simd::select(v > 1.0f, F8{} + 1.0f, v));
    return v * (v * (v * 0.30530602f + 0.6821711f) + 0.012522878f);
}
ARL_LUEUR_AVX2_FN simd::F8 lueurEnc8(simd::F8 x) {
    using simd::F8;
    const F8 q = lueurRacine8(lueurRacine8(x));
    const F8 p = ((((-0.06394833f * q + 0.2752378f) * q - 0.558902f) * q + 1.2439555f) * q + 0.16534632f) * q -
                 0.06170028f;
    const F8 haut = simd::select(p < 0.040449936f, F8{} + 0.040449936f, p);
    // Both pieces are computed in each lane and the select keeps the right one, so the comparison
    // must match the scalar branch exactly, including at equality.
    return simd::select(x <= 0.0031308f, 12.92f * x, haut);
}

// Handles whole groups of eight and returns the count done, so the caller must finish the rest:
// for n = 20 it returns 16 and leaves 4 samples.
__attribute__((target("avx2"))) int composerHuitAvx2(float* row, const float* g0, const float* g1, float fv, int n) {
    using simd::F8;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        F8 a, b, U;
        std::memcpy(&a, g0 + i, sizeof a);
        std::memcpy(&b, g1 + i, sizeof b);
        std::memcpy(&U, row + i, sizeof U);
        const F8 g = a + (b - a) * fv;
        const auto agit = g > 0.0f;
        // With no light in any of the eight lanes the row is left unwritten.
        if (!simd::bitsVoies(agit)) continue;
        const F8 V = lueurLin8(U);
        F8 Wl = g * (1.0f - V) + V;
        Wl = simd::select(1.0f < Wl, F8{} + 1.0f, Wl);
        const F8 d = lueurEnc8(Wl) - lueurEnc8(V);
        const F8 o = U + simd::select(d < 0.0f, F8{} + 0.0f, d);
        // Lanes whose light is zero, negative or NaN keep their input bits, like the early return
        // in lueurComposee.
        const F8 r = simd::select(agit, o, U);
        std::memcpy(row + i, &r, sizeof r);
    }
    return i;
}
#endif

// Turns one pixel into its light above the threshold, times the row share e. The ramp runs from 0
// at seuil to 1 at full luma: with seuil = 0.2, invUn is 1.25 and a luma of 0.6 gives 0.5. In lum
// mode only plane 0 of v is written.
inline void passageClairUn(const float* px, float seuil, float invUn, float e, bool lum, PassageClair& out, int j) {
    const float R = lueurLin(px[0]), G = lueurLin(px[1]), B = lueurLin(px[2]);
    const float Y = couleur::luma(R, G, B);
    const float P = std::clamp((Y - seuil) * invUn, 0.0f, 1.0f) * e;
    out.P[j] = P;
    if (lum) {
        out.v[0][j] = P;
    } else {
        // Scaling the three channels by P / Y keeps the pixel's hue and gives the result a luma of
        // P. The guard avoids dividing by a luma near zero, which can pass when the threshold is
        // 0.
        const float s = Y > 1e-6f ? P / Y : 0.0f;
        out.v[0][j] = R * s, out.v[1][j] = G * s, out.v[2][j] = B * s;
    }
}

#if defined(ARL_LUEUR_AVX2)
// passageClairUn on eight pixels at a time, lane for lane: the same bits.
__attribute__((target("avx2"))) int passageClairHuitAvx2(const float* px, int m, float seuil, float invUn, float e,
                                                         bool lum, PassageClair& out) {
    using simd::F8;
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        F8 c[3];
        simd::chargerRvb(px + j * 3, c[0], c[1], c[2]);
        const F8 R = lueurLin8(c[0]), G = lueurLin8(c[1]), B = lueurLin8(c[2]);
        const F8 Y = couleur::luma(R, G, B);
        F8 t = (Y - seuil) * invUn;
        t = simd::select(t < 0.0f, F8{} + 0.0f, simd::select(1.0f < t, F8{} + 1.0f, t));
        const F8 P = t * e;
        std::memcpy(out.P + j, &P, sizeof P);
        if (lum) {
            std::memcpy(out.v[0] + j, &P, sizeof P);
        } else {
            const F8 s = simd::select(Y > 1e-6f, P / Y, F8{} + 0.0f);
            const F8 v0 = R * s, v1 = G * s, v2 = B * s;
            std::memcpy(out.v[0] + j, &v0, sizeof v0);
            std::memcpy(out.v[1] + j, &v1, sizeof v1);
            std::memcpy(out.v[2] + j, &v2, sizeof v2);
        }
    }
    return j;
}
#endif

void passageClairLanes(const float* px, int m, float seuil, float invUn, float e, bool lum, PassageClair& out) {
    int j = 0;
#if defined(ARL_LUEUR_AVX2)
    if (simd::niveau() >= simd::Niveau::avx2) j = passageClairHuitAvx2(px, m, seuil, invUn, e, lum, out);
#endif
    for (; j < m; ++j) passageClairUn(px + j * 3, seuil, invUn, e, lum, out, j);
}

// Block means into out (every value written).
void reduireParBlocs(const float* src, int w, int h, int c, int f, float* out) {
    // Rounded up, so a last partial block gets its own cell: w = 10 and f = 4 give 3 cells.
    const int wo = (w + f - 1) / f, ho = (h + f - 1) / f;
    parallelForRows(ho, [&](int a, int b) {
        std::vector<double> acc(static_cast<std::size_t>(wo) * c);
        for (int j = a; j < b; ++j) {
            std::fill(acc.begin(), acc.end(), 0.0);
            const int y0 = j * f, y1 = std::min(h, y0 + f);
            for (int y = y0; y < y1; ++y) {
                const float* s = src + static_cast<std::size_t>(y) * w * c;
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < c; ++k) acc[static_cast<std::size_t>(x / f) * c + k] += s[x * c + k];
            }
            float* o = out + static_cast<std::size_t>(j) * wo * c;
            for (int i = 0; i < wo; ++i) {
                // Counts only the pixels really inside the image, so edge blocks are true means:
                // with w = 10 and f = 4 the third block has 10 - 8 = 2 columns.
                const int n = (std::min(w, (i + 1) * f) - i * f) * (y1 - y0);
                for (int k = 0; k < c; ++k)
                    o[i * c + k] = static_cast<float>(acc[static_cast<std::size_t>(i) * c + k] / n);
            }
        }
    });
}

// Normalised Gaussian of 2k + 1 taps, cut at three sigma: sigma = 2 gives k = 6 and 13 taps. A
// very small sigma gives the single tap 1, which makes the blur a plain copy.
std::vector<float> noyauGauss(double sigma) {
    if (sigma <= 0.3) return {1.0f};
    const int k = static_cast<int>(3 * sigma);
    std::vector<float> t(static_cast<std::size_t>(2 * k + 1));
    float s = 0;
    const float s2 = static_cast<float>(2 * sigma * sigma);
    for (int i = -k; i <= k; ++i) s += t[static_cast<std::size_t>(i + k)] = std::exp(-static_cast<float>(i * i) / s2);
    for (float& v : t) v /= s;
    return t;
}

// Horizontal pass over interleaved samples. c must not exceed 3, the size of the accumulator, and
// src and dst must be different buffers because neighbours are read after a pixel is written.
void flouH(const float* src, float* dst, int w, int h, int c, const std::vector<float>& ker) {
    const int k = static_cast<int>(ker.size() / 2);
    parallelForRows(h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const float* s = src + static_cast<std::size_t>(y) * w * c;
            float* d = dst + static_cast<std::size_t>(y) * w * c;
            for (int x = 0; x < w; ++x) {
                const int i0 = std::max(-k, -x), i1 = std::min(k, w - 1 - x);
                float acc[3] = {0, 0, 0}, norm = 0;
                for (int i = i0; i <= i1; ++i) {
                    const float t = ker[static_cast<std::size_t>(i + k)];
                    norm += t;
                    for (int q = 0; q < c; ++q) acc[q] += t * s[(x + i) * c + q];
                }
                // Near the left and right borders part of the kernel is cut off, so the sum is
                // divided by the weight actually used; otherwise the edges would darken. Inside,
                // the kernel already sums to 1 and the division is skipped.
                const bool entier = i0 == -k && i1 == k;
                for (int q = 0; q < c; ++q) d[x * c + q] = entier ? acc[q] : acc[q] / norm;
            }
        }
    });
}

// Vertical pass, built by adding whole weighted source rows so that memory is read in order. Bands
// read source rows outside their own range, so src must not be written during the pass. Borders
// are renormalised as in flouH.
void flouV(const float* src, float* dst, int w, int h, int c, const std::vector<float>& ker) {
    const int k = static_cast<int>(ker.size() / 2);
    const std::size_t rw = static_cast<std::size_t>(w) * c;
    parallelForRows(h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const int i0 = std::max(-k, -y), i1 = std::min(k, h - 1 - y);
            float* d = dst + static_cast<std::size_t>(y) * rw;
            std::fill(d, d + rw, 0.0f);
            float norm = 0;
            for (int i = i0; i <= i1; ++i) {
                const float t = ker[static_cast<std::size_t>(i + k)];
                norm += t;
                const float* s = src + static_cast<std::size_t>(y + i) * rw;
                for (std::size_t x = 0; x < rw; ++x) d[x] += t * s[x];
            }
            if (i0 != -k || i1 != k)
                for (std::size_t x = 0; x < rw; ++x) d[x] /= norm;
        }
    });
}

// Enlarges src by f with bilinear interpolation and adds it, times poids, to what dst already
// holds; dst must therefore be initialised by the caller.
void ajouterAgrandi(const float* src, int ws, int hs, int c, float poids, float* dst, int wd, int hd, int f) {
    std::vector<int> u0(static_cast<std::size_t>(wd)), u1(static_cast<std::size_t>(wd));
    std::vector<float> fu(static_cast<std::size_t>(wd));
    for (int x = 0; x < wd; ++x) {
        // Maps pixel centres to cell centres: with f = 4, x = 5 gives 5.5 / 4 - 0.5 = 0.875, a mix
        // of cells 0 and 1. The clamp repeats the border cell beyond the outermost centres.
        const double u = std::clamp((x + 0.5) / f - 0.5, 0.0, static_cast<double>(ws - 1));
        u0[static_cast<std::size_t>(x)] = static_cast<int>(u);
        u1[static_cast<std::size_t>(x)] = std::min(u0[static_cast<std::size_t>(x)] + 1, ws - 1);
        fu[static_cast<std::size_t>(x)] = static_cast<float>(u - u0[static_cast<std::size_t>(x)]);
    }
    parallelForRows(hd, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const double v = std::clamp((y + 0.5) / f - 0.5, 0.0, static_cast<double>(hs - 1));
            const int v0 = static_cast<int>(v), v1 = std::min(v0 + 1, hs - 1);
            const float fv = static_cast<float>(v - v0);
            const float* r0 = src + static_cast<std::size_t>(v0) * ws * c;
            const float* r1 = src + static_cast<std::size_t>(v1) * ws * c;
            float* d = dst + static_cast<std::size_t>(y) * wd * c;
            for (int x = 0; x < wd; ++x) {
                const std::size_t i = static_cast<std::size_t>(x);
                for (int q = 0; q < c; ++q) {
                    const float a0 = r0[u0[i] * c + q] + (r0[u1[i] * c + q] - r0[u0[i] * c + q]) * fu[i];
                    const float a1 = r1[u0[i] * c + q] + (r1[u1[i] * c + q] - r1[u0[i] * c + q]) * fu[i];
                    d[x * c + q] += poids * (a0 + (a1 - a0) * fv);
                }
            }
        }
    });
}

}  // namespace

void passageClair(const float* px, int m, float seuil, float invUn, float e, bool lum, PassageClair& out) {
    // The cap of 32 pixels equals the run length used in appliquerLueur; a longer request is cut
    // and a negative one does nothing.
    passageClairLanes(px, std::clamp(m, 0, 32), seuil, invUn, e, lum, out);
}

void passageClairUnParUn(const float* px, int m, float seuil, float invUn, float e, bool lum, PassageClair& out) {
    for (int j = 0; j < std::clamp(m, 0, 32); ++j) passageClairUn(px + j * 3, seuil, invUn, e, lum, out, j);
}

// Screens light g over the encoded sample u. The encoded difference is added to u instead of
// returning the encoded sum, so approximation errors largely cancel and values outside [0, 1]
// aren't pulled back into range. For u = 0.5 and g = 0.2, V is about 0.215, Wl about 0.372, and
// the result about 0.64.
float lueurComposee(float u, float g) {
    if (!(g > 0.0f)) return u;
    const float V = lueurLin(u);
    const float Wl = std::min(g * (1.0f - V) + V, 1.0f);
    return u + std::max(lueurEnc(Wl) - lueurEnc(V), 0.0f);
}

// n counts samples, not pixels. g0 and g1 are two grid rows already stretched to image width, and
// fv is the vertical position between them.
void composerLigneLueur(float* row, const float* g0, const float* g1, float fv, int n) {
    int i = 0;
#if defined(ARL_LUEUR_AVX2)
    if (simd::niveau() >= simd::Niveau::avx2) i = composerHuitAvx2(row, g0, g1, fv, n);
#endif
    for (; i < n; ++i) row[i] = lueurComposee(row[i], g0[i] + (g1[i] - g0[i]) * fv);
}

void appliquerLueur(ImageF32& image, const Lueur& lueur) {
    const int W = image.width, H = image.height;
    if (!(lueur.force > 0.0f) || !std::isfinite(lueur.force) || W < 1 || H < 1) return;
    const float seuil = std::isnan(lueur.seuil) ? 0.2f : std::clamp(lueur.seuil, 0.0f, 1.0f);
    // At a threshold of 1 nothing can pass, and invUn below would divide by zero.
    if (seuil >= 1.0f) return;
    bool actif[2];
    float rMin = 0;
    bool un = false;
    for (int k = 0; k < 2; ++k) {
        actif[k] = lueur.poids[k] > 0.0f && lueur.rayon[k] > 0.0f;
        if (actif[k] && (!un || lueur.rayon[k] < rMin)) rMin = lueur.rayon[k], un = true;
    }
    if (!un) return;
    const double D = lueur.diagonale > 0 ? lueur.diagonale : std::hypot(static_cast<double>(W), static_cast<double>(H));
    // Sizes the grid so that the smallest active blur spans about 3 cells, and never enlarges. For
    // 6000 x 4000 and a radius of 0.0025, the diagonal is 7211, f is 0.166 and the grid is 998 x
    // 665.
    const double f = std::min(3.0 / (rMin * D), 1.0);
    const int Wr = std::clamp(static_cast<int>(f * W), 1, W), Hr = std::clamp(static_cast<int>(f * H), 1, H);
    // Recomputed from the truncated grid size, so the cells cover the image exactly; 1 / f would
    // leave a strip at the far edges.
    const double sx = static_cast<double>(W) / Wr, sy = static_cast<double>(H) / Hr;
    const int n = lueur.teinte ? 1 : 3;

    std::vector<int> ix(static_cast<std::size_t>(W));
    std::vector<float> px(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) {
        // A pixel is at most one cell wide, so it touches at most two cells: ix is the first and
        // px its share. With W = 10 and Wr = 4, sx is 2.5 and pixel 2 gives half to cell 0 and
        // half to cell 1. The last cell takes a full share, which keeps the i + 1 write below in
        // bounds.
        const int i = std::min(static_cast<int>(x / sx), Wr - 1);
        ix[static_cast<std::size_t>(x)] = i;
        px[static_cast<std::size_t>(x)] =
            i + 1 < Wr ? static_cast<float>(std::clamp((i + 1) * sx - x, 0.0, 1.0)) : 1.0f;
    }
    // The largest encoded value whose linear value stays at or below the
    // threshold: runs below it cannot pass.
    float seuilEnc = 0;
    {
        float lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i) {
            const float mid = 0.5f * (lo + hi);
            if (lueurLin(mid) <= seuil) lo = mid; else hi = mid;
        }
        seuilEnc = lo;
    }

    // Bright pass: area average of the thresholded signal.
    const std::size_t nClair = static_cast<std::size_t>(Wr) * Hr * n;
    PlanEmprunte clair(nClair);
    // Needed because the cells are built up by addition.
    std::fill(clair.data(), clair.data() + nClair, 0.0f);
    const float invS = static_cast<float>(1.0 / (sx * sy));
    const float invUn = 1.0f / (1.0f - seuil);
    parallelForRows(Hr, [&](int a, int b) {
        for (int j = a; j < b; ++j) {
            float* cell = clair.data() + static_cast<std::size_t>(j) * Wr * n;
            // An image row that straddles two grid rows is read by both, each taking its overlap
            // e. With sy = 2.5, row 2 counts 0.5 in grid row 0 and 0.5 in grid row 1. No band
            // therefore writes another band's cells.
            const int ya = static_cast<int>(std::floor(sy * j));
            const int yb = std::min(H, static_cast<int>(std::ceil(sy * (j + 1))));
            for (int y = ya; y < yb; ++y) {
                const float e = static_cast<float>(std::min(sy * (j + 1), y + 1.0) - std::max(sy * j, 1.0 * y));
                if (!(e > 0.0f)) continue;
                const float* row = image.row(y);
                for (int x0 = 0; x0 < W; x0 += 32) {
                    const int x1 = std::min(W, x0 + 32);
                    bool passe = false;
                    // A cheap test on the encoded samples skips dark runs of 32 pixels before any
                    // linearising; one bright channel is enough to send the run on to the full
                    // luma test.
                    for (int s = x0 * 3; s < x1 * 3; ++s) passe |= row[s] > seuilEnc;
                    if (!passe) continue;
                    PassageClair pc;
                    passageClairLanes(row + x0 * 3, x1 - x0, seuil, invUn, e, n == 1, pc);
                    for (int x = x0; x < x1; ++x) {
                        const int j = x - x0;
                        const float P = pc.P[j];
                        if (!(P > 0.0f)) continue;
                        const float v[3] = {pc.v[0][j], pc.v[1][j], pc.v[2][j]};
                        const std::size_t i = static_cast<std::size_t>(ix[static_cast<std::size_t>(x)]);
                        const float p = px[static_cast<std::size_t>(x)];
                        for (int q = 0; q < n; ++q) cell[i * n + q] += v[q] * p;
                        if (1.0f - p > 0.0f)
                            for (int q = 0; q < n; ++q) cell[(i + 1) * n + q] += v[q] * (1.0f - p);
                    }
                }
            }
            // Divides by the cell's area in pixels, so pixels below the threshold count as zero
            // light in the mean.
            for (int i = 0; i < Wr * n; ++i) cell[i] *= invS;
        }
    });

    PlanEmprunte A(nClair), t1(nClair), t2(nClair), bloc(nClair);
    std::fill(A.data(), A.data() + nClair, 0.0f);
    for (int k = 0; k < 2; ++k) {
        if (!actif[k]) continue;
        const double sgx = D * (static_cast<double>(Wr) / W) * lueur.rayon[k];
        const double sgy = D * (static_cast<double>(Hr) / H) * lueur.rayon[k];
        // Wide blurs run on a further reduced copy whose sigma stays at 3 cells or more. On the
        // 998 x 665 grid a radius of 0.008 gives a sigma near 9.6, so C = 3 and the kernel shrinks
        // from 57 taps to 19.
        int C = static_cast<int>(std::min(sgx, sgy) / 3);
        const float* source = clair.data();
        int wb = Wr, hb = Hr;
        if (C < 2) {
            C = 1;
        } else {
            reduireParBlocs(clair.data(), Wr, Hr, n, C, bloc.data());
            source = bloc.data();
            wb = (Wr + C - 1) / C;
            hb = (Hr + C - 1) / C;
        }
        flouH(source, t1.data(), wb, hb, n, noyauGauss(sgx / C));
        flouV(t1.data(), t2.data(), wb, hb, n, noyauGauss(sgy / C));
        ajouterAgrandi(t2.data(), wb, hb, n, lueur.poids[k], A.data(), Wr, Hr, C);
    }

    float t[3] = {1, 1, 1};
    if (lueur.teinte) {
        float c[3];
        for (int q = 0; q < 3; ++q) c[q] = std::max(lueur.couleur[q], 0.0f);
        const float Yt = couleur::luma(c[0], c[1], c[2]);
        // Divided by its own luma, the tint changes the colour of the light but not its
        // brightness. A black tint leaves the neutral factors of 1.
        if (Yt > 0.0f)
            for (int q = 0; q < 3; ++q) t[q] = c[q] / Yt;
    }
    const float sat = std::isnan(lueur.saturation) ? 1.0f : std::clamp(lueur.saturation, 0.0f, 1.0f);
    PlanEmprunte G(static_cast<std::size_t>(Wr) * Hr * 3);
    // One byte per row: bands write neighbouring entries at the same time, which the packed bits
    // of std::vector<bool> would not allow.
    std::vector<unsigned char> ligneNulle(static_cast<std::size_t>(Hr), 1);
    parallelForRows(Hr, [&](int a, int b) {
        for (int j = a; j < b; ++j) {
            bool nul = true;
            for (int i = 0; i < Wr; ++i) {
                const std::size_t p = static_cast<std::size_t>(j) * Wr + i;
                float c[3];
                for (int q = 0; q < 3; ++q) c[q] = n == 1 ? A[p] * t[q] : A[p * 3 + q];
                const float Yc = couleur::luma(c[0], c[1], c[2]);
                for (int q = 0; q < 3; ++q) {
                    // Mixes between grey of equal luma (sat = 0) and the full colour (sat = 1):
                    // with sat = 0.1, a channel of 2 over a luma of 1 becomes 1.1. The floor at 0
                    // drops negative light.
                    const float g = std::max(lueur.force * (Yc + sat * (c[q] - Yc)), 0.0f);
                    G[p * 3 + q] = g;
                    nul = nul && !(g > 0.0f);
                }
            }
            ligneNulle[static_cast<std::size_t>(j)] = nul;
        }
    });

    std::vector<int> u0(static_cast<std::size_t>(W)), u1(static_cast<std::size_t>(W));
    std::vector<float> fu(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) {
        const double u = std::clamp((x + 0.5) * Wr / W - 0.5, 0.0, static_cast<double>(Wr - 1));
        const std::size_t i = static_cast<std::size_t>(x);
        u0[i] = static_cast<int>(u);
        u1[i] = std::min(u0[i] + 1, Wr - 1);
        fu[i] = static_cast<float>(u - u0[i]);
    }
    parallelForRows(H, [&](int a, int b) {
        std::vector<float> g0(static_cast<std::size_t>(W) * 3), g1(static_cast<std::size_t>(W) * 3);
        int dernier0 = -1, dernier1 = -1;
        auto interpoler = [&](int r, std::vector<float>& out) {
            const float* s = G.data() + static_cast<std::size_t>(r) * Wr * 3;
            for (int x = 0; x < W; ++x) {
                const std::size_t i = static_cast<std::size_t>(x);
                for (int q = 0; q < 3; ++q)
                    out[i * 3 + q] = s[u0[i] * 3 + q] + (s[u1[i] * 3 + q] - s[u0[i] * 3 + q]) * fu[i];
            }
        };
        for (int y = a; y < b; ++y) {
            const double v = std::clamp((y + 0.5) * Hr / H - 0.5, 0.0, static_cast<double>(Hr - 1));
            const int y0 = static_cast<int>(v), y1 = std::min(y0 + 1, Hr - 1);
            const float fv = static_cast<float>(v - y0);
            if (ligneNulle[static_cast<std::size_t>(y0)] && ligneNulle[static_cast<std::size_t>(y1)]) continue;
            // Several image rows in a row lie between the same two grid rows, so the stretched
            // copies are kept until the pair changes. The starting value -1 forces the first fill
            // in each band.
            if (y0 != dernier0 || y1 != dernier1) {
                interpoler(y0, g0);
                interpoler(y1, g1);
                dernier0 = y0;
                dernier1 = y1;
            }
            float* row = image.row(y);
            for (int x0 = 0; x0 < W; x0 += 32) {
                const int x1 = std::min(W, x0 + 32);
                bool vide = true;
                // Runs with no light in either grid row are skipped, which leaves their pixels
                // untouched.
                for (int s = x0 * 3; s < x1 * 3; ++s) vide = vide && !(g0[s] > 0.0f) && !(g1[s] > 0.0f);
                if (vide) continue;
                composerLigneLueur(row + x0 * 3, g0.data() + x0 * 3, g1.data() + x0 * 3, fv, (x1 - x0) * 3);
            }
        }
    });
}

namespace {

// Maps an amount of 0 to 100 onto 0 to facteur, capped above 100: 50 with 0.45 gives 0.225. NaN,
// infinity and amounts of 0 or less give 0, which turns the effect off.
float lueurForce(double amount, float facteur) {
    if (!(amount > 0) || !std::isfinite(amount)) return 0.0f;
    return static_cast<float>(std::min(amount, 100.0) / 100) * facteur;
}

// Maps 0 to 100 onto 0 to 1; a NaN or infinite threshold takes defaut. A setting of 100 gives 1,
// at which appliquerLueur returns at once.
float lueurSeuil(double threshold, float defaut) {
    if (!std::isfinite(threshold)) return defaut;
    return static_cast<float>(std::clamp(threshold / 100, 0.0, 1.0));
}

}  // namespace

// The radii are blur sigmas as fractions of the diagonal: about 18 and 58 pixels for a diagonal of
// 7211. With teinte set, only luma is blurred, in one plane, and the reddish tint is applied
// afterwards.
Lueur lueurHalation(const Halation& h) {
    Lueur l;
    l.force = lueurForce(h.amount, 0.45f);
    l.seuil = lueurSeuil(h.threshold, 0.2f);
    l.rayon = {0.0025f, 0.008f};
    l.poids = {0.7f, 0.3f};
    l.teinte = true;
    l.couleur = {1.0f, 0.45f, 0.12f};
    l.saturation = 0.55f;
    return l;
}

// Radii four and five times wider than halation's. Without a tint the three channels are blurred
// separately, then a saturation of 0.1 brings the light close to grey.
Lueur lueurDiffusion(const Diffusion& d) {
    Lueur l;
    l.force = lueurForce(d.amount, 0.40f);
    l.seuil = lueurSeuil(d.threshold, 0.3f);
    l.rayon = {0.01f, 0.04f};
    l.poids = {0.5f, 0.5f};
    l.teinte = false;
    l.couleur = {1.0f, 1.0f, 1.0f};
    l.saturation = 0.1f;
    return l;
}

// Uses the same condition under which lueurForce returns 0, so an infinite amount also counts as
// no effect; the two tests need to stay in step.
bool halationNeutre(const Halation& h) { return !(h.amount > 0) || !std::isfinite(h.amount); }

bool diffusionNeutre(const Diffusion& d) { return !(d.amount > 0) || !std::isfinite(d.amount); }

void applyHalation(ImageF32& image, const Halation& h) {
    if (halationNeutre(h)) return;
    appliquerLueur(image, lueurHalation(h));
}

void applyDiffusion(ImageF32& image, const Diffusion& d) {
    if (diffusionNeutre(d)) return;
    appliquerLueur(image, lueurDiffusion(d));
}

}  // namespace vantorel::engine::ops
