/*
 * Replaces 16-bit samples by their table entries. The entry point asks for the processor's level
 * once per call, then runs the gather loop or the plain one; the gather loop hands its remainder
 * to the plain one.
 */
#include "engine/compute/lecture_table16.h"

#include <cstring>

#include "engine/compute/simd.h"

namespace vantorel::engine {

namespace {

void lireParTable16Scalaire(const std::uint16_t* src, float* dst, std::size_t n, const float* table) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

#if ARL_SIMD_X86
// Sixteen samples a step: two groups of eight widened to indices, each
// gathered in one instruction.
ARL_SIMD_AVX2 void lireParTable16Avx2(const std::uint16_t* src, float* dst, std::size_t n, const float* table) {
    std::size_t i = 0;
    // For n = 37 two steps cover 32 samples and the scalar call below the last 5; memcpy keeps src
    // and dst free of any alignment demand.
    for (; i + 16 <= n; i += 16) {
        simd::W8 a, b;
        std::memcpy(&a, src + i, sizeof a);
        std::memcpy(&b, src + i + 8, sizeof b);
        const simd::F8 va = simd::rassembler(table, __builtin_convertvector(a, simd::I8));
        const simd::F8 vb = simd::rassembler(table, __builtin_convertvector(b, simd::I8));
        std::memcpy(dst + i, &va, sizeof va);
        std::memcpy(dst + i + 8, &vb, sizeof vb);
    }
    lireParTable16Scalaire(src + i, dst + i, n - i, table);
}
#endif

}  // namespace

void lireParTable16(const std::uint16_t* src, float* dst, std::size_t n, const float* table) {
#if ARL_SIMD_X86
    if (simd::niveau() >= simd::Niveau::avx2) return lireParTable16Avx2(src, dst, n, table);
#endif
    lireParTable16Scalaire(src, dst, n, table);
}

}  // namespace vantorel::engine
