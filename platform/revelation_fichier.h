#pragma once
// Shows a file in the desktop's file manager: the FileManager1 service of
// the session bus selects it in its folder; without that service, or when
// it answers with an error, the folder opens in the default application.
// Interface thread (the answer arrives through its event loop).

#include <QDBusConnection>
#include <QString>

namespace vantorel::plateforme {

void revelerFichier(const QString& chemin);
// The same over a given bus.
void revelerFichierSur(const QString& chemin, const QDBusConnection& bus);

} // namespace vantorel::plateforme
