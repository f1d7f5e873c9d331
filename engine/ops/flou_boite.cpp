#include "engine/ops/flou_boite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/large_buffer.h"
#include "engine/ops/flou_boite_flux.h"
#include "engine/compute/plane_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::ops {

namespace flou_boite_detail {

constexpr int kColonnes = kLargeurDetail;  // columns per column-pass task
constexpr int kBandeLignes = 64;  // output rows per step of the stream
constexpr int kGroupe = 8;       // rows whose row sums advance together

template <ArrondiBoite A>
inline float moyenneDe(double s, double invD, float invF) {
    if constexpr (A == ArrondiBoite::Double) return float(s * invD);
    else return invF * float(s);
}

// Row sums of g <= kGroupe rows of n values: for each row, the window sum
// starts over [-r, r] clamped, then per x the mean is written, the value at
// min(x + r + 1, n - 1) added and the one at max(x - r, 0) taken off, in
// that order, in double. The rows' chains advance together so that their
// additions overlap. `pas` runs x over [x0, x1) with sums s.
template <ArrondiBoite A>
inline void pasLignes(const float* const* src, float* const* dst, double* s, int g, int n, int r, int x0, int x1,
                      double invD, float invF) {
    for (int x = x0; x < x1; ++x) {
        const int ajout = std::min(x + r + 1, n - 1), retrait = std::max(x - r, 0);
        for (int j = 0; j < g; ++j) {
            dst[j][x] = moyenneDe<A>(s[j], invD, invF);
            s[j] += src[j][ajout];
            s[j] -= src[j][retrait];
        }
    }
}

template <ArrondiBoite A>
inline void debutLignes(const float* const* src, double* s, int g, int n, int r) {
    for (int j = 0; j < g; ++j) {
        double t = 0;
        for (int k = -r; k <= r; ++k) t += src[j][std::clamp(k, 0, n - 1)];
        s[j] = t;
    }
}

template <ArrondiBoite A>
void sommesLignesBase(const float* const* src, float* const* dst, int g, int n, int r, double invD, float invF) {
    double s[kGroupe];
    debutLignes<A>(src, s, g, n, r);
    pasLignes<A>(src, dst, s, g, n, r, 0, n, invD, invF);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <ArrondiBoite A>
__attribute__((target("avx2"), always_inline)) inline __m128 moyenneAvx2(__m256d v, __m256d invD, __m128 invF) {
    if constexpr (A == ArrondiBoite::Double) return _mm256_cvtpd_ps(_mm256_mul_pd(v, invD));
    else return _mm_mul_ps(invF, _mm256_cvtpd_ps(v));
}

// Eight rows: two vectors of four rows' sums; four x at a time, the values
// brought across rows by 4 x 4 transposes.
template <ArrondiBoite A>
__attribute__((target("avx2"))) void sommesLignesAvx2(const float* const* src, float* const* dst, int n, int r,
                                                      double invD, float invF) {
    double s[kGroupe];
    debutLignes<A>(src, s, kGroupe, n, r);
    // Interior: x - r >= 0 and x + r + 1 <= n - 1.
    const int i0 = std::min(r, n), i1 = std::max(i0, n - r - 1);
    pasLignes<A>(src, dst, s, kGroupe, n, r, 0, i0, invD, invF);
    int x = i0;
    if (x + 4 <= i1) {
        const __m256d vD = _mm256_set1_pd(invD);
        const __m128 vF = _mm_set1_ps(invF);
#define moyenne(v) moyenneAvx2<A>(v, vD, vF)
        __m256d h[2] = {_mm256_loadu_pd(s), _mm256_loadu_pd(s + 4)};
        for (; x + 4 <= i1; x += 4) {
            for (int q = 0; q < 2; ++q) {
                const float* const* l = src + 4 * q;
                __m128 a0 = _mm_loadu_ps(l[0] + x + r + 1), a1 = _mm_loadu_ps(l[1] + x + r + 1),
                       a2 = _mm_loadu_ps(l[2] + x + r + 1), a3 = _mm_loadu_ps(l[3] + x + r + 1);
                __m128 b0 = _mm_loadu_ps(l[0] + x - r), b1 = _mm_loadu_ps(l[1] + x - r),
                       b2 = _mm_loadu_ps(l[2] + x - r), b3 = _mm_loadu_ps(l[3] + x - r);
                _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
                _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
                __m256d v = h[q];
                __m128 m0 = moyenne(v);
                v = _mm256_sub_pd(_mm256_add_pd(v, _mm256_cvtps_pd(a0)), _mm256_cvtps_pd(b0));
                __m128 m1 = moyenne(v);
                v = _mm256_sub_pd(_mm256_add_pd(v, _mm256_cvtps_pd(a1)), _mm256_cvtps_pd(b1));
                __m128 m2 = moyenne(v);
                v = _mm256_sub_pd(_mm256_add_pd(v, _mm256_cvtps_pd(a2)), _mm256_cvtps_pd(b2));
                __m128 m3 = moyenne(v);
                v = _mm256_sub_pd(_mm256_add_pd(v, _mm256_cvtps_pd(a3)), _mm256_cvtps_pd(b3));
                h[q] = v;
                _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
                float* const* d = dst + 4 * q;
                _mm_storeu_ps(d[0] + x, m0);
                _mm_storeu_ps(d[1] + x, m1);
                _mm_storeu_ps(d[2] + x, m2);
                _mm_storeu_ps(d[3] + x, m3);
            }
        }
#undef moyenne
        _mm256_storeu_pd(s, h[0]);
        _mm256_storeu_pd(s + 4, h[1]);
    }
    pasLignes<A>(src, dst, s, kGroupe, n, r, x, n, invD, invF);
}
#endif

template <ArrondiBoite A>
inline void sommesLignes(const float* const* src, float* const* dst, int g, int n, int r, double invD, float invF) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (g == kGroupe && simd::avx2()) return sommesLignesAvx2<A>(src, dst, n, r, invD, invF);
#endif
    sommesLignesBase<A>(src, dst, g, n, r, invD, invF);
}

// One step of the column pass over columns [0, n): means out of the sums,
// then the row at y + r + 1 added and the one at y - r taken off.
template <ArrondiBoite A>
void pasColonnesBase(double* s, const float* ajout, const float* retrait, float* out, int j, int n, double invD,
                     float invF) {
    for (; j < n; ++j) {
        out[j] = moyenneDe<A>(s[j], invD, invF);
        s[j] = (s[j] + ajout[j]) - retrait[j];
    }
}

ARL_KERNEL_CLONES void ajouterLigne(double* s, const float* l, int n) {
    for (int j = 0; j < n; ++j) s[j] += l[j];
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same operations, four columns a vector.
template <ArrondiBoite A>
__attribute__((target("avx2"))) void pasColonnesAvx2(double* s, const float* ajout, const float* retrait, float* out,
                                                     int n, double invD, float invF) {
    const __m256d vD = _mm256_set1_pd(invD);
    const __m128 vF = _mm_set1_ps(invF);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m256d v = _mm256_loadu_pd(s + j);
        __m128 m;
        if constexpr (A == ArrondiBoite::Double) m = _mm256_cvtpd_ps(_mm256_mul_pd(v, vD));
        else m = _mm_mul_ps(vF, _mm256_cvtpd_ps(v));
        _mm_storeu_ps(out + j, m);
        const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(ajout + j));
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(retrait + j));
        _mm256_storeu_pd(s + j, _mm256_sub_pd(_mm256_add_pd(v, a), b));
    }
    pasColonnesBase<A>(s, ajout, retrait, out, j, n, invD, invF);
}

#endif

template <ArrondiBoite A>
inline void pasColonnes(double* s, const float* ajout, const float* retrait, float* out, int n, double invD,
                        float invF) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (simd::avx2()) return pasColonnesAvx2<A>(s, ajout, retrait, out, n, invD, invF);
#endif
    pasColonnesBase<A>(s, ajout, retrait, out, 0, n, invD, invF);
}

template <ArrondiBoite A>
void fluxBoiteT(int W, int H, int r, int K, const SourceBoite& source, const SortieBoite& sortie) {
    const double invD = 1.0 / double(2 * r + 1);
    const float invF = 1.0f / float(2 * r + 1);
    // Ring of row-pass results: output rows [y0, y1) need rows y0 - r ..
    // y1 + r, so a band plus 2 r + 1 rows is enough.
    const int R = int(std::min<long>(H, long(kBandeLignes) + 2L * r + 2));
    const std::size_t plan = std::size_t(R) * W;
    PlanEmprunte anneau(plan * K);
    float* const ring = anneau.data();
    auto ligne = [&](int k, int y) { return ring + plan * k + std::size_t(y % R) * W; };
    std::vector<double> sommes(std::size_t(W) * K, 0.0);
    const int taches = (W + kColonnes - 1) / kColonnes;

    int prets = 0;  // rows [0, prets) have their row sums in the ring
    for (int y0 = 0; y0 < H; y0 += kBandeLignes) {
        const int y1 = std::min(H, y0 + kBandeLignes);
        const int besoin = std::min(H, y1 + r + 1);
        if (besoin > prets) {
            const int base = prets;
            const int groupes = (besoin - base + kGroupe - 1) / kGroupe;
            auto lignes = [&](int g0, int g1) {
                thread_local std::vector<float> tampons;
                if (tampons.size() < std::size_t(kGroupe) * W) tampons.resize(std::size_t(kGroupe) * W);
                for (int g = g0; g < g1; ++g) {
                    const int ya = base + g * kGroupe, yb = std::min(besoin, ya + kGroupe);
                    for (int k = 0; k < K; ++k) {
                        const float* src[kGroupe];
                        float* dst[kGroupe];
                        for (int y = ya; y < yb; ++y) {
                            src[y - ya] = source(y, k, tampons.data() + std::size_t(y - ya) * W);
                            dst[y - ya] = ligne(k, y);
                        }
                        sommesLignes<A>(src, dst, yb - ya, W, r, invD, invF);
                    }
                }
            };
            parallelForRows(groupes, lignes);
            prets = besoin;
        }
        auto colonnes = [&](int t0, int t1) {
            float sorties[4][kColonnes];
            const float* moyennes[4] = {sorties[0], sorties[1], sorties[2], sorties[3]};
            for (int t = t0; t < t1; ++t) {
                const int c0 = t * kColonnes, n = std::min(W, c0 + kColonnes) - c0;
                if (y0 == 0)
                    for (int k = 0; k < K; ++k)
                        for (int i = -r; i <= r; ++i)
                            ajouterLigne(sommes.data() + std::size_t(k) * W + c0, ligne(k, std::clamp(i, 0, H - 1)) + c0,
                                         n);
                for (int y = y0; y < y1; ++y) {
                    for (int k = 0; k < K; ++k)
                        pasColonnes<A>(sommes.data() + std::size_t(k) * W + c0,
                                       ligne(k, std::min(y + r + 1, H - 1)) + c0, ligne(k, std::max(y - r, 0)) + c0,
                                       sorties[k], n, invD, invF);
                    sortie(y, c0, n, moyennes);
                }
            }
        };
        parallelForRows(taches, colonnes);
    }
}

}  // namespace flou_boite_detail

void fluxBoite(int width, int height, int radius, int planes, ArrondiBoite arrondi, const SourceBoite& source,
               const SortieBoite& sortie) {
    using namespace flou_boite_detail;
    if (width <= 0 || height <= 0 || radius <= 0 || planes < 1 || planes > 4) return;
    if (arrondi == ArrondiBoite::Double) fluxBoiteT<ArrondiBoite::Double>(width, height, radius, planes, source, sortie);
    else fluxBoiteT<ArrondiBoite::Float>(width, height, radius, planes, source, sortie);
}

void flouBoite(std::vector<float>& plane, int width, int height, int radius) {
    if (width <= 0 || height <= 0 || radius <= 0 || plane.size() < std::size_t(width) * height) return;
    float* p = plane.data();
    fluxBoite(
        width, height, radius, 1, ArrondiBoite::Double,
        [&](int y, int, float*) -> const float* { return p + std::size_t(y) * width; },
        [&](int y, int c0, int n, const float* const* m) {
            std::copy(m[0], m[0] + n, p + std::size_t(y) * width + c0);
        });
}

ARL_KERNEL_CLONES void luminanceLigne(const float* rgb, int n, float* out) {
    for (int x = 0; x < n; ++x, rgb += 3)
        out[x] = std::fma(0.0722f, rgb[2], std::fma(0.2126f, rgb[0], 0.7152f * rgb[1]));
}

std::vector<float> planLuminance(const ImageF32& image) {
    const std::size_t n = std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0));
    if (n == 0) return {};
    std::vector<float> out;
    vantorel::detail::redimensionnerGrand(out, n);
    const int w = image.width;
    auto corps = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            luminanceLigne(image.row(y), w, out.data() + std::size_t(y) * w);
        }
    };
    parallelForRows(image.height, corps);
    return out;
}

int rayonRelief(int longSide) { return std::max(1, int(std::lround(double(longSide) * 0.003))); }

bool fluxDetailImage(const ImageF32& image, int radius, const volatile bool* cancel, const SortieDetailImage& sortie) {
    const int W = image.width;
    return fluxDetailAttenue(
        W, image.height, radius, 0.0016f, cancel,
        [&](int y, int, float* tampon) -> const float* {
            luminanceLigne(image.row(y), W, tampon);
            return tampon;
        },
        [&](int y, int c0, int n, const float* ma, const float* mb) {
            float lum[kLargeurDetail];
            luminanceLigne(image.row(y) + std::size_t(c0) * 3, n, lum);
            sortie(y, c0, n, lum, ma, mb);
        });
}

bool fluxDetailAttenue(int width, int height, int radius, float epsilon, const volatile bool* cancel,
                       const SourceBoite& plan, const SortieDetail& sortie) {
    using namespace flou_boite_detail;
    if (width <= 0 || height <= 0) return false;
    const std::size_t n = std::size_t(width) * height;
    // The self-guided filter's a and b, from the means of the plane and of
    // its square.
    PlanEmprunte aPlan(n), bPlan(n);
    float* A = aPlan.data();
    float* B = bPlan.data();
    // A radius <= 0 leaves the means equal to the values.
    auto moyennes = [&](const SourceBoite& source, const SortieBoite& vers) {
        if (radius > 0) {
            fluxBoite(width, height, radius, 2, ArrondiBoite::Float, source, vers);
            return;
        }
        std::vector<float> t0(width), t1(width);
        for (int y = 0; y < height; ++y) {
            const float* m[2] = {source(y, 0, t0.data()), source(y, 1, t1.data())};
            vers(y, 0, width, m);
        }
    };
    moyennes(
        [&](int y, int k, float* tampon) -> const float* {
            const float* p = plan(y, 0, tampon);
            if (k == 0) return p;
            for (int x = 0; x < width; ++x) tampon[x] = p[x] * p[x];
            return tampon;
        },
        [&](int y, int c0, int m, const float* const* moy) {
            float* a = A + std::size_t(y) * width + c0;
            float* b = B + std::size_t(y) * width + c0;
            int j = 0;
            {
                // Four lanes of the same single-precision steps; the
                // division of a lane whose denominator is not positive is
                // discarded.
                using namespace simd;
                const F4 eps = splat(epsilon), zero = splat(0.0f), un = splat(1.0f);
                for (; j + kLanes <= m; j += kLanes) {
                    const F4 mi = load(moy[0] + j);
                    const F4 d = load(moy[1] + j) - mi * mi;
                    const F4 v = blend(d < zero, zero, d);
                    const F4 den = eps + v;
                    const F4 aj = blend(den > zero, v / den, zero);
                    store(a + j, aj);
                    store(b + j, mi * (un - aj));
                }
            }
            for (; j < m; ++j) {
                const float mi = moy[0][j];
                const float v = std::max(moy[1][j] - mi * mi, 0.0f);
                const float den = epsilon + v;
                const float aj = den > 0.0f ? v / den : 0.0f;  // flat plane with epsilon 0
                a[j] = aj;
                b[j] = mi * (1.0f - aj);
            }
        });
    if (cancel && *cancel) return false;
    moyennes(
        [&](int y, int k, float*) -> const float* { return (k == 0 ? A : B) + std::size_t(y) * width; },
        [&](int y, int c0, int m, const float* const* moy) { sortie(y, c0, m, moy[0], moy[1]); });
    return true;
}

std::vector<float> detailAttenue(const std::vector<float>& plane, int width, int height, int radius, float epsilon,
                                 const volatile bool* cancel) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t n = std::size_t(width) * height;
    if (plane.size() != n) return {};
    std::vector<float> out;
    vantorel::detail::redimensionnerGrand(out, n);
    const float* src = plane.data();
    const bool fait = fluxDetailAttenue(
        width, height, radius, epsilon, cancel,
        [&](int y, int, float*) -> const float* { return src + std::size_t(y) * width; },
        [&](int y, int c0, int m, const float* a, const float* b) {
            const std::size_t o = std::size_t(y) * width + c0;
            int j = 0;
            {
                using namespace simd;
                const F4 un = splat(1.0f);
                for (; j + kLanes <= m; j += kLanes) {
                    const F4 p = load(src + o + j), aj = load(a + j);
                    store(out.data() + o + j, (un - aj) * (p - (aj * p + load(b + j))));
                }
            }
            for (; j < m; ++j) out[o + j] = detailDe(src[o + j], a[j], b[j]);
        });
    if (!fait || (cancel && *cancel)) return {};
    return out;
}

}  // namespace vantorel::engine::ops
