#pragma once
// Depth estimation as the tools see it: what one run measured, the stop
// request shared with the interface, and the estimator, whose built-in form
// has no model and reports it absent. A runtime that can run the depth model
// derives from EstimateurProfondeur.

#include <atomic>
#include <cstdint>
#include <string>

#include "ai/image_tools.h"
#include "engine/model/cancel_token.h"
#include "engine/model/depth_map.h"

namespace vantorel::ai {

// "Le modèle d'estimation de la profondeur n'est pas installé. ..."
std::string messageModeleProfondeurAbsent();

// What one estimation measured; written only when it succeeds.
struct MesureProfondeur {
    int32_t largeurEntree = 0;
    int32_t hauteurEntree = 0;
    double dureeMs = 0;
    float p1 = 0, p5 = 0, p95 = 0, p99 = 0;
    double etendueRelative = 0;
};

// A stop request shared by the caller and a running estimation. Any thread.
class ArretProfondeur {
public:
    void demander() noexcept { jeton_.cancel(); }
    bool demande() const noexcept { return jeton_.cancelled(); }
    const CancelToken* jeton() const noexcept { return &jeton_; }

private:
    CancelToken jeton_;
};

class EstimateurProfondeur {
public:
    EstimateurProfondeur() = default;
    virtual ~EstimateurProfondeur() = default;
    EstimateurProfondeur(const EstimateurProfondeur&) = delete;
    EstimateurProfondeur& operator=(const EstimateurProfondeur&) = delete;

    // Estimates the depth of an RGB plane (values 0..1) into *carte (0 near,
    // 1 far). Writes phases 1 (image), 2 (model), 3 (map) to `progression`.
    // False with a message on failure, without one when stopped through
    // `arret`; *carte is then empty and *mesure untouched. `mesure`, `arret`
    // and `progression` may be null. Any thread.
    virtual bool estimer(const PlanF32& image, CarteProfondeur* carte, MesureProfondeur* mesure,
                         ArretProfondeur* arret, std::atomic<int>* progression, std::string* erreur);
};

}  // namespace vantorel::ai
