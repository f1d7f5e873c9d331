#pragma once
// Look acquisition (built-in names, look files, store ids), the process-wide
// look cache, and the composition of a look's settings into a photo's.

#include <memory>
#include <string>

#include "engine/looks/look_profile.h"

namespace vantorel::engine::looks {

// The look named by id: "ardelune", "ardelune-rgb", a store id (default
// store, no cache) or a look file path (cached by modification time and
// size; regular files of at most 2 MiB only). Null when there is none.
// Any thread.
std::shared_ptr<const ProfilLookDonnees> acquire(const std::string& id);
// An HSV look with exactly the built-in "Ardelune RGB" table and settings.
bool estCopieDuProfilArdeluneRgb(const ProfilLookDonnees& look);
// The same against the earlier revision of that look.
bool estCopieDuProfilArdeluneRgbHistorique(const ProfilLookDonnees& look);
// The photo's settings with the look's merged at quantite (1 = full,
// clamped to 0..2).
DevelopParams composer(const DevelopParams& params, const ProfilLookDonnees& look, double quantite);
// The settings with the photo's own look merged in (a copy when none).
DevelopParams reglagesEffectifs(const DevelopParams& params);
// The look's HSV table on one linear ProPhoto pixel in place.
void appliquerTablePixelProPhoto(const ProfilLookDonnees& look, float intensite, float* pixel);

}  // namespace vantorel::engine::looks
