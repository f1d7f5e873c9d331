/*
 * Mixes two byte buffers with integer weights that add up to 256. The entry without a level takes
 * the process's and forwards to the other, which clamps the weight and picks a form. One template
 * serves both vector widths and ends with the scalar formula on the tail, so the rounding is the
 * same at any position and level.
 */
#include "engine/compute/fondu_octets.h"

#include "engine/compute/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel::engine {

namespace {

// With pa + pb = 256 the sum is at most 255 x 256 + 128 = 65408, which is why the vector forms can
// work in sixteen-bit lanes. Halves round up: a = 10, b = 20, pb = 64 gives (1920 + 1280 + 128) >>
// 8 = 13 for an exact 12.5.
ARL_SIMD_INLINE std::uint8_t fondreUnOctet(std::uint8_t a, std::uint8_t b, unsigned pa, unsigned pb) {
    return std::uint8_t((a * pa + b * pb + 128u) >> 8);
}

typedef std::uint8_t OctetsFondu8 __attribute__((vector_size(8)));
typedef std::uint16_t MotsFondu8 __attribute__((vector_size(16)));
typedef std::uint8_t OctetsFondu16 __attribute__((vector_size(16)));
typedef std::uint16_t MotsFondu16 __attribute__((vector_size(32)));

// A vector of bytes at a time widened to sixteen-bit lanes, then the tail.
template <typename Octets, typename Mots>
ARL_SIMD_INLINE void fondreLarge(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* s, std::size_t n,
                                 unsigned pa, unsigned pb) {
    constexpr std::size_t N = sizeof(Octets);
    std::size_t i = 0;
    // A weight can be 256, which a byte lane could not hold, so the weights are spread over the
    // sixteen-bit lanes.
    const Mots va = Mots{} + std::uint16_t(pa), vb = Mots{} + std::uint16_t(pb);
    for (; i + N <= n; i += N) {
        Octets x, y;
        // memcpy lets the buffers have any alignment. Both inputs are loaded before the store, so
        // s may be a or b.
        std::memcpy(&x, a + i, N);
        std::memcpy(&y, b + i, N);
        const Mots r = (__builtin_convertvector(x, Mots) * va + __builtin_convertvector(y, Mots) * vb + 128) >> 8;
        const Octets o = __builtin_convertvector(r, Octets);
        std::memcpy(s + i, &o, N);
    }
    for (; i < n; ++i) s[i] = fondreUnOctet(a[i], b[i], pa, pb);
}

// Eight bytes at a time in sixteen-byte vectors (SSE2 on every x86-64).
void fondreSse(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* s, std::size_t n, unsigned pa, unsigned pb) {
    fondreLarge<OctetsFondu8, MotsFondu8>(a, b, s, n, pa, pb);
}

#if ARL_SIMD_X86
// Sixteen at a time in 32-byte vectors.
ARL_SIMD_AVX2 void fondreAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* s, std::size_t n, unsigned pa,
                              unsigned pb) {
    fondreLarge<OctetsFondu16, MotsFondu16>(a, b, s, n, pa, pb);
}
#endif

}  // namespace

int poidsFondu(double t) {
    // Tested first because clamp lets a NaN through and lround has no defined result for it.
    if (std::isnan(t)) return 0;
    return int(std::lround(std::clamp(t, 0.0, 1.0) * 256.0));
}

void fondreOctets(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sortie, std::size_t n, int poids) {
    fondreOctets(a, b, sortie, n, poids, simd::niveau());
}

void fondreOctets(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sortie, std::size_t n, int poids,
                  simd::Niveau niveau) {
    // The clamp comes before the subtraction, which is unsigned and would wrap: a poids of 300
    // becomes pb = 256, pa = 0.
    const unsigned pb = unsigned(std::clamp(poids, 0, 256)), pa = 256u - pb;
    switch (simd::niveauPour(niveau, simd::niveauProcesseur())) {
        case simd::Niveau::scalaire:
            for (std::size_t i = 0; i < n; ++i) sortie[i] = fondreUnOctet(a[i], b[i], pa, pb);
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
