#include "engine/compute/fondu_octets.h"

#include "engine/compute/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel::engine {

namespace {

typedef std::uint16_t W16 __attribute__((vector_size(32)));
typedef std::uint8_t B32 __attribute__((vector_size(32)));
typedef std::uint16_t W8f __attribute__((vector_size(16)));
typedef std::uint8_t B8f __attribute__((vector_size(8)));

ARL_SIMD_INLINE std::uint8_t fondreUn(std::uint8_t a, std::uint8_t b, unsigned pa, unsigned pb) {
    return std::uint8_t((a * pa + b * pb + 128u) >> 8);
}

// Eight bytes at a time in sixteen-bit lanes (SSE2 on every x86-64).
void fondreSse(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* s, std::size_t n, unsigned pa, unsigned pb) {
    std::size_t i = 0;
    const W8f va = W8f{} + std::uint16_t(pa), vb = W8f{} + std::uint16_t(pb);
    for (; i + 8 <= n; i += 8) {
        B8f x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const W8f r = (__builtin_convertvector(x, W8f) * va + __builtin_convertvector(y, W8f) * vb + 128) >> 8;
        const B8f o = __builtin_convertvector(r, B8f);
        std::memcpy(s + i, &o, 8);
    }
    for (; i < n; ++i) s[i] = fondreUn(a[i], b[i], pa, pb);
}

#if ARL_SIMD_X86
ARL_SIMD_AVX2 void fondreAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* s, std::size_t n, unsigned pa,
                              unsigned pb) {
    typedef std::uint8_t B16f __attribute__((vector_size(16)));
    std::size_t i = 0;
    const W16 va = W16{} + std::uint16_t(pa), vb = W16{} + std::uint16_t(pb);
    for (; i + 16 <= n; i += 16) {
        B16f x, y;
        std::memcpy(&x, a + i, 16);
        std::memcpy(&y, b + i, 16);
        const W16 r = (__builtin_convertvector(x, W16) * va + __builtin_convertvector(y, W16) * vb + 128) >> 8;
        const B16f o = __builtin_convertvector(r, B16f);
        std::memcpy(s + i, &o, 16);
    }
    for (; i < n; ++i) s[i] = fondreUn(a[i], b[i], pa, pb);
}
#endif

}  // namespace

int poidsFondu(double t) {
    if (std::isnan(t)) return 0;
    return int(std::lround(std::clamp(t, 0.0, 1.0) * 256.0));
}

void fondreOctets(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sortie, std::size_t n, int poids) {
    fondreOctets(a, b, sortie, n, poids, simd::niveau());
}

void fondreOctets(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sortie, std::size_t n, int poids,
                  simd::Niveau niveau) {
    const unsigned pb = unsigned(std::clamp(poids, 0, 256)), pa = 256u - pb;
    switch (simd::niveauPour(niveau, simd::niveauProcesseur())) {
        case simd::Niveau::scalaire:
            for (std::size_t i = 0; i < n; ++i) sortie[i] = fondreUn(a[i], b[i], pa, pb);
            return;
#if ARL_SIMD_X86
        case simd::Niveau::avx2:
            fondreAvx2(a, b, sortie, n, pa, pb);
            return;
#endif
        default:
            fondreSse(a, b, sortie, n, pa, pb);
    }
}

}  // namespace vantorel::engine
