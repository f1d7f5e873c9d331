#pragma once
// Exposure: scales the linear working image by a power of two.

#include <cstddef>
#include <functional>

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// Multiplies every sample by 2^ev, ev in stops (EV) clamped to [-5, 5]; 0,
// infinite or NaN leaves the image untouched (bit for bit). pureGain (render
// version 3 on): a plain gain, headroom above 1 and negative values kept.
// Otherwise (versions 1 and 2): a soft shoulder above 0.85 that tends to 1.1,
// then a clamp to [0, 1]. Offloaded to the calling thread's residency when it
// holds the image. Any thread.
void applyExposure(ImageF32& image, double ev, bool pureGain);

// applyExposure's CPU operations on n samples (a multiple of 3), for a pass
// of the caller's own over the rows: the same bits. Empty where the stage
// leaves the image untouched. Any thread.
std::function<void(float* p, std::size_t n)> exposureEnLignes(double ev, bool pureGain);

}  // namespace vantorel::engine::ops
