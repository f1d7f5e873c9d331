// Per-camera model files come from a folder the user names: any bytes that
// parse as JSON go through the model reader, as the file and as the object
// of the model it names. A model read is valid only with a finite matrix of
// entries below 8 and a table whose size matches its divisions.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ops/camera/camera_model_files.h"

namespace {

void modeleFichierFuzzVerifier(const vantorel::engine::ops::ModeleBoitier& m) {
    if (!m.valid) return;
    for (double v : m.matrix)
        if (!std::isfinite(v) || std::fabs(v) >= 8) std::abort();
    const auto& t = m.hueSat;
    if (t.data.empty()) return;
    if (static_cast<long long>(t.data.size()) !=
        static_cast<long long>(t.hue_divisions) * t.sat_divisions * t.val_divisions)
        std::abort();
    for (const auto& e : t.data)
        if (!std::isfinite(e[0]) || !(e[1] >= 0) || !(e[2] >= 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    const nlohmann::json objet = nlohmann::json::parse(data, data + size, nullptr, false);
    if (objet.is_discarded()) return 0;
    std::string modele = "ILCE-7M4";
    if (objet.is_object()) {
        const auto it = objet.find("model");
        if (it != objet.end() && it->is_string()) modele = it->get<std::string>();
    }
    try {
        modeleFichierFuzzVerifier(lireModeleBoitier(modele, objet));
    } catch (const std::exception&) {
        // JSON type and key errors, or a table out of its limits: the file is ignored.
    }
    return 0;
}
