#pragma once
// Camera calibration: hue and saturation moved by each pixel's share of red,
// green and blue, and a shadow tint towards magenta or green.

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"

namespace vantorel::engine::ops {

// The seven calibration sliders, each -100..100 (0 neutral).
struct Calibration {
    double shadowTint = 0;
    double redHue = 0;
    double redSaturation = 0;
    double greenHue = 0;
    double greenSaturation = 0;
    double blueHue = 0;
    double blueSaturation = 0;
};

// The calibration group of a develop record.
Calibration calibrationOf(const DevelopParams& params);

// Display-referred values. Hue sliders shift by up to 45 degrees weighted by
// the pixel's R, G, B shares; saturation sliders scale saturation the same
// way; the shadow tint acts below luminance 0.25 (Rec. 709 weights). All
// seven at 0 (or not finite): the image stays bit for bit; otherwise every
// sample is clipped to [0, 1]. Row-parallel; any thread.
void applyCalibration(ImageF32& image, const Calibration& calibration);

}  // namespace vantorel::engine::ops
