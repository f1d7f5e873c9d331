#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct HealSpot { bool operator==(const HealSpot&) const = default; };
struct GenFillSettings { bool operator==(const GenFillSettings&) const = default; };
}  // namespace vantorel::engine
