#pragma once
// Internal to the develop record: raster masks inside the develop JSON text
// (the mask text under its key, and the "rustines" and "bord" companions).

#include "engine/model/json_fields.h"
#include "engine/ops/raster_mask.h"

namespace vantorel::engine::jsonio {

// Writes key only when the mask has width >= 1, height >= 1 and a weight.
void writeRasterMask(Json& obj, const char* key, const ops::RasterMaskData& m);
// A string under key is decoded (no side limit); a failed decode leaves an
// empty mask. A missing key or another kind leaves m as it was. Never throws.
void readRasterMask(const Json& obj, const char* key, ops::RasterMaskData& m);
// "rustines" (up to 4 valid ones) and "bord" (finite, not 0).
void writeRasterCompanions(Json& obj, const ops::RasterMaskData& m);
// Read only when m is not empty; ends with rasterMaskPreparerBord(&m).
void readRasterCompanions(const Json& obj, ops::RasterMaskData& m);

}  // namespace vantorel::engine::jsonio
