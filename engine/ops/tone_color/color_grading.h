#pragma once
// Colour grading (three luminance zones and a global wheel) and split toning
// (a highlight and a shadow tint around a pivot), on display-referred values.

#include <cstddef>
#include <functional>

#include "engine/compute/image_f32.h"
#include "engine/model/tone_groups.h"

namespace vantorel::engine::ops {

// Zone wheels: hue in degrees, sat 0..100, lum -100..100; blending 0..100
// (transition half-width 0.04 to 0.40), balance -100..100 (moves the zone
// borders by up to 0.2). Every sat and lum at 0: the image stays bit for bit
// (hue, blending and balance alone change nothing); otherwise every sample is
// clipped to [0, 1]. Tints fade out towards black and white; gains do not.
// Row-parallel; any thread.
void applyColorGrading(ImageF32& image, const ColorGrading& grading);

// Hues in degrees, saturations 0..100, balance -100..100 (pivot 0.8 to 0.2).
// Both saturations 0: the image stays bit for bit; otherwise every sample is
// clipped to [0, 1]. Row-parallel; any thread.
void applySplitToning(ImageF32& image, const SplitToning& toning);

// applyColorGrading then applySplitToning, with the same result, in one
// pass over the image.
void applyColorGradingAndSplitToning(ImageF32& image, const ColorGrading& grading, const SplitToning& toning);
// applyColorGradingAndSplitToning's operations on n samples (a multiple of
// 3), for a pass of the caller's own over the rows: the same bits. Empty
// when neither changes anything. Any thread.
std::function<void(float* p, std::size_t n)> gradingEnLignes(const ColorGrading& grading, const SplitToning& toning);

}  // namespace vantorel::engine::ops
