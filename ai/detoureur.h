#pragma once
// Subject matting as the tools see it: the matte of one run, its stop
// request, the model choice, the guided edge refinement and the subject
// share, and the matting tool, whose built-in form has no model. A runtime
// that runs a matting graph derives from Detoureur.

#include <atomic>
#include <string>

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
