#pragma once
// The retouching stages (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine::ops {

// Spot healing (heals).
extern const DescripteurEtage kEtageCorrecteur;
// Generative fills (genFills).
extern const DescripteurEtage kEtageRemplissageGeneratif;

}  // namespace vantorel::engine::ops
