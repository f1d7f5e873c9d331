#pragma once
// The window's web-gallery service over the gallery job: a run's options are
// the job's own, carried in the configuration of the options the gallery
// wizard fills; and the publication service that records a published set
// (its options text, render profile, fingerprints and saved profiles).

#include "ui/shell/service_galerie.h"
#include "ui/shell/service_galerie_web.h"
#include "ui/shell/service_publication.h"

#include <memory>

namespace vantorel {

std::shared_ptr<ServiceGalerieWeb> serviceGalerieWebProgramme();
std::shared_ptr<ServicePublication> servicePublicationProgramme();
// The wizard on a published set: its state panel and the republication.
std::shared_ptr<ServiceGalerie> serviceGalerieProgramme();

}  // namespace vantorel
