#pragma once
// HEIF pictures (HEIC from phones and cameras) through libheif: the primary
// image, upright, with its colour space. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/decode/image_file.h"

namespace vantorel {

// True when the bytes open with an ISO BMFF "ftyp" box whose brands name a
// HEIF still image (heic, heix, heim, heis, mif1 and their sequences) and
// whose major brand is not AVIF.
bool estImageHeif(const uint8_t* donnees, size_t taille);

// The primary image at full size: 8-bit RGB, or 16-bit (samples scaled to
// the full 16-bit range) for a deeper file; alpha dropped. libheif applies
// the file's rotation and mirror boxes, which are the orientation
// (orientationPropre when they or the EXIF block say the picture was turned).
// The colour space is the ICC profile, else the nclx description (sRGB named,
// or an ICC profile built from its primaries and curve), else none. A size
// beyond kCoteMaxImage or kPixelsMaxImage is refused before decoding.
// Failure: empty, with a French message.
std::optional<ImageLue> lireImageHeif(const uint8_t* donnees, size_t taille, std::string* erreur);

}  // namespace vantorel
