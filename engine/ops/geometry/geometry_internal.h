#pragma once
// Helpers shared by the geometry transform, its point mappings and the crop
// fitting; not part of the engine's interface.

#include <array>

#include "engine/model/develop_params.h"

namespace vantorel::engine::ops::geometrie_detail {

double clampD(double v, double lo, double hi);
// The inverse (mat3::inverse); false when |det| <= 1e-15 or not finite.
// Divided by its own m8 when that is above 1e-12, as the warp uses it.
bool inverser(const std::array<double, 9>& m, std::array<double, 9>* out);

// Crop edges in pixels of a W x H picture: clamped, ordered, rounded and
// widened to the 16-pixel minimum.
struct CadrePixels {
    long L = 0, Rt = 0, T = 0, B = 0;
};
CadrePixels cadre(const DevelopParams::Geometry& g, int W, int H);
// The crop fractions cover the whole picture.
bool cadreComplet(const DevelopParams::Geometry& g);
// One of the settings only the full matrix path handles is active.
bool deformationComplete(const DevelopParams::Geometry& g);

}  // namespace vantorel::engine::ops::geometrie_detail
