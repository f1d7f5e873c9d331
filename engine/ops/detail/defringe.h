#pragma once
// Defringe: pixels near a chosen fringe hue that stand close to a strong
// luminance edge are pulled towards their own grey.

#include "engine/compute/image_f32.h"
#include "engine/model/detail_groups.h"

namespace vantorel::engine::ops {

// amount 0..100 (0 or less: off; above 100 acts as 100), hueDeg the fringe
// hue in degrees (any value, wrapped). Display-referred values. Pixels within
// 3 pixels of an edge (Sobel on Rec. 709 luminance), saturated above 0.02
// and less than 45 degrees from the fringe hue move towards their luminance
// and are clipped to [0, 1]; every other pixel stays bit for bit. Images
// under 3 x 3 are left alone. Row-parallel; any thread.
void applyDefringe(ImageF32& image, const Defringe& defringe);

}  // namespace vantorel::engine::ops
