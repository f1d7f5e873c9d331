#pragma once
// Look profiles: the record of one look (an HSV table or an RGB 3D table with
// the develop settings that come with it), its JSON texts, the RGB table's
// contract, dose and evaluation, its canonical bytes and digests, and the
// qualification of an RGB look's native parameters. All functions are
// reentrant and never throw for bad input.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"
#include "engine/model/develop_params.h"
#include "engine/decode/dcp_file.h"

namespace vantorel::engine::looks {

inline constexpr const char* kIdArdelune = "ardelune";
inline constexpr const char* kIdArdeluneRgb = "ardelune-rgb";
inline constexpr const char* kNomArdelune = "Ardelune profile";
inline constexpr const char* kNomArdeluneRgb = "Ardelune RGB";
// Placeholder for the name early copies of "Ardelune RGB" were stored under.
inline constexpr const char* kNomOrigineArdeluneRgb = "Ardelune RGB LUT profil 1";
inline constexpr const char* kRecetteRgbReglages = "rgb-operator-reglages-v1";
inline constexpr const char* kPrefixeIdLook = "look-sha256:";

// An RGB 3D table: divisions^3 grid points of three 16-bit outputs
// (0..65535 for 0..1), red index slowest, blue fastest.
struct TableRgb3D {
    uint32_t divisions = 0;
    uint32_t primaires = 0;  // 0 sRGB primaries, 1 Adobe RGB primaries
    uint32_t gamma = 1;      // 1 sRGB curve, 3 the 2.2 curve with a toe
    uint32_t gamut = 0;      // 0 clipped to the table's space
    uint32_t flags = 0;      // reserved, 0
    double minAmount = 0.0;
    double maxAmount = 1.0;
    std::vector<uint16_t> samples;
    std::string adobeDigest;      // MD5 of the canonical bytes, lowercase hex
    std::string canonicalSha256;  // SHA-256 of the same bytes, lowercase hex

    // Shape: 2..32 divisions (exactly 32 when strict), divisions^3 x 3
    // samples, gamut 0, flags 0, minAmount 0, maxAmount 1 or 2; valide also
    // wants sRGB primaries and curve.
    bool valide(bool strict) const;
    // 0 refused, 1 sRGB table, 2 Adobe RGB table.
    int contrat(bool strict) const;
    // Contract 1, or contract 2 while the experimental lock is open.
    bool utilisable(bool strict) const;
};

// The amount at which an RGB table is applied.
struct DoseRgb {
    double demandee = 0;    // asked for
    double appliquee = 0;   // rounded to hundredths, clamped to the table's range
    bool ajustee = false;   // clamping changed the rounded request
};

struct ProfilLookDonnees {
    uint32_t typeTable = 0;  // 0 HSV table, 1 RGB 3D table
    std::string nom;
    std::string origine;
    bool intensiteReglable = true;
    bool supportsAmountPresent = false;
    dcp::TableHsv table{};
    DevelopParams reglages;
    TableRgb3D tableRgb;
    std::string parametresNatifs = "{}";
    std::string recette = "rgb-transport-v1";
    std::string reglagesCaches;
};

// --- JSON texts (HSV form version 1; version 2 goes to the RGB form) -----
bool lireJson(const std::string& texte, ProfilLookDonnees* donnees, std::string* erreur);
// Indented text of an HSV look; an RGB look's canonical text ("" if refused).
std::string ecrireJson(const ProfilLookDonnees& donnees);
const char* jsonProfilArdelune();
const char* jsonProfilArdeluneRgb();
const char* jsonProfilArdeluneRgbHistorique();

// --- RGB table: contract, dose, curves, evaluation ------------------------
// The engine options' adobeRgbTables (ARL_RGB_ADOBE_EXPERIMENTAL exactly "1").
bool verrouAdobeRgbOuvert();
std::string motifRefusContratRgb(const TableRgb3D& table, bool strict);
// Validates quantite (0..2, -0 accepted) against a usable table and fills
// dose when not null; "Quantité RGBTable invalide ou table non prise en charge".
bool preparerDoseRgb(const TableRgb3D& table, double quantite, DoseRgb* dose, std::string* erreur);
// Tetrahedral lookup of encoded values (input unchanged unless contract 1).
std::array<float, 3> interpolerRgb(const TableRgb3D& table, const float rgb[3]);
float encoderGammaRgb(float x);
float decoderGammaRgb(float x);
float encoderGammaAdobeRgbExperimental(float x);
float decoderGammaAdobeRgbExperimental(float x);
const std::array<float, 9>& proPhotoVersSrgbTable();
const std::array<float, 9>& srgbTableVersProPhoto();
const std::array<float, 9>& proPhotoVersAdobeRgbExperimental();
const std::array<float, 9>& adobeRgbVersProPhotoExperimental();
// One linear ProPhoto pixel in place; false (pixel untouched) when refused.
bool evaluerPixelProPhoto(const TableRgb3D& table, const DoseRgb& dose, float* pixel);
bool evaluerPixelAdobeRgbExperimental(const TableRgb3D& table, const DoseRgb& dose, float* pixel);
// The table over a linear Rec. 2020 image; every pixel is checked first, and
// a refusal (unusable table, dose out of range, size mismatch, non-finite
// value) returns false with the image untouched. Row-parallel.
bool appliquerRgbTable(ImageF32& image, const TableRgb3D& table, const DoseRgb& dose);

// --- Canonical bytes and digests ------------------------------------------
std::vector<uint8_t> octetsCanoniquesRgb(const TableRgb3D& table);
std::string sha256LookBytes(const std::string& octets);
std::string md5Hex(const uint8_t* octets, std::size_t taille);
// "Empreintes du contenu RGBTable incohérentes" unless both digests match.
bool verifierEmpreintesRgb(const TableRgb3D& table, std::string* erreur);
// Fills both digests from the table's content (nothing when contract 0).
void calculerEmpreintesRgb(TableRgb3D& table);

// --- Native parameters and the RGB JSON form ------------------------------
bool qualifierParametresRgb(const std::string& texte, bool* actif, std::string* erreur);
// Canonical version 2 text; "" when the record cannot be written (it must
// be a 32-division usable table with matching digests).
std::string ecrireJsonRgb(const ProfilLookDonnees& donnees);
bool lireJsonRgb(const std::string& texte, ProfilLookDonnees* donnees, std::string* erreur);
bool traduireInterieursRgb(const std::string& texte, DevelopParams* params, std::string* erreur);

}  // namespace vantorel::engine::looks
