#include "engine/ops/raster_mask.h"

// PLACEHOLDER: filled by its owner.
namespace vantorel::engine::ops {
bool rasterRectValide(const RasterRect&) { return false; }
bool rasterRustineValide(const RasterRustine&) { return false; }
void ajouterRustine(RasterMaskData*, RasterRustine) {}
std::string encodeRasterMask(const RasterMaskData&) { return {}; }
bool decodeRasterMask(const std::string&, RasterMaskData* out, int) { if (out) *out = {}; return false; }
void rasterMaskPreparerBord(RasterMaskData*) {}
}  // namespace vantorel::engine::ops
