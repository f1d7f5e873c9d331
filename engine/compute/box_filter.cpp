#include "engine/compute/box_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/compute/plane_pool.h"
#include "engine/compute/simd.h"

namespace vantorel::engine::boite {

namespace detail {

#if ARL_SIMD_X86

template <Arrondi A>
__attribute__((target("avx2"), always_inline)) inline __m128 boiteMoyenneAvx2(__m256d v, __m256d invD, __m128 invF) {
    if constexpr (A == Arrondi::Produit) return _mm256_cvtpd_ps(_mm256_mul_pd(v, invD));
    else if constexpr (A == Arrondi::SommeArrondie) return _mm_mul_ps(invF, _mm256_cvtpd_ps(v));
    else return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(invF), v));
}

// The next `rangs` steps' entering and leaving rows fetched ahead, from
// their spacing (see boiteColonnesAvx2).
__attribute__((always_inline)) inline void boiteColonnesAvance(const float* entre, const float* sort, int m,
                                                                const Fenetre& f, int rangs = 1) {
    const std::uintptr_t e = reinterpret_cast<std::uintptr_t>(entre), o = reinterpret_cast<std::uintptr_t>(sort);
    const std::uintptr_t fenetre = std::uintptr_t(2 * f.r + 1) * sizeof(float);
    if (e > o && (e - o) % fenetre == 0) {
        const std::uintptr_t pas = (e - o) / fenetre * sizeof(float);
        for (std::uintptr_t d = pas; d <= std::uintptr_t(rangs) * pas; d += pas)
            for (std::uintptr_t k = 0; k < std::uintptr_t(m) * sizeof(float); k += 64) {
                _mm_prefetch(reinterpret_cast<const char*>(e + d + k), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(o + d + k), _MM_HINT_T0);
            }
    }
}

// Four rows' sums: doubles (one lane each) or floats.
template <Cumul C>
struct Quatre {
    using T = __m128;
};
template <>
struct Quatre<Cumul::Double> {
    using T = __m256d;
};
template <class R>
using SommesQuatre = typename Quatre<R::cumul>::T;

// The four rows' means and their steps, lane by lane the one-row forms.
template <class R>
__attribute__((target("avx2"), always_inline)) inline __m128 boiteMoyenneQuatre(SommesQuatre<R> v, __m256d invD,
                                                                               __m128 invF) {
    if constexpr (R::cumul == Cumul::Float) return _mm_mul_ps(v, invF);
    else return boiteMoyenneAvx2<R::arrondi>(v, invD, invF);
}
template <class R>
__attribute__((target("avx2"), always_inline)) inline SommesQuatre<R> boiteEtapeQuatre(SommesQuatre<R> v, __m128 a,
                                                                                      __m128 b) {
    if constexpr (R::cumul == Cumul::Float) return _mm_add_ps(v, _mm_sub_ps(a, b));
    else return _mm256_sub_pd(_mm256_add_pd(v, _mm256_cvtps_pd(a)), _mm256_cvtps_pd(b));
}

// Four rows' sums v moved over positions x .. x + 3 (interior), the means
// written: the values brought across rows by 4 x 4 transposes.
template <class R>
__attribute__((target("avx2"), always_inline)) inline SommesQuatre<R> boiteQuatreAvx2(const float* const* l,
                                                                                     float* const* d, int x, int r,
                                                                                     SommesQuatre<R> v, __m256d vD,
                                                                                     __m128 vF) {
    __m128 a0 = _mm_loadu_ps(l[0] + x + r + 1), a1 = _mm_loadu_ps(l[1] + x + r + 1),
           a2 = _mm_loadu_ps(l[2] + x + r + 1), a3 = _mm_loadu_ps(l[3] + x + r + 1);
    __m128 b0 = _mm_loadu_ps(l[0] + x - r), b1 = _mm_loadu_ps(l[1] + x - r), b2 = _mm_loadu_ps(l[2] + x - r),
           b3 = _mm_loadu_ps(l[3] + x - r);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    __m128 m0 = boiteMoyenneQuatre<R>(v, vD, vF);
    v = boiteEtapeQuatre<R>(v, a0, b0);
    __m128 m1 = boiteMoyenneQuatre<R>(v, vD, vF);
    v = boiteEtapeQuatre<R>(v, a1, b1);
    __m128 m2 = boiteMoyenneQuatre<R>(v, vD, vF);
    v = boiteEtapeQuatre<R>(v, a2, b2);
    __m128 m3 = boiteMoyenneQuatre<R>(v, vD, vF);
    v = boiteEtapeQuatre<R>(v, a3, b3);
    _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
    _mm_storeu_ps(d[0] + x, m0);
    _mm_storeu_ps(d[1] + x, m1);
    _mm_storeu_ps(d[2] + x, m2);
    _mm_storeu_ps(d[3] + x, m3);
    return v;
}

// Eight rows: two vectors of four rows' sums (double or float); four
// positions at a time in the interior (x - r >= 0 and x + r + 1 <= n - 1);
// the ends as lignes<R, 8> does them.
template <class R>
__attribute__((target("avx2"))) void boiteHuitAvx2(const float* const* src, float* const* dst, int n,
                                                     const Fenetre& f) {
    using S = typename R::Somme;
    const int r = f.r;
    alignas(32) S s[8] = {};
    debut<R>(n, r, [&](int k) {
        for (int j = 0; j < 8; ++j) s[j] += src[j][k];
    });
    auto scalaires = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const int a = entrant<R>(x, n, r), b = sortant<R>(x, r);
            for (int j = 0; j < 8; ++j) {
                dst[j][x] = moyenne<R>(s[j], f);
                s[j] = etape<R>(s[j], src[j][a], src[j][b]);
            }
        }
    };
    const int i0 = std::min(r, n), i1 = std::max(i0, n - r - 1);
    scalaires(0, i0);
    int x = i0;
    // The two sums held in registers across the loop; the rows' entering
    // values fetched a few lines ahead (eight streams read at once).
    constexpr int kAvance = 128;  // floats ahead of the entering position
    const auto avance = [&](int p) {
        if ((p & 15) == 0 && p + r + 1 + kAvance < n)
            for (int j = 0; j < 8; ++j)
                _mm_prefetch(reinterpret_cast<const char*>(src[j] + p + r + 1 + kAvance), _MM_HINT_T0);
    };
    if (x + 4 <= i1) {
        const __m256d vD = _mm256_set1_pd(f.invD);
        const __m128 vF = _mm_set1_ps(f.invF);
        SommesQuatre<R> h0, h1;
        std::memcpy(&h0, s, sizeof h0);
        std::memcpy(&h1, s + 4, sizeof h1);
        for (; x + 4 <= i1; x += 4) {
            avance(x);
            h0 = boiteQuatreAvx2<R>(src, dst, x, r, h0, vD, vF);
            h1 = boiteQuatreAvx2<R>(src + 4, dst + 4, x, r, h1, vD, vF);
        }
        std::memcpy(s, &h0, sizeof h0);
        std::memcpy(s + 4, &h1, sizeof h1);
    }
    scalaires(x, n);
}

// Eight rows of eight floats turned into eight columns of eight, in place.
__attribute__((target("avx2"), always_inline)) inline void boiteTransposerHuit(__m256& v0, __m256& v1, __m256& v2,
                                                                                __m256& v3, __m256& v4, __m256& v5,
                                                                                __m256& v6, __m256& v7) {
    const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
    const __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
    const __m256 t4 = _mm256_unpacklo_ps(v4, v5), t5 = _mm256_unpackhi_ps(v4, v5);
    const __m256 t6 = _mm256_unpacklo_ps(v6, v7), t7 = _mm256_unpackhi_ps(v6, v7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    v0 = _mm256_permute2f128_ps(u0, u4, 0x20);
    v1 = _mm256_permute2f128_ps(u1, u5, 0x20);
    v2 = _mm256_permute2f128_ps(u2, u6, 0x20);
    v3 = _mm256_permute2f128_ps(u3, u7, 0x20);
    v4 = _mm256_permute2f128_ps(u0, u4, 0x31);
    v5 = _mm256_permute2f128_ps(u1, u5, 0x31);
    v6 = _mm256_permute2f128_ps(u2, u6, 0x31);
    v7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Eight rows with float sums and repeated ends, the eight rows' sums in
// the lanes of one vector, eight positions at a time: each row's entering
// minus leaving values taken along the row, then turned across rows by an
// 8 x 8 transpose, and the means turned back. The same operations as the
// one-row form, in each row's order: the same bits. Positions whose
// entering or leaving values are partly past an end go one by one.
__attribute__((target("avx2"))) void boiteHuitFloatAvx2(const float* const* src, float* const* dst, int n,
                                                         const Fenetre& f) {
    using R = Regle<Cumul::Float>;
    const int r = f.r;
    alignas(32) float s[8] = {};
    debut<R>(n, r, [&](int k) {
        for (int j = 0; j < 8; ++j) s[j] += src[j][k];
    });
    const auto scalaires = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
            const int a = entrant<R>(x, n, r), b = sortant<R>(x, r);
            for (int j = 0; j < 8; ++j) {
                dst[j][x] = moyenne<R>(s[j], f);
                s[j] = etape<R>(s[j], src[j][a], src[j][b]);
            }
        }
    };
    constexpr int kAvance = 128;  // floats ahead of the entering position
    const __m256 inv = _mm256_set1_ps(f.invF);
    __m256 somme = _mm256_load_ps(s);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        // Entering positions x + r + 1 .. x + r + 8, leaving x - r .. x - r + 7.
        const bool entreLigne = x + r + 8 <= n - 1, entreBout = x + r + 1 >= n - 1;
        const bool sortLigne = x - r >= 0, sortBout = x + 7 - r <= 0;
        if (!(entreLigne || entreBout) || !(sortLigne || sortBout)) {
            _mm256_store_ps(s, somme);
            scalaires(x, x + 8);
            somme = _mm256_load_ps(s);
            continue;
        }
        if ((x & 15) == 0 && entreLigne && x + r + 1 + kAvance < n)
            for (int j = 0; j < 8; ++j)
                _mm_prefetch(reinterpret_cast<const char*>(src[j] + x + r + 1 + kAvance), _MM_HINT_T0);
        const auto difference = [&](int j) __attribute__((target("avx2"), always_inline)) {
            const __m256 a = entreLigne ? _mm256_loadu_ps(src[j] + x + r + 1) : _mm256_set1_ps(src[j][n - 1]);
            const __m256 b = sortLigne ? _mm256_loadu_ps(src[j] + x - r) : _mm256_set1_ps(src[j][0]);
            return _mm256_sub_ps(a, b);
        };
        __m256 v0 = difference(0), v1 = difference(1), v2 = difference(2), v3 = difference(3), v4 = difference(4),
               v5 = difference(5), v6 = difference(6), v7 = difference(7);
        boiteTransposerHuit(v0, v1, v2, v3, v4, v5, v6, v7);
        // The mean of each position, then its step.
        const auto pas = [&](__m256& v) __attribute__((target("avx2"), always_inline)) {
            const __m256 d = v;
            v = _mm256_mul_ps(somme, inv);
            somme = _mm256_add_ps(somme, d);
        };
        pas(v0), pas(v1), pas(v2), pas(v3), pas(v4), pas(v5), pas(v6), pas(v7);
        boiteTransposerHuit(v0, v1, v2, v3, v4, v5, v6, v7);
        _mm256_storeu_ps(dst[0] + x, v0);
        _mm256_storeu_ps(dst[1] + x, v1);
        _mm256_storeu_ps(dst[2] + x, v2);
        _mm256_storeu_ps(dst[3] + x, v3);
        _mm256_storeu_ps(dst[4] + x, v4);
        _mm256_storeu_ps(dst[5] + x, v5);
        _mm256_storeu_ps(dst[6] + x, v6);
        _mm256_storeu_ps(dst[7] + x, v7);
    }
    _mm256_store_ps(s, somme);
    scalaires(x, n);
}

// The float column step, eight lanes a vector.
__attribute__((target("avx2"))) int boiteColonnesFloatAvx2(float* s, const float* entre, const float* sort,
                                                            float* out, int m, const Fenetre& f) {
    const __m256 inv = _mm256_set1_ps(f.invF);
    boiteColonnesAvance(entre, sort, m, f);
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        const __m256 v = _mm256_loadu_ps(s + j);
        _mm256_storeu_ps(out + j, _mm256_mul_ps(v, inv));
        _mm256_storeu_ps(s + j, _mm256_add_ps(v, _mm256_sub_ps(_mm256_loadu_ps(entre + j), _mm256_loadu_ps(sort + j))));
    }
    return j;
}

// Two float column steps in turn, eight lanes a vector, the sums kept in
// registers between them: the operations of two boiteColonnesFloatAvx2.
__attribute__((target("avx2"))) int boiteColonnesDeuxFloatAvx2(float* s, const float* e0, const float* o0,
                                                                const float* e1, const float* o1, float* out0,
                                                                float* out1, int m, const Fenetre& f) {
    const __m256 inv = _mm256_set1_ps(f.invF);
    boiteColonnesAvance(e1, o1, m, f, 2);
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        __m256 v = _mm256_loadu_ps(s + j);
        _mm256_storeu_ps(out0 + j, _mm256_mul_ps(v, inv));
        v = _mm256_add_ps(v, _mm256_sub_ps(_mm256_loadu_ps(e0 + j), _mm256_loadu_ps(o0 + j)));
        _mm256_storeu_ps(out1 + j, _mm256_mul_ps(v, inv));
        _mm256_storeu_ps(s + j, _mm256_add_ps(v, _mm256_sub_ps(_mm256_loadu_ps(e1 + j), _mm256_loadu_ps(o1 + j))));
    }
    return j;
}

// The column step, four lanes a vector. Rows the callers step through are
// evenly spaced: the entering and leaving rows lie 2 r + 1 rows apart, so
// the next step's rows are fetched ahead from that spacing (a wrong guess,
// as where a ring of rows wraps, only costs the fetch).
template <Arrondi A>
__attribute__((target("avx2"))) int boiteColonnesAvx2(double* s, const float* entre, const float* sort, float* out,
                                                       int m, const Fenetre& f) {
    const __m256d vD = _mm256_set1_pd(f.invD);
    const __m128 vF = _mm_set1_ps(f.invF);
    boiteColonnesAvance(entre, sort, m, f);
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        const __m256d v = _mm256_loadu_pd(s + j);
        _mm_storeu_ps(out + j, boiteMoyenneAvx2<A>(v, vD, vF));
        const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(entre + j));
        const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(sort + j));
        _mm256_storeu_pd(s + j, _mm256_sub_pd(_mm256_add_pd(v, a), b));
    }
    return j;
}

#endif

template <Arrondi A>
bool lignesHuitAvx2(const float* const* src, float* const* dst, int n, const Fenetre& f) {
#if ARL_SIMD_X86
    if (simd::niveau() < simd::Niveau::avx2) return false;
    boiteHuitAvx2<Regle<Cumul::Double, A>>(src, dst, n, f);
    return true;
#else
    (void)src, (void)dst, (void)n, (void)f;
    return false;
#endif
}

template <Arrondi A>
int pasColonnesAvx2(double* s, const float* entre, const float* sort, float* out, int m, const Fenetre& f) {
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) return boiteColonnesAvx2<A>(s, entre, sort, out, m, f);
#endif
    (void)s, (void)entre, (void)sort, (void)out, (void)m, (void)f;
    return 0;
}

bool lignesHuitFloatAvx2(const float* const* src, float* const* dst, int n, const Fenetre& f) {
#if ARL_SIMD_X86
    if (simd::niveau() < simd::Niveau::avx2) return false;
    boiteHuitFloatAvx2(src, dst, n, f);
    return true;
#else
    (void)src, (void)dst, (void)n, (void)f;
    return false;
#endif
}

int pasColonnesFloatAvx2(float* s, const float* entre, const float* sort, float* out, int m, const Fenetre& f) {
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) return boiteColonnesFloatAvx2(s, entre, sort, out, m, f);
#endif
    (void)s, (void)entre, (void)sort, (void)out, (void)m, (void)f;
    return 0;
}

int pasColonnesDeuxFloatAvx2(float* s, const float* entre0, const float* sort0, const float* entre1,
                             const float* sort1, float* out0, float* out1, int m, const Fenetre& f) {
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2)
        return boiteColonnesDeuxFloatAvx2(s, entre0, sort0, entre1, sort1, out0, out1, m, f);
#endif
    (void)s, (void)entre0, (void)sort0, (void)entre1, (void)sort1, (void)out0, (void)out1, (void)m, (void)f;
    return 0;
}

template bool lignesHuitAvx2<Arrondi::Produit>(const float* const*, float* const*, int, const Fenetre&);
template bool lignesHuitAvx2<Arrondi::SommeArrondie>(const float* const*, float* const*, int, const Fenetre&);
template bool lignesHuitAvx2<Arrondi::InverseFloat>(const float* const*, float* const*, int, const Fenetre&);
template int pasColonnesAvx2<Arrondi::Produit>(double*, const float*, const float*, float*, int, const Fenetre&);
template int pasColonnesAvx2<Arrondi::SommeArrondie>(double*, const float*, const float*, float*, int,
                                                     const Fenetre&);
template int pasColonnesAvx2<Arrondi::InverseFloat>(double*, const float*, const float*, float*, int,
                                                    const Fenetre&);

}  // namespace detail

void moyenneReduite(const float* in, float* out, int w, int h, int r) {
    if (w <= 0 || h <= 0) return;
    const std::size_t tw = static_cast<std::size_t>(w) + 1;
    const std::size_t n = tw * (static_cast<std::size_t>(h) + 1);
    // The summed-area table in a pooled plane, built on the row pool: row
    // y + 1 first holds row y's prefix sums, then the column sum (the same
    // additions for any cut).
    ops::PlanEmprunte bloc(2 * n);
    double* const sat = reinterpret_cast<double*>(bloc.data());
    std::fill(sat, sat + tw, 0.0);
    parallelForRows(h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            double* o = sat + (static_cast<std::size_t>(y) + 1) * tw;
            o[0] = 0.0;
            double ligne = 0;
            for (int x = 0; x < w; ++x) o[x + 1] = ligne += in[static_cast<std::size_t>(y) * w + x];
        }
    });
    parallelForRows(static_cast<int>(tw), [&](int a, int b) {
        for (int y = 0; y < h; ++y) {
            const double* p = sat + static_cast<std::size_t>(y) * tw;
            double* o = sat + (static_cast<std::size_t>(y) + 1) * tw;
            for (int x = a; x < b; ++x) o[x] = p[x] + o[x];
        }
    });
    parallelForRows(h, [&](int a, int b) {
        for (int y = a; y < b; ++y) {
            const int y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
                const double s = sat[(y1 + 1) * tw + x1 + 1] - sat[y0 * tw + x1 + 1] - sat[(y1 + 1) * tw + x0] +
                                 sat[y0 * tw + x0];
                out[static_cast<std::size_t>(y) * w + x] =
                    static_cast<float>(s / ((x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1)));
            }
        }
    });
}

}  // namespace vantorel::engine::boite
