/*
 * Chooses which depth map a mask reads by trying the prepared maps in a fixed order of preference,
 * and tests whether a mask that really shows carries a given effect.
 */
#include "engine/ops/stage_descriptor.h"

#include <algorithm>

#include "engine/decode/carte_flou.h"

namespace vantorel::engine::ops {

const CarteFlou* RessourcesEtages::carteMasques() const {
    for (const CarteFlou* c : {flou, lumiere, atmosphere})
        if (carteFlouValide(c)) return c;
    return nullptr;
}

const CarteFlou* RessourcesEtages::carteAtmosphereMasques() const {
    for (const CarteFlou* c : {atmosphere, lumiere, flou})
        if (carteFlouValide(c)) return c;
    return nullptr;
}

bool unMasqueAvec(const DevelopParams& p, bool (*effet)(const LocalMask::Effets&)) {
    // An empty mask list gives false.
    return std::any_of(p.masks.begin(), p.masks.end(),
                       [&](const LocalMask& m) { return m.visible && m.opacity > 0 && effet(m.effets); });
}

}  // namespace vantorel::engine::ops
