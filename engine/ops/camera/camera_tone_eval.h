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

// The gain of the fall-back tone near black: a mid grey exposed as the
// ISO saturation speed places it (10/78 of the sensor's white) comes out as
// 18 % grey, 0.18 × 78 / 10.
inline constexpr double kGainTonRepli = 1.40625;
// The last knot's display value: knots stay below 1.
inline constexpr double kTonRepliPlafond = 1.0 - 1.0 / 1048576.0;

// The tone of the fall-back models: knots x_k = 2^(14k/31 − 14) (2^-14 to
// the sensor's white), y_k = g·x(1 + x/g)/(1 + g·x) with g = kGainTonRepli,
// which rises from slope g at black to display white at the sensor's white
// (the last knot kept below 1); chroma factors 1.
TonBoitier tonBoitierParDefaut();

}  // namespace vantorel::engine::ops
