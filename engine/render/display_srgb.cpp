#include "engine/render/display_srgb.h"

#include <cmath>

#include "engine/compute/colour.h"
#include "engine/compute/populated_buffer.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine {

std::vector<uint8_t> linearSrgbToDisplay8(const ImageBuffer& image) {
    if (image.width < 1 || image.height < 1 || image.channels != 3 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 3 ||
        image.colorState != ImageBuffer::LinearSRGB)
        return {};
    // One pow per possible sample, made once: the table is 64 KiB and stays
    // in cache, the pass is then bound by memory.
    std::vector<uint8_t> out;
    vantorel::detail::redimensionnerPeuple(out, image.pixels.size());
    const size_t ligne = size_t(image.width) * 3;
    const uint16_t* src = image.pixels.data();
    uint8_t* dst = out.data();
    const uint8_t* t = tableSrgb8DepuisLineaire16();
    // Up to sixteen participants of at least 16,384 samples each.
    parallelForRows(
        image.height,
        [&](int y0, int y1) {
            for (size_t i = size_t(y0) * ligne; i < size_t(y1) * ligne; ++i) dst[i] = t[src[i]];
        },
        {.maxThreads = 16, .minWorkPerThread = 16384, .workPerRow = int64_t(ligne)});
    return out;
}

}  // namespace vantorel::engine
