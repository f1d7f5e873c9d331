#pragma once
// Subject matting as the tools see it: the matte of one run, its stop
// request, the model choice, the guided edge refinement and the subject
// share, and the matting tool, whose built-in form has no model. A runtime
// that runs a matting graph derives from Detoureur.

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "ai/image_tools.h"
#include "ai/model_store.h"
#include "ai/tenseur.h"

namespace vantorel::ai {

inline constexpr ModelId kModeleDetourageIsnet = 15;
inline constexpr ModelId kModeleDetourageFin = 17;
inline constexpr ModelId kModeleDetourageLeger = 18;

// A stop request owned by the caller; set from any thread, read with
// acquire loads.
struct ArretDetourage {
    std::atomic<bool> demande{false};
};

// One run's result.
struct MasqueDetourage {
    PlanF32 plan;            // the matte at the working size, 1 channel, 0..1
    double partSujet = 0;    // share of values above 0.5
    double dureeMs = 0;      // the inference alone
    Backend backend = Backend::Cpu;
};

// What a matting graph expects and gives: a square input of side
// tailleEntree, (v - moyenne) / ecartType per channel, a one-channel square
// output that is a probability or a logit. "config.json" beside the graph
// may change it.
struct ContratDetourage {
    std::string nomEntree = "input_image";  // kept for reference; the graph's single input is fed
    int32_t tailleEntree = 1024;
    std::array<float, 3> moyenne{0.485f, 0.456f, 0.406f};
    std::array<float, 3> ecartType{0.229f, 0.224f, 0.225f};
    std::string nomSortie = "output_image";
    bool sortieProbabilite = false;
};

// The reference SHA-256 of the graph file of model 15, 17 or 18 (the
// catalogue's graph digest); empty for any other id or when none is known.
std::string empreinteOnnxDetourage(ModelId id);

// The input tensor's 3 x S x S values, planar, from the plane stretched to
// the square (bilinear at pixel centres, in double), then normalised by the
// contract. Empty for an inconsistent RGB plane or a side below 1.
std::vector<float> entreeDetourage(const PlanF32& image, const ContratDetourage& contrat);
std::vector<float> entreeDetourage(const PlanF32& image, int taille);
// A taille x taille output (probabilities clamped to 0..1, or logits through
// the logistic) resampled bilinearly to largeur x hauteur, one channel. An
// empty plane when `sortie` is null or a size is below 1.
PlanF32 matteALaTaille(const float* sortie, int taille, int largeur, int hauteur, bool probabilite);

// "Le modèle de détourage n'est pas installé. ..."
std::string messageModeleDetourageAbsent();
// "Aucun sujet détecté dans cette photo."
std::string messageAucunSujet();

// The process-wide preference for the fine model; false at start. Any thread.
void reglerDetourageFinPrefere(bool fin);
bool detourageFinPrefere();
// With fin, the fine model when present; else the general one when present,
// else the light one when present, else the general one.
ModelId modeleDetourageAUtiliser(const ModelStore& store, bool fin);
ModelId modeleDetourageAUtiliser(const ModelStore& store);
// The model modeleDetourageAUtiliser chooses is present.
bool detoureurDisponible(const ModelStore& store);

// Guided filter on the luminance of `guide` (RGB, the matte's size), in
// place and only in the edge band (windows holding both a pixel above 1/255
// and one below 254/255). Unusable inputs change nothing and give true;
// false, matte unchanged, when stopped.
bool affinerBordsGuide(const PlanF32& guide, PlanF32* matte, int rayon, float epsilon, const ArretDetourage* arret);
// Stored values (all channels) strictly above 0.5 over their count; 0 for
// an empty or inconsistent plane.
double partAuDessusDeMoitie(const PlanF32& plan);

// The matting tool. The built-in form has no model: detourer fails with
// messageModeleDetourageAbsent(). Calls on one instance may overlap.
class Detoureur {
public:
    Detoureur() = default;
    virtual ~Detoureur() = default;
    Detoureur(const Detoureur&) = delete;
    Detoureur& operator=(const Detoureur&) = delete;

    virtual ModelId modele() const { return kModeleDetourageIsnet; }
    // Mattes an RGB plane (0..1) into *masque, reset first. Phases 1, 2, 3
    // go to `progression`. False with a message on failure, without one when
    // stopped. `arret` and `progression` may be null. Any thread.
    virtual bool detourer(const PlanF32& image, MasqueDetourage* masque, const ArretDetourage* arret,
                          std::atomic<int>* progression, std::string* erreur);
};

}  // namespace vantorel::ai
