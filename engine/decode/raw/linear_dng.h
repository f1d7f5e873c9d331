#pragma once
// LinearRaw DNGs that LibRaw does not read (three samples per pixel, 16-bit
// integers or 32-bit floats, in strips or tiles), through libtiff: the
// samples over the white level, through ColorMatrix1 and the as-shot
// neutral into linear sRGB or Rec.2020, in display orientation.

#include <optional>
#include <string>

#include "engine/decode/raw/raw_decoder.h"

namespace vantorel {

// Empty, with the French reason in *error (may be null), for anything else.
std::optional<ImageBuffer> lireDngLineaire(const std::string& path, const DecodeOptions& options, std::string* error);
// The same from a buffer (the fuzz target's entry).
std::optional<ImageBuffer> lireDngLineaireMemoire(const uint8_t* data, std::size_t size, const DecodeOptions& options,
                                                  std::string* error);
// Make, model, exposure, ISO, aperture, focal length, capture time and
// orientation of such a file (from its IFD0 and EXIF directory).
std::optional<RawMetadata> lireMetadonneesDngLineaire(const std::string& path, std::string* error);

}  // namespace vantorel
