#pragma once
// The program's automatic editing as the window and the develop view reach
// it: the auto-mode worker over AutoEditWorker, the "Mode auto" page, the
// batch report, the Auto settings and presets, and the develop view's
// base-settings dialog.

#include <memory>

namespace vantorel {

class ServiceAutoEdition;

std::shared_ptr<ServiceAutoEdition> serviceAutoEditionProgramme();
// Makes "Réglages de la base…" of the develop view open the "Mode auto"
// dialog. Interface thread, before any develop view asks for it.
void installerDialogueAutoProgramme();

}  // namespace vantorel
