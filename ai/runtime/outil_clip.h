#pragma once
// The program's CLIP encoder: the vision and text graphs of the model store
// run by ONNX Runtime on the CPU, their files accepted only at the
// catalogue's reference digests, texts cut by the CLIP tokeniser. Each
// embedding is a unit vector of 512 floats, image and text in one space.

#include <memory>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_store.h"
#include "ai/recherche_visuelle.h"

namespace vantorel::ai {

class TokeniseurClip;

inline constexpr int kCoteImageClip = 224;
inline constexpr int kDimensionClip = 512;

class EncodeurClipOnnx final : public EncodeurClip {
public:
    // The model's four files.
    struct Fichiers {
        std::string vision;   // model 12, input "pixel_values" [1,3,224,224], output "image_embeds"
        std::string texte;    // model 13, input "input_ids" [1,N] int64, output "text_embeds"
        std::string vocab;    // "vocab.json" beside the vision graph
        std::string fusions;  // "merges.txt" beside the vision graph
    };

    // The store's encoder, verified, on one thread per inference: null with
    // messageModeleVisuelAbsent() unless models 12 and 13 are present, else
    // creerDepuisFichiers' message.
    static std::unique_ptr<EncodeurClipOnnx> creer(const ModelStore& store, std::string* erreur);

    // Loads the four files: each must be a regular file ("modèle de
    // ressemblance visuelle incomplet (<path> absent)", checked before any
    // digest); with `verifier`, both graphs must carry the catalogue's
    // reference digests of models 12 and 13 ("modèle de ressemblance
    // visuelle refusé : empreinte inattendue (<vision>, <texte>)"); then the
    // tokeniser's message, or "chargement du modèle impossible : " and the
    // runtime's text. `verifier` false is for tests only: the program goes
    // through creer. `nombreFils`: intra-operation threads of each session.
    static std::unique_ptr<EncodeurClipOnnx> creerDepuisFichiers(const Fichiers& fichiers, bool verifier,
                                                                 std::string* erreur, int nombreFils);

    ~EncodeurClipOnnx() override;
    EncodeurClipOnnx(const EncodeurClipOnnx&) = delete;
    EncodeurClipOnnx& operator=(const EncodeurClipOnnx&) = delete;

    // SHA-256 of the vision graph file, 64 lower-case hex digits.
    const std::string& empreinteVision() const override;
    bool encoderTexte(const std::string& texte, std::vector<float>* vecteur, std::string* erreur) override;
    bool encoderImage(const PlanF32& image, std::vector<float>* vecteur, std::string* erreur) override;
    const TokeniseurClip& tokeniseur() const;

private:
    struct Prive;
    explicit EncodeurClipOnnx(std::unique_ptr<Prive> p);
    std::unique_ptr<Prive> p_;
};

// The store's files: the graphs of models 12 and 13 (ModelStore::chemin),
// "vocab.json" and "merges.txt" in the vision graph's folder.
EncodeurClipOnnx::Fichiers fichiersClipDuMagasin(const ModelStore& store);

// The vision graph's input for a 224 x 224 x 3 plane of R, G, B in 0..1:
// the R plane row by row, then G, then B, each value (v - mean) / std with
// CLIP's means 0.48145467, 0.4578275, 0.40821072 and deviations 0.26862955,
// 0.2613026, 0.2757771, in single precision. Empty for any other plane.
std::vector<float> tenseurImageClip(const PlanF32& image);

// Scales the vector to unit length (squares summed and the scale applied in
// double precision); false, the vector unchanged, when it is empty or its
// squared length is not a positive finite number.
bool normaliserVecteur(std::vector<float>* vecteur);

}  // namespace vantorel::ai
