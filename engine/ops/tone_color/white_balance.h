#pragma once
// White balance from the "temperature" and "tint" sliders: channel
// multipliers (render version 1) or a CAT16 adaptation (version 2 on), and
// the estimators that turn colour measurements into slider values.

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// Slider values that make a measured colour neutral; both 0 when not found.
struct WhiteBalanceSliders {
    double temperature = 0;
    double tint = 0;
    bool found = false;
};

// Multiplier model on linear sRGB: temperature -250..250 (positive warms),
// tint -100..100 (positive towards magenta), both clamped. Results below 0
// or NaN become 0. Both 0, or either infinite or NaN: the image is untouched
// (bit for bit). Any thread.
void applyWhiteBalance(ImageF32& image, double temperature, double tint);
// CAT16 model on linear Rec.2020: the scene white that the sliders place near
// the daylight locus is adapted to D65 (cat16WbMatrix); results below 0 or
// NaN become 0. Same neutral rule as applyWhiteBalance. Any thread.
void applyWhiteBalanceCat16(ImageF32& image, double temperature, double tint);

// The scene white's CIE xy chromaticity for the sliders (finite values):
// 0/0 gives exactly (0.3127, 0.329); Kelvins are kept to 2000..25000 and
// x, y to 0.05..0.6. Pure; any thread.
void cat16SceneWhiteXy(double temperature, double tint, double* x, double* y);
// The 3 x 3 row-major adaptation matrix applied to column vectors of linear
// Rec.2020 RGB: full CAT16 adaptation of the scene white to D65. Pure.
void cat16WbMatrix(double temperature, double tint, double (*m)[3]);

// Grey world over the pixels whose largest channel lies in (0.0016, 0.9),
// or over all pixels when too few qualify; not found for an empty or
// inconsistent image, non-positive means or a clipped mean. Calling thread.
WhiteBalanceSliders autoWhiteBalance(const ImageF32& image);
// The sliders that make the linear colour (r, g, b) neutral under the
// multiplier model; not found for a non-finite or non-positive channel or
// when all three are at least 0.99 (clipped). Pure.
WhiteBalanceSliders whiteBalanceForNeutral(double r, double g, double b);
// The same under the CAT16 adaptation of render versions 2 and up: the
// sliders whose matrix makes the colour neutral, (r, g, b) in linear
// Rec.2020, or in linear sRGB when `srgb` (converted first, as renders do).
// Found within the sliders' ranges, else at the nearest edge; not found as
// above. Pure.
WhiteBalanceSliders whiteBalanceForNeutralCat16(double r, double g, double b, bool srgb);

}  // namespace vantorel::engine::ops
