// The camera-rendering text of a develop record, prepared and checked: any
// bytes either are refused with a message or give a state within the limits
// of the prepared format, found again in the cache; dosing a prepared text
// keeps it preparable.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ops/camera/camera_rendering_state.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "fuzz_support.h"

namespace {

std::string cameraStateFuzzText(bool crop) {
    nlohmann::json knots = nlohmann::json::array();
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 32.0, 0.9 * i / 32.0});
    nlohmann::json j = {{"version", 13},
                        {"model", "ILCE-7CR"},
                        {"matrix", {{0.9, 0.1, 0}, {0, 1, 0}, {0, 0.2, 0.8}}},
                        {"entree", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                        {"tone", {{"knots", knots}, {"chroma", {1, 1, 1, 1, 1, 1, 1, 1}}}},
                        {"hue_sat", {{"hue_divisions", 2}, {"sat_divisions", 2}, {"val_divisions", 1},
                                     {"data", {{1, 1, 1}, {0, 1, 1}, {-1, 1.1, 1}, {0, 0.9, 1}}}}},
                        {"equilibreRougeVert", 0.1},
                        {"gainRouge", 1.1}};
    if (crop) j["crop"] = {0.1, 0, 0.9, 1};
    return j.dump();
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("rendu", cameraStateFuzzText(false));
    arl_fuzz::seed("rendu_cadre", cameraStateFuzzText(true));
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    vantorel::engine::CameraProfile p;
    p.boitierTramevoile.assign(reinterpret_cast<const char*>(data), size);
    std::string error;
    const bool ok = validerRenduBoitier(p, &error);
    if (ok != error.empty()) std::abort();  // a refusal always says why, a pass says nothing
    try {
        const auto etat = etatRenduBoitier(p);
        const auto& c = etat->crop;
        if (!(c[0] >= 0 && c[0] < c[2] && c[2] <= 1 && c[1] >= 0 && c[1] < c[3] && c[3] <= 1)) std::abort();
        for (double g : etat->gains)
            if (!(g >= 0.5 && g <= 2)) std::abort();
        if (etatRenduBoitier(p) != etat) std::abort();
        if (doserGainsCanauxBoitier(&p, 1, 1, 1) && !validerRenduBoitier(p, nullptr)) std::abort();
    } catch (const std::exception&) {
        if (ok) std::abort();  // a text that validated prepares
    }
    // Keep memory bounded across inputs of up to 4 MiB each.
    detail::viderEtatsBoitier();
    return 0;
}
