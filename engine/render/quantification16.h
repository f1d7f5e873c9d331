#pragma once
// The render's 16-bit quantisation of display-encoded samples.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

// n display-encoded samples to 16 bits: (int)(clamp(x, 0, 1) * 65535 + 0.5),
// the multiply and the add rounded apart; NaN gives 0. Any thread.
void quantifierLigne16(const float* src, uint16_t* dst, std::size_t n);

}  // namespace vantorel::engine
