#pragma once
// Source-over of premultiplied 32-bit pixels (alpha in the top byte, as
// ARGB32_Premultiplied images lay them out), eight bits per channel: each
// channel of the pixel below is scaled by (255 - source alpha) / 255 rounded
// as QPainter does, (t + (t >> 8) + 128) >> 8 with t = channel * factor (at
// most one level from the exact quotient), and the source is
// added to it as one 32-bit word. Every vector level gives the same bytes as
// the scalar form, whatever the pixels hold.

#include <array>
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

// Rows of coverage blended through a table of 256 premultiplied pixels at
// one opacity on QPainter's 256 steps: table[coverage], scaled by the
// opacity (opacite256 * 255 >> 8, as the raster engine does), over each
// pixel. With table[0] = 0, runs of zero coverage are skipped.
class NoyauCouverture {
public:
    NoyauCouverture(const std::array<std::uint32_t, 256>& table, int opacite256);
    void ligne(const std::uint8_t* couverture, int n, std::uint32_t* pixels) const;
    // The same without the wide vector road (any x86-64).
    void lignePortable(const std::uint8_t* couverture, int n, std::uint32_t* pixels) const;

private:
    std::array<std::uint32_t, 256> pixels_{};
    // Coverage below 128: each byte of s and 255 - alpha(s), for the wide road.
    alignas(64) std::uint8_t octets_[5][128]{};
    bool large_ = false;
};

}  // namespace vantorel::engine
