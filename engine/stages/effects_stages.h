#pragma once
// The looks and effects stages (engine/render/stages.h lists the stages).

#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine::ops {

// Match look (matchLook).
extern const DescripteurEtage kEtageAccordModele;
// Film simulation through its 3D table (filmSim).
extern const DescripteurEtage kEtageSimulationFilm;
// Halation, then the masks' halation (halation, the masks).
extern const DescripteurEtage kEtageHalation;
// Diffusion, then the masks' diffusion (diffusion, the masks).
extern const DescripteurEtage kEtageDiffusion;
// Grain, then the masks' grain in the same pattern (grain, the masks).
extern const DescripteurEtage kEtageGrain;
// Post-crop vignette (vignette).
extern const DescripteurEtage kEtageVignette;

}  // namespace vantorel::engine::ops
