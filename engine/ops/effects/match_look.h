#pragma once
// Match look (Lab statistics of a reference transferred to the photo) and
// colour normalisation (white balance and exposure that bring a measured
// colour onto a target), with the display sRGB <-> CIE Lab conversions they
// share.

#include <cstdint>

#include "engine/compute/image_f32.h"
#include "engine/model/geometry_groups.h"

namespace vantorel::engine::ops {

// Means and population deviations of L, a, b over the sampled pixels.
struct LabStats {
    double meanL = 0, meanA = 0, meanB = 0;
    double sdL = 0, sdA = 0, sdB = 0;
    std::uint64_t count = 0;
};

struct NormalizeSolution {
    bool ok = false;
    bool clamped = false;     // a value sits on its bound: the target is out of reach
    double temperature = 0;   // -100..100
    double tint = 0;          // -100..100
    double exposure = 0;      // EV, -5..5
};

// Display sRGB (three floats, clamped to [0, 1]; NaN reads as 0) to CIE Lab
// (D65 white). Pure; any thread.
void srgbDisplayToLab(const float* rgb, double* lab);
// CIE Lab to display sRGB, clamped to [0, 1]. Pure; any thread.
void labToSrgbDisplay(const double* lab, float* rgb);

// Lab statistics of the pixels whose column and row are multiples of step
// (every pixel when step < 2). All zero for an empty image. Any thread.
LabStats computeLabStats(const ImageF32& image, int step);

// Maps each Lab channel's mean and spread from the photo's statistics onto
// the reference's (spread ratio kept to 0.25..4), blended by strength 0..100.
// Disabled, strength <= 0 or all statistics 0: nothing happens (bit for bit).
// Non-finite statistics count as 0. Touched samples end in [0, 1]. Any thread.
void applyMatchLook(ImageF32& image, const MatchLook& look);

// What the linear colour (three doubles) becomes under temperature and tint
// (slider units) and exposure (EV, capped at +-5): the CAT16 white balance
// with cat16, else the multiplier model. Non-finite values count as 0. Pure.
void normalizeTarget(const double* colour, double temperature, double tint, double exposure, bool cat16,
                     double* out);

// The temperature, tint and exposure that bring `measured` onto `target`
// (both linear, three doubles each): exact for the multiplier model, refined
// by Newton steps for CAT16. Not ok when a component is not finite or not
// > 0. Pure; any thread.
NormalizeSolution normalizeSolve(const double* measured, const double* target, bool cat16);

}  // namespace vantorel::engine::ops
