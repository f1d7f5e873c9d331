// .3dl reader on arbitrary bytes: never crashes, never throws, and a table
// it accepts is usable and lies in [0, 1].

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/decode/lut_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const vantorel::engine::Clut3D lut = vantorel::engine::ops::parse3dlLut(text, &error);
    if (lut.size != 0) {
        const std::size_t n = lut.size;
        if (n < 2 || n > 65 || lut.values.size() != n * n * n * 3 || !error.empty()) std::abort();
        for (float v : lut.values)
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
