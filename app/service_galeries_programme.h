#pragma once
// The program's gallery selections as the window reaches them: the client's
// selection file read by the gallery code and applied to the open catalogue
// by the Galeries space.

#include <memory>

namespace vantorel {

class ServiceGaleries;

std::shared_ptr<ServiceGaleries> serviceGaleriesProgramme();

}  // namespace vantorel
