#pragma once
// Bounds every reader of outside JSON applies right after parsing: nesting
// depth, and whole numbers taken from JSON numbers without an out-of-range
// conversion. Any thread.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace vantorel::engine {

// Copying, comparing and serialising a JSON value recurse once per nesting
// level, so a text nested a hundred thousand deep (a few hundred kilobytes)
// would overflow the stack of whatever thread touches it. Every text the
// program reads or writes is at most a dozen levels deep.
inline constexpr int kJsonProfondeurMax = 128;

// Whether no array or object in v is nested deeper than maxDepth levels (a
// scalar is depth 0). Iterative: safe on any depth.
bool jsonProfondeurAuPlus(const nlohmann::json& v, int maxDepth = kJsonProfondeurMax);

// The whole number a JSON number stands for, when it lies in [lo, hi]: an
// integer as it stands, a floating value truncated toward zero. Floating
// values are compared as doubles before any conversion, so 1e300, infinities
// and NaN are refused rather than converted. Nothing for any other kind.
std::optional<int64_t> jsonEntierDans(const nlohmann::json& v, int64_t lo, int64_t hi);

}  // namespace vantorel::engine
