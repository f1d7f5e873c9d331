#pragma once
// Rendered files (JPEG, TIFF, PNG and the formats Qt's reader opens) into the
// engine's linear 16-bit input image, honouring the embedded colour space,
// its transfer curves and the bit depth. Any thread, several at once; the
// pixel loops run on the row pool.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/decode/image_file.h"
#include "engine/compute/image_rgb.h"
#include "engine/model/image_buffer.h"
#include "engine/compute/render_types.h"

namespace vantorel {

struct OptionsImageRendue {
    bool demiTaille = false;  // halve the picture (smooth, aspect kept) before interpreting it
    // > 0 with demiTaille: decoderImageRendue reads a JPEG at the largest DCT
    // reduction whose longer side stays at or above this (lireImageFichier's
    // coteJpegMinimal); a reduction of at least 1/2 stands for the halving.
    int32_t coteJpegMinimal = 0;
};

// The road an interpretation took.
enum class MethodeInterpretation : int32_t {
    TableSrgb = 0,         // sRGB picture asked in sRGB: decoding table
    CourbesMatrice = 1,    // RGB matrix-shaper profile: its curves, then a 3 x 3 matrix
    CourbeGris = 2,        // grey picture with a grey profile: its curve
    ConversionEspace = 3,  // any other profile: a Little CMS conversion
};

// State of a buffer interpreted in primaries other than sRGB: linear light in
// ImageRendue::primaires, which none of ImageBuffer's states names, so every
// reader that checks the state refuses it (never DisplaySRGB, whose samples
// carry the sRGB curve).
inline constexpr ImageBuffer::ColorState kEtatLineairePrimairesDemandees = static_cast<ImageBuffer::ColorState>(-1);

struct ImageRendue {
    ImageBuffer image;  // 3 channels, linear in `primaires`; LinearSRGB for sRGB
    engine::PrimairesSortie primaires = engine::PrimairesSortie::Srgb;
    int32_t profondeurBits = 8;  // 16 for 16-bit and floating-point sources
    bool profilValide = false;   // the file declared a usable colour space
    // Its description; "profil sans nom" when it has none, "sRGB (suppose)"
    // without a colour space, "profil inexploitable, sRGB (suppose)" when the
    // declared one could not be used.
    std::string descriptionProfil;
    MethodeInterpretation methode = MethodeInterpretation::TableSrgb;
};

// A picture already read. Failure ("image vide"): empty.
std::optional<ImageRendue> interpreterImageRendue(const ImageLue& image, engine::PrimairesSortie primaires,
                                                  const OptionsImageRendue& options, std::string* erreur);

// Reads the file (orientation applied) and interprets it; the reader's
// message on failure.
std::optional<ImageRendue> decoderImageRendue(const std::string& chemin, engine::PrimairesSortie primaires,
                                              const OptionsImageRendue& options, std::string* erreur);
std::optional<ImageRendue> decoderImageRendue(const std::string& chemin, engine::PrimairesSortie primaires,
                                              std::string* erreur);

// A small 8-bit display sRGB picture of a file: read at a size fitting
// grandCote x grandCote (full size when grandCote <= 0), interpreted in sRGB
// and encoded through a 65,536-entry table. Null on failure.
ImageRgb apercuSRGB8(const std::string& chemin, int grandCote, std::string* erreur);

// The ICC profile of the linear working space of each output primaries:
// sRGB (and any unknown value), DCI-P3 D65, Adobe RGB, ProPhoto RGB (D50),
// all with linear curves.
std::vector<uint8_t> espaceDeTravailLineaire(engine::PrimairesSortie primaires);

}  // namespace vantorel
