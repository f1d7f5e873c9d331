#pragma once
// The plug-in library's switches: "ARL_PLUGINS_DIR", read at each discovery
// (a search may follow a change of it).

#include <QStringList>

namespace vantorel::plugin {

// The folders of "ARL_PLUGINS_DIR" split at ":", empty parts dropped.
QStringList dossiersDeLEnvironnement();

}  // namespace vantorel::plugin
