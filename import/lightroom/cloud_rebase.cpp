/*
 * Moves stored develop settings of render version 8 or lower to version 9, returning JSON only
 * when the text changes.
 */
#include "import/lightroom/cloud_rebase.h"

#include <cmath>

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"

namespace vantorel::lrcat {

CloudRebase rebaseToRenderV9(const std::string& storedJson) {
    CloudRebase r;
    engine::DevelopParams p;
    std::string erreur;
    r.parsed = engine::fromCatalogJson(storedJson, &p, &erreur);
    if (!r.parsed) return r;
    r.fadedPreset = p.saturation == -12 && p.vibrance == -10;
    if (r.fadedPreset) return r;
    if (p.renderVersion <= 8) {
        // Below version 8, an exposure of 0.3 becomes 0; version 8 itself keeps it.
        if (p.renderVersion < 8 && std::fabs(p.exposure - 0.3) < 1e-9) p.exposure = 0;
        p.renderVersion = 9;
    }
    r.json = engine::toJson(p);
    if (r.json == storedJson) r.json.clear();
    return r;
}

}  // namespace vantorel::lrcat
