#pragma once
// Source-over of premultiplied 32-bit pixels (alpha in the top byte, as
// ARGB32_Premultiplied images lay them out), eight bits per channel: each
// channel of the pixel below is scaled by (255 - source alpha) / 255 rounded
// as QPainter does, (t + (t >> 8) + 128) >> 8 with t = channel * factor (at
// most one level from the exact quotient), and the source is
// added to it as one 32-bit word. Every vector level gives the same bytes as
// the scalar form, whatever the pixels hold.

#include <cstdint>

namespace vantorel::engine {

namespace simd {
enum class Niveau : int;
}

// `encre` (premultiplied) at coverage couverture[i] over pixels[i], i < n:
// the ink is first scaled by couverture[i] / 255 with the same rounding.
// Coverage 0 leaves a pixel as it was, 255 lays the whole ink.
void composerEncre(std::uint32_t* pixels, const std::uint8_t* couverture, int n, std::uint32_t encre);

// dessus[i] over pixels[i], i < n.
void composerPixels(std::uint32_t* pixels, const std::uint32_t* dessus, int n);

// The same at a given vector level (lowered to the processor's), for tests
// and measures.
void composerEncre(std::uint32_t* pixels, const std::uint8_t* couverture, int n, std::uint32_t encre,
                   simd::Niveau niveau);
void composerPixels(std::uint32_t* pixels, const std::uint32_t* dessus, int n, simd::Niveau niveau);

}  // namespace vantorel::engine
