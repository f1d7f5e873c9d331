#pragma once
// PNG encoding for the files the program writes: every row filtered with the
// adaptive choice of the reference encoder (the filter of least sum of
// absolute differences), the filtered rows deflated by libdeflate at the
// given level in independent strips on the row pool, joined into one zlib
// stream. The strips are fixed by the image alone, so the bytes do not
// depend on the number of threads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::engine {

// Pixels to encode. 8-bit samples are bytes; 16-bit samples are uint16_t in
// the machine's byte order (written big-endian as PNG wants).
struct PngPixels {
    const void* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 3;      // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int bitDepth = 8;      // 8 or 16
    std::size_t stride = 0;  // bytes from one row to the next; 0: packed rows
};

struct PngOptions {
    // zlib level 0..9; 6 is zlib's default, the level of Qt's PNG writer.
    int level = 6;
    // pHYs chunk when both are > 0, in pixels per metre.
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    // iCCP chunk when not empty: the profile's bytes and its name (1 to 79
    // Latin-1 characters; "ICC profile" when empty).
    std::vector<uint8_t> iccProfile;
    std::string iccName;
};

// The PNG file's bytes; empty with a French message in `error` (when not
// null) for a size or layout that PNG cannot hold or a zlib failure. Any
// thread; spreads the work over the row pool.
std::vector<uint8_t> encodePng(const PngPixels& pixels, const PngOptions& options = {}, std::string* error = nullptr);

}  // namespace vantorel::engine
