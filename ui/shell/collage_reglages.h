#pragma once
// Per-photo computations of the settings batches of the main window: pasting
// copied groups and the automatic synchronisation of a committed edit. Pure
// functions of their arguments; any thread (they run on the batch thread).

#include <string>

#include "auto/lot.h"
#include "engine/model/develop_params.h"

namespace vantorel::collage {

// Reads a photo's stored develop text: "" and "{}" give the defaults; false
// (out untouched) when the text cannot be read.
bool lireReglagesStockes(const std::string& json, engine::DevelopParams* out);

// The groups of `masque` taken from `copie`, the rest as the photo has them;
// statut 0 with the new text, statut 2 (photo left as it is) when its
// stored text cannot be read. Every readable photo is written, also when
// nothing changes.
lot::Calcul collerSurPhoto(const std::string& json, const engine::DevelopParams& copie, unsigned masque);

// engine::synchroniserReglages of a committed edit onto one photo: the groups
// of `masque` from `validees`, white balance only where the commit changed
// it relative to `avant` and not measured with the picker. Statut 2 when the
// photo's stored text cannot be read.
lot::Calcul synchroniserPhoto(const std::string& json, const engine::DevelopParams& validees,
                              const engine::DevelopParams& avant, unsigned masque, bool pipetteBalance);

}  // namespace vantorel::collage
