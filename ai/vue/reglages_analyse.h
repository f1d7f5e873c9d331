#pragma once
// The settings with which the AI tools render a photo for their models.

#include "engine/model/develop_params.h"

namespace vantorel::ai::vue {

// A copy of `reglages` with geometry, grain, vignette, lens blur, portrait
// and the background group back to their defaults, and without local masks
// or generative fills: the models see the whole, unrotated photo as
// developed, without any earlier AI result drawn into it. Any thread.
engine::DevelopParams reglagesPourAnalyse(const engine::DevelopParams& reglages);

}  // namespace vantorel::ai::vue
