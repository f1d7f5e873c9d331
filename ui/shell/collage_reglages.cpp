/*
 * Both batch computations read a photo's stored text into a local DevelopParams, merge the other
 * settings into it and serialise the whole set as the result. Unreadable text ends the computation
 * before any merge.
 */
#include "ui/shell/collage_reglages.h"

#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

namespace vantorel::collage {

bool lireReglagesStockes(const std::string& json, engine::DevelopParams* out) {
    return engine::fromCatalogJson(json, out, nullptr);
}

lot::Calcul collerSurPhoto(const std::string& json, const engine::DevelopParams& copie, unsigned masque) {
    lot::Calcul c;
    engine::DevelopParams cible;
    if (!lireReglagesStockes(json, &cible)) {
        // c.json is not assigned on this path, so callers must look at statut before using the
        // text.
        c.statut = 2;
        return c;
    }
    engine::mergeDevelopParams(&cible, copie, masque);
    c.json = engine::toJson(cible);
    return c;
}

lot::Calcul synchroniserPhoto(const std::string& json, const engine::DevelopParams& validees,
                              const engine::DevelopParams& avant, unsigned masque, bool pipetteBalance) {
    lot::Calcul c;
    engine::DevelopParams cible;
    if (!lireReglagesStockes(json, &cible)) {
        c.statut = 2;
        return c;
    }
    engine::synchroniserReglages(&cible, validees, avant, masque, pipetteBalance);
    c.json = engine::toJson(cible);
    return c;
}

}  // namespace vantorel::collage
