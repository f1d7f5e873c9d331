#pragma once
// One-time migrations at start with the user's own settings store: the
// settings kept under the former organisation name, the former data folder,
// and the camera-profile sub-folder renamed. None of them stops start-up; each
// reports on standard error. Interface thread only.

#include <QString>

#include <ostream>

class QSettings;

namespace vantorel::demarrage {

inline constexpr const char* kMarqueurDomaine = "migration/domaine-2026-08-01";
inline constexpr const char* kMarqueurDonnees = "migration/dossier-donnees-2026-10-27";

// Copies every key of `ancien` into `courant` when `courant` holds no key at
// all; sets the marker in both cases. 0 once the marker is there. Returns the
// number of keys copied.
int reprendreReglagesAncienDomaine(QSettings& ancien, QSettings& courant);

// The one former data folder: "<base>/<other organisation>/<application>"
// beside the current "<base>/<organisation>/<application>", a real directory
// (no symbolic link on the last two levels). Empty when there is none, or when
// there are several: then `ambiguite` receives the first two, " ; " between.
QString trouverAncienDossierDonnees(const QString& dossierCourant, QString* ambiguite = nullptr);

// Copies the files of `source` missing from `cible` (existing files are never
// overwritten, symbolic links are neither copied nor followed), then sets the
// data marker. Returns the number of files copied; 0 when the marker is set or
// the source is empty; -1 with the offending path in `erreur` on failure (the
// marker stays unset so the next start fills in what is missing).
int reprendreDossierDonnees(const QString& source, const QString& cible, QSettings& reglages,
                            QString* erreur = nullptr);

// Copies a file through a temporary file renamed at the end, with the
// source's permissions; false on any read, write or rename failure (the
// destination is then untouched).
bool copierFichierSur(const QString& source, const QString& destination);

// Renames "<dossier>/RawTherapee" to "<dossier>/Camera Profiles" when the
// first is a real directory and nothing exists at the second.
bool renommerDossierProfilsBoitier(const QString& dossier);

// The three migrations in their order with their report lines on `err`:
// settings of `ancienneOrganisation` (application "Ardelune Studio"), data
// folder, camera-profile folder. Needs the identity of the application set.
void executerMigrations(const QString& ancienneOrganisation, std::ostream& err);

}  // namespace vantorel::demarrage
