#pragma once
// Samples of 16 bits read through a table of their 65536 values: dst[i] =
// table[src[i]], values moved only, so the same bits at every vector level.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

// n samples from src through table (65536 entries) into dst (not
// overlapping src); eight at a time by gathers at the avx2 level. Any thread.
void lireParTable16(const std::uint16_t* src, float* dst, std::size_t n, const float* table);

}  // namespace vantorel::engine
