#pragma once
// The plug-in library's switches: "ARL_PLUGINS_DIR", read at each discovery
// (a search may follow a change of it); "ARL_PLUGINS_DELAI_MS", read when a
// host is made.

#include <QStringList>

namespace vantorel::plugin {

// The folders of "ARL_PLUGINS_DIR" split at ":", empty parts dropped.
QStringList dossiersDeLEnvironnement();

// A plug-in session's deadline in ms: "ARL_PLUGINS_DELAI_MS" when a whole
// number of 1 to 10000, else 10000.
int delaiSessionMs();

}  // namespace vantorel::plugin
