/*
 * Turns a camera RAW path into a float image with its capture metadata, and offers the validity,
 * copy and exposure helpers the merges use. decodeSource checks the file type, decodes to 16-bit
 * samples, scales them to floats by rows, then reads the metadata, from which exposureOf derives
 * the relative exposure. A failed decode ends with no value, while failed metadata merely leaves
 * the exposure marked unknown.
 */
#include "merge/merge_types.h"

#include <cmath>

#include "engine/compute/populated_buffer.h"
#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"

namespace vantorel::merge {

bool isValid(const MergeImage& image) {
    // The signs are tested first: a negative size converted to size_t would become huge. The
    // product is then formed in size_t, so large images do not overflow int.
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 3;
}

// Copies field by field so that the pixel buffer is never duplicated; a new metadata field has to
// be added here as well.
DecodedExposure metadataCopy(const DecodedExposure& e) {
    DecodedExposure copie;
    copie.exposure = e.exposure;
    copie.exposureKnown = e.exposureKnown;
    copie.make = e.make;
    copie.model = e.model;
    copie.lens = e.lens;
    copie.iso = e.iso;
    copie.aperture = e.aperture;
    copie.shutter = e.shutter;
    copie.focalLength = e.focalLength;
    copie.captureTime = e.captureTime;
    copie.orientation = e.orientation;
    return copie;
}

namespace {

void poser(std::string* error, std::string texte) {
    if (error != nullptr) *error = std::move(texte);
}

}  // namespace

std::optional<DecodedExposure> decodeSource(const std::string& path, bool preview, std::string* error) {
    if (!RawDecoder::isRawFile(path)) {
        poser(error, "source non reconnue comme RAW (formats geres : ARW, DNG, CR2/CR3, NEF, RAF...) : " + path);
        return std::nullopt;
    }
    DecodeOptions options;
    options.halfSize = preview;
    options.useCameraWb = true;
    options.demosaic = DecodeOptions::Auto;
    options.primaries = DecodeOptions::SRGB;
    std::string raison;
    std::optional<ImageBuffer> decode = RawDecoder::decode(path, options, &raison);
    // The scaling loop trusts these sizes to index the buffer, so the sample count must match
    // exactly three channels.
    const bool accepte = decode && decode->width > 0 && decode->height > 0 && decode->channels == 3 &&
                         decode->pixels.size() == std::size_t(decode->width) * std::size_t(decode->height) * 3;
    if (!accepte) {
        poser(error, raison.empty() ? "decodage impossible : " + path : raison);
        return std::nullopt;
    }
    DecodedExposure source;
    source.image.width = decode->width;
    source.image.height = decode->height;
    // Fresh pages populated on the pool, the samples scaled by rows there too
    // (inline when the sources are already decoding side by side).
    detail::redimensionnerPeuple(source.image.pixels, decode->pixels.size());
    // Maps the 16-bit range to 0..1: 0 stays 0 and 65535 becomes 1.
    constexpr float kEchelle = 1.0f / 65535.0f;
    const std::size_t ligne = std::size_t(decode->width) * 3;
    const uint16_t* entree = decode->pixels.data();
    float* sortie = source.image.pixels.data();
    engine::parallelForRows(decode->height, [&](int y0, int y1) {
        for (std::size_t i = std::size_t(y0) * ligne; i < std::size_t(y1) * ligne; ++i) sortie[i] = entree[i] * kEchelle;
    });
    // Releases the 16-bit samples early; `entree` points into them and must not be used past here.
    decode.reset();

    if (std::optional<RawMetadata> meta = RawDecoder::readMetadata(path, nullptr)) {
        source.make = meta->make;
        source.model = meta->model;
        source.lens = meta->lens;
        source.iso = meta->iso;
        source.aperture = meta->aperture;
        source.shutter = meta->shutter;
        source.focalLength = meta->focalLength;
        source.captureTime = meta->captureTime;
        source.orientation = meta->orientation;
        const double e = exposureOf(meta->shutter, meta->iso, meta->aperture);
        // With no usable exposure the flag stays false, and mergeHdr then compares the whole
        // series by medians.
        if (e > 0) {
            source.exposure = e;
            source.exposureKnown = true;
        }
    }
    return source;
}

double exposureOf(float shutter, float iso, float aperture) {
    // Written as a negation so that NaN is refused too.
    if (!(shutter > 0)) return 0;
    // 1/100 s at ISO 200 and f/2 gives 0.01 × 2 / 4 = 0.005.
    double e = shutter;
    if (iso > 0) e *= double(iso) / 100.0;
    if (aperture > 0) e /= double(aperture) * double(aperture);
    return std::isnormal(e) && e > 0 ? e : 0;
}

}  // namespace vantorel::merge
