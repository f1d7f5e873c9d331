#pragma once
// Helpers of the camera-profile preparation: TIFF directory reads inside the
// RAW file, the per-camera calibration record and its hue/saturation table,
// the JSON writers of the camera-rendering text, and the fits from colour
// and luminance pairs.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ops/camera/camera_rendering_tables.h"

namespace vantorel::engine::ops {

struct ProfilModele {
    std::array<double, 9> matrice{1, 0, 0, 0, 1, 0, 0, 0, 1};
    boitier::Table table;
    CourbeBoitier courbe;
    std::string texte;
    std::string modele;
};

// Open RAW file and its byte order (little-endian when true).
struct ContexteTiff {
    std::istream* flux = nullptr;
    std::uint64_t taille = 0;
    bool petitBout16 = true;
    bool petitBout32 = true;
};

struct EntreeRepertoireTiff {
    std::uint16_t type = 0;
    std::uint32_t nombre = 0;
    std::uint32_t valeur = 0;
};

bool lireOctetsTiff(ContexteTiff& ctx, std::uint64_t offset, void* destination, std::size_t longueur);
std::optional<EntreeRepertoireTiff> trouverEntreeIfd(ContexteTiff& ctx, std::uint64_t offset, std::uint16_t tag, std::uint64_t limite);

std::optional<ProfilModele> lireProfilModele(const std::string& modele, const nlohmann::json& objet);
void lireTableTeinte(const nlohmann::json& hueSat, boitier::Table& table);
nlohmann::json ecrireCourbeBoitier(const CourbeBoitier& courbe);
nlohmann::json ecrireTableTeinte(const boitier::Table& table);

// A camera triple (linear, converted to Rec. 2020 by a profile's matrix) and
// its reference (linear Rec. 2020). Pairs at positions 0, 3, 6... are kept
// for checking, the others are fitted.
struct PaireCouleur {
    Rvb camera;
    Rvb reference;
};

// 72 × 5 × 5 hue/saturation table on sRGB-encoded value; empty with too few samples.
boitier::Table ajusterTableTeinte(const std::vector<PaireCouleur>& paires, const std::array<double, 9>& matrice);
// Refits the curve's chroma factors when that lowers the held-out error.
void ajusterChromaCourbe(const std::vector<PaireCouleur>& paires, ProfilModele& profil);
// Held-out squared error of the rendered camera triples against the references.
double erreurValidation(const std::vector<PaireCouleur>& paires, const ProfilModele& profil, bool gamma);

// Luminance pairs (input x, wanted y).
std::optional<CourbeBoitier> ajusterCourbeBoitier(const std::vector<std::pair<double, double>>& paires, bool mediane);
double correlationRangs(const std::vector<std::pair<double, double>>& paires);

}  // namespace vantorel::engine::ops
