/*
 * Starts from a full copy and resets the named groups from a default-constructed record, so a
 * group not listed here reaches the models with its live values.
 */
#include "ai/vue/reglages_analyse.h"

namespace vantorel::ai::vue {

engine::DevelopParams reglagesPourAnalyse(const engine::DevelopParams& reglages) {
    const engine::DevelopParams defaut;
    engine::DevelopParams p = reglages;
    p.geometry = defaut.geometry;
    p.grain = defaut.grain;
    p.vignette = defaut.vignette;
    p.flouObjectif = defaut.flouObjectif;
    p.portrait = defaut.portrait;
    p.detourage = defaut.detourage;
    p.masks.clear();
    p.genFills.clear();
    return p;
}

}  // namespace vantorel::ai::vue
