#pragma once
// Depth estimation as the tools see it: what one run measured, the stop
// request shared with the interface, and the estimator, whose built-in form
// has no model and reports it absent. A runtime that can run the depth model
// derives from EstimateurProfondeur.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ai/image_tools.h"
#include "engine/model/cancel_token.h"
#include "engine/model/depth_map.h"

namespace vantorel::ai {

inline constexpr ModelId kModeleProfondeur = 14;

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

// The graph input for an image: the short side 518, the long side the
// nearest multiple of 14 that keeps the ratio (halves away from zero), each
// at least 14; both 0 when a size is below 1. Either output may be null.
void tailleEntreeProfondeur(int largeur, int hauteur, int* largeurEntree, int* hauteurEntree);

// Disparity (larger when nearer) to depth: 1 - (v - p1) / (p99 - p1)
// clamped to [0, 1], the percentiles taken over the finite values; a
// non-finite value becomes 1 (far), and the whole map 0.5 when p99 - p1 is
// not above 1e-12. Writes the percentiles and the relative spread to
// `mesure` when not null. An empty map for null values or a size below 1.
CarteProfondeur normaliserDisparite(const float* disparite, int largeur, int hauteur, MesureProfondeur* mesure);

// Bilinear resampling on pixel centres, in double; an empty map for an
// invalid source or a target size below 1.
CarteProfondeur redimensionnerCarte(const CarteProfondeur& carte, int largeur, int hauteur);

// The same resampling over interleaved planes of `canaux` values per pixel,
// W x H into w x h (the target allocated by the caller).
void reechantillonnerBilineaire(const float* source, int W, int H, int canaux, float* cible, int w, int h);

// A stop request shared by the caller and a running estimation. Any thread.
class ArretProfondeur {
public:
    // Sets the flag, then ends the run in progress when one is registered.
    void demander();
    bool demande() const noexcept { return jeton_.cancelled(); }
    const CancelToken* jeton() const noexcept { return &jeton_; }
    // Registers how to end the run in progress; false, nothing registered,
    // when a stop was already requested. Used by estimators.
    bool enregistrerExecution(std::function<void()> terminer);
    void retirerExecution();

private:
    CancelToken jeton_;
    std::mutex verrou_;
    std::function<void()> execution_;
};

class EstimateurProfondeur {
public:
    EstimateurProfondeur() = default;
    virtual ~EstimateurProfondeur() = default;
    EstimateurProfondeur(const EstimateurProfondeur&) = delete;
    EstimateurProfondeur& operator=(const EstimateurProfondeur&) = delete;

    // The estimator over the depth graph, defined by the AI runtime library
    // (only what links it may call these). creer opens the store's graph;
    // creerDepuisFichier checks the file's digest against the catalogue's
    // reference, then opens it on the CPU. Null with a message on failure.
    static std::unique_ptr<EstimateurProfondeur> creer(const ModelStore& magasin, std::string* erreur);
    static std::unique_ptr<EstimateurProfondeur> creerDepuisFichier(const std::string& cheminGraphe,
                                                                    std::string* erreur);

    // Estimates the depth of an RGB plane (values 0..1) into *carte (0 near,
    // 1 far). Writes phases 1 (image), 2 (model), 3 (map) to `progression`.
    // False with a message on failure, without one when stopped through
    // `arret`; *carte is then empty and *mesure untouched. `mesure`, `arret`
    // and `progression` may be null. Any thread.
    virtual bool estimer(const PlanF32& image, CarteProfondeur* carte, MesureProfondeur* mesure,
                         ArretProfondeur* arret, std::atomic<int>* progression, std::string* erreur);
};

}  // namespace vantorel::ai
