#pragma once
// The folder tree of the catalogue's photos as rows to show: the longest
// common root of every folder, then one row per folder level below it with
// the photos at or below it, and a missing mark when every one of those
// photos is in a folder gone from the disk. Pure; any thread.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel {

struct NoeudDossier {
    QString cle;         // path ending with "/" (the root may be empty)
    QString libelle;     // last component; the root shows its whole path, "(racine)" when empty
    QString cleParent;   // empty for the root, whose row goes at the top level
    qint64 photos = 0;   // at or below this folder
    bool introuvable = false;
    bool racine = false;
};

struct ArbreDossiers {
    qint64 total = 0;              // every folder's photos
    QString racine;                // the common root; empty when there is none
    std::vector<NoeudDossier> noeuds;  // in key order (UTF-16 code units), parents first
};

// `dossiers`: folder paths (UTF-8, ending with "/") and their photo counts;
// `manquants`: one flag per folder (missing on disk), or empty for none.
ArbreDossiers construireArbreDossiers(const std::vector<std::pair<std::string, std::int64_t>>& dossiers,
                                      const std::vector<bool>& manquants);

// The key of the parent row: the key cut after its second-to-last "/".
QString cleParentDossier(const QString& cle);

} // namespace vantorel
