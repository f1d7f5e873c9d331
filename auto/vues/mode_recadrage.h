#pragma once
// The Auto panel's editing mode as the automatic crop: defaults, summary,
// settings page, the per-photo crop with a face detector checked out of a
// small pool, and the saved sets seeded from the crop presets.

#include <functional>
#include <memory>
#include <string>

#include "auto/vues/panneau_auto.h"

namespace vantorel {

namespace ai {
class DetecteurVisage;
}

// Makes one face detector; null when the face models are missing.
using FabriqueDetecteur = std::function<std::unique_ptr<ai::DetecteurVisage>()>;

// racineModeles: the model store's root, empty for its default one.
ModeEditing modeEditingRecadrage(const std::string& racineModeles);
// The same with detectors from `fabrique`. Detectors are lent one per photo
// and given back after it, so there are never more than the photos computed
// at once, and later passes reuse them. A null detector is made once: later
// photos go without faces and try no more.
ModeEditing modeEditingRecadrage(const std::string& racineModeles, FabriqueDetecteur fabrique);

// Stores each crop preset not yet a saved set of the editing mode.
void semerJeuxRecadrage();

}  // namespace vantorel
