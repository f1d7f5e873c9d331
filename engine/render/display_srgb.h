#pragma once
// The display picture of a decoded image: linear 16-bit sRGB samples through
// the sRGB transfer curve to 8 bits, by a 65536-entry table built per call
// (about a millisecond) and rows on the row pool. Any thread.

#include <cstdint>
#include <vector>

#include "engine/model/image_buffer.h"

namespace vantorel::engine {

// width x height x 3 bytes, rows top to bottom; empty unless the image is a
// LinearSRGB three-channel image whose pixels make width x height x 3.
std::vector<uint8_t> linearSrgbToDisplay8(const ImageBuffer& image);

}  // namespace vantorel::engine
