#include "ui/shell/service_import.h"

namespace vantorel {

namespace {
ServiceImport* gServiceImport = nullptr;
ServiceVolumes* gServiceVolumes = nullptr;
}  // namespace

void installerServiceImport(ServiceImport* service) { gServiceImport = service; }
ServiceImport* serviceImport() { return gServiceImport; }
void installerServiceVolumes(ServiceVolumes* service) { gServiceVolumes = service; }
ServiceVolumes* serviceVolumes() { return gServiceVolumes; }

}  // namespace vantorel
