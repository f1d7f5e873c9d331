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
using simd::D4;
using simd::F4;

// Four vectors side by side, element i of each in one lane: blocks of four
// elements are loaded from each vector and transposed. Two such groups run
// at once to hide the additions' latency.
ARL_SIMD_AVX2_FMA void produitsParQuatre(const float* q, std::size_t n, const float* const* v, double* out) {
    D4 a = {0, 0, 0, 0}, b = {0, 0, 0, 0};
    const std::size_t blocs = n / 4 * 4;
    for (std::size_t i = 0; i < blocs; i += 4) {
        F4 l[8];
        for (int k = 0; k < 8; ++k) l[k] = simd::load(v[k] + i);
        for (int g = 0; g < 2; ++g) {
            const F4* m = l + 4 * g;
            const F4 t0 = ARL_MELANGER(m[0], m[1], 0, 4, 1, 5), t1 = ARL_MELANGER(m[2], m[3], 0, 4, 1, 5);
            const F4 t2 = ARL_MELANGER(m[0], m[1], 2, 6, 3, 7), t3 = ARL_MELANGER(m[2], m[3], 2, 6, 3, 7);
            const F4 c[4] = {ARL_MELANGER(t0, t1, 0, 1, 4, 5), ARL_MELANGER(t0, t1, 2, 3, 6, 7),
                             ARL_MELANGER(t2, t3, 0, 1, 4, 5), ARL_MELANGER(t2, t3, 2, 3, 6, 7)};
            D4& acc = g == 0 ? a : b;
            for (int j = 0; j < 4; ++j) acc += __builtin_convertvector(c[j], D4) * double(q[i + std::size_t(j)]);
        }
    }
    for (std::size_t i = blocs; i < n; ++i) {
        const double qi = q[i];
        for (int k = 0; k < 4; ++k) {
            a[k] += double(v[k][i]) * qi;
            b[k] += double(v[4 + k][i]) * qi;
        }
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = a[k];
        out[4 + k] = b[k];
    }
}
#endif

}  // namespace

void produitsScalairesDoubles(const float* requete, std::size_t n, const float* const* vecteurs,
                              std::size_t nombre, double* sorties) {
    std::size_t k = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2)
        for (; k + 8 <= nombre; k += 8) produitsParQuatre(requete, n, vecteurs + k, sorties + k);
#endif
    for (; k < nombre; ++k) sorties[k] = produitScalaireSimple(requete, vecteurs[k], n);
}

}  // namespace vantorel::engine
