#pragma once
// When the render keeps its working image resident on a GPU backend: the
// residency opens at the first stage of a run from the first to the last
// stage that a GPU backend can take (exposure to texture and clarity),
// closes after that last stage, and the queued GPU work is waited for only
// before a stage whose CPU code touches the image. The stage descriptors
// (stages.h) answer.

#include "engine/compute/compute_backend.h"
#include "engine/model/develop_params.h"
#include "engine/ops/stage_descriptor.h"

namespace vantorel::engine {

// First and last stage that may run inside a residency.
int residenceDebut();
int residenceFin();

// True when stage `stage` must wait for the queued GPU work before it runs,
// with the effective settings: it is inside the residency, changes the image
// and is not all taken by the backend. `composition` is an experimental look
// composition (its tone, curves and mixer parts run on the CPU).
bool residenceDoitAttendre(int stage, const DevelopParams& effective, bool neural, bool composition,
                           const compute::Backend& backend);
// The same with the settings' traits already decoded.
bool residenceDoitAttendre(int stage, const ops::ContexteResidence& contexte);

}  // namespace vantorel::engine
