#pragma once
// Counts of the bytes at 0 and at 255 of a row of interleaved channels, by
// channel: the clipping count of 8-bit images.

#include <cstdint>

namespace vantorel::engine {

// Adds to zeros[c] and pleins[c] the bytes at 0 and at 255 of the `octets`
// bytes of `ligne`, byte i being of channel i % periode (periode 3 or 4).
void compterExtremesOctets(const std::uint8_t* ligne, int octets, int periode, std::uint64_t (&zeros)[4],
                           std::uint64_t (&pleins)[4]);

}  // namespace vantorel::engine
