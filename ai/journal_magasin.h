#pragma once
// What the model installer changes in the store goes through here: the
// store journal, the witness file, the per-model lock (flock, across threads
// and processes), leftovers of interrupted installations, a removal that
// only ever deletes one model folder directly under the root, and the
// rollback to a set-aside previous version.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "ai/model_store.h"

namespace vantorel::ai {

inline constexpr const char* kFichierJournalMagasin = "JOURNAL-MAGASIN.txt";
inline constexpr const char* kFichierTemoinMagasin = "TEMOIN-MAGASIN.txt";

// The local time as "%Y-%m-%d %H:%M:%S".
std::string heureLocale();

// Appends "<time>  pid <pid>  <texte>\n" to the journal; nothing when the
// root is not acceptable or not a folder. Never fails visibly.
void journaliserMagasin(const ModelStore& magasin, const std::string& texte);
// Writes the witness file when nothing exists at its path.
void poserTemoinMagasin(const ModelStore& magasin);

// One installation's hold on a model folder's lock file. Released (file
// removed, then closed) by its destructor.
struct VerrouInstallation {
    std::string chemin;
    int descripteur = -1;
    bool aAttendu = false;
    std::string contenuPrecedent;

    VerrouInstallation() = default;
    VerrouInstallation(const VerrouInstallation&) = delete;
    VerrouInstallation& operator=(const VerrouInstallation&) = delete;
    ~VerrouInstallation();
    void liberer();
};

enum class IssueVerrou { Acquis, Annule, Refuse };

// Takes an exclusive flock on `chemin`, never following a symbolic link and
// checking that the locked file is still the one at the path. While it is
// busy: `attente` once with the holder's text, then the cancel predicate and
// 20 ms sleeps. Once held, the file reads "pid <pid>\ndebut <time>\n".
IssueVerrou prendreVerrou(VerrouInstallation& verrou, const std::string& chemin,
                          const std::function<void(const std::string&)>& attente,
                          const std::function<bool()>& annuler);
// The lock file's text, trailing blanks dropped and line breaks as ",".
std::string lireContenuVerrou(int descripteur);

// "<pid>-<microseconds since 1970 × 1000>-<process-wide counter>".
std::string suffixeUnique();
// `nom` is `prefixe` followed by digits-digits-digits and nothing else.
bool estResteTemporaire(const std::string& nom, const std::string& prefixe);
// Under the lock: puts back a set-aside version when the model folder is
// missing, removes the other set-aside folders, staging folders and
// temporary packages of this model (folder `dossier`, package `paquet`).
void nettoyerRestes(const ModelStore& magasin, const std::filesystem::path& dossier, const std::string& paquet);
// Removes `dossier` recursively only when it sits directly under the
// canonical root of an acceptable store; else EPERM and nothing removed.
// Journaled either way. True on success.
bool supprimerDossierDeModele(const ModelStore& magasin, const std::filesystem::path& dossier,
                              std::error_code* erreur = nullptr);

// The rollback of one installation.
struct RetourArriere {
    const ModelStore* magasin = nullptr;
    std::string cle;
    std::filesystem::path dossier;     // D
    std::filesystem::path precedent;   // D.precedent-S
    std::filesystem::path preparation; // D.part-S
    std::filesystem::path paquetTemporaire;  // R/P.part-S
    bool engage = false;
    bool arme = false;
    // After a cancel: the staging folder and the temporary package are
    // removed on a background thread, so the cancel is not kept waiting
    // while the file system frees a large package.
    bool differerSuppressions = false;
    // Puts the set-aside version back unless committed, then removes the
    // staging folder and the temporary package. True when nothing had to be
    // put back or it was.
    bool restaurerVersionPrecedente();
};

// Waits for the removals deferred by cancelled installations. Every clean-up
// of leftovers calls it first; the process waits for them at exit.
void attendreSuppressionsDifferees();

}  // namespace vantorel::ai
