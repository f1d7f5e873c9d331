#pragma once
// When the render keeps its working image resident on a GPU backend: the
// residency opens at the first stage from exposure to texture and clarity,
// closes at the masks stage, and the queued GPU work is waited for only
// before a stage whose CPU code touches the image.

#include "engine/compute/compute_backend.h"
#include "engine/model/develop_params.h"

namespace vantorel::engine {

// First and last stage that may run inside a residency.
inline constexpr int kResidenceDebut = 7;
inline constexpr int kResidenceFin = 23;

// True when stage `stage` must wait for the queued GPU work before it runs,
// with the effective settings; `composition` is an experimental look
// composition (its tone, curves and mixer parts run on the CPU).
bool residenceDoitAttendre(int stage, const DevelopParams& effective, bool neural, bool composition,
                           const compute::Backend& backend);

}  // namespace vantorel::engine
