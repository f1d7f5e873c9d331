#pragma once
// Plane helpers shared by the retouching, relief and dust operations: box
// blur, luminance plane, relief radius and the attenuated detail layer.
// A plane is width * height floats, rows from the top.

#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/compute/plane_pool.h"
#include "engine/model/cancel_token.h"

namespace vantorel::engine::ops {

// In place: the mean over a (2 * radius + 1)^2 window, coordinates clamped
// to the edges. Nothing happens for a size or radius <= 0 or a plane
// shorter than width * height; a longer plane is blurred over its first
// width * height values only. Cost does not depend on the radius. Runs on
// the row pool; any thread.
void flouBoite(std::vector<float>& plane, int width, int height, int radius);
void flouBoite(PlanF32& plane, int width, int height, int radius);

// 0.2126 R + 0.7152 G + 0.0722 B per pixel; empty for an empty image.
std::vector<float> planLuminance(const ImageF32& image);

// The relief radius of a picture: max(1, round(longSide * 0.003)).
int rayonRelief(int longSide);

// The detail that a self-guided filter of the given radius and epsilon
// (variance scale) removes, damped where the local variance is large
// against epsilon (edges): 0 on a constant plane. Empty for a plane of the
// wrong length or when cancelled (the flag may be null).
std::vector<float> detailAttenue(const std::vector<float>& plane, int width, int height, int radius, float epsilon,
                                 const CancelToken* cancel);

}  // namespace vantorel::engine::ops
