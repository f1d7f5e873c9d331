#pragma once
// The people index of one catalogue: an SQLite file beside it holding the
// faces found in its photos, the people they are grouped into and each
// face's membership. It keeps nothing of the catalogue but the photo id and
// the path analysed; deleting it loses faces and names, never a photo.
//
// The file and its "-wal" and "-shm" companions are created readable by
// their owner only: identity vectors are biometric data.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace vantorel::people {

inline constexpr int kVersionSchemaPersonnes = 1;

// One analysed file content.
struct PhotoIndexee {
    int64_t id = 0;        // row id
    int64_t photoId = 0;   // catalogue photo id
    std::string chemin;    // path analysed
    std::string empreinte; // content fingerprint, 64 lower-case hex digits
    int32_t nbVisages = 0;
};

// One stored face with its membership. Box and points are fractions (0..1)
// of the analysed image's width and height, upright.
struct Visage {
    int64_t id = 0;
    int64_t photo = 0;    // row id of its photo
    int64_t photoId = 0;  // catalogue photo id
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    std::array<float, 10> points{};  // x, y of the iris centres, nose tip, mouth corners
    std::vector<float> vecteur;      // identity vector; empty when none
    float qualite = 0;               // 0..1
    int64_t personne = 0;            // 0: no membership
    int32_t confirmee = -1;          // -1 no membership, 0 proposed, 1 confirmed
};

// Values of Personne::etat.
inline constexpr int32_t kPersonneProposee = 0;
inline constexpr int32_t kPersonneConfirmee = 1;
inline constexpr int32_t kPersonneIgnoree = 2;

struct Personne {
    int64_t id = 0;
    std::string nom;       // empty until named
    int32_t etat = 0;      // kPersonneProposee, kPersonneConfirmee or kPersonneIgnoree
    int32_t nbVisages = 0; // memberships
    int32_t nbConfirmes = 0;
};

// An SQL text fixed at compile time: values never enter SQL, they are bound.
class SqlConstant {
public:
    consteval SqlConstant(const char* texte) : texte_(texte) {}
    const char* texte() const { return texte_; }

private:
    const char* texte_;
};

namespace detail {
class EcrituresRegroupement;
}

// One connection to an index file, closed when made. Neither copied nor
// shared between threads: each thread opens its own on the same file (the
// write-ahead log lets one read while another writes). No busy time-out: a
// write that meets another connection's write fails at once. Failures are
// false, 0 or an empty list, with a French message where a std::string* is
// taken and not null.
class IndexPersonnes {
public:
    IndexPersonnes() = default;
    ~IndexPersonnes();
    IndexPersonnes(const IndexPersonnes&) = delete;
    IndexPersonnes& operator=(const IndexPersonnes&) = delete;

    // The catalogue path followed by ".personnes.sqlite".
    static std::string cheminPourCatalogue(const std::string& cheminCatalogue);
    // Removes the file, then its "-wal", then its "-shm"; a missing one is no
    // error. Stops at the first failure with "suppression impossible : "
    // path " (" reason ")". The caller closes its index first.
    static bool supprimerIndex(const std::string& chemin, std::string* erreur);

    // Opens or creates the file and brings it to schema version 1. A file of
    // a newer schema is refused ("index des personnes d'une version plus
    // récente (N)") and left untouched.
    bool ouvrir(const std::string& chemin, std::string* erreur);
    void fermer();
    bool ouverte() const { return db_ != nullptr; }
    // Highest applied version; 0 when none, closed or on error.
    int versionSchema() const;
    // Runs one or more constant statements; false with SQLite's message.
    bool exec(SqlConstant sql, std::string* erreur) const;

    // One transaction: removes the row of the same fingerprint and, for a
    // catalogue photo id above 0, the rows of that photo with another
    // fingerprint (its former contents), with their faces and memberships;
    // then inserts the photo (nb_visages = visages.size(), photo.nbVisages
    // unused) and each face. The new row id, 0 on failure.
    int64_t enregistrerPhoto(const PhotoIndexee& photo, const std::vector<Visage>& visages, std::string* erreur);
    // Inserts one face of row `visage.photo`; the new face id, 0 on failure.
    int64_t ajouterVisage(const Visage& visage, std::string* erreur);
    bool photoIndexee(const std::string& empreinte) const;
    std::vector<PhotoIndexee> listerPhotos() const;        // ascending id
    std::vector<Visage> listerVisages() const;             // ascending face id
    std::vector<Visage> visagesDePhoto(int64_t photoId) const;
    std::vector<Visage> visagesDePersonne(int64_t personne) const;

    // People with their counts, ignored ones only when asked; by membership
    // count descending, then id.
    std::vector<Personne> listerPersonnes(bool avecIgnorees) const;
    bool personne(int64_t id, Personne* sortie) const;
    // A proposed person holding the faces (one transaction); its id, 0 on
    // failure.
    int64_t proposerPersonne(const std::vector<int64_t>& visages, std::string* erreur);
    // A proposed membership, moving an unconfirmed one; a confirmed one
    // stays. True when the statement ran.
    bool proposerAppartenance(int64_t visage, int64_t personne);
    bool nommer(int64_t personne, const std::string& nom);  // exactly one row
    bool confirmerVisages(int64_t personne);                // the statement ran
    bool confirmerVisage(int64_t visage);                   // exactly one row
    // Moves every membership of `source` to `cible`, confirmed; `cible`
    // becomes confirmed, keeps its name (or takes the source's when it has
    // none); `source` is deleted. One transaction.
    bool fusionner(int64_t source, int64_t cible);
    // A confirmed person named `nom` taking the faces as confirmed members;
    // its id, 0 on failure or for no face.
    int64_t separer(const std::vector<int64_t>& visages, const std::string& nom);
    bool ignorer(int64_t personne);         // exactly one row
    bool detacherVisage(int64_t visage);    // the statement ran
    // Distinct catalogue photo ids of the person's faces, ascending.
    std::vector<int64_t> photosDePersonne(int64_t personne, bool confirmeesSeulement) const;

private:
    friend class detail::EcrituresRegroupement;
    // The faces of a query over the face join; `valeur` bound to ?1 when `lier`.
    std::vector<Visage> lireVisages(const char* sql, bool lier, int64_t valeur) const;
    // The person and its proposals, inside the caller's transaction.
    int64_t insererPersonneProposee(const std::vector<int64_t>& visages, std::string* erreur);

    sqlite3* db_ = nullptr;
};

}  // namespace vantorel::people
