#include "engine/model/camera_rendering_check.h"

#include <atomic>
#include <stdexcept>

#include "engine/model/json_bounds.h"
#include "engine/model/json_fields.h"

namespace vantorel::engine {

namespace {

constinit std::atomic<VerificationRenduBoitier> gVerificationRenduBoitier{nullptr};

// Throws a standard exception carrying the French reason the text is refused.
void renderingCheckText(const std::string& text) {
    if (text.empty()) throw std::runtime_error("Rendu v13 sans préparation boîtier");
    const jsonio::Json value = jsonio::Json::parse(text);
    if (!jsonProfondeurAuPlus(value))
        throw std::runtime_error("Préparation boîtier trop imbriquée");
    if (!value.is_object()) throw std::runtime_error("Préparation boîtier : objet JSON attendu");
    // The catalogue finds and fingerprints the embedded object by its exact
    // bytes, and the develop text stores it re-serialised: only the compact
    // form survives a save unchanged.
    if (value.dump() != text) throw std::runtime_error("Préparation boîtier : texte JSON non compact");
}

}  // namespace

void installerVerificationRenduBoitier(VerificationRenduBoitier verification) {
    gVerificationRenduBoitier.store(verification, std::memory_order_release);
}

bool verifierRenduBoitierLu(const CameraProfile& profile, std::string* error) {
    if (const auto verification = gVerificationRenduBoitier.load(std::memory_order_acquire))
        return verification(profile, error);
    return verifierStructureRenduBoitier(profile, error);
}

bool verifierStructureRenduBoitier(const CameraProfile& profile, std::string* error) {
    try {
        renderingCheckText(profile.boitierTramevoile);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    } catch (...) {
        if (error) *error = "Préparation boîtier illisible";
    }
    return false;
}

}  // namespace vantorel::engine
