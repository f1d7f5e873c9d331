#pragma once
// The window's plug-in host over the plug-in library: the plug-ins found on
// disk behind the window's seam, so that Fichier › Extensions and the
// export's last step run them. The program installs it in its services.

#include "ui/shell/service_extensions.h"

#include <memory>

namespace vantorel {

std::unique_ptr<HoteExtensions> creerHoteExtensionsPlugins();

}  // namespace vantorel
