/*
 * Validates the camera-rendering text of a profile and edits number keys inside it, accepting an
 * edit only when the engine can prepare the result. Both setters check their ranges first, then
 * share one path: parse the text, overwrite three keys, serialise into a copy, prepare that copy
 * and write its text back. Static initialisation installs the validator as the check used by the
 * develop reader.
 */
#include "engine/ops/camera/camera_rendering_validation.h"

#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/model/camera_rendering_check.h"
#include "engine/model/json_bounds.h"
#include "engine/ops/camera/camera_rendering_state.h"

namespace vantorel::engine::ops {

namespace crvalid_detail {

using Cles = std::array<std::pair<const char*, double>, 3>;

// Sets three number keys in the text and keeps the result only if it prepares.
bool doser(CameraProfile* profile, const Cles& cles) {
    try {
        nlohmann::json j = nlohmann::json::parse(profile->boitierTramevoile);
        // Serialising recurses; a text nested this deep never prepares anyway.
        if (!jsonProfondeurAuPlus(j)) return false;
        // A missing key is added and an existing value of another type is replaced; an array or
        // plain number as root throws, which ends in false.
        for (const auto& [cle, valeur] : cles) j[cle] = valeur;
        CameraProfile copie = *profile;
        copie.boitierTramevoile = j.dump();
        (void)etatRenduBoitier(copie);
        // The caller's profile changes only here, after preparation succeeded, so every failure
        // leaves its text as it was.
        profile->boitierTramevoile = std::move(copie.boitierTramevoile);
        return true;
    } catch (...) {
        return false;
    }
}

// Bounds are inclusive; NaN needs the isfinite test because it compares false against both.
bool dansLimites(std::initializer_list<double> valeurs, double lo, double hi) {
    for (double v : valeurs)
        if (!std::isfinite(v) || v < lo || v > hi) return false;
    return true;
}

// The develop reader checks through the engine whenever the engine is linked.
const bool kVerificationInstallee = (installerVerificationRenduBoitier(&validerRenduBoitier), true);

}  // namespace crvalid_detail

bool validerRenduBoitier(const CameraProfile& profile, std::string* error) {
    try {
        // A false result without an exception is reported as non-compact text; error stays
        // untouched on success.
        if (detail::etatBoitierCompact(profile)) return true;
        if (error) *error = "Préparation boîtier : texte JSON non compact";
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "Préparation boîtier illisible";
    }
    return false;
}

bool doserSoupconBoitier(CameraProfile* profile, double contraste, double vibrance, double saturation) {
    if (profile == nullptr || !crvalid_detail::dansLimites({contraste, vibrance, saturation}, -100.0, 100.0)) return false;
    return crvalid_detail::doser(profile, {{{"contraste", contraste}, {"vibrance", vibrance}, {"saturation", saturation}}});
}

// One gain outside 0.5 to 2, such as 2.1, refuses all three before any parsing.
bool doserGainsCanauxBoitier(CameraProfile* profile, double rouge, double vert, double bleu) {
    if (profile == nullptr || !crvalid_detail::dansLimites({rouge, vert, bleu}, 0.5, 2.0)) return false;
    return crvalid_detail::doser(profile, {{{"gainRouge", rouge}, {"gainVert", vert}, {"gainBleu", bleu}}});
}

}  // namespace vantorel::engine::ops
