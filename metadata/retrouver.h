#pragma once
// Finding moved or renamed originals again by their content. A photo is
// recognised by the quick content fingerprint the catalogue stores for it
// ("q1:" and 64 hex digits): files under a chosen folder are filtered by
// extension and size, fingerprinted, matched against the missing photos, and
// among identical copies the one whose name is closest to the old one wins.
// Paths are bytes: neither the catalogue's nor the disk's are normalised.
//
// chercher, distanceNoms, horsDisque and lireEmpreintes share no state but
// the read observer and run on any thread; appliquer, messageBilan,
// cheminsSansEmpreinte and remplirEmpreintesManquantes on any thread that
// may use the catalogue (it serialises itself).

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/stack_records.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::retrouver {

// One relink found.
struct Correspondance {
    std::int64_t id = -1;      // the photo
    QString ancienChemin;      // its catalogue path, which no longer exists
    QString nouveauChemin;     // the file chosen
    int copiesIdentiques = 0;  // free files with its fingerprint it was chosen among
};

// The outcome of a search; counts start at 0.
struct Recherche {
    std::vector<Correspondance> correspondances;  // by ascending photo id
    int manquantes = 0;        // photos whose file does not exist
    int sansEmpreinte = 0;     // missing photos without a quick fingerprint
    int introuvables = 0;      // missing photos with one for which no file was chosen
    int fichiersExamines = 0;  // files visited under the folder
    int nuage = 0;             // candidates whose content is not on this disk, not read
    bool annulee = false;      // cancelled: no correspondence is kept

    // Correspondences chosen among 2 identical copies or more.
    int doublons() const;
};

// (photo id, path or fingerprint) pairs of the fingerprint filling.
using PhotoChemin = std::pair<long long, std::string>;

// Searches `dossier` (recursively: regular files only, hidden files and
// folders and symbolic links left out, unreadable folders skipped) for the
// missing photos of `photos`. `existe` tells whether a catalogue path exists
// (the file system when empty). `annuler` (may be null) is checked between
// photos, files and candidates. Only files whose extension and size equal a
// missing photo's are read, at most 256 KiB each.
Recherche chercher(const std::vector<EmpreinteContenuEntree>& photos, const QString& dossier,
                   const std::atomic<bool>* annuler, const std::function<bool(const QString&)>& existe = {});

// Levenshtein distance of the two names in lower case, in UTF-16 code units.
int distanceNoms(const QString& a, const QString& b);

// True when the file's content is not on the local disk (a cloud placeholder:
// size above 0 and allocated blocks * 512 below it); false when its status
// cannot be read. Such files are never opened.
bool horsDisque(const QString& chemin);

// Relinks the correspondences in one transaction (Catalog::rattacherOriginaux):
// the number of photos relinked; 0 for a cancelled search; -1 with the
// catalogue's message on failure (nothing relinked then).
int appliquer(Catalog& catalogue, const Recherche& recherche, std::string* erreur);

// The French summary of a relink (translated in the context
// "vantorel::ReconnectDialog").
QString messageBilan(int parChemin, int parContenu, int doublons, int sansEmpreinte, int restantes, int nuage);

// Sets the function called with the path of every file opened for a
// fingerprint (an empty function removes it). It runs under a lock and must
// not call poserObservateurLectures.
void poserObservateurLectures(std::function<void(const QString&)> observateur);

// The master photos with an empty stored fingerprint and a path, by id.
std::vector<PhotoChemin> cheminsSansEmpreinte(Catalog& catalogue);

// Fingerprints of the files, in order, until `annuler` is set: files off the
// local disk are counted in *nuage (when given) and not read; unreadable ones
// skipped. (id, fingerprint) pairs go to `receveur` in batches of `taille`
// (1 for 0 or 1) as soon as a batch is full; a last partial batch only when
// not cancelled. Without a receiver batches are dropped. Returns the number
// of fingerprints computed.
int lireEmpreintes(const std::vector<PhotoChemin>& chemins, const std::atomic<bool>* annuler,
                   const std::function<void(std::vector<PhotoChemin>)>& receveur, std::size_t taille, int* nuage);

// Fills the missing fingerprints of the catalogue on the calling thread, 50
// per transaction; returns the number stored (a refused batch is not counted
// and not retried).
int remplirEmpreintesManquantes(Catalog& catalogue, const std::atomic<bool>* annuler, int* nuage);

}  // namespace vantorel::retrouver
