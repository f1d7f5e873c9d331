#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct ParametricCurve { bool operator==(const ParametricCurve&) const = default; };
// One point of a point curve, both on a 0..255 scale.
struct CurvePoint {
    double x = 0;
    double y = 0;
    bool operator==(const CurvePoint&) const = default;
};
struct HslBand { bool operator==(const HslBand&) const = default; };
struct ColorGrading { bool operator==(const ColorGrading&) const = default; };
struct SplitToning { bool operator==(const SplitToning&) const = default; };
}  // namespace vantorel::engine
