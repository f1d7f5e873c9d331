/*
 * Prepares a photo's look for rendering and tells whether an earlier preparation still fits.
 * preparerLook copies the settings, keeps the resources pointer with its generation, and leaves a
 * failure as text in the record instead of throwing. conformeAuxRessources then compares that
 * record with the settings at hand, and erreurCourante gives its failure or a later change of the
 * resources.
 */
#include "engine/render/look_context.h"

#include <cstdlib>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"

namespace vantorel::engine::looks {

namespace {

constexpr const char* kLookContentPrefix = "look-sha256:";

// rfind limited to position 0 can only match at the start: "look-sha256:ab" passes,
// "x-look-sha256:ab" does not. What follows the prefix is not checked here.
bool lookEstIdentiteContenu(const std::string& id) { return id.rfind(kLookContentPrefix, 0) == 0; }

bool lookFail(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return false;
}

}  // namespace

std::filesystem::path ProfilLookStore::racineParDefaut() {
    const char* forced = std::getenv("ARL_LOOK_STORE_ROOT");
    if (forced != nullptr && forced[0] != '\0') return std::filesystem::path(forced);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return {};
    return std::filesystem::path(home) / "Library" / "Application Support" / "Ardelune Studio" / "look-store" / "v2";
}

// Settings are compared by value, resources by pointer, so an equal set held in another object is
// refused. error may be null.
bool LookPrepare::conformeAuxRessources(const DevelopParams& params, std::string* error) const {
    constexpr const char* kAutres = "Contexte Look préparé pour d'autres réglages";
    if (!(reglagesSource == params) || ressources != params.catalogResources) return lookFail(error, kAutres);
    // With no resources, a record that claims them or already holds a table or map made for the
    // look contradicts itself.
    if (ressources == nullptr &&
        (params.hasCatalogResources || clut || carteFlou || carteLumiere || carteAtmosphere))
        return lookFail(error, kAutres);
    return true;
}

std::string LookPrepare::erreurCourante() const {
    // Resources changed since the preparation: it no longer describes them.
    if (ressources != nullptr && uint64_t(generation) != ressources->generation())
        return resources::diagnostic("Ressource restaurée modifiée, nouvelle préparation requise");
    return erreur;
}

LookPrepare preparerLook(const DevelopParams& params, const ProfilLookStore& store, const ContexteBancRgb* bench,
                         const std::function<void()>& onProgress) {
    (void)store;
    (void)bench;
    (void)onProgress;
    LookPrepare r;
    r.reglagesSource = params;
    r.reglagesComposes = params;
    r.ressources = params.catalogResources;
    // Cast back to uint64_t in erreurCourante, so the equality test survives the signed form.
    if (r.ressources != nullptr) r.generation = int64_t(r.ressources->generation());
    if (params.hasCatalogResources && r.ressources == nullptr) {
        r.erreur = "Contexte de ressources restaurées obligatoire";
        return r;
    }
    const std::string& id = params.profilLookId;
    if (id.empty() || !lookEstIdentiteContenu(id)) return r;  // no look, or no built-in look of that name
    // Stored looks are read by the look profiles, absent from this build: a
    // content-addressed look is refused rather than rendered without it.
    r.identiteImmuable = true;
    r.erreur = "Ressource Look immuable invalide";
    return r;
}

}  // namespace vantorel::engine::looks
