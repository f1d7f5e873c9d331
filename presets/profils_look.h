#pragma once
// The user's look profiles: the folder that holds the imported ones, the
// registry of loaded profiles beside it ("profils-charges.json": the id and
// display name of each, in the order first recorded), and the import of
// Camera Raw look-profile XMP files into them. Nothing is cached; each call
// reads the files again. Calling thread; no lock.

#include <QList>
#include <QPair>
#include <QString>

namespace vantorel {

// Application data + "/profils"; not created here.
QString dossierProfilsLook();
// Application data + "/profils-charges.json".
QString fichierRegistreProfilsLook();
// The registry's (id, name) pairs in file order; a missing, unreadable or
// malformed file reads as empty, elements without a string id are skipped.
QList<QPair<QString, QString>> lireRegistreProfilsLook();
// Records a profile or renames its entry; false for the empty id, the two
// built-in ids and a failed write. Same id and name: true, nothing written.
bool inscrireProfilLookCharge(const QString& id, const QString& nom);
// The file-name stem of a profile name: ASCII letters, digits and "_" kept,
// other ASCII turned into "-", letters and numbers beyond ASCII kept, other
// characters "-"; "profil" when empty, at most 80 units.
QString nomFichierProfilLook(const QString& nom);

// Converts Camera Raw look profiles into the folder (HSV looks as JSON files,
// RGB-table profiles into the look store with their provenance record beside
// them) and records each one. Returns how many were imported; each failure
// adds "<file name>\u00a0: <reason>" to erreurs; premierId, while empty,
// receives the first imported id. Either out-parameter may be null.
int importerProfilsLookXmp(const QList<QString>& chemins, QList<QString>* erreurs, QString* premierId);

}  // namespace vantorel
