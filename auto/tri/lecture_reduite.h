#pragma once
// Camera JPEGs read for the culling analysis: libjpeg decodes at the
// smallest scale in eighths whose longer side still reaches the size asked,
// the result is reduced to that size (smooth), turned upright and brought to
// 8-bit display sRGB through the file's colour space, as the shared decoder
// does. Pure and re-entrant.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/decode/image_file.h"

namespace vantorel::tri {

// The scale numerator over 8 (1 to 8) whose decode of a `cote` pixel long
// side is the smallest still reaching `cible`; 8 when none is smaller.
int numerateurDct(int cote, int cible);

// A grey or RGB JPEG in memory decoded at numerateurDct / 8, its ICC
// profile and EXIF orientation kept (not applied). Anything else (CMYK, a
// size beyond the shared decoder's bounds, damaged data): null with the
// reason in *erreur.
std::optional<ImageLue> lireJpegReduit(const uint8_t* octets, size_t taille, int cible, int* orientation,
                                       std::string* erreur);

// The JPEG file (regular, read without blocking, at most
// kMaxOctetsImageLue) read that way, reduced to fit cible x cible, upright,
// in 8-bit display sRGB. Null with the reason otherwise.
QImage jpegPourAnalyse(const std::string& chemin, int cible, std::string* erreur);

// The same on bytes in memory.
QImage jpegPourAnalyseMemoire(const uint8_t* octets, size_t taille, int cible, std::string* erreur);

// The JPEG preview embedded in a RAW file read the same way when its longer
// side reaches cible, upright (its own orientation, else the RAW's 3, 6 or
// 8). Null with the reason otherwise.
QImage apercuRawPourAnalyse(const std::string& chemin, int cible, std::string* erreur);

// Whether the bytes begin as a JPEG does (SOI then a marker).
bool ressembleAJpeg(const uint8_t* octets, size_t taille);

}  // namespace vantorel::tri
