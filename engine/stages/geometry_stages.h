#pragma once
// The geometry and optics stages (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine::ops {

// Flat-field correction (lcc).
extern const DescripteurEtage kEtageLccFlatfield;
// Lens corrections (lens).
extern const DescripteurEtage kEtageOptique;
// Background and lens blur on the whole frame, then the crop, rotation and
// perspective warp, which may change the picture's size (detourage,
// flouObjectif, geometry).
extern const DescripteurEtage kEtageGeometrie;

}  // namespace vantorel::engine::ops
