#pragma once
// The render's stages, declared once: the order never changes, and the index
// of an entry is the stage number that the stage loop, the timing lines and
// the stage cache use. What a stage does, reads and leaves to a GPU backend
// is in its descriptor.

#include <array>
#include <cstddef>

#include "engine/stages/camera_stages.h"
#include "engine/stages/detail_stages.h"
#include "engine/stages/effects_stages.h"
#include "engine/stages/geometry_stages.h"
#include "engine/stages/masks_stages.h"
#include "engine/stages/retouch_stages.h"
#include "engine/stages/tone_color_stages.h"
#include "engine/render/frame_stages.h"

namespace vantorel::engine {

enum class Etage : int {
    ProfilAppareil,
    LccFlatfield,
    Negatif,
    BalanceBlancs,
    Optique,
    Correcteur,
    NetteteCapture,
    Exposition,
    Dehaze,
    CourbeRendu,
    CourbeBase,
    ProfilLookRgb,
    VersAffichage,
    Detail,
    Defringe,
    Tons,
    Courbes,
    Calibration,
    MelangeCouleur,
    CouleurCiblee,
    Grading,
    AccordModele,
    SimulationFilm,
    TextureClarte,
    Masques,
    RemplissageGeneratif,
    Geometrie,
    Halation,
    Diffusion,
    Grain,
    Vignette,
    Nombre
};

inline constexpr int kNombreEtages = static_cast<int>(Etage::Nombre);

struct EtageRendu {
    Etage etage;
    const ops::DescripteurEtage* descripteur;
};

// Each entry's descriptor sits beside its operations.
inline constexpr auto kEtages = std::to_array<EtageRendu>({
    {Etage::ProfilAppareil, &ops::kEtageProfilAppareil},
    {Etage::LccFlatfield, &ops::kEtageLccFlatfield},
    {Etage::Negatif, &ops::kEtageNegatif},
    {Etage::BalanceBlancs, &ops::kEtageBalanceBlancs},
    {Etage::Optique, &ops::kEtageOptique},
    {Etage::Correcteur, &ops::kEtageCorrecteur},
    {Etage::NetteteCapture, &ops::kEtageNetteteCapture},
    {Etage::Exposition, &ops::kEtageExposition},
    {Etage::Dehaze, &ops::kEtageDehaze},
    {Etage::CourbeRendu, &ops::kEtageCourbeRendu},
    {Etage::CourbeBase, &kEtageCourbeBase},
    {Etage::ProfilLookRgb, &kEtageProfilLookRgb},
    {Etage::VersAffichage, &kEtageVersAffichage},
    {Etage::Detail, &ops::kEtageDetail},
    {Etage::Defringe, &ops::kEtageDefringe},
    {Etage::Tons, &ops::kEtageTons},
    {Etage::Courbes, &ops::kEtageCourbes},
    {Etage::Calibration, &ops::kEtageCalibration},
    {Etage::MelangeCouleur, &ops::kEtageMelangeCouleur},
    {Etage::CouleurCiblee, &ops::kEtageCouleurCiblee},
    {Etage::Grading, &ops::kEtageGrading},
    {Etage::AccordModele, &ops::kEtageAccordModele},
    {Etage::SimulationFilm, &ops::kEtageSimulationFilm},
    {Etage::TextureClarte, &ops::kEtageTextureClarte},
    {Etage::Masques, &ops::kEtageMasques},
    {Etage::RemplissageGeneratif, &ops::kEtageRemplissageGeneratif},
    {Etage::Geometrie, &ops::kEtageGeometrie},
    {Etage::Halation, &ops::kEtageHalation},
    {Etage::Diffusion, &ops::kEtageDiffusion},
    {Etage::Grain, &ops::kEtageGrain},
    {Etage::Vignette, &ops::kEtageVignette},
});

static_assert(kEtages.size() == static_cast<std::size_t>(kNombreEtages), "one entry per stage");

constexpr bool etagesDansLOrdre() {
    for (std::size_t i = 0; i < kEtages.size(); ++i)
        if (static_cast<std::size_t>(kEtages[i].etage) != i) return false;
    return true;
}
static_assert(etagesDansLOrdre(), "entry i describes stage i");

// The descriptor of a stage in 0..30.
inline const ops::DescripteurEtage& descripteurEtage(int stage) {
    return *kEtages[static_cast<std::size_t>(stage)].descripteur;
}

// The stage's name, or "?" outside 0..30.
inline const char* nomEtage(int stage) {
    return stage >= 0 && stage < kNombreEtages ? descripteurEtage(stage).nom : "?";
}

}  // namespace vantorel::engine
