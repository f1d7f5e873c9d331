#pragma once
// Cross-fade of two byte buffers: each output byte is
// (a x (256 - poids) + b x poids + 128) / 256 truncated, poids in 0..256
// (0 gives a, 256 gives b exactly). Works on any 8-bit channels (32-bit
// pixels, planes of YUV). Every vector level gives the same bytes.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

namespace simd {
enum class Niveau : int;
}

// The weight of b for a fraction t of the way from a to b: round(t x 256)
// within 0..256, 0 for a NaN.
int poidsFondu(double t);

// `n` bytes; `sortie` may be `a` or `b`. Any thread.
void fondreOctets(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sortie, std::size_t n, int poids);

// The same at a given vector level (lowered to the processor's), for tests
// and measures.
void fondreOctets(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* sortie, std::size_t n, int poids,
                  simd::Niveau niveau);

}  // namespace vantorel::engine
