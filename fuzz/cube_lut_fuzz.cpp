// .cube reader on arbitrary bytes: never crashes, never throws, and a table
// it accepts is usable.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/decode/lut_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const vantorel::engine::Clut3D lut = vantorel::engine::ops::parseCubeLut(text, &error);
    if (lut.size != 0) {
        const std::size_t n = lut.size;
        if (n < 2 || lut.values.size() != n * n * n * 3 || !error.empty()) std::abort();
        // A table read back from its own text is the same table (values
        // beyond the float range are stored as infinities, written "inf").
        bool finite = true;
        for (float v : lut.values) finite = finite && std::isfinite(v);
        if (finite && !(vantorel::engine::ops::parseCubeLut(vantorel::engine::ops::ecrireCubeLut(lut), nullptr) == lut))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
