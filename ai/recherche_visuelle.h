#pragma once
// The visual-similarity search's vocabulary below the runtime: the CLIP
// encoder's interface (image and text vectors in one space), made by the
// installed tool factory, and the values the visual index, its indexing run
// and the search exchange (people/index_visuel.h, people/recherche_visuelle.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_store.h"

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
    // both models 12 and 13 are present, else the installed tool factory's
    // (FabriqueOutilsIA::encodeurClip; the built-in one has none). Any thread.
    static std::unique_ptr<EncodeurClip> creer(const ModelStore& store, std::string* erreur);

    // The fingerprint of the image model (64 lower-case hexadecimal digits).
    virtual const std::string& empreinteVision() const = 0;
    // False with "description vide", "le modèle n'a pas rendu de tenseur",
    // "sortie du modèle inattendue" or "vecteur nul". Both may run at once on
    // different threads.
    virtual bool encoderTexte(const std::string& texte, std::vector<float>* vecteur, std::string* erreur) = 0;
    // A 224 x 224 plane of 3 channels (display sRGB in 0..1); also "image
    // incohérente (224 x 224 RGB attendu)".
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

}  // namespace vantorel::visuel
