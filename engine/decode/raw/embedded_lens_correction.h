#pragma once
// Lens corrections that cameras and converters write into RAW files (DNG
// opcode lists, Fujifilm distortion and vignetting tables, the Sony
// distortion table), checked hard and turned into one model: a radial
// distortion polynomial and an even vignetting polynomial around one optical
// centre in the displayed image. Data that fail a check are not used: the
// result is then the empty correction.
//
// Free functions without state; any thread, several at once.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/detail_groups.h"

namespace vantorel::engine::ops {

// A zone of the sensor in the image as LibRaw delivers it (before
// orientation): top-left corner and size in pixels.
struct ZoneCapteur {
    int32_t x = 0;
    int32_t y = 0;
    int32_t largeur = 0;
    int32_t hauteur = 0;
};

// What the tag scan gathers while a file is opened.
struct CollecteTablesObjectif {
    bool vuDistorsionFuji = false, vuVignetageFuji = false;
    bool examineDistorsionFuji = false, examineVignetageFuji = false;
    std::optional<std::vector<double>> distorsionFuji, vignetageFuji;
    bool vuReglageSony = false, vuTableSony = false;
    std::optional<int> reglageSony;
    std::optional<std::array<int16_t, 16>> tableSony;
    std::map<int, std::vector<uint8_t>> listes2, listes3;  // by IFD key
    bool listeTropGrande = false;
};

// LibRaw's EXIF parser callback: `contexte` is a CollecteTablesObjectif,
// `flux` LibRaw's data stream positioned at the value. The stream position
// is restored before returning.
void collecterTagObjectif(void* contexte, int tag, int type, int compte, unsigned ordre, void* flux,
                          long long base);

// Reads the file (headers only, no unpacking) and returns its embedded
// correction, or the empty one. *diagnostic (when not null) always receives
// one French line that says what was found or why nothing was kept.
CorrectionObjectifFichier lireCorrectionObjectifEmbarquee(const std::string& chemin, std::string* diagnostic);

// DNG OpcodeList2 / OpcodeList3 bytes (either may be null) of an image of
// largeur x hauteur: WarpRectilinear (list 3) and FixVignetteRadial. Centre
// in the sensor orientation. `message` receives a refusal or warning text.
CorrectionObjectifFichier correctionDng(const std::vector<uint8_t>* liste2, const std::vector<uint8_t>* liste3,
                                        int largeur, int hauteur, std::string& message);

// Fujifilm tables (values as stored, either may be null) for a zone of
// largeur x hauteur: polynomials fitted over the zone, centre and rayon left
// for placerCorrection.
CorrectionObjectifFichier correctionFujifilm(std::string_view modele, const std::vector<double>* distorsion,
                                             const std::vector<double>* vignetage, int largeur, int hauteur);

// The Sony distortion table of the two models it is understood for; only
// the size of `image` is used.
CorrectionObjectifFichier correctionSony(std::string_view modele, const std::array<int16_t, 16>* table,
                                         std::optional<int> reglage, const ZoneCapteur& image,
                                         const ZoneCapteur& cadrage, bool mosaique);

// Centres the correction on `zone` of a largeur x hauteur image, sets rayon
// from the zone and orients the centre (LibRaw flip flags: 1 mirrors left-
// right, 2 top-bottom, 4 exchanges the axes). Below 2 pixels: empty.
void placerCorrection(CorrectionObjectifFichier& c, int largeur, int hauteur, const ZoneCapteur& zone,
                      int orientation);

// Moves the centre from the sensor orientation to the displayed one.
void orienterCentre(CorrectionObjectifFichier& c, int orientation);

// True for the Fujifilm models whose tables are understood (surrounding
// blanks and trailing NULs ignored).
bool boitierFujifilmValide(std::string_view modele);

}  // namespace vantorel::engine::ops
