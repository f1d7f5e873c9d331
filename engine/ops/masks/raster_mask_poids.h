#pragma once
// Raster masks built from float weight planes (AI and painting tools), at
// the smallest size that still reproduces the plane, and the measures that
// judge a size. A plane is width * height floats, rows from the top.

#include <cstdint>

#include "engine/model/raster_mask.h"

namespace vantorel::engine::ops {

// Sampled-back quality of a mask against its plane (clamped to 0..1):
// mean and largest absolute error, and relative change of covered area.
struct RasterFidelite {
    double ecartMoyen = 0;
    double ecartMax = 0;
    double biaisCouverture = 0;
};

// Quantises the plane to bytes (<= 0 or NaN -> 0, >= 1 -> 255, else
// round(v * 255)), area-averaging it down so that the long side is at most
// maxSide (maxSide < 1 keeps the size). Empty for a null plane or a size < 1.
RasterMaskData rasterMaskFromWeights(const float* values, int width, int height, int maxSide);

// Errors of rasterMaskFromWeights(values, ..., maxSide) sampled at every
// pixel centre; zeros for unusable input.
RasterFidelite rasterMaskFidelite(const float* values, int width, int height, int maxSide);

// The first standard long side (256, 384, 512, 768, 1024, 1536, 2048, up
// to the plane's long side capped by maxSide; maxSide <= 0 = no cap) whose
// mean error is within tolerance; else the capped long side itself.
RasterMaskData rasterMaskFit(const float* values, int width, int height, double tolerance, int maxSide);

// Pixels whose clamped value lies strictly between threshold and 1 - threshold.
int64_t rasterMaskAireAmbigue(const float* values, int width, int height, float threshold);

// How much the soft band widens once the plane is shrunk to maxSide and
// sampled back: band pixels of the mask / band pixels of the plane; 1 when
// both are 0, +infinity when only the plane's is 0 or the input is unusable.
double rasterMaskElargissementBande(const float* values, int width, int height, int maxSide, float threshold);

// A boundary mask: shrunk to maxSide when the band widens by at most
// `tolerance` (and the plane is at least that large), else full size.
// Empty for maxSide < 1 or unusable input.
RasterMaskData rasterMaskPourDelimitation(const float* values, int width, int height, int maxSide, double tolerance);

}  // namespace vantorel::engine::ops
