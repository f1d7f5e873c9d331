#pragma once
// The camera profile stage (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine::ops {

// The photo's DCP camera profile from version 2; at version 13 the camera
// rendering's colour, which may crop the image to the camera's frame. It
// reads the render version as the stages run it, the camera profile and
// whether the profile carries the look table.
extern const DescripteurEtage kEtageProfilAppareil;

// The version the stages really run, as traitsVersion counts it: version 12
// falls to 9 without a usable profile or under the sigmoid tone mapper.
int versionRendue(const DevelopParams& params);

}  // namespace vantorel::engine::ops
