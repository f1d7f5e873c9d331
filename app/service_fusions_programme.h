#pragma once
// The program's merges as the window reaches them: the merge driver and its
// DNG writer, and the batch HDR and focus-stacking dialogs.

#include <memory>

namespace vantorel {

class ServiceFusions;

std::shared_ptr<ServiceFusions> serviceFusionsProgramme();

}  // namespace vantorel
