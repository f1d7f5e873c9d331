#pragma once
// Scalar side of the camera tone: the luminance curve alone, the acceptance
// test of a tone before it is written into a prepared text, and the default
// tone of the neutral and spectral fall-back models. The colour evaluation
// (luminance tone, then the chroma-factor blend) is evaluerCourbeBoitier.

#include "engine/ops/camera/camera_rendering_state.h"

namespace vantorel::engine::ops {

// Output luminance of the tone's 32 knots at scene luminance x: x·y₀/x₀ below
// the first knot, linear between knots, an exponential shoulder towards 1
// above the last one (slope of the last segment clamped to [0.1, 16]).
// 0 for x not positive or not finite. Any thread.
double evaluerTonLuminance(const TonBoitier& tone, double x);

// True when the tone passes the prepared-text check: knots finite with scene
// values strictly increasing from above 0, display values non-decreasing in
// [0, 1), chroma factors in [0, 4].
bool tonValide(const TonBoitier& tone);

// Knots x_k = 2^(13k/31 − 14), y_k = min(1, T(1.1339716828170365·x_k)) with
// T(u) = u(1 + u/1.8051736480508431)/(1 + u); chroma factors 1.
TonBoitier tonBoitierParDefaut();

}  // namespace vantorel::engine::ops
