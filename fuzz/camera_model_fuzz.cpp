// Camera-rendering calibration readers on arbitrary bytes: a text that parses
// as JSON goes through the tone, residual, exports and fine-calibration
// readers; each either throws or yields a full table of finite entries or a
// calibration whose colours stay within 0..1.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/ops/camera/camera_rendering_tables.h"
#include "engine/ops/camera/fine_calibration.h"

namespace {

// Requires exactly kEntrees * 3 floats, each finite. It reports through std::abort, which isn't an
// exception, so the catch blocks around the calls can't swallow a failed check.
void cameraModelFuzzVerifier(const vantorel::engine::ops::GrilleBoitier& g) {
    if (g.donnees.size() != vantorel::engine::ops::GrilleBoitier::kEntrees * 3) std::abort();
    for (float v : g.donnees)
        if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::ops;
    // The last argument turns parse exceptions off: malformed text comes back as a discarded
    // value, tested just below, instead of throwing outside the try blocks.
    const nlohmann::json texte = nlohmann::json::parse(data, data + size, nullptr, false);
    if (texte.is_discarded() || !texte.is_object()) return 0;
    // Each section has a try block of its own, so a reader that throws on its part of the object
    // still lets the following sections run.
    try {
        if (texte.contains("tone")) {
            CourbeBoitier courbe;
            lireCourbeBoitier(texte.at("tone"), courbe);
            // The inputs go from black to well above 1. The three channels differ, so y = 0.3
            // evaluates {0.3, 0.15, 0.06} and y = 50 evaluates {50, 25, 10}; the curve must stay
            // finite for all of them.
            for (double y : {0.0, 0.3, 1.0, 50.0}) {
                const Rvb r = evaluerCourbeBoitier(courbe, {y, y * 0.5, y * 0.2});
                if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2])) std::abort();
            }
        }
    } catch (const std::exception&) {
    }
    try {
        if (texte.contains("correctionResiduelleExports"))
            cameraModelFuzzVerifier(preparerChampResiduelExports(texte.at("correctionResiduelleExports")));
    } catch (const std::exception&) {
    }
    try {
        if (texte.contains("calibrationExports"))
            cameraModelFuzzVerifier(preparerCalibrationExports(texte.at("calibrationExports"), true, true));
    } catch (const std::exception&) {
    }
    try {
        if (texte.contains("etalonnageFin")) {
            const EtalonnageFinPrepare prepare(lireEtalonnageFin(texte.at("etalonnageFin")));
            // Red and blue move in opposite directions around a fixed green: v = 0.02 gives {0.02,
            // 0.3, 0.98}. The range test is written as a negation so that NaN fails it too; a
            // calibration marked neutre is exempt from it.
            for (double v : {0.0, 0.02, 0.5, 1.0}) {
                const auto r = prepare.appliquer({v, 0.3, 1.0 - v});
                for (double c : r)
                    if (!(c >= 0.0 && c <= 1.0) && !prepare.neutre) std::abort();
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
