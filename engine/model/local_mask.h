#pragma once
// PLACEHOLDER: filled by its owner.

#include <string>
#include <vector>

namespace vantorel::engine {
struct LocalMask { bool operator==(const LocalMask&) const = default; };
}  // namespace vantorel::engine
