#pragma once
// A finished RGB picture in memory, the std:: counterpart of the two pixel
// layouts that the display and file writers use: packed 8-bit R, G, B, or
// 16-bit R, G, B, X (X = 65535).

#include <cstdint>
#include <vector>

namespace vantorel {

struct ImageRgb {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 8;               // 8: rgb8 holds the pixels; 16: rgbx16 does
    std::vector<uint8_t> rgb8;      // width * height * 3 bytes, rows top to bottom, no padding
    std::vector<uint16_t> rgbx16;   // width * height * 4 samples
    int32_t dotsPerMeterX = 0;      // 0 when unknown
    int32_t dotsPerMeterY = 0;

    // True when there are no pixels, or when the buffer of `bits` does not
    // hold exactly width x height pixels.
    bool isNull() const {
        if (width <= 0 || height <= 0) return true;
        const size_t n = size_t(width) * size_t(height);
        return bits == 16 ? rgbx16.size() != n * 4 : (bits != 8 || rgb8.size() != n * 3);
    }
};

}  // namespace vantorel
