/*
 * Adds packed 8-bit pixels into per-cell sums of luma and three channels, and counts the pixels of
 * each cell. remplirTermesCellules must first fill the tables that turn each byte into its terms.
 * sommerCellules then takes pairs of pixels through the AVX2 loop where the level allows and
 * leaves the rest to the scalar loop. Sums and counts are added to, not cleared, so the caller
 * sets their starting values.
 */
#include "engine/compute/sommes_cellules.h"

#include "engine/compute/simd.h"

#if ARL_SIMD_X86
#include <immintrin.h>
#endif

namespace vantorel::engine {

namespace {

void sommerSimple(const uint32_t* octets, const uint16_t* cellules, std::size_t debut, std::size_t n,
                  const TermesCellules& t, SommesCellule* sommes, uint32_t* comptes) {
    for (std::size_t i = debut; i < n; ++i) {
        const uint32_t o = octets[i];
        const double* const r = t.rouge[o & 0xff];
        const double* const g = t.vert[o >> 8 & 0xff];
        const double* const b = t.bleu[o >> 16 & 0xff];
        SommesCellule& s = sommes[cellules[i]];
        s.luma += (r[0] + g[0]) + b[0];
        s.r += r[1];
        s.g += g[2];
        s.b += b[3];
        ++comptes[cellules[i]];
    }
}

#if ARL_SIMD_X86
// Adds whole table rows in the scalar loop's order, (red + green) + blue, so luma rounds the same
// way; the other lanes each get one value plus zeros.
ARL_SIMD_AVX2_INLINE __m256d termes(const TermesCellules& t, uint32_t o) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_load_pd(t.rouge[o & 0xff]), _mm256_load_pd(t.vert[o >> 8 & 0xff])),
                         _mm256_load_pd(t.bleu[o >> 16 & 0xff]));
}

// Two samples a step, each cell's four sums one vector. Both cells' sums are
// read before either is written: when the two share their cell, the second
// adds to the first's new sums instead of waiting on their store.
ARL_SIMD_AVX2 std::size_t sommerAvx2(const uint32_t* octets, const uint16_t* cellules, std::size_t n,
                                     const TermesCellules& t, SommesCellule* sommes, uint32_t* comptes) {
    const std::size_t paires = n / 2 * 2;
    // Cells are addressed as four consecutive doubles from here, which relies on SommesCellule
    // holding luma, r, g, b in that order, 32-byte aligned for the loads and stores.
    double* const base = &sommes[0].luma;
    for (std::size_t i = 0; i < paires; i += 2) {
        const uint32_t c0 = cellules[i], c1 = cellules[i + 1];
        const __m256d a0 = termes(t, octets[i]), a1 = termes(t, octets[i + 1]);
        const __m256d m0 = _mm256_load_pd(base + 4 * std::size_t(c0)), m1 = _mm256_load_pd(base + 4 * std::size_t(c1));
        const uint32_t n0 = comptes[c0], n1 = comptes[c1];
        const bool meme = c1 == c0;
        const __m256d s0 = _mm256_add_pd(m0, a0);
        // -1 sets every bit of the mask and selects s0; 0 keeps m1.
        const __m256d suite = _mm256_castsi256_pd(_mm256_set1_epi64x(-int64_t(meme)));
        const __m256d s1 = _mm256_add_pd(_mm256_blendv_pd(m1, s0, suite), a1);
        _mm256_store_pd(base + 4 * std::size_t(c0), s0);
        _mm256_store_pd(base + 4 * std::size_t(c1), s1);
        comptes[c0] = n0 + 1;
        // With a shared cell at 5, n0 + 1 stores 6, then this stores 7.
        comptes[c1] = (meme ? n0 + 1 : n1) + 1;
    }
    return paires;
}
#endif

}  // namespace

void remplirTermesCellules(const double poids[3], const float lin[256], TermesCellules& t) {
    for (int v = 0; v < 256; ++v) {
        const double u = v / 255.0, l = lin[v];
        const std::size_t i = std::size_t(v);
        t.rouge[i][0] = poids[0] * u;
        t.vert[i][0] = poids[1] * u;
        t.bleu[i][0] = poids[2] * u;
        // The vector loop adds all four lanes of a row, so the unused ones must be zero.
        for (int k = 1; k < 4; ++k) t.rouge[i][k] = t.vert[i][k] = t.bleu[i][k] = 0.0;
        t.rouge[i][1] = l;
        t.vert[i][2] = l;
        t.bleu[i][3] = l;
    }
}

void sommerCellules(const uint32_t* octets, const uint16_t* cellules, std::size_t n, const TermesCellules& t,
                    SommesCellule* sommes, uint32_t* comptes) {
    std::size_t debut = 0;
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) debut = sommerAvx2(octets, cellules, n, t, sommes, comptes);
#endif
    // Starts at 0 without AVX2; after it, only the last pixel of an odd n remains.
    sommerSimple(octets, cellules, debut, n, t, sommes, comptes);
}

}  // namespace vantorel::engine
