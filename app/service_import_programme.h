#pragma once
// The program's photo import as the window reaches it: workers of the import
// library and the develop defaults of new photos read from the settings.

#include <memory>

namespace vantorel {

class ServiceImport;
class ServiceVolumes;

std::shared_ptr<ServiceImport> serviceImportProgramme();
// The card ejection through the shared removable-volume list; null when
// neither UDisks2 nor a simulated card is there, so that the window offers
// no "Éjecter".
std::shared_ptr<ServiceVolumes> serviceVolumesProgramme();
// The watched folders of every catalogue the windows adopt.
void installerSurveillanceProgramme();

}  // namespace vantorel
