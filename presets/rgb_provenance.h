#pragma once
// The provenance record of a converted standalone RGB profile: a small JSON
// file beside the user's looks naming the store entry the profile was
// published under and keeping the facts of its foreign source (file digest,
// UUID, external table reference and whether it matched, the settings
// accepted at their defaults, the table's contract). Written here as text
// (the caller stores it); read back and checked against the stored profile.
// Pure functions; any thread.

#include <cstddef>
#include <string>

#include "engine/looks/look_profile.h"
#include "presets/rgb_profile.h"

namespace vantorel::presets {

// Records longer than this are refused before parsing.
inline constexpr std::size_t kTailleMaxProvenanceRgb = 65536;

// The record of profil published under id: 12 members ("contrat", "format"
// "ardelune-profil-look-provenance", "groupe", "id", "identiteInterne" {md5,
// sha256}, "nom", "referenceConcordante", "referenceExterne", "reserves",
// "uuid", "version" 1, "xmpSha256") in key order, indented by two spaces,
// UTF-8, no final newline. Empty when id is not a store id, is not the
// profile's content id, or the profile carries a refusal.
std::string ecrireProvenanceRgb(const ProfilRgbAutonome& profil, const std::string& id);

// Checks a record against the profile the store returned for its id. True
// with *id set to its "id" and *erreur cleared; false (*id untouched) with
// "Fiche de provenance RGB invalide" (too long, not strict JSON, wrong
// format, version, member or type, external reference inconsistent with
// referenceConcordante) or "Fiche de provenance RGB différente du profil
// stocké" (another id or other table digests). Never throws.
bool verifierProvenanceRgb(const std::string& texte, const engine::looks::ProfilLookDonnees& stocke, std::string* id,
                           std::string* erreur);

}  // namespace vantorel::presets
