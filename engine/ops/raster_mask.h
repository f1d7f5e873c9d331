#pragma once
// PLACEHOLDER: filled by its owner.

namespace vantorel::engine::ops {
struct RasterMaskData { bool operator==(const RasterMaskData&) const = default; };
}  // namespace vantorel::engine::ops
