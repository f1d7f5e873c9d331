#pragma once
// The window's plug-in host: the plug-in library's host behind the window's
// seam, so that Fichier › Extensions and the export's last step run the
// plug-ins found on disk.

#include "ui/shell/service_extensions.h"

#include <functional>
#include <memory>

namespace vantorel::demarrage {

std::function<std::unique_ptr<HoteExtensions>()> serviceExtensionsProgramme();

}  // namespace vantorel::demarrage
