#pragma once
// What the removable-volume list asks of the system, on Linux: a removable
// test (local file system whose drive UDisks2 calls removable or ejectable,
// else the kernel's removable flag), mount and unmount notices (the kernel
// flags /proc/self/mountinfo on every change of the mount table) and a
// blocking unmount and eject through UDisks2 on the system bus.

#include <QString>

#include <functional>

namespace vantorel::volumes_systeme {

struct Observateur;

// True for a local volume whose drive is removable or ejectable.
bool estAmovible(const QString& chemin);

// Calls `rappel` on the calling thread's event loop after each mount or
// unmount; null when the mount table cannot be watched.
Observateur* installerObservateur(std::function<void()> rappel);
// Stops the notices and frees the handle; null accepted.
void retirerObservateur(Observateur* observateur);

// Unmounts the file system mounted at `chemin`, then ejects its drive (or
// powers it off when it cannot be ejected); false with UDisks2's reason in
// *erreur. Blocks up to a minute; never on the interface thread.
bool ejecter(const QString& chemin, QString* erreur = nullptr);

// True when UDisks2 answers on the system bus (registered or activatable).
bool ejectionDisponible();

// The mount folders the listing keeps: "/media/<user>/" and
// "/run/media/<user>/".
QStringList racinesMontage();

}  // namespace vantorel::volumes_systeme
