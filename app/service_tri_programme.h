#pragma once
// The program's assisted culling as the window reaches it: the "Tri assisté"
// dock of the culling widgets, the Auto panel, and the assisted sort of an
// import behind the window's service.

#include <memory>

#include "ui/shell/service_tri.h"

namespace vantorel {

class ServiceDocksAuto;

// Makes the culling dock and the Auto panel.
std::shared_ptr<ServiceDocksAuto> serviceDocksAutoProgramme();
FabriqueTriAssiste fabriqueTriAssisteProgramme();

}  // namespace vantorel
