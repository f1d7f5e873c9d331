#pragma once
// The visual-similarity search as the library calls it: the CLIP encoder
// (image and text vectors in one space), the per-catalogue visual index with
// its indexing run, and the search of a description among indexed photos.
//
// No model runtime and no visual index store are part of this build: they
// come with the engine that a program installs (installerMoteurVisuel).
// Without one, the CLIP models are never present (ModelStore::present), no
// encoder is created, no index can be opened and nothing is indexed or
// ranked; the index file's name and its deletion work on their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_store.h"

namespace vantorel::proxy {
class MagasinProxys;
}

namespace vantorel::ai {

// The CLIP model store's root: ARL_VISUEL_MAGASIN when set and not empty,
// else ModelStore::racineParDefaut(). Any thread.
std::string racineMagasinVisuel();

// "Le modèle de ressemblance visuelle n'est pas installé. Il se télécharge
// une fois, par le bouton Installer le modèle."
std::string messageModeleVisuelAbsent();

// Unit vectors of 512 floats for a 224 x 224 RGB image or a text.
class EncodeurClip {
public:
    virtual ~EncodeurClip() = default;

    // The encoder over the store's two CLIP models; null with the French
    // reason in *erreur (when not null): messageModeleVisuelAbsent() unless
    // both models 12 and 13 are present, else the installed engine's own.
    static std::unique_ptr<EncodeurClip> creer(const ModelStore& store, std::string* erreur);

    // The fingerprint of the image model (64 lower-case hexadecimal digits).
    virtual const std::string& empreinteVision() const = 0;
    // False with "description vide", "le modèle n'a pas rendu de tenseur",
    // "sortie du modèle inattendue" or "vecteur nul". Any thread.
    virtual bool encoderTexte(const std::string& texte, std::vector<float>* vecteur, std::string* erreur) = 0;
    virtual bool encoderImage(const PlanF32& image, std::vector<float>* vecteur, std::string* erreur) = 0;
};

}  // namespace vantorel::ai

namespace vantorel::visuel {

// One photo to index.
struct EntreeVisuelle {
    std::int64_t photoId = -1;
    std::string chemin;  // the original's path, UTF-8
};

// Search options: the least similarity kept and the most results (negative:
// no limit).
struct OptionsRecherche {
    float seuil = 0;
    int limite = -1;
};

struct ResultatVisuel {
    std::int64_t photoId = -1;
    float similarite = 0;
};

// What one indexing run did.
struct BilanIndexation {
    int parcourues = 0;  // entries taken up
    int aJour = 0;       // already indexed with the same file content
    int rattachees = 0;  // linked to a vector already stored for their content
    int calculees = 0;   // vector computed and stored
    int echecs = 0;
    bool interrompu = false;  // stopped on request before the end
    double secondesAnalyse = 0;
    std::vector<std::string> erreurs;  // "<path> : <reason>" per failure
};

// What the indexer asks of each photo: its content's fingerprint and its
// vector (with the name of the image used). Either may be empty.
struct SourceVisuelle {
    std::function<std::string(const EntreeVisuelle&, std::string* erreur)> empreinte;
    std::function<bool(const EntreeVisuelle&, std::vector<float>* vecteur, std::string* source, std::string* erreur)>
        analyser;
};

// Encodes a description: UTF-8 text, output vector, error text.
using EncodeurTexte = std::function<bool(const std::string&, std::vector<float>*, std::string*)>;

// One indexed photo with its vector.
struct VecteurPhoto {
    std::int64_t photoId = -1;
    std::vector<float> vecteur;
};

// An open connection to an index file, as the installed engine serves it.
class ConnexionIndexVisuel {
public:
    virtual ~ConnexionIndexVisuel() = default;
    virtual bool fixerModele(const std::string& modele, int dimension, std::string* erreur) = 0;
    // The model the vectors were computed with ("" when none is recorded).
    virtual std::string modele() const = 0;
    virtual std::unordered_set<long long> photosIndexees() const = 0;
    // Every indexed photo with its vector; false with the reason.
    virtual bool vecteurs(std::vector<VecteurPhoto>* out, std::string* erreur) const = 0;
};

// The visual index of one catalogue, in its own file beside it.
class IndexVisuel {
public:
    IndexVisuel();
    ~IndexVisuel();
    IndexVisuel(const IndexVisuel&) = delete;
    IndexVisuel& operator=(const IndexVisuel&) = delete;

    // The catalogue's path followed by ".visuel.sqlite".
    static std::string cheminPourCatalogue(const std::string& catalogue);
    // Removes the file and its "-wal" and "-shm" companions (absent ones
    // count as removed); false with "suppression impossible : <file name>
    // (<reason>)".
    static bool supprimerIndex(const std::string& chemin, std::string* erreur);

    // Opens or creates the index for writing; false with "ouverture
    // impossible" (and other reasons of the engine).
    bool ouvrir(const std::string& chemin, std::string* erreur);
    // Opens an existing index read-only; false with "index visuel absent",
    // "index visuel incomplet", "index visuel d'une version plus récente
    // (N)" or "ouverture impossible".
    bool ouvrirLecture(const std::string& chemin, std::string* erreur);
    bool ouvert() const { return connexion_ != nullptr; }
    // Binds the index to the image model; another model or dimension empties
    // it. False when closed or on failure.
    bool fixerModele(const std::string& modele, int dimension, std::string* erreur);
    // Photos present in the index; empty when closed.
    std::unordered_set<long long> photosIndexees() const;

    ConnexionIndexVisuel* connexion() const { return connexion_.get(); }

private:
    std::unique_ptr<ConnexionIndexVisuel> connexion_;
};

// Brings photos into an open index; `arret` may be set from any thread and
// stops the run before its next photo.
class IndexeurVisuel {
public:
    IndexeurVisuel(IndexVisuel& index, SourceVisuelle source) : index_(index), source_(std::move(source)) {}
    BilanIndexation indexer(const std::vector<EntreeVisuelle>& entrees, const std::function<void(int, int)>& progression);
    std::atomic<bool> arret{false};

private:
    IndexVisuel& index_;
    SourceVisuelle source_;
};

// Binds an encoder and the catalogue's proxy store (may be null) into the
// indexer's source; must outlive the sources it gives.
class AnalyseurVisuel {
public:
    AnalyseurVisuel(ai::EncodeurClip& encodeur, std::shared_ptr<proxy::MagasinProxys> proxys)
        : encodeur_(encodeur), proxys_(std::move(proxys)) {}
    SourceVisuelle source();

private:
    ai::EncodeurClip& encodeur_;
    std::shared_ptr<proxy::MagasinProxys> proxys_;
};

// The photos among the candidates (all when null) whose vector has the
// query's length and a dot product with it of at least options.seuil, most
// similar first, equal similarities by increasing id, cut to options.limite.
std::vector<ResultatVisuel> classer(const std::vector<float>& requete, const std::vector<VecteurPhoto>& photos,
                                    const OptionsRecherche& options, const std::unordered_set<long long>* candidats);

// The candidates (all indexed photos when null) whose vector's dot product
// with the description's is at least the threshold, most similar first,
// equal similarities by increasing id, cut to the limit. False with
// "description vide" (blanks only), "aucun encodeur de texte", the errors of
// ouvrirLecture, or "index calculé avec un autre modèle : relancer
// l'indexation" when the index's model differs from a non-empty modeleAttendu.
bool rechercher(const std::string& description, const EncodeurTexte& encodeur, const std::string& cheminIndex,
                const std::string& modeleAttendu, const OptionsRecherche& options,
                const std::unordered_set<long long>* candidats, std::vector<ResultatVisuel>* resultats,
                std::string* erreur);

// The engine behind all of the above: model runtime, index store, image
// loading. Implementations are safe for concurrent calls.
class MoteurVisuel {
public:
    virtual ~MoteurVisuel() = default;
    virtual std::unique_ptr<ai::EncodeurClip> creerEncodeur(const ai::ModelStore& store, std::string* erreur) = 0;
    // A connection to the index file, for writing (created when missing) or
    // reading; null with the reason.
    virtual std::unique_ptr<ConnexionIndexVisuel> ouvrir(const std::string& chemin, bool lecture,
                                                         std::string* erreur) = 0;
    virtual SourceVisuelle source(ai::EncodeurClip& encodeur, std::shared_ptr<proxy::MagasinProxys> proxys) = 0;
    virtual BilanIndexation indexer(ConnexionIndexVisuel& index, const SourceVisuelle& source,
                                    const std::vector<EntreeVisuelle>& entrees,
                                    const std::function<void(int, int)>& progression, const std::atomic<bool>& arret) = 0;
};

// Installs the engine used from then on (not owned; null: none). Any thread.
void installerMoteurVisuel(MoteurVisuel* moteur);

}  // namespace vantorel::visuel
