/*
 * Runs a row callback over every row of an image through the row pool, passing the row's start,
 * its index and the width in pixels.
 */
#include "engine/compute/suite_lignes.h"

#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine {

void suivreLignes(ImageF32& image, const SuiteLignes& suite) {
    if (image.width <= 0 || image.height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(image.width);
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) suite(image.row(y), y, w);
    });
}

}  // namespace vantorel::engine
