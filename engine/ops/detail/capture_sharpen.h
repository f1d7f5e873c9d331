#pragma once
// Capture sharpening: a small Gaussian unsharp mask on the luminance with a
// noise coring, the colour differences of every pixel kept.

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/compute/render_types.h"

namespace vantorel::engine::ops {

// amount 0..100 (0 or less: off); radius in pixels, used between 0.5 and 1.5
// (not finite: 1).
struct CaptureSharpenSettings {
    double amount = 0;
    double radius = 1;
};

// The capture-sharpening settings of a develop record.
CaptureSharpenSettings captureSharpenOf(const DevelopParams& params);

// The normalised taps of the blur for a radius setting: 5, 7 or 9 weights.
std::vector<float> captureSharpenTaps(double radius);

// Sharpens in place with the working space's luminance weights. Output
// clamped to [0, 1], or to [0, +inf) with keepHeadroom. amount <= 0 leaves
// the image bit for bit. Row- and column-parallel; any thread.
void applyCaptureSharpen(ImageF32& image, const CaptureSharpenSettings& settings, const LumaCoeffs& luma,
                         bool keepHeadroom);

}  // namespace vantorel::engine::ops
