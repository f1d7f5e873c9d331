#pragma once
// Curve lookup tables: 4096 floats mapping [0, 1] to [0, 1], built from the
// point curves and the parametric curve of the develop settings, and the
// curves stage that applies them.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/model/tone_groups.h"

namespace vantorel::engine {

inline constexpr int kCurveLutSize = 4096;
// Entry k holds the curve's output for the input k / 4095.
using CurveLut = std::array<float, kCurveLutSize>;

// True when the list is empty, or holds exactly two points, the first with
// input and output at most 0 and the second with both at least 255 (in list
// order). Any other list counts as a real curve. Pure; any thread.
inline bool isIdentity(const std::vector<CurvePoint>& points) { return isIdentityCurve(points); }
// True when the four amounts are all 0 (the splits are not looked at).
inline bool isIdentity(const ParametricCurve& curve) { return isNeutral(curve); }

// The table of a point curve (0..255 scale, any order): monotone cubic
// Hermite through the points sorted by input, flat outside the first and last
// point. Of several points with one input the first in list order counts;
// points with a NaN coordinate are ignored. Fewer than two distinct inputs
// give the identity. Pure; any thread.
CurveLut buildCurveLut(const std::vector<CurvePoint>& points);
// The table of the parametric curve: each region lifted by up to 0.12 of the
// range (amounts in percent, splits in percent clamped to 5..95), made
// non-decreasing. Non-finite amounts count as 0, a NaN split as 0. Pure.
CurveLut buildParametricLut(const ParametricCurve& curve);
// The table's value at v with linear interpolation; v below 0 or above 1
// gives the first or last entry; NaN gives NaN. Pure; any thread.
float sampleLut(const CurveLut& table, float v);

// The curves stage: each sample through the parametric table, then the
// master table, then its channel's table, skipping identity curves; nothing
// happens (bit for bit) when all five curves are identities. Offloaded to
// the calling thread's residency when it holds the image. Any thread.
void applyCurves(ImageF32& image, const DevelopParams& settings);
// applyCurves's CPU operations on n samples (a multiple of 3, the first a
// red one), for a pass of the caller's own over the rows: the same bits.
// Empty when all five curves are identities. Any thread.
std::function<void(float* p, std::size_t n)> curvesEnLignes(const DevelopParams& settings);

}  // namespace vantorel::engine
