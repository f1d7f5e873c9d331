#pragma once
// Calibration data of the camera-matched rendering: the camera tone curve,
// the residual Lab correction and the exports polynomial, read from the
// camera-rendering text and turned once into dense 49³ colour tables; and
// the per-pixel colour functions that read them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/compute/mat3.h"

namespace vantorel::engine::ops {

using Rvb = std::array<double, 3>;
// 3 × 3 matrix, row by row.
using Matrice3 = Mat3;
// The smallest |determinant| of a camera-rendering matrix that is inverted.
inline constexpr double kDeterminantMinBoitier = 1e-12;

// Camera tone curve: 32 knots then 8 chroma factors for output luminance
// 0, 1/7, ..., 1.
struct CourbeBoitier {
    std::array<std::array<double, 2>, 32> noeuds{};
    std::array<double, 8> chroma{1, 1, 1, 1, 1, 1, 1, 1};
};

// 49 × 49 × 49 float RGB triples; node (i, j, k) at (i × 49 + j) × 49 + k.
struct GrilleBoitier {
    static constexpr int kNoeuds = 49;
    static constexpr std::size_t kEntrees = 49u * 49u * 49u;
    std::vector<float> donnees;  // kEntrees × 3 floats
    const float* entree(int i, int j, int k) const {
        return donnees.data() + (static_cast<std::size_t>(i * 49 + j) * 49 + static_cast<std::size_t>(k)) * 3;
    }
};

// Readers: each throws on failure (runtime errors with the messages of the
// checks, or the JSON library's own errors for missing or mistyped keys).
void lireCourbeBoitier(const nlohmann::json& tone, CourbeBoitier& courbe);
GrilleBoitier preparerChampResiduelExports(const nlohmann::json& section);
GrilleBoitier preparerCalibrationExports(const nlohmann::json& section, bool limiter, bool garderDominante);

// Hue-keeping brightening by k with an exponential shoulder.
Rvb etirerAvecEpaule(const Rvb& v, double k);
// Its twin with a power shoulder.
Rvb etirerAvecEpaulePuissance(const Rvb& v, double k);

// sRGB transfer pair (IEC 61966-2-1).
double encoderSrgbBoitier(double c);
double decoderSrgbBoitier(double e);

// Camera curve on luminance with chroma control (linear Rec. 2020).
Rvb evaluerCourbeBoitier(const CourbeBoitier& courbe, const Rvb& c);
// The same with the knots' order known: croissants when noeudsCroissants().
Rvb evaluerCourbeBoitier(const CourbeBoitier& courbe, const Rvb& c, bool croissants);
// True when the knots' inputs are finite and never decrease.
bool noeudsCroissants(const CourbeBoitier& courbe);
// Grid lookups: sRGB-encoded axes over 0..1, cube-root linear axes over 0..4.
Rvb interpolerGrilleResiduelle(const GrilleBoitier& grille, const Rvb& c);
Rvb interpolerGrilleExports(const GrilleBoitier& grille, const Rvb& c);

namespace boitier {

// Hue/saturation/value table: entry (value k, hue i, saturation j) at
// (k × hue_divisions + i) × sat_divisions + j, each (hue shift in degrees,
// saturation scale, value scale). No data is the identity.
struct Table {
    std::int32_t hue_divisions = 0;
    std::int32_t sat_divisions = 0;
    std::int32_t val_divisions = 0;
    bool srgb_value = false;
    std::vector<std::array<double, 3>> data;
};

// Table lookup on linear Rec. 2020, at constant luminance.
Rvb teinte(const Rvb& c, const Table& table);

// The table in single precision for the eight-lane form of matrix then
// teinte; valide false when the table is the identity or the CPU lacks AVX2.
struct TableLanes {
    bool valide = false;
    std::int32_t teintes = 0, saturations = 0, valeurs = 0;
    bool srgb = false;
    std::vector<float> noeuds;  // four floats per entry: hue shift, saturation and value scales, 0
    std::array<float, 9> matrice{}, versProPhoto{}, retour{};
};
TableLanes preparerTableLanes(const Table& table, const Matrice3& avant);
// teinte(avant × pixel) on the interleaved pixels [0, n), eight at a time in
// single precision (within 1e-5 relative of the double form); returns how
// many were done, a multiple of eight (none when !lanes.valide).
std::size_t teinteHuit(const TableLanes& lanes, float* rgb, std::size_t n);

// The exports-table tone then equilibrerRougeVert, eight pixels at a time in
// single precision (within 1e-5 relative of the double form); valide false
// without a table or AVX2. puissance: the power-shoulder blend; desaturation:
// the highlight desaturation amount.
struct TonLanes {
    bool valide = false;
    const float* grille = nullptr;
    float rouges = 0, verts = 0, puissance = 0, desaturation = 0;
    std::array<float, 9> inverse{}, versXyz{}, depuisXyz{}, versSrgb{};
    std::array<float, 3> blanc{};
};
TonLanes preparerTonLanes(const GrilleBoitier* grille, const Matrice3& inverse, double rouges, double verts,
                          double puissance, double desaturation);
// Pixels [0, n) eight at a time; a pixel not finite after the inverse matrix
// goes to seul(contexte, pixel), the one-pixel form. Returns how many were done.
// interpolerGrilleResiduelle on the interleaved pixels [0, n), eight at a
// time in single precision where the CPU has AVX2 (within 1e-5 relative of
// the double form); returns how many were done, a multiple of eight.
std::size_t residuelleHuit(const GrilleBoitier& grille, float* rgb, std::size_t n);

std::size_t tonHuit(const TonLanes& lanes, float* rgb, std::size_t n, void (*seul)(const void*, float*),
                    const void* contexte);
// evaluerCourbeBoitier on ordered knots (noeudsCroissants), then
// equilibrerRougeVert and the cast to float, on the interleaved pixels
// [0, n), four at a time in double precision where the CPU has AVX2, with
// the same results to the bit; returns how many were done, a multiple of four.
std::size_t courbeQuatre(const CourbeBoitier& courbe, double rouges, double verts, float* rgb, std::size_t n);
// The curve ready for courbeQuatre, once per image: the knots as two rows
// (a zero first), and for each cell of a grid over the luminance the count
// of knots below it where the cell lies between two knots.
struct CourbeLanes {
    const CourbeBoitier* courbe = nullptr;
    std::array<double, 33> x{}, y{};
    std::vector<int32_t> cellules;  // count | (count + straddled knots) << 8
    double echelle = 0;             // cells per unit of luminance
};
CourbeLanes preparerCourbeLanes(const CourbeBoitier& courbe);
std::size_t courbeQuatre(const CourbeLanes& lanes, double rouges, double verts, float* rgb, std::size_t n);
// Red/green balance on a* (linear Rec. 2020); L* and b* are kept.
Rvb equilibrerRougeVert(const Rvb& c, double forceRouges, double forceVerts);

}  // namespace boitier

}  // namespace vantorel::engine::ops
