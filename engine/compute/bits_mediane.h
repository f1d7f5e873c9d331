#pragma once
// The two bitmaps of a median threshold alignment from a row of grey bytes:
// the threshold bit of x is v[x] > med, the kept bit v[x] < med − 4 or
// v[x] > med + 4; 64 pixels a word, pixel x at bit x % 64 of word x / 64,
// the bits past n 0. Sixteen bytes in the lanes at the sse and avx2 levels,
// the plain loop at scalaire: the same bits at every level. Any thread.

#include <cstdint>

namespace vantorel::engine {

// The (n + 63) / 64 words of each bitmap; med in [0, 255].
void bitsMediane(const std::uint8_t* v, int n, int med, std::uint64_t* seuil, std::uint64_t* garde);

}  // namespace vantorel::engine
