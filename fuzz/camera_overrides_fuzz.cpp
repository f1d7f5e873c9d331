// The camera-rendering override files on arbitrary bytes: the same file is
// given as the local residual field and as the per-model overrides of a
// prepared object; reading never throws, and the object stays an object
// whose residual correction, when one was set, names the photo's model.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/compute/engine_options.h"
#include "engine/ops/camera/camera_recipes.h"
#include "fuzz_support.h"

namespace {

std::string overridesFuzzChamp(bool avecModele) {
    nlohmann::json delta = nlohmann::json::array();
    for (int i = 0; i < 1521; ++i) delta.push_back({0.5, -1.0, 0.25});
    nlohmann::json f{{"format", "ardelune-exports-residuel-lab-v1"},
                     {"shape", {9, 13, 13}},
                     {"origin", {0, -96, -96}},
                     {"step", {12.5, 16, 16}},
                     {"delta", delta}};
    if (avecModele) f["model"] = "X-T4";
    return f.dump();
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("champ", overridesFuzzChamp(false));
    arl_fuzz::seed("champ-modele", overridesFuzzChamp(true));
    arl_fuzz::seed("surcharge", R"({"X-T4":{"vibrance":null,"gainRouge":1.2,"correctionResiduelleExports":{"format":"x"}},"X-S10":5})");
    arl_fuzz::seed("sans-entree", R"({"ILCE-7M3":{"contraste":10}})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    const std::filesystem::path chemin = arl_fuzz::scratchDir() / "surcharge.json";
    if (!arl_fuzz::writeFile(chemin, data, size)) return 0;
    vantorel::engine::EngineOptions options = vantorel::engine::engineOptions();
    options.cameraLocalField = chemin.string();
    options.cameraOverride = chemin.string();
    vantorel::engine::setEngineOptions(options);
    nlohmann::json objet{{"version", 13}, {"model", "X-T4"}, {"contraste", 3}, {"vibrance", 21}};
    try {
        appliquerSurchargesBoitier(objet, "X-T4");
    } catch (const std::exception&) {
        std::abort();
    }
    if (!objet.is_object()) std::abort();
    if (const auto c = objet.find("correctionResiduelleExports"); c != objet.end() && c->value("model", "") != "X-T4")
        std::abort();
    return 0;
}
