#pragma once
// Post-crop vignette: darkens or lightens the borders of the finished frame,
// on display-range values.

#include "engine/compute/image_f32.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

// In place. amount -100..100 (negative darkens, positive lightens towards
// white; 0 or not finite: nothing happens, bit for bit); midpoint and feather
// 0..100 place and widen the transition from the centre (0) to the corners
// (100); roundness -100 (rectangular) .. 100 (circle of the mean half-size),
// 0 following the frame; highlightContrast 0..100 spares bright pixels from
// darkening. Values are clamped; touched samples end in [0, 1]. Any thread.
void applyPostCropVignette(ImageF32& image, const PostCropVignette& v);

}  // namespace vantorel::engine::ops
