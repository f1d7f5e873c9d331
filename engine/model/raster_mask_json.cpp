#include "engine/model/raster_mask_json.h"

// PLACEHOLDER: filled by its owner.
namespace vantorel::engine::jsonio {
void writeRasterMask(Json&, const char*, const ops::RasterMaskData&) {}
void readRasterMask(const Json&, const char*, ops::RasterMaskData&) {}
void writeRasterCompanions(Json&, const ops::RasterMaskData&) {}
void readRasterCompanions(const Json&, ops::RasterMaskData&) {}
}  // namespace vantorel::engine::jsonio
