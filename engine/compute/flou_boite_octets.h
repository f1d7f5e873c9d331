#pragma once
// Box blur of 32-bit pixels, four 8-bit channels each (any channel order,
// premultiplied or not): `passes` times a horizontal then a vertical box of
// 2 x rayon + 1 samples on each channel, indices outside a line clamped to
// its first and last pixel, output = sum / (2 x rayon + 1) truncated. A
// channel that holds one value everywhere keeps it. Radii above 2^22 count as
// 2^22. Every vector level gives the same bytes as the scalar form.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

namespace simd {
enum class Niveau : int;
}

// In place on `hauteur` rows of `largeur` pixels, `pas` bytes apart (at
// least 4 x largeur). Does nothing for an empty image, a radius below 1 or
// no pass. Any thread, one image each.
void flouBoiteOctets(std::uint8_t* pixels, int largeur, int hauteur, std::ptrdiff_t pas, int rayon, int passes);

// The same at a given vector level (lowered to the processor's), for tests
// and measures.
void flouBoiteOctets(std::uint8_t* pixels, int largeur, int hauteur, std::ptrdiff_t pas, int rayon, int passes,
                     simd::Niveau niveau);

}  // namespace vantorel::engine
