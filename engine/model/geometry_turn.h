#pragma once
// Quarter turns of the geometry settings: the crop, guides, perspective,
// offsets, aspect and upright matrix follow the image when it turns. Pure;
// any thread.

#include "engine/model/geometry_groups.h"

namespace vantorel {

// Turns g by quarts quarter turns clockwise (negative: anticlockwise). The
// stored turn count becomes (quarterTurns + quarts) & 3, or (quarterTurns -
// quarts) & 3 when exactly one of flipH and flipV is set (a mirrored image
// turns the other way). False, g untouched, for a null g or when the count
// does not change (quarts a multiple of 4). angleDeg, rotation, echelle, the
// flips, upright and limiterCadre are kept.
bool tournerGeometrieQuartDeTour(engine::GeometrySettings* g, int quarts);

// Mirrors g left to right (or top to bottom when `vertical`): the flag
// toggles, the upright matrix is conjugated by the mirror, both rotations
// (angleDeg, rotation), the keystone and the offset across the axis change
// sign and the guides are mirrored, so the mirrored photo keeps its level
// and its corrections. The crop, aspect, echelle and quarterTurns are kept.
void retournerGeometrie(engine::GeometrySettings* g, bool vertical);

}  // namespace vantorel
