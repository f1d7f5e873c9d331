#pragma once
// Completion of a prepared camera model (the version-13 JSON object under
// construction) with the calibration recipes established for particular
// cameras, the developer overrides read from files named by environment
// variables, and the "boitier-" diagnostic lines on standard error.
//
// Environment variables, read through the engine options at each call:
//   ARL_CALIBRATION_EXPORTS   folder of "<model>.json" exports calibrations;
//                             disables every built-in recipe
//   ARL_REFERENCE_TRAMEVOILE  any value: disables every built-in recipe
//   ARL_CHAMP_LOCAL_BOITIER   file of a residual Lab correction
//   ARL_SURCHARGE_BOITIER     file mapping model strings to override objects
//   ARL_EXTRAIRE_PROXY        any value: print the sensor proxy
//   ARL_DIAGNOSTIC_BOITIER    any value: print the prepared text
// Any thread; the only shared state is one once-only flag per override line.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ops/camera/camera_model.h"

namespace vantorel::engine::ops {

// Built-in recipe texts, each a JSON object whose "model" names the
// reference model it belongs to; every set is searched in its order.
struct RecettesBoitier {
    std::vector<std::string_view> calibrationsExports;     // exports calibration objects
    std::vector<std::string_view> recettesValidees;        // "model", "calibrationExports", "correctionResiduelleExports"
    std::vector<std::string_view> recettesTransposees;     // "model", optional "calibrationExports", "correctionResiduelleExports"
    std::vector<std::string_view> correctionsResiduelles;  // residual correction objects
    std::vector<std::string_view> recettesBoucle;          // "model" first, then loop keys
    std::vector<std::string_view> recettesColorMatch;      // "model" first, then colour-match keys
};

// The texts compiled into the program.
const RecettesBoitier& recettesBoitierIntegrees();

// Applies the recipes in their order (exports calibration, validated,
// transposed, residual correction, loop, colour match, parent sensor) to the
// prepared object. modele is the decoder's model string, reference the model
// it maps to (itself when unmapped), mappe whether a mapping took place.
// Throws std::runtime_error ("Calibration exports absente pour <model>",
// "Calibration exports trop grande", "Boîtier calibration différent") or the
// JSON library's errors for an unusable ARL_CALIBRATION_EXPORTS file or a
// built-in text that lacks a key its step reads; the object is then in an
// unspecified state and the preparation fails.
void appliquerRecettesBoitier(nlohmann::json& objet, const std::string& modele, const std::string& reference, bool mappe,
                              const RecettesBoitier& recettes = recettesBoitierIntegrees());

// Applies ARL_CHAMP_LOCAL_BOITIER then ARL_SURCHARGE_BOITIER. Never throws:
// an unusable file leaves the object unchanged; the first preparation of the
// process that reaches each override prints its line on standard error.
void appliquerSurchargesBoitier(nlohmann::json& objet, const std::string& modele);

// With ARL_EXTRAIRE_PROXY set, prints "boitier-proxy <json>" on standard
// error: grid size, orientation code, model, white-balance multipliers, the
// sensor cells brought back by wInverse (row by row) and the clipped bits.
void diagnostiquerProxyBoitier(const ProxyBoitier& proxy, int flip, const std::string& modele,
                               const std::array<double, 3>& wb, const std::array<double, 9>& wInverse);

// With ARL_DIAGNOSTIC_BOITIER set, prints "boitier-json <texte>" on standard error.
void diagnostiquerJsonBoitier(const std::string& texte);

// The override lines print again at their next preparation, as in a new
// process.
void reinitialiserLignesBoitier();

}  // namespace vantorel::engine::ops
