#pragma once
// What LibRaw knows of a RAW file's sensor, read without rendering: the
// camera colour matrix and white balances, the decoders' white compensation,
// and the raw Bayer samples for the export of mosaic DNG files. Each call
// opens and frees its own LibRaw object; any thread, several at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// White balances below: LibRaw's camera (as-shot) multipliers when red,
// green and blue are all above 0, else its daylight ones; a fourth entry
// above 0 that differs from green by more than 1e-6 is averaged into green.
struct CouleurBoitier {
    double matrice[3][3] = {};        // camera RGB to linear sRGB, rows red, green, blue
    double balanceBoitier[3] = {};    // as-shot, divided by the smallest
    double balanceJour[3] = {1, 1, 1};  // daylight, same; {1, 1, 1} when unusable
    bool aExpositionBase = false;     // DNG whose BaselineExposure is parsed and finite
    double expositionBase = 0;        // EV
    std::string marque;
    std::string modele;
};

struct DonneesCapteur {
    int32_t largeur = 0;  // visible size, not oriented
    int32_t hauteur = 0;
    std::vector<uint16_t> echantillons;  // visible area, row-major, black not subtracted
    uint32_t cfa[2][2] = {};             // colour of the 2 x 2 sites: 0 red, 1 green, 2 blue
    int32_t lignesMotifNoir = 2;         // black-level table, 2 to 16 rows
    int32_t colonnesMotifNoir = 2;       // and columns
    std::vector<float> niveauxNoir;      // rows x columns, row-major
    uint32_t niveauBlanc = 0;            // LibRaw's maximum
    float camXyz[3][3] = {};             // LibRaw's XYZ-to-camera matrix
    float balanceTelleQuelle[3] = {};    // as-shot red, green, blue, not normalised
    bool balanceDuFichier = false;       // false when the daylight multipliers stand in
    int32_t flip = 0;                    // LibRaw's orientation code
    std::string marque;
    std::string modele;
};

// Opens the file without unpacking it.
std::optional<CouleurBoitier> lireCouleurBoitier(const std::string& path, std::string* error);

// The EV by which the decoders' white level (the largest visible raw value
// when it lies between 0.75 and 1 times LibRaw's maximum) differs from
// LibRaw's own: log2((d - black) / (maximum - black)), else 0. Empty when
// LibRaw cannot open or unpack the file.
std::optional<double> compensationBlancDecodeur(const std::string& path);

// Refuses, with a message naming the camera, every sensor that is not a
// 16-bit RGB Bayer mosaic repeating every 2 x 2 sites.
std::optional<DonneesCapteur> lireDonneesCapteur(const std::string& path, std::string* error);

}  // namespace vantorel
