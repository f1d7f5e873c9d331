/*
 * Adds a set of deltas to one photo's settings, looking each setting up by key so that its
 * accessor and limits come from the shared field table rather than from constants here.
 */
#include "ui/library/views/quick_develop_dialog.h"

#include <algorithm>

#include "engine/model/develop_params.h"
#include "engine/model/setting_fields.h"

namespace vantorel {

void QuickDevelopDialog::applyTo(engine::DevelopParams* params, const Deltas& d) {
    if (params == nullptr) return;
    // Each delta clamped into its setting's range.
    const struct {
        const engine::SettingField& champ;
        double delta;
    } lignes[] = {
        {engine::champReglage("exposure"), d.exposition},  {engine::champReglage("contrast"), d.contraste},
        {engine::champReglage("highlights"), d.hautesLumieres}, {engine::champReglage("shadows"), d.ombres},
        {engine::champReglage("clarity"), d.clarte},       {engine::champReglage("vibrance"), d.vibrance},
    };
    for (const auto& l : lignes) {
        double& valeur = l.champ.ref(*params);
        // The sum is clamped, not the delta: exposure 4.5 nudged by 1 stops at 5, and a later -1
        // gives 4.
        valeur = std::clamp(valeur + l.delta, l.champ.minimum, l.champ.maximum);
    }
}

}  // namespace vantorel
