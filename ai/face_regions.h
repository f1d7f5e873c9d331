#pragma once
// Soft masks of the parts of a detected face, and two facial measures. Masks
// are single-channel planes of the analysed image's size with coverage values
// in 0..1. The empty plane (sizes 0, no value) is the result of every mask
// operation whose input is unusable; a zero mask is width x height x 1 zeros.
// All functions are re-entrant; no model runs here.

#include <cstdint>
#include <utility>
#include <vector>

#include "ai/face_models.h"
#include "ai/image_tools.h"

namespace vantorel::ai {

// Right and left are the person's own sides.
enum class RegionVisage : int32_t {
    SourcilDroit = 0,
    SourcilGauche = 1,
    OeilDroit = 2,
    OeilGauche = 3,
    IrisDroit = 4,
    IrisGauche = 5,
    Levres = 6,
    OvaleVisage = 7,
};

// "sourcil droit" ... "ovale du visage"; "region inconnue" for other values.
const char* nomDeRegion(RegionVisage region);

// Mesh indices of the region's outline in polygon order; the face oval for 7
// and for every unknown value. Eye lists start with the lower lid, outer to
// inner corner (nine points); iris lists start with the centre.
const std::vector<int>& indicesDeRegion(RegionVisage region);

// Mesh indices of the inner lip contour (the mouth opening).
const std::vector<int>& indicesInterieurDesLevres();

// Anti-aliased fill, even-odd rule, 16 sub-scanlines per row and exact
// horizontal coverage; vertices in pixels. Empty plane when width or height
// is not above 0; a zero mask for fewer than 3 vertices or a non-finite
// vertex. Parts outside the mask are clipped.
PlanF32 rasteriserPolygone(const std::vector<std::pair<float, float>>& polygone, int width, int height);

// Mask of one region at width x height. Irises: the iris disc cut to the
// eye's outline. Lips: outer minus inner contour. Face oval: the forehead
// points pushed along the chin-to-forehead vector by `extension` times it
// (sine profile over 17 points; <= 0 keeps the plain oval). Unknown values
// give the plain oval.
PlanF32 masqueDeRegion(const Visage& visage, RegionVisage region, int width, int height, float extension = 0.3f);

// max(a - b, 0) and max(a, b) per pixel. Both masks must be consistent
// single-channel planes of equal size, else the result is the empty plane.
PlanF32 soustraireMasques(const PlanF32& a, const PlanF32& b);
PlanF32 unirMasques(const PlanF32& a, const PlanF32& b);

// Inner-lip opening over inner mouth width (|P14 - P13| / |P308 - P78|); 0
// when the width is not above 0.
float ouvertureBouche(const Visage& visage);
// The opening is at least 0.08 of a width above 0.
bool boucheOuverte(const Visage& visage);
// The mouth opening when the mouth is open, else a zero mask.
PlanF32 masqueDents(const Visage& visage, int width, int height);

// One crescent under each eye, along the nine lower-lid points, from 1.5 %
// to at most 9 % of the face height towards the chin.
PlanF32 masqueCernes(const Visage& visage, int width, int height);

// Among the pixels where the union of both iris masks exceeds 0.5, the share
// with R > 0.15 and R > 1.4 max(G, B). 0 for an image that is not a
// consistent RGB plane or when no iris pixel is found.
float rougeurIris(const PlanF32& rgb, const Visage& visage);

}  // namespace vantorel::ai
