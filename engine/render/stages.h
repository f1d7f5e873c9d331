#pragma once
// The render's stages, declared once: the order never changes, and the index
// of an entry is the stage number that the dispatcher, the timing lines and
// the stage cache use.

#include <array>
#include <cstddef>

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
    const char* nom;  // as in the timing lines
};

inline constexpr std::array<EtageRendu, 31> kEtages{{
    {Etage::ProfilAppareil, "profil_appareil"},
    {Etage::LccFlatfield, "lcc_flatfield"},
    {Etage::Negatif, "negatif"},
    {Etage::BalanceBlancs, "balance_blancs"},
    {Etage::Optique, "optique"},
    {Etage::Correcteur, "correcteur"},
    {Etage::NetteteCapture, "nettete_capture"},
    {Etage::Exposition, "exposition"},
    {Etage::Dehaze, "dehaze"},
    {Etage::CourbeRendu, "courbe_rendu"},
    {Etage::CourbeBase, "courbe_base"},
    {Etage::ProfilLookRgb, "profil_look_rgb"},
    {Etage::VersAffichage, "vers_affichage"},
    {Etage::Detail, "detail"},
    {Etage::Defringe, "defringe"},
    {Etage::Tons, "tons"},
    {Etage::Courbes, "courbes"},
    {Etage::Calibration, "calibration"},
    {Etage::MelangeCouleur, "melange_couleur"},
    {Etage::CouleurCiblee, "couleur_ciblee"},
    {Etage::Grading, "grading"},
    {Etage::AccordModele, "accord_modele"},
    {Etage::SimulationFilm, "simulation_film"},
    {Etage::TextureClarte, "texture_clarte"},
    {Etage::Masques, "masques"},
    {Etage::RemplissageGeneratif, "remplissage_generatif"},
    {Etage::Geometrie, "geometrie"},
    {Etage::Halation, "halation"},
    {Etage::Diffusion, "diffusion"},
    {Etage::Grain, "grain"},
    {Etage::Vignette, "vignette"},
}};

static_assert(kEtages.size() == static_cast<std::size_t>(kNombreEtages), "one entry per stage");

constexpr bool etagesDansLOrdre() {
    for (std::size_t i = 0; i < kEtages.size(); ++i)
        if (static_cast<std::size_t>(kEtages[i].etage) != i) return false;
    return true;
}
static_assert(etagesDansLOrdre(), "entry i describes stage i");

// The stage's name, or "?" outside 0..30.
constexpr const char* nomEtage(int stage) {
    return stage >= 0 && stage < kNombreEtages ? kEtages[static_cast<std::size_t>(stage)].nom : "?";
}

}  // namespace vantorel::engine
