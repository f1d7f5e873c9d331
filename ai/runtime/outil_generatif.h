#pragma once
// Generative fill through the inference session: the VAE encoder, the
// denoiser and the VAE decoder checked against their names, a deterministic
// DDIM run with guidance on one 512 x 512 tile, and the fill of a masked
// image through the square window around its mask. The caller's thread;
// `annulation` is read between phases and steps, `releve` accumulates.

#include <atomic>
#include <cstdint>
#include <string>

#include "ai/generatif.h"
#include "engine/model/cancel_token.h"

namespace vantorel::ai {

// Opens and checks the three graphs, then lets them go: the session cache
// keeps them warm for the next fill.
bool preparerSessionsGeneratif(const CheminsGeneratif& chemins, const ParametresGeneratif& parametres,
                               std::string* erreur, const CancelToken* annulation, RelevePhasesGeneratif* releve);

// Fills the masked pixels of one 512 x 512 RGB tile (mask: 512 x 512, one
// channel, set at 0.5 and above). The output is left untouched on failure.
bool remplirPaveAvecModeles(const CheminsGeneratif& chemins, const ParametresGeneratif& parametres,
                            const PlanF32& pave, const PlanF32& masquePave, PlanF32* sortie, std::string* erreur,
                            const CancelToken* annulation, RelevePhasesGeneratif* releve);

// Fills the masked area of an RGB image in [0, 1]: the window around the
// mask is brought to the tile, filled and blended back through a softened
// mask.
bool remplirAvecModeles(const CheminsGeneratif& chemins, const ParametresGeneratif& parametres,
                        const PlanF32& image, const PlanF32& masque, PlanF32* sortie, std::string* erreur,
                        const CancelToken* annulation, RelevePhasesGeneratif* releve);

// The same with the store's graphs and the default parameters completed
// from the catalogue.
bool remplir(const ModelStore& store, const PlanF32& image, const PlanF32& masque, PlanF32* sortie,
             std::string* erreur, const CancelToken* annulation, RelevePhasesGeneratif* releve);
// The same with a seed and a counter raised after each denoising step.
bool remplir(const ModelStore& store, uint32_t graine, std::atomic<int>* progression, const PlanF32& image,
             const PlanF32& masque, PlanF32* sortie, std::string* erreur, const CancelToken* annulation,
             RelevePhasesGeneratif* releve);

// Opens and checks the store's three graphs with the catalogue's
// parameters; false with a message when one is missing or refused, without
// one when cancelled.
bool preparerSessionsGeneratif(const ModelStore& store, std::string* erreur, const CancelToken* annulation);

}  // namespace vantorel::ai
