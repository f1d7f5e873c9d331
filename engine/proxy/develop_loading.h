#pragma once
// Getting pictures out of photo files and render results: the linear image
// that develop renders start from, a RAW file as a display picture, the
// upright embedded preview of a RAW file, and a render result as a picture.
// Synchronous, stateless; any thread. The QImage forms belong to the Qt
// level: these return ImageRgb, whose rows a QImage of Format_RGB888 wraps.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/decode/image_file.h"
#include "engine/compute/image_rgb.h"
#include "engine/model/image_buffer.h"
#include "engine/compute/render_types.h"

namespace vantorel {

// Where loadLinearForDevelop took its image from.
struct OrigineDeveloppement {
    bool depuisProxy = false;     // the photo's proxy file, its original being absent
    std::string fichierProxy;     // that proxy file
    int32_t largeurOrigine = 0;   // upright size of the original, from the proxy header
    int32_t hauteurOrigine = 0;
};

// The RAW decode options of develop renders and exports: camera white
// balance, sRGB primaries, highlight reconstruction, and the given size,
// demosaic and lateral CA correction.
DecodeOptions optionsDecodageDeveloppement(bool demiTaille, DecodeOptions::Demosaic demosaic, bool correctionCa);

// The linear image of a photo file for develop renders: RAW files through
// RawDecoder (camera white balance, the given demosaic, sRGB, highlight
// reconstruction, lateral CA as asked), other files as rendered images in
// sRGB. `origine` is reset first. When no file exists at `chemin` and the
// active proxy store holds a current proxy of it, that proxy's image is
// returned as it stands and `origine` says so. erreur and origine may be null.
std::optional<ImageBuffer> loadLinearForDevelop(const std::string& chemin, bool demiTaille, std::string* erreur,
                                                DecodeOptions::Demosaic demosaic, bool correctionCa,
                                                OrigineDeveloppement* origine);
// The same, a RAW decode stopped when `annulation` (empty: never) answers
// true, as RawDecoder::decode stops it.
std::optional<ImageBuffer> loadLinearForDevelop(const std::string& chemin, bool demiTaille, std::string* erreur,
                                                DecodeOptions::Demosaic demosaic, bool correctionCa,
                                                OrigineDeveloppement* origine,
                                                const std::function<bool()>& annulation);

// The default picture of a photo file, the one the develop view shows of it
// unedited: its half-size linear image (loadLinearForDevelop) rendered with
// the settings blank settings take (reglagesEffectifsVierges; a RAW file's
// ISO from its header), 8-bit sRGB. Null with the reason on failure; a RAW
// decode stopped by `annulation` gives "decodage annule".
ImageRgb renduParDefaut(const std::string& chemin, std::string* erreur, const std::function<bool()>& annulation = {});

// A RAW file as an 8-bit display sRGB picture (automatic demosaic). Null on
// failure, with the decoder's message or "conversion colorimetrique en echec".
ImageRgb decodeRawToImageRgb(const std::string& chemin, bool demiTaille, std::string* erreur);

// The JPEG preview embedded in a RAW file, upright: its own EXIF orientation
// applied, else the RAW file's orientation 3, 6 or 8. Null when there is none.
ImageRgb embeddedPreviewToImageRgb(const std::string& chemin);

// The 8-bit picture of a render result; null when it carries an error or its
// bytes do not make width x height x 3.
ImageRgb renderOutputToImageRgb(const engine::RenderOutput& sortie);

namespace detail {
// Turns a preview that carries no orientation of its own by the RAW file's
// EXIF orientation: 3, 6 and 8 turn it; the mirrored codes and 1 leave it.
void tournerApercuSelonBoitier(ImageLue& apercu, int orientationBoitier);
}  // namespace detail

}  // namespace vantorel
