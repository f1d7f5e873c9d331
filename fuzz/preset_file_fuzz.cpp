// Preset files: any bytes as a preset file in a preset folder, read by
// loadAll; every preset read is saved to a second folder, must read back
// with the same settings, and update must find it again.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/model/develop_json.h"
#include "fuzz_support.h"
#include "presets/preset_store.h"

namespace {

std::string presetFileFuzzExample() {
    vantorel::presets::LightroomPreset p;
    p.name = "Nuit bleue";
    p.group = "Noir et blanc";
    p.params.exposure = 0.35;
    p.params.master = {{0, 8}, {128, 130}, {255, 248}};
    p.params.masks.resize(1);
    p.report.mapped = {"Exposure2012"};
    p.report.approximated = {"Look/Name (profil Adobe Color non appliqué)"};
    p.report.ignored = {"Name"};
    const std::filesystem::path dir = arl_fuzz::scratchDir() / "seed";
    std::filesystem::remove_all(dir);
    vantorel::presets::PresetStore(dir).save(p);
    return arl_fuzz::readFile(dir / "Noir et blanc" / "Nuit bleue.json");
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("preset", presetFileFuzzExample());
    arl_fuzz::seed("legacy", R"({"name": "Cinematic - Blue and Yellow - Grainy", "params": {"v": 1}})");
    arl_fuzz::seed("report", R"({"name": "x", "group": "RNI FILMS 5 BW - Demo", "params": {"v": 1, "bw": {"enabled": false}},
                               "report": {"mapped": [1, "a"], "ignored": "b"}})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path lu = arl_fuzz::scratchDir() / "in", ecrit = arl_fuzz::scratchDir() / "out";
    std::error_code ec;
    fs::remove_all(lu, ec);
    fs::remove_all(ecrit, ec);
    fs::create_directories(lu / "G", ec);
    arl_fuzz::writeFile(lu / "G" / "p.json", data, size);

    std::string erreur;
    const auto presets = vantorel::presets::PresetStore(lu).loadAll(&erreur);
    if (presets.empty() == erreur.empty()) std::abort();  // one preset, or one message
    const vantorel::presets::PresetStore sortie(ecrit);
    for (const auto& p : presets) {
        if (!sortie.save(p, &erreur)) {
            // Names too long for the file system are the only refusal here.
            if (erreur.find("impossible") == std::string::npos) std::abort();
            continue;
        }
        const auto relus = sortie.loadAll(&erreur);
        if (relus.size() != 1 || !erreur.empty()) std::abort();
        if (vantorel::engine::toJson(relus[0].params) != vantorel::engine::toJson(p.params)) std::abort();
        if (!sortie.update(relus[0], &erreur) || sortie.loadAll().size() != 1) std::abort();
    }
    return 0;
}
