/*
 * Adds each sample's saturation term and its mid-tone channel values to running sums, four samples
 * a step with AVX2 and one at a time elsewhere. sommerTons picks the path: the vector routine
 * takes the largest multiple of four and returns how many samples it consumed, and the scalar loop
 * goes on from that index with the same SommesTons. Floating-point addition depends on its order,
 * so both paths add sample after sample to the same sums; partial sums joined at the end could
 * differ in the low bits.
 */
#include "engine/compute/sommes_tons.h"

#include <algorithm>

#include "engine/compute/simd.h"

#if ARL_SIMD_X86
#include <immintrin.h>
#endif

namespace vantorel::engine {

namespace {

// Start of the row for one max byte in a triangular table, where row m holds the m + 1 possible
// min bytes. For haut = 3 the row starts at 6 and min 0..3 reads entries 6..9; the last entry, for
// 255 and 255, is 32640 + 255 = 32895.
inline std::size_t ligneSaturation(unsigned haut) { return std::size_t(haut) * (haut + 1) / 2; }

void sommerSimple(const uint32_t* octets, std::size_t debut, std::size_t n, const double* unites,
                  const double* saturations, SommesTons& s) {
    double saturation = s.saturation, sr = s.r, sg = s.g, sb = s.b, qr = s.quartR, qb = s.quartB;
    for (std::size_t i = debut; i < n; ++i) {
        const uint32_t o = octets[i];
        const uint8_t p[3] = {uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16)};
        const double r = unites[p[0]], g = unites[p[1]], b = unites[p[2]];
        const uint8_t haut = std::max({p[0], p[1], p[2]});
        saturation += saturations[ligneSaturation(haut) + std::min({p[0], p[1], p[2]})];
        // One unsigned comparison tests both ends of 6..249: 5 - 6 wraps to a huge value and
        // fails, 249 - 6 = 243 passes, 250 - 6 = 244 fails.
        const double pris = double(unsigned(haut) - 6u <= 243u);
        sr += r * pris;
        sg += g * pris;
        sb += b * pris;
        qr += r * pris;
        qb += b * pris;
    }
    // The values follow the declaration order of SommesTons; reordering its fields would silently
    // swap sums.
    s = {saturation, sr, sg, sb, qr, qb};
}

#if ARL_SIMD_X86
// Four samples a step: their terms read side by side (loads, not gathers,
// which are slower here), then turned so that each sample's terms make one
// vector, added in order to the running sums {r, g, b, saturation} and
// {quartR, -, quartB, -}.
ARL_SIMD_AVX2 std::size_t sommerAvx2(const uint32_t* octets, std::size_t n, const double* unites,
                                     const double* saturations, SommesTons& s) {
    const std::size_t blocs = n / 4 * 4;
    if (blocs == 0) return 0;
    const __m128i octet = _mm_set1_epi32(0xff), un = _mm_set1_epi32(1);
    const __m128i cinq = _mm_set1_epi32(5), d250 = _mm_set1_epi32(250);
    __m256d sommes = _mm256_setr_pd(s.r, s.g, s.b, s.saturation);
    __m256d quarts = _mm256_setr_pd(s.quartR, 0.0, s.quartB, 0.0);
    const uint8_t* const o = reinterpret_cast<const uint8_t*>(octets);
    alignas(16) int32_t ix[4];
    for (std::size_t i = 0; i < blocs; i += 4) {
        const uint8_t* const p = o + 4 * i;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(octets + i));
        const __m128i r = _mm_and_si128(v, octet), g = _mm_and_si128(_mm_srli_epi32(v, 8), octet),
                      b = _mm_and_si128(_mm_srli_epi32(v, 16), octet);
        const __m128i haut = _mm_max_epi32(r, _mm_max_epi32(g, b)), bas = _mm_min_epi32(r, _mm_min_epi32(g, b));
        // max * (max + 1) / 2 + min: below 2^16, exact in 32 bits.
        _mm_store_si128(reinterpret_cast<__m128i*>(ix),
                        _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(haut, _mm_add_epi32(haut, un)), 1), bas));
        // The saturation term is not masked by pris below, since it counts for every sample.
        const __m256d sat =
            _mm256_setr_pd(saturations[ix[0]], saturations[ix[1]], saturations[ix[2]], saturations[ix[3]]);
        // Each comparison lane is 0 or -1; sign extension to 64 bits makes it a full mask for a
        // double, so the AND keeps the value or leaves +0.0.
        const __m256d pris = _mm256_castsi256_pd(
            _mm256_cvtepi32_epi64(_mm_and_si128(_mm_cmpgt_epi32(haut, cinq), _mm_cmpgt_epi32(d250, haut))));
        const __m256d vr = _mm256_and_pd(_mm256_setr_pd(unites[p[0]], unites[p[4]], unites[p[8]], unites[p[12]]), pris);
        const __m256d vg = _mm256_and_pd(_mm256_setr_pd(unites[p[1]], unites[p[5]], unites[p[9]], unites[p[13]]), pris);
        const __m256d vb =
            _mm256_and_pd(_mm256_setr_pd(unites[p[2]], unites[p[6]], unites[p[10]], unites[p[14]]), pris);
        // {r, g, b, sat} of each of the four samples.
        const __m256d rg02 = _mm256_unpacklo_pd(vr, vg), rg13 = _mm256_unpackhi_pd(vr, vg);
        // Unpacking works within 128-bit halves, so samples 0 and 2 share one vector and 1 and 3
        // the other. Selector 0x20 then joins the low halves (samples 0 and 1), 0x31 the high ones
        // (2 and 3).
        const __m256d bs02 = _mm256_unpacklo_pd(vb, sat), bs13 = _mm256_unpackhi_pd(vb, sat);
        const __m256d t0 = _mm256_permute2f128_pd(rg02, bs02, 0x20), t1 = _mm256_permute2f128_pd(rg13, bs13, 0x20);
        const __m256d t2 = _mm256_permute2f128_pd(rg02, bs02, 0x31), t3 = _mm256_permute2f128_pd(rg13, bs13, 0x31);
        sommes = _mm256_add_pd(sommes, t0);
        // quarts takes the whole vector; its lanes 1 and 3 gather green and saturation, which are
        // not read back.
        quarts = _mm256_add_pd(quarts, t0);
        sommes = _mm256_add_pd(sommes, t1);
        quarts = _mm256_add_pd(quarts, t1);
        sommes = _mm256_add_pd(sommes, t2);
        quarts = _mm256_add_pd(quarts, t2);
        sommes = _mm256_add_pd(sommes, t3);
        quarts = _mm256_add_pd(quarts, t3);
    }
    alignas(32) double x[4], q[4];
    _mm256_store_pd(x, sommes);
    _mm256_store_pd(q, quarts);
    s.r = x[0];
    s.g = x[1];
    s.b = x[2];
    s.saturation = x[3];
    s.quartR = q[0];
    s.quartB = q[2];
    return blocs;
}
#endif

}  // namespace

void sommerTons(const uint32_t* octets, std::size_t n, const double* unites, const double* saturations,
                SommesTons& s) {
    std::size_t debut = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) debut = sommerAvx2(octets, n, unites, saturations, s);
#endif
    sommerSimple(octets, debut, n, unites, saturations, s);
}

}  // namespace vantorel::engine
