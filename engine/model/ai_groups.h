#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct FlouObjectifSettings { bool operator==(const FlouObjectifSettings&) const = default; };
struct PortraitSettings { bool operator==(const PortraitSettings&) const = default; };
struct LumiereProfondeurSettings { bool operator==(const LumiereProfondeurSettings&) const = default; };
struct AtmosphereSettings { bool operator==(const AtmosphereSettings&) const = default; };
struct DetourageSettings { bool operator==(const DetourageSettings&) const = default; };
struct PaysageSettings { bool operator==(const PaysageSettings&) const = default; };
struct ReliefSettings { bool operator==(const ReliefSettings&) const = default; };
struct AccentSettings { bool operator==(const AccentSettings&) const = default; };
}  // namespace vantorel::engine
