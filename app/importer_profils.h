#pragma once
// The camera-profile import: Camera Raw look profiles (".xmp") into the
// user's look profiles, one file at a time, one report line per imported
// file. Calling thread, before any event loop.

#include <QStringList>

#include <ostream>

namespace vantorel::demarrage {

// For each path in order: "<file name>\t<id>\t<stored file>" on standard
// output when it imported exactly one profile (the stored file is the look
// store's "<root>/<64 hex>.json" for a store id, else the id again); else
// the import's error lines, or "Profil non importé : <path>", on standard
// error. Exit code 1 when a path did not import exactly one profile, else 0.
int runImporterProfils(const QStringList& chemins);

// The same, writing to the given streams.
int runImporterProfils(const QStringList& chemins, std::ostream& sortie, std::ostream& erreurs);

}  // namespace vantorel::demarrage
