#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct ParametricCurve { bool operator==(const ParametricCurve&) const = default; };
struct CurvePoint { bool operator==(const CurvePoint&) const = default; };
struct HslBand { bool operator==(const HslBand&) const = default; };
struct ColorGrading { bool operator==(const ColorGrading&) const = default; };
struct SplitToning { bool operator==(const SplitToning&) const = default; };
}  // namespace vantorel::engine
