#pragma once
// Base renderings: the default tone and colour rendition that the render
// versions give the scene-referred image before the user's tone and colour
// stages. All images are linear Rec. 2020, changed in place; rows run on the
// row pool (a one-row image inline), so a look callback must only read
// shared data.

#include <array>

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// Linear Rec. 2020 to linear ProPhoto of the base renderings, row-major, and
// its inverse. Kept apart from the output conversion's own matrix.
inline constexpr std::array<float, 9> kRec2020VersProPhoto{0.8351703f,  0.04878922f, 0.1159975f,
                                                           0.05401982f, 0.9289337f,  0.01705777f,
                                                           -0.002338840f, 0.03632824f, 0.9662182f};
inline constexpr std::array<float, 9> kProPhotoVersRec2020{1.2006766f,  -0.05746417f, -0.14313047f,
                                                           -0.06992399f, 1.0805933f,  -0.01068237f,
                                                           0.0055354f,  -0.04076766f, 1.035018f};

// Tone of the base rendering: 1 the DaVinci blend, any other value the
// standard base tone.
enum CourbeRenduBase : int { CourbeRenduStandard = 0, CourbeRenduDaVinci = 1 };

// Per-pixel look callback: edits one linear ProPhoto triple in place.
using RappelLook = void (*)(const void* donnees, float* rgb);

// The hue and saturation table of the base renderings on one linear ProPhoto
// triple, and the same on four pixels at once (channel arrays of four):
// both give the same bits. Finite input only.
void baseTableHsvUnPixel(float* rgb);
void baseTableHsvQuatre(float* r, float* g, float* b);

// The built-in base curve: 35 points interpolated linearly on [0, 1], a
// near-flat line above 1; 0, negative and non-finite values unchanged.
float baseCurve(float x);
// baseCurve on every channel of every pixel, no colour space change.
void applyBaseCurve(ImageF32& image);

// The standard base tone: linear toe, power segment, exponential shoulder
// towards 1 from 0.85. Non-finite values unchanged; negative values stay negative.
float renduBaseTon(float x);
// The DaVinci spline tone alone: a Hermite spline over stops, raised to 2.4;
// 0 for x <= 0, non-finite values unchanged.
float renduBaseTonDaVinciPur(float x);
// 0.65 renduBaseTon(x) + 0.35 renduBaseTonDaVinciPur(0.833369 x); 0 for x <= 0.
float renduBaseTonDaVinci(float x);

// The base rendering: hue and saturation table in ProPhoto, the look callback
// (may be null), then the chosen tone applied to the largest and smallest
// channel with the hue kept. Pixels with a non-finite channel are untouched;
// results are not clamped.
void applyRenduBase(ImageF32& image, RappelLook rappel, const void* donnees);
void applyRenduBase(ImageF32& image, CourbeRenduBase courbe, RappelLook rappel, const void* donnees);

}  // namespace vantorel::engine::ops
