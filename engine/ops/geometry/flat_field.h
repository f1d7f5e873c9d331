#pragma once
// Flat-field correction: a smooth per-channel illumination model fitted on a
// frame of a uniform diffusing plate, divided out of every pixel, and the
// sensor dust that the same frame shows.

#include <array>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/geometry_groups.h"

namespace vantorel::engine::ops {

// One dust spot found on a reference frame: centre as fractions of the
// image, radius as a fraction of the width, strength 0..1.
struct PoussiereLcc {
    double x = 0;
    double y = 0;
    double rayon = 0.01;
    double force = 0;
};

// The modelled field of one channel at (x, y) in [0, 1]^2.
double lccField(const std::array<double, 9>& coef, double x, double y);
// 1 / max(field, 0.25), clamped to [0.01, 4].
double lccGain(const std::array<double, 9>& coef, double x, double y);

// Fits the three channel models of a reference frame into out's
// coefficients (the others are left alone). False with a French message on
// refusal, out's coefficients then possibly partly written; a null out
// returns false without message. Caller's thread.
bool lccFit(const ImageF32& image, LccCorrection* out, std::string* erreur);

// Divides the image by the modelled field, in place; nothing unless enabled
// and some coefficient is non-zero. Rows in parallel.
void applyLcc(ImageF32& image, const LccCorrection& correction);

// Dark spots of a reference frame against its model (enabled or not),
// strongest first, at most maxTaches. Caller's thread.
std::vector<PoussiereLcc> lccDetectDust(const ImageF32& image, const LccCorrection& correction, int maxTaches,
                                        double sensibilite);

}  // namespace vantorel::engine::ops
