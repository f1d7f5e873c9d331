#pragma once
// What the thumbnail service lends the rest of the program: the preview
// pyramids and rendered-thumbnail names that the faithful preview cache reads,
// and the message of a look diagnostic.

#include <QString>

#include <string>

namespace vantorel {

// Installs the faithful preview cache's services: the pyramid of a cache
// folder (empty: the default one), the rendered-thumbnail file names and the
// look diagnostics' messages. Once, at start-up, before any lookup.
void installerServicesVignettes();

// The message shown for a diagnostic of the look and RGB-profile code: its
// translation in the "RgbLook" context, else the text unchanged. Any thread.
QString localiserDiagnosticLook(const std::string& diagnostic);

}  // namespace vantorel
