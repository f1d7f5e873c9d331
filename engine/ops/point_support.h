#pragma once
// Shared plumbing of the per-pixel operations: slider normalisation, the
// GPU-residency question of a point stage and the row-parallel span loop.
// Internal to the engine's operations.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/compute/compute_backend.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/residency.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops::point {

// A slider on its stored scale (-100..100) as a float in [-1, 1]: clamped,
// converted to float, then divided by 100; infinite or NaN counts as 0.
inline float slider(double v) {
    if (!std::isfinite(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -100.0, 100.0)) / 100.0f;
}

// The calling thread's residency when a point stage (cost 12 per pixel) may
// be offloaded and that residency holds exactly this image; else null.
inline ComputeResidency* residencyFor(const ImageF32& image) {
    if (!computeShouldOffload(image.width, image.height, 12)) return nullptr;
    ComputeResidency* r = currentResidency();
    return r != nullptr && r->holds(image) ? r : nullptr;
}

// fn(float* first, std::size_t count) over the image's samples, one call per
// band of contiguous rows, bands in parallel (a one-row image inline). An
// image without rows or columns is not visited.
template <class Fn>
void forEachSpan(ImageF32& image, const Fn& fn) {
    if (image.width <= 0 || image.height <= 0) return;
    const std::size_t w3 = static_cast<std::size_t>(image.width) * 3;
    parallelForRows(image.height, [&](int y0, int y1) {
        if (y1 > y0) fn(image.row(y0), w3 * static_cast<std::size_t>(y1 - y0));
    });
}

}  // namespace vantorel::engine::ops::point
