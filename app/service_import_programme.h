#pragma once
// The program's photo import as the window reaches it: workers of the import
// library and the develop defaults of new photos read from the settings.

#include <memory>

namespace vantorel {

class ServiceImport;
class ServiceVolumes;

std::shared_ptr<ServiceImport> serviceImportProgramme();
// The card ejection through UDisks2; null when the system has no UDisks2,
// so that the window offers no "Éjecter".
std::shared_ptr<ServiceVolumes> serviceVolumesProgramme();

}  // namespace vantorel
