#pragma once
// Whether the HSV look nested in a foreign photo's settings is exactly the
// program's shipped HSV look profile, so that the foreign-catalogue import
// may put that profile in its place without any visible change. Only reads
// the shared shipped profile; any thread, but not from inside a look-name
// resolver.

#include <string>

#include "presets/nested_rgb_look.h"

namespace vantorel::presets {

// True (*erreur cleared) when the extracted look is an HSV look named after
// the shipped profile, with its table fingerprint, its hidden settings and
// an amount of exactly 1. Otherwise false with, in this order of checks:
// "Look HSV non qualifié : seul le profil livré « Ardelune profile » est
// reconnu" (no-break space before the colon), "Table du Look HSV différente
// du profil Ardelune", "Réglages internes du Look HSV différents du profil
// Ardelune", "Quantité du Look HSV hors 1 non qualifiée". Never throws.
bool qualifierLookHsvArdelune(const LookRgbExtrait& look, std::string* erreur);

}  // namespace vantorel::presets
