#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct TargetedColor { bool operator==(const TargetedColor&) const = default; };
struct MatchLook { bool operator==(const MatchLook&) const = default; };
struct LccCorrection { bool operator==(const LccCorrection&) const = default; };
struct NegativeConversion { bool operator==(const NegativeConversion&) const = default; };
struct GeometrySettings { bool operator==(const GeometrySettings&) const = default; };
}  // namespace vantorel::engine
