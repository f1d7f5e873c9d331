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

#include "engine/ops/camera_rendering_tables.h"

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

// Luminance pairs (input x, wanted y).
std::optional<CourbeBoitier> ajusterCourbeBoitier(const std::vector<std::pair<double, double>>& paires, bool mediane);
double correlationRangs(const std::vector<std::pair<double, double>>& paires);

}  // namespace vantorel::engine::ops
