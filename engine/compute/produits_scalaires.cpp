#include "engine/compute/produits_scalaires.h"

#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

double produitScalaireSimple(const float* q, const float* v, std::size_t n) {
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += double(q[i]) * double(v[i]);
    return s;
}

#if ARL_SIMD_X86
// Eight vectors side by side, element i of each in one lane of two groups of
// four: blocks of four elements are loaded from each vector, transposed and
// widened, then added by fused multiply-adds (exact products, so each step
// rounds as the plain loop's addition does). The additions' latency is
// hidden by the two groups and by the loads of the next block.
ARL_SIMD_AVX2_FMA void produitsParHuit(const float* q, std::size_t n, const float* const* v, double* out) {
    __m256d a = _mm256_setzero_pd(), b = _mm256_setzero_pd();
    const std::size_t blocs = n / 4 * 4;
    for (std::size_t i = 0; i < blocs; i += 4) {
        const __m256d q0 = _mm256_set1_pd(double(q[i])), q1 = _mm256_set1_pd(double(q[i + 1]));
        const __m256d q2 = _mm256_set1_pd(double(q[i + 2])), q3 = _mm256_set1_pd(double(q[i + 3]));
        __m128 m0 = _mm_loadu_ps(v[0] + i), m1 = _mm_loadu_ps(v[1] + i);
        __m128 m2 = _mm_loadu_ps(v[2] + i), m3 = _mm_loadu_ps(v[3] + i);
        __m128 m4 = _mm_loadu_ps(v[4] + i), m5 = _mm_loadu_ps(v[5] + i);
        __m128 m6 = _mm_loadu_ps(v[6] + i), m7 = _mm_loadu_ps(v[7] + i);
        _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
        _MM_TRANSPOSE4_PS(m4, m5, m6, m7);
        a = _mm256_fmadd_pd(_mm256_cvtps_pd(m0), q0, a);
        b = _mm256_fmadd_pd(_mm256_cvtps_pd(m4), q0, b);
        a = _mm256_fmadd_pd(_mm256_cvtps_pd(m1), q1, a);
        b = _mm256_fmadd_pd(_mm256_cvtps_pd(m5), q1, b);
        a = _mm256_fmadd_pd(_mm256_cvtps_pd(m2), q2, a);
        b = _mm256_fmadd_pd(_mm256_cvtps_pd(m6), q2, b);
        a = _mm256_fmadd_pd(_mm256_cvtps_pd(m3), q3, a);
        b = _mm256_fmadd_pd(_mm256_cvtps_pd(m7), q3, b);
    }
    alignas(32) double s[8];
    _mm256_store_pd(s, a);
    _mm256_store_pd(s + 4, b);
    for (std::size_t i = blocs; i < n; ++i) {
        const double qi = q[i];
        for (int k = 0; k < 8; ++k) s[k] += double(v[k][i]) * qi;
    }
    for (int k = 0; k < 8; ++k) out[k] = s[k];
}
#endif

}  // namespace

void produitsScalairesDoubles(const float* requete, std::size_t n, const float* const* vecteurs,
                              std::size_t nombre, double* sorties) {
    std::size_t k = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2)
        for (; k + 8 <= nombre; k += 8) produitsParHuit(requete, n, vecteurs + k, sorties + k);
#endif
    for (; k < nombre; ++k) sorties[k] = produitScalaireSimple(requete, vecteurs[k], n);
}

}  // namespace vantorel::engine
