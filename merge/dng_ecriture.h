#pragma once
// DNG files written with libtiff: linear RGB (LinearRaw, 16-bit or float
// samples) described by a colour matrix, and the undemosaiced 2 x 2 Bayer
// mosaic of a RAW file, with their identity and EXIF tags (dng_balises.h).
// Paths are UTF-8; files are created or truncated. Failures give false and a
// French message in `error` (may be null); nothing throws. No state: several
// threads may write different files at once.

#include <cstdint>
#include <string>

#include "engine/decode/raw/camera_data.h"
#include "merge/dng_balises.h"

typedef struct tiff TIFF;

namespace vantorel::merge {

// A linear RGB image to write; the caller keeps the samples alive.
struct DngLineaire {
    int32_t largeur = 0;
    int32_t hauteur = 0;
    const uint16_t* pixels16 = nullptr;  // largeur × hauteur × 3 samples, RGB interleaved, rows from the top
    const float* pixels32 = nullptr;     // the same layout, values 0..1; exactly one of the two is set
    double matrice[3][3] = {};           // XYZ (D65) to the file's linear RGB, written as ColorMatrix1
    int32_t orientation = 1;             // EXIF orientation, clamped to 1..8
    std::string modeleUnique;            // UniqueCameraModel
    std::string logiciel;                // Software
};

// A LinearRaw RGB DNG (version 1.4, backward 1.3, uncompressed): 16-bit
// samples as they are, or floats × 65535 clamped to 0..65535 as 32-bit
// floats. White level 65535, black 0, D65 calibration, neutral as shot.
bool ecrireDngLineaire(const std::string& path, const DngLineaire& image, const DngExif& exif, std::string* error);
// The same through an open descriptor (emptied first, left open, never
// removed on failure): the file an export created, never reopened by name.
bool ecrireDngLineaire(int fd, const DngLineaire& image, const DngExif& exif, std::string* error);

// A CFA DNG of the sensor's 16-bit samples (2 x 2 Bayer pattern, black and
// white levels, the camera's colour matrix and as-shot white balance);
// refused, with the reason, when a reader could not interpret it.
bool ecrireDngMosaique(const std::string& path, const DonneesCapteur& capteur, const DngExif& exif,
                       std::string* error);
bool ecrireDngMosaique(int fd, const DonneesCapteur& capteur, const DngExif& exif, std::string* error);

// The XYZ (D65) to RGB matrix of the RGB space with these xy chromaticities
// (Bradford-adapted to D65 when the white is not D65), row-major. False,
// with the reason and `sortie` untouched, when the primaries or the white
// give no invertible matrix (aligned primaries, a zero y).
bool matriceXyzD65VersRgb(const double rouge[2], const double vert[2], const double bleu[2], const double blanc[2],
                          double sortie[3][3], std::string* error);

// The EXIF orientation of a LibRaw flip code (its three low bits).
int32_t orientationDepuisFlip(int32_t flip);

// Write `lignes` rows of `parLigne` samples from `premier` (through one
// scratch row: libtiff may alter the buffer it is given), then close the
// handle. On failure the file at `path` (when not empty) is deleted, with
// "échec d'écriture des données du DNG : " and the system's reason (or
// "échec d'écriture des données du DNG (disque plein ?)" without one). Zero
// rows succeed.
bool ecrireLignes16(TIFF* tif, const std::string& path, const uint16_t* premier, std::size_t parLigne, uint32_t lignes,
                    std::string* error);
bool ecrireLignes32(TIFF* tif, const std::string& path, const float* premier, std::size_t parLigne, uint32_t lignes,
                    std::string* error);

}  // namespace vantorel::merge
