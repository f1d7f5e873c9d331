#pragma once
// The grey level of interleaved RGB floats as a byte: q = 255 (0.2126 r +
// 0.7152 g + 0.0722 b) + 0.5, 255 at and above 255, its integer part above
// 0, else 0 (NaN included). Four pixels in the lanes at the sse and avx2
// levels, the plain loop at scalaire: the same operations in the same order,
// so the same bytes at every level. Any thread.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

// out[x] for the n pixels of rgb (3 n floats).
void grisOctets(const float* rgb, std::size_t n, std::uint8_t* out);

}  // namespace vantorel::engine
