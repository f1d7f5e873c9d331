// The "ARRM" raster-mask text: any text decoded with and without a side
// limit; a decoded mask encodes back to a text that decodes to it; the edge
// softening runs on what was decoded.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/model/raster_mask.h"
#include "fuzz_support.h"

namespace {

std::string rasterFuzzSeed(int w, int h, int kind) {
    vantorel::engine::ops::RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t v = 0;
            if (kind == 0) v = uint8_t(x * 255 / std::max(1, w - 1));
            if (kind == 1) v = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < w * h / 8 ? 255 : 0;
            if (kind == 2) v = uint8_t((x * 31 + y * 17) & 0xFF);
            m.weights[size_t(y) * w + x] = v;
        }
    return vantorel::engine::ops::encodeRasterMask(m);
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("ramp", rasterFuzzSeed(40, 30, 0));
    arl_fuzz::seed("disc", rasterFuzzSeed(64, 48, 1));
    arl_fuzz::seed("noise", rasterFuzzSeed(17, 9, 2));
    arl_fuzz::seed("one", rasterFuzzSeed(1, 1, 0));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    if (size == 0) return 0;
    // First byte: the edge setting to prepare, the rest the text.
    const double bord = double(int(data[0]) - 128) * (100.0 / 127.0);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    RasterMaskData limited;
    decodeRasterMask(text, &limited, 1024);
    RasterMaskData m;
    if (!decodeRasterMask(text, &m, 0)) return 0;
    const std::string again = encodeRasterMask(m);
    RasterMaskData back;
    if (again.empty() || !decodeRasterMask(again, &back, 0) || !(back == m)) std::abort();
    // Softening costs time in the mask's size: only on small grids.
    if (uint64_t(m.width) * uint64_t(m.height) <= (1u << 20)) {
        m.bord = bord;
        rasterMaskPreparerBord(&m);
    }
    return 0;
}
