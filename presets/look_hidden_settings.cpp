/*
 * Turns a look's XMP into settings through the ordinary preset conversion, then merges whole
 * setting groups over defaults and puts single fields back.
 */
#include "presets/look_hidden_settings.h"

#include "engine/model/setting_groups.h"
#include "presets/xmp_preset.h"

namespace vantorel::presets {

engine::DevelopParams reglagesCachesProfilLook(const std::string& xmp) {
    std::string ignore;
    const std::optional<LightroomPreset> preset = parseLightroomXmp(xmp, &ignore, nullptr);
    return preset ? restreindreAuxReglagesCaches(preset->params) : engine::DevelopParams{};
}

engine::DevelopParams restreindreAuxReglagesCaches(const engine::DevelopParams& reglages) {
    const engine::DevelopParams defaut;
    engine::DevelopParams r;
    engine::mergeDevelopParams(&r, reglages,
                               engine::GroupeTons | engine::GroupePresence | engine::GroupeCourbes |
                                   engine::GroupeCouleur);
    // The groups are coarser than what a look may carry, so these resets must follow the merge,
    // which could overwrite them. Contrast 20 with exposure 1 keeps the contrast and loses the
    // exposure.
    r.exposure = defaut.exposure;
    r.renderCurveMode = defaut.renderCurveMode;
    r.negative = defaut.negative;
    r.cameraProfile = defaut.cameraProfile;
    r.profilLookId = defaut.profilLookId;
    r.profilLookIntensite = defaut.profilLookIntensite;
    r.targetedColors = defaut.targetedColors;
    r.matchLook = defaut.matchLook;
    return r;
}

}  // namespace vantorel::presets
