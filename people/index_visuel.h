#pragma once
// The visual index of one catalogue: an SQLite file beside it holding one
// image embedding per distinct original file content (keyed by the content's
// fingerprint) and the link from each catalogue photo to the vector of its
// file. The whole index is bound to one embedding model; another model
// empties it. Deleting it never touches the catalogue.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ai/recherche_visuelle.h"
#include "people/index_personnes.h"

struct sqlite3;

namespace vantorel::visuel {

inline constexpr int kVersionSchemaVisuel = 1;

// One connection, closed when made. Neither copied nor locked: one thread at
// a time; several objects may use one file from several threads (write-ahead
// log, busy time-out of 5000 ms). Failures are false, 0 or an empty result,
// with a French message where a std::string* is taken and not null.
class IndexVisuel {
public:
    IndexVisuel() = default;
    ~IndexVisuel();
    IndexVisuel(const IndexVisuel&) = delete;
    IndexVisuel& operator=(const IndexVisuel&) = delete;

    // The catalogue's path followed by ".visuel.sqlite".
    static std::string cheminPourCatalogue(const std::string& catalogue);
    // Removes the file, then its "-wal", then its "-shm" (a missing one is no
    // error); stops at the first failure with "suppression impossible : "
    // path " (" reason ")". The caller closes its connections first.
    static bool supprimerIndex(const std::string& chemin, std::string* erreur);

    // Opens for writing, creating the file and schema version 1 when
    // needed. A newer schema is refused ("index visuel d'une version plus
    // récente (N)") and left as it was; the object stays closed on failure.
    bool ouvrir(const std::string& chemin, std::string* erreur);
    // Opens an existing, complete index read-only; creates nothing. "index
    // visuel absent" (not a regular file), "index visuel incomplet" (no
    // schema), the newer-version message, or SQLite's.
    bool ouvrirLecture(const std::string& chemin, std::string* erreur);
    // SQLite's close code, 0 when nothing was open.
    int fermer();
    bool ouvert() const { return db_ != nullptr; }
    // Highest applied version; 0 when none, the table missing, or closed.
    int versionSchema() const;
    // Runs constant statements; SQLite's message or "erreur SQLite".
    bool exec(people::SqlConstant sql, std::string* erreur) const;

    // The model every vector was computed with; empty when none or closed.
    std::string modele() const;
    // Binds the index to `modele`: nothing changes when it is the stored
    // one (the dimension is not compared); else one transaction empties both
    // tables and records the model and the dimension.
    bool fixerModele(const std::string& modele, int dimension, std::string* erreur);
    // Stores a freshly computed vector under the fingerprint (updated in
    // place when it exists, so other photos keep their link), links the
    // photo to it and drops its former vector when nothing else uses it; one
    // transaction. "vecteur ou empreinte vide" when either is empty.
    bool enregistrer(std::int64_t photoId, const std::string& chemin, const std::string& empreinte,
                     const std::vector<float>& vecteur, const std::string& source, std::string* erreur);
    // Links the photo to the stored vector of the fingerprint ("empreinte
    // inconnue" without one), in one transaction like enregistrer.
    bool rattacher(std::int64_t photoId, const std::string& chemin, const std::string& empreinte,
                   std::string* erreur);
    // The photo's fingerprint; empty when it has no row.
    std::string empreinteDePhoto(std::int64_t photoId) const;
    // Inside the caller's transaction: deletes the vector of `ancienne`
    // when it differs from `nouvelle` and no photo references it. False on
    // an SQLite failure.
    bool oublierOrphelin(const std::string& ancienne, const std::string& nouvelle);
    bool vecteurConnu(const std::string& empreinte) const;
    // The photo's row holds exactly this fingerprint.
    bool photoAJour(std::int64_t photoId, const std::string& empreinte) const;
    std::unordered_set<long long> photosIndexees() const;
    std::int64_t nombreVecteurs() const;
    // Every linked photo with its vector (blob length / 4 floats; empty for
    // a null blob), by increasing photo id.
    std::vector<VecteurPhoto> vecteursDesPhotos() const;
    // Runs `lecture` inside one read transaction, so that the reads it makes
    // see one state of the file; false when the transaction cannot start or
    // `lecture` returns false.
    bool lireEnUneFois(const std::function<bool()>& lecture, std::string* erreur) const;
    // Calls `visiter` for each vector row with its fingerprint and its floats
    // (blob length / 4), in no set order, one row in memory at a time: the
    // visitor may keep the vector by swapping it out, the next row is read
    // into what it leaves. False when closed or a step fails.
    bool parcourirVecteurs(const std::function<void(std::string_view empreinte, std::vector<float>& vecteur)>& visiter,
                           std::string* erreur) const;
    // Calls `visiter` for each photo with its fingerprint, in increasing
    // byte order of the fingerprints (the index on them, read in order).
    bool parcourirPhotosParEmpreinte(const std::function<void(std::int64_t photoId, std::string_view empreinte)>& visiter,
                                     std::string* erreur) const;
    // The photos linked to the fingerprint, by increasing id.
    std::vector<std::int64_t> photosDeLEmpreinte(const std::string& empreinte) const;
    // The same for each of `nombre` fingerprints in turn, on one prepared
    // statement: visiter(k, photo id) for the k-th, ids increasing.
    bool photosDesEmpreintes(std::size_t nombre, const std::function<std::string_view(std::size_t k)>& empreinte,
                             const std::function<void(std::size_t k, std::int64_t photoId)>& visiter,
                             std::string* erreur) const;

private:
    bool migrer(std::string* erreur);
    // Inserts or replaces the photo's row and drops its former vector, in
    // the caller's transaction.
    bool lier(std::int64_t photoId, const std::string& chemin, const std::string& empreinte,
              const std::string& ancienne, std::string* erreur);

    sqlite3* db_ = nullptr;
};

}  // namespace vantorel::visuel
