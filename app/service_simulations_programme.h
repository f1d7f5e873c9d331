#pragma once
// The program's film-simulation library as the window reaches it: dropped LUT
// files go through the preset and look import into the imported LUTs.

#include <memory>

namespace vantorel {

class ServiceSimulations;

std::shared_ptr<ServiceSimulations> serviceSimulationsProgramme();

}  // namespace vantorel
