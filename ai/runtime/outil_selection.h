#pragma once
// The point-and-box selector over its two graphs: the image encoder, run once
// per image, and the mask decoder, run for each prompt; with the conversions
// around them.

#include <memory>
#include <string>
#include <vector>

#include "ai/model_store.h"
#include "ai/segmenteur.h"

namespace vantorel::ai {

// The encoder's side and the decoder's mask side.
inline constexpr int kCoteEncodeurSelection = 1024;
inline constexpr int kCoteMasqueSelection = 256;

// The encoder's input: the RGB plane (values 0..1) stretched to 1024 x 1024
// by bilinear interpolation without keeping its aspect, normalised with the
// ImageNet means and deviations, planar [1, 3, 1024, 1024]. False with
// "image source incoherente (RGB attendu)" for a plane that is not a
// consistent 3-channel one. Any thread.
bool entreeEncodeurSelection(const PlanF32& image, TensorF32* entree, std::string* erreur);

// One 256 x 256 mask of logits sampled bilinearly at the centres of a
// largeur x hauteur grid (edges clamped), through the logistic: one channel,
// values 0..1. The logistic's exponential is a polynomial form within 1e-6
// of the exact one. Any thread.
void masqueDepuisLogits(const float* logits, int largeur, int hauteur, PlanF32* masque);

// Reference SHA-256 digests (64 lower-case hex digits) of the encoder and
// decoder graphs; a graph is loaded only when its digest equals its
// reference; an empty reference refuses it. The catalogue's graph digests
// of the two records give them (ARL_EMPREINTES_MODELES in a demonstration
// build) until tests set their own. Any thread.
struct EmpreintesSelection {
    std::string encodeur;
    std::string decodeur;
};
EmpreintesSelection empreintesSelection();
void poserEmpreintesSelection(const EmpreintesSelection& empreintes);
// Drops the references set by poserEmpreintesSelection: the catalogue's
// give them again.
void oublierEmpreintesSelection();

// "Le modele de selection automatique est refuse (empreinte inattendue pour
// <path>). Reinstallez-le depuis les preferences."
std::string messageModeleSelectionRefuse(const std::string& chemin);

// The selector over the catalogue's encoder and decoder models. Calls on one
// instance may overlap (the sessions run concurrently); any thread.
class SegmenteurOnnx final : public Segmenteur {
public:
    // Null with a message when either model is missing from the store, when
    // a graph's digest is not its reference, or when a graph does not load.
    static std::unique_ptr<SegmenteurOnnx> creer(const ModelStore& store, std::string* erreur);
    ~SegmenteurOnnx() override;

    std::unique_ptr<ImageEncodee> encoder(const PlanF32& image, std::string* erreur) override;
    bool segmenter(const ImageEncodee& image, const std::vector<PointDeSelection>& points, MasqueSelection* sortie,
                   std::string* erreur) override;

private:
    SegmenteurOnnx();
    struct Prive;
    std::unique_ptr<Prive> p_;
};

}  // namespace vantorel::ai
