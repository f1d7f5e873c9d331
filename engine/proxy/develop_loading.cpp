/*
 * Turns photo files and render results into pictures, either linear buffers for the develop
 * renderer or 8-bit display images. The develop loader picks its source in a fixed order: a proxy
 * standing in for an absent original, then the RAW decoder, then the reader of rendered images.
 * The default rendering builds on that loader and on the conversion of render output, while the
 * plain RAW decode and the embedded preview go to the RAW decoder directly and never consult a
 * proxy. No state is kept between calls.
 */
#include "engine/proxy/develop_loading.h"

#include <new>

#include "engine/color/color_transform.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render.h"
#include "catalog/photo_record.h"

namespace vantorel {

DecodeOptions optionsDecodageDeveloppement(bool demiTaille, DecodeOptions::Demosaic demosaic, bool correctionCa) {
    DecodeOptions options;
    options.halfSize = demiTaille;
    options.useCameraWb = true;
    options.demosaic = demosaic;
    options.primaries = DecodeOptions::SRGB;
    options.highlightRecovery = true;
    options.lateralCa = correctionCa;
    return options;
}

std::optional<ImageBuffer> loadLinearForDevelop(const std::string& chemin, bool demiTaille, std::string* erreur,
                                                DecodeOptions::Demosaic demosaic, bool correctionCa,
                                                OrigineDeveloppement* origine) {
    // The empty function means the decode is never cancelled.
    return loadLinearForDevelop(chemin, demiTaille, erreur, demosaic, correctionCa, origine, {});
}

std::optional<ImageBuffer> loadLinearForDevelop(const std::string& chemin, bool demiTaille, std::string* erreur,
                                                DecodeOptions::Demosaic demosaic, bool correctionCa,
                                                OrigineDeveloppement* origine,
                                                const std::function<bool()>& annulation) {
    // Reset before anything can fail, so a structure reused by the caller does not keep the proxy
    // details of an earlier photo.
    if (origine != nullptr) *origine = OrigineDeveloppement{};
    // A missing original is served from its current proxy, as it stands; an
    // unreadable proxy is passed over in silence.
    if (const auto apercu = proxy::apercuPourOriginalAbsent(chemin)) {
        proxy::EnteteProxy lu;
        // The size, demosaic and lateral CA arguments have no effect on a proxy, so callers that
        // need the original's dimensions must take them from the origin. No error text is
        // requested: when the proxy does not read, the decoders below run on the path and report
        // in its place.
        if (auto image = proxy::lireProxy(apercu->chemin, &lu, nullptr)) {
            if (origine != nullptr) {
                origine->depuisProxy = true;
                origine->fichierProxy = apercu->chemin;
                origine->largeurOrigine = lu.largeurOrigine;
                origine->hauteurOrigine = lu.hauteurOrigine;
            }
            return image;
        }
    }
    if (RawDecoder::isRawFile(chemin))
        return RawDecoder::decode(chemin, optionsDecodageDeveloppement(demiTaille, demosaic, correctionCa), erreur,
                                  annulation);
    // Rendered files take only the half-size choice; demosaic, lateral CA and cancellation apply
    // to RAW files alone.
    OptionsImageRendue options;
    options.demiTaille = demiTaille;
    auto rendue = decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, options, erreur);
    if (!rendue) return std::nullopt;
    return std::move(rendue->image);
}

ImageRgb renduParDefaut(const std::string& chemin, std::string* erreur, const std::function<bool()>& annulation) {
    PhotoRecord photo;
    photo.file_path = chemin;
    // The ISO must be known before the settings are chosen, as the record is what they are derived
    // from, and the render receives it again. Unreadable metadata is no failure: the record then
    // keeps its default ISO.
    if (RawDecoder::isRawFile(chemin))
        if (const auto meta = RawDecoder::readMetadata(chemin, nullptr)) photo.iso = meta->iso;
    const engine::DevelopParams params = reglagesEffectifsVierges(photo, nullptr).params;
    const auto base = loadLinearForDevelop(chemin, true, erreur, DecodeOptions::Auto, false, nullptr, annulation);
    if (!base) return {};
    engine::RenderOutput sortie;
    // An allocation failure during the render is reported as an error text and a null picture
    // instead of reaching the caller as an exception.
    try {
        sortie = engine::render(*base, params, nullptr, photo.iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        if (erreur != nullptr) *erreur = "memoire insuffisante";
        return {};
    }
    // The conversion below tests the error again and returns a null picture for a failed render.
    if (!sortie.error.empty() && erreur != nullptr) *erreur = sortie.error;
    return renderOutputToImageRgb(sortie);
}

ImageRgb decodeRawToImageRgb(const std::string& chemin, bool demiTaille, std::string* erreur) {
    DecodeOptions options;
    options.halfSize = demiTaille;
    options.useCameraWb = true;
    options.demosaic = DecodeOptions::Auto;
    options.primaries = DecodeOptions::SRGB;
    options.highlightRecovery = true;
    options.lateralCa = false;
    auto image = RawDecoder::decode(chemin, options, erreur);
    if (!image) return {};
    ImageRgb out;
    out.rgb8 = ColorTransform::linearToDisplaySRGB(*image);
    // An empty buffer is the converter's sign of failure, so the dimensions are filled in only
    // after this test.
    if (out.rgb8.empty()) {
        if (erreur != nullptr) *erreur = "conversion colorimetrique en echec";
        return {};
    }
    out.width = image->width;
    out.height = image->height;
    out.bits = 8;
    return out;
}

namespace detail {

// Codes 3, 6 and 8 are the pure rotations of EXIF; a quarter turn, 6 or 8, exchanges width and
// height.
void tournerApercuSelonBoitier(ImageLue& apercu, int orientationBoitier) {
    if (orientationBoitier == 3 || orientationBoitier == 6 || orientationBoitier == 8)
        orienterImage(apercu, orientationBoitier);
}

}  // namespace detail

ImageRgb embeddedPreviewToImageRgb(const std::string& chemin) {
    auto octets = RawDecoder::extractEmbeddedJpeg(chemin, nullptr);
    if (!octets) return {};
    auto apercu = lireImageMemoire(*octets, nullptr);
    if (!apercu || apercu->bits != 8) return {};
    // A preview with its own orientation must not be turned a second time by the RAW file's. When
    // the metadata does not read, the preview is returned unturned.
    if (!apercu->orientationPropre) {
        if (auto meta = RawDecoder::readMetadata(chemin, nullptr))
            detail::tournerApercuSelonBoitier(*apercu, meta->orientation);
    }
    ImageRgb out;
    // The dimensions are read after the turn, so they match the rows that follow.
    out.width = apercu->width;
    out.height = apercu->height;
    out.bits = 8;
    out.rgb8 = versRvb8(*apercu);
    return out;
}

ImageRgb renderOutputToImageRgb(const engine::RenderOutput& sortie) {
    // Sides below 1 are refused before the product, where a negative value would wrap to a huge
    // size. The casts keep the product out of int: 40000 x 30000 x 3 is 3.6 billion. A 4 x 2
    // picture must hold exactly 24 samples.
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1 ||
        sortie.rgb.size() != size_t(sortie.width) * size_t(sortie.height) * 3)
        return {};
    ImageRgb out;
    out.width = sortie.width;
    out.height = sortie.height;
    out.bits = 8;
    out.rgb8.assign(sortie.rgb.begin(), sortie.rgb.end());
    return out;
}

}  // namespace vantorel
