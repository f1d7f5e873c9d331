#pragma once
// The source of an export: the photo's look checked, its original decoded
// (or its proxy read when the original is missing) and its develop settings
// read and bound to the catalogue's resources. Everything runs on the
// calling thread in parallel with the other exports; a RAW file's demosaic
// waits for room in the process's decode budget (engine/decode/decode_budget.h).

#include <QString>

#include <optional>

#include "engine/compute/image_f32.h"
#include "engine/model/cancel_token.h"
#include "catalog/photo_record.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

namespace vantorel::exporter::detail {

struct DecodedSource {
    // Absent on any failure, or when `base` holds the picture; when present
    // at least 1 x 1 with exactly width x height x channels samples.
    std::optional<ImageBuffer> image;
    // Only when asked for (decodeAndParse's `base`) and the own Bayer road
    // took the RAW file: its rows as a render's float base, each 16-bit
    // sample as engine::toFloatRow makes it, in the colour state baseState
    // (see engine::finishFloatBase): the picture toFloat would make of
    // `image`, without the 16-bit image. Empty otherwise.
    engine::ImageF32 base;
    ImageBuffer::ColorState baseState = ImageBuffer::LinearSRGB;
    // The photo's settings bound to its catalogue's resources; the defaults
    // when it has none or on failure.
    engine::DevelopParams params;
    QString error;  // French, when image is absent
};

// Whether a decoded image can be rendered: at least 1 x 1, its samples
// exactly width x height x channels.
bool imageSourceUtilisable(const std::optional<ImageBuffer>& image);

// In this order: "Export annulé." when the flag is set; the develop JSON read
// ("Réglages du profil Look illisibles", context "ThumbnailLoader") and the
// look prepared against the default look store (its localised diagnostic when
// unusable); then the decode: the proxy of a missing original, a RAW file
// with its demosaic admitted by the decode budget ("Export annulé." when the
// flag is set before the decode, while it waits, or when it stops the decode), any
// other file as a rendered image in linear sRGB. "Décodage impossible : %1"
// (the decoder's message, else "fichier illisible") for no image or an
// inconsistent one. Never throws for an ordinary failure. With `base`, a
// RAW file that the own Bayer road takes is decoded into DecodedSource::base
// instead of a 16-bit image.
DecodedSource decodeAndParse(const PhotoRecord& photo, const CancelToken* cancel, bool base = false);

// Whether the source holds a picture to render: a usable image, or a base of
// at least 1 x 1 whose samples are exactly width x height x 3.
bool sourceUtilisable(const DecodedSource& source);

}  // namespace vantorel::exporter::detail
