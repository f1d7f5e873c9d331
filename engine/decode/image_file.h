#pragma once
// Rendered image files (JPEG, PNG, TIFF, HEIF through their own libraries; BMP,
// PBM/PGM/PPM, XBM and XPM through the readers built into Qt Gui) read into
// memory as their file stores them: samples, embedded colour space, upright
// orientation. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

struct ImageLue {
    enum Modele : int32_t { Gris = 1, Rvb = 3, Cmjn = 4 };
    // The colour space the file declares.
    enum Espace : int32_t {
        Aucun = 0,      // nothing declared
        Icc = 1,        // an embedded ICC profile (icc holds it)
        SrgbNomme = 2,  // PNG sRGB chunk
        Gamma = 3,      // PNG gAMA without a profile: sRGB primaries, pure gamma (icc holds it)
    };

    int32_t width = 0;
    int32_t height = 0;
    Modele modele = Rvb;   // channels per pixel; alpha is dropped
    int32_t bits = 8;      // 8, 16, or 32 (floats)
    std::vector<uint8_t> octets;        // bits 8: width * height * modele samples, row-major
    std::vector<uint16_t> mots;         // bits 16
    std::vector<float> flottants;       // bits 32, nominally 0 to 1
    bool cmjnInverse = false;           // CMYK stored inverted (Adobe JPEG)
    Espace espace = Aucun;
    std::vector<uint8_t> icc;
    // True when the file carried an orientation other than upright (EXIF or
    // TIFF tag), which has been applied.
    bool orientationPropre = false;
    // The reduction the reader applied at decode (a JPEG's DCT scale 2, 4 or
    // 8, before any resampling); 1 otherwise.
    int32_t reductionLecture = 1;

    bool vide() const;
};

// The largest picture read: 65,535 pixels a side and 2^29 (about 537
// million) pixels in all, beyond every camera including multi-shot
// composites. A file declaring more is refused before any pixel buffer is
// allocated, and so is a JPEG, PNG or TIFF whose compressed data is too short
// for the size it declares (a forged or truncated header).
inline constexpr int64_t kCoteMaxImage = 65535;
inline constexpr int64_t kPixelsMaxImage = int64_t(1) << 29;

// The largest JPEG, PNG, HEIF or other non-TIFF file read (1 GiB): those are
// read whole into memory; a TIFF is mapped instead.
inline constexpr int64_t kMaxOctetsImageLue = int64_t(1) << 30;

// Reads a regular file (a FIFO or a device is refused without waiting on
// it); `grandCote` > 0 asks for a picture whose longer side is at
// most that (the size scaled to fit grandCote x grandCote, aspect kept; read
// at reduced scale where the format allows). Without grandCote,
// `coteJpegMinimal` > 0 reads a JPEG at the largest DCT reduction (1/2, 1/4,
// 1/8) whose longer side stays at or above it, and nothing more. Failure:
// empty, with a French message (Qt's reader's text); a raised row token
// throws RowsCancelled.
std::optional<ImageLue> lireImageFichier(const std::string& chemin, std::string* erreur, int grandCote = 0,
                                         int coteJpegMinimal = 0);

// The same on bytes in memory.
std::optional<ImageLue> lireImageMemoire(const std::vector<uint8_t>& octets, std::string* erreur,
                                         int grandCote = 0);

// Turns the picture by an EXIF orientation code (2 to 8; others leave it).
void orienterImage(ImageLue& image, int orientation);

// Packed 8-bit R, G, B samples of an 8-bit picture (grey repeated, CMYK
// inverted without colour management); empty for other depths.
std::vector<uint8_t> versRvb8(const ImageLue& image);

}  // namespace vantorel
