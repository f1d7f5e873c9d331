#pragma once
// Vibrance and saturation, the sigmoid render curve and the display
// shoulder: per-pixel operations on display-range values.

#include <cstddef>

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// The sigmoid render curve's settings: contrast (used clamped to 0.5..2.5)
// and skew (used clamped to -1..1); an infinite or NaN value counts as 0.
struct SigmoidSettings {
    double contrast = 1.5;
    double skew = 0;
};

// Saturation scaled in HSL space by 1 + saturation / 100, after vibrance,
// which acts more on weak colours and 70 % less on skin hues (25 to 40
// degrees, fading out at 15 and 50). Values -100..100 (clamped; infinite or
// NaN counts as 0). Both 0: nothing happens (bit for bit); otherwise every
// pixel goes through the HSL round trip and ends in [0, 1]. Offloaded to the
// calling thread's residency when it holds the image. Any thread.
void applyVibranceSaturation(ImageF32& image, double vibrance, double saturation);
// The same operations on n interleaved samples (a multiple of 3) of a pass
// of the caller's own, on the CPU: the same bits. Any thread.
void vibranceSaturationLigne(float* p, std::size_t n, double vibrance, double saturation);
// True when applyVibranceSaturation leaves every pixel as it is. Pure.
bool vibSaturationNeutre(double vibrance, double saturation);

// The log-domain S-curve that keeps mid grey 0.18 at 0.18 with skew 0; a
// positive skew brightens. Result in [0, 1]. Pure; any thread.
float sigmoidCurve(float x, const SigmoidSettings& s);
// sigmoidCurve on every sample; an image without rows or columns is left
// alone. Offloaded like applyVibranceSaturation. Any thread.
void applySigmoid(ImageF32& image, const SigmoidSettings& s);

// The display shoulder: values above 0.85 roll off towards 1 (slope 1 at the
// knee, 1.0 becomes about 0.9448); values at or below 0.85 and NaN are kept.
// Pure; any thread.
float epauleAffichage(float x);
// epauleAffichage on every sample. Offloaded like applyVibranceSaturation.
void applyEpauleAffichage(ImageF32& image);

}  // namespace vantorel::engine::ops
