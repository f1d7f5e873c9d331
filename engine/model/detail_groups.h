#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct DetailSettings { bool operator==(const DetailSettings&) const = default; };
struct Defringe { bool operator==(const Defringe&) const = default; };
struct CaptureSharpen { bool operator==(const CaptureSharpen&) const = default; };
struct LensCorrection { bool operator==(const LensCorrection&) const = default; };
}  // namespace vantorel::engine
