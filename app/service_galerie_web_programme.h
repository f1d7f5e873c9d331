#pragma once
// The window's web-gallery service over the gallery job: a run's options are
// the job's own, carried in the configuration of the options the gallery
// wizard fills. Until the wizard is in the build, choosing options gives
// nothing, so "Galerie web…" stops there.

#include "ui/shell/service_galerie_web.h"

#include <memory>

namespace vantorel {

std::shared_ptr<ServiceGalerieWeb> serviceGalerieWebProgramme();

}  // namespace vantorel
