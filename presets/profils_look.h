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

// The id as the settings should hold it: a look file that is an exact copy
// of the built-in RGB profile becomes "ardelune-rgb"; every other id as it is.
QString idProfilLookCanonique(const QString& id);
// The user's profile for a foreign look: the folder's look files and checked
// provenance records (regular files only, records of at most 65,536 bytes),
// in file-name order; an exact key match on empreinte, then a table
// fingerprint equal to it ignoring case, then the first equal name. "" when
// none. Files are remembered by name, size and modification time. Any thread.
QString resoudreProfilLook(const QString& nom, const QString& empreinte);
// Gives the preset converters resoudreProfilLook as their resolver.
void installerResolveurProfilsLook();
// "<name> (absent de vos profils, toujours appliqué)" for a profile that
// loads, else "<name> (indisponible : <reason>)".
QString libelleProfilLookHorsListe(const QString& id);

// Converts Camera Raw look profiles into the folder (HSV looks as JSON files,
// RGB-table profiles into the look store with their provenance record beside
// them) and records each one. Returns how many were imported; each failure
// adds "<file name>\u00a0: <reason>" to erreurs; premierId, while empty,
// receives the first imported id. Either out-parameter may be null. A profile
// whose stem is taken by a file of other content gets the next free stem
// ("-2", "-3"…); every file is replaced whole or not at all.
int importerProfilsLookXmp(const QList<QString>& chemins, QList<QString>* erreurs, QString* premierId);

}  // namespace vantorel
