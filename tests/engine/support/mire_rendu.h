#pragma once
// The pictures the colour-accuracy measures compare: a RAW file through the
// default road (the settings of an unedited photo, the export's decode, the
// render), a rendered file read into linear sRGB, and a RAW's embedded JPEG.

#include <optional>
#include <string>

#include "catalog/photo_record.h"
#include "engine/decode/image_file.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/model/demosaic_names.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render.h"
#include "tests/engine/support/mire_couleur.h"

namespace vantorel::testmire {

// The settings an unedited RAW file renders with.
// `refus`, when given, receives why the camera rendering was refused.
inline engine::DevelopParams reglagesParDefaut(const std::string& chemin, std::string* refus = nullptr) {
    PhotoRecord photo;
    photo.file_path = chemin;
    if (auto meta = RawDecoder::readMetadata(chemin, nullptr)) photo.iso = meta->iso;
    ReglagesEffectifs r = reglagesEffectifsVierges(photo, nullptr);
    if (refus) *refus = r.avertissement;
    return std::move(r.params);
}

// The export's decode of a RAW file for `reglages`.
inline std::optional<ImageBuffer> decoderCommeLExport(const std::string& chemin, const engine::DevelopParams& reglages,
                                                      bool demiTaille, std::string* erreur) {
    return RawDecoder::decode(chemin,
                              optionsDecodageDeveloppement(demiTaille, engine::demosaicFromString(reglages.demosaic),
                                                           engine::demosaicLateralCa(reglages.demosaic)),
                              erreur);
}

// The develop view's base of a file: half size, the automatic demosaic.
inline std::optional<ImageBuffer> decoderCommeLaVue(const std::string& chemin, std::string* erreur) {
    return loadLinearForDevelop(chemin, true, erreur, DecodeOptions::Demosaic(0), false, nullptr);
}

// A decoded picture rendered with `reglages`, in linear sRGB.
inline std::optional<ImageLineaire> rendreDepuis(const ImageBuffer& source, const engine::DevelopParams& reglages,
                                                 std::string* erreur) {
    const engine::RenderOutput sortie = engine::render(source, reglages, nullptr, 0, engine::PrimairesSortie::Srgb,
                                                       false, nullptr, nullptr);
    if (sortie.width <= 0) {
        if (erreur) *erreur = sortie.error.empty() ? "rendu vide" : sortie.error;
        return std::nullopt;
    }
    return depuisOctetsSrgb(sortie.width, sortie.height, sortie.rgb.data());
}

// A RAW file rendered through the default road, in linear sRGB: from the
// export's decode, or from the develop view's base with `commeLaVue`.
inline std::optional<ImageLineaire> rendreAvec(const std::string& chemin, const engine::DevelopParams& reglages,
                                               std::string* erreur, bool commeLaVue = false) {
    const std::optional<ImageBuffer> source =
        commeLaVue ? decoderCommeLaVue(chemin, erreur) : decoderCommeLExport(chemin, reglages, false, erreur);
    if (!source) return std::nullopt;
    return rendreDepuis(*source, reglages, erreur);
}

inline std::optional<ImageLineaire> rendreParDefaut(const std::string& chemin, std::string* erreur,
                                                    bool commeLaVue = false) {
    return rendreAvec(chemin, reglagesParDefaut(chemin), erreur, commeLaVue);
}

inline std::optional<ImageLineaire> depuisImageLue(const ImageLue& lue, std::string* erreur) {
    const auto rendue = interpreterImageRendue(lue, engine::PrimairesSortie::Srgb, {}, erreur);
    if (!rendue) return std::nullopt;
    return depuisLineaire16(rendue->image.width, rendue->image.height, rendue->image.pixels.data());
}

// A rendered picture in linear sRGB. `tourneeA` undoes an EXIF orientation the
// reader applied (2 to 8): a file whose samples another program read as
// stored (make-dng reads its photo so).
inline std::optional<ImageLineaire> lireImage(const std::string& chemin, std::string* erreur, int tourneeA = 1) {
    std::optional<ImageLue> lue = lireImageFichier(chemin, erreur);
    if (!lue) return std::nullopt;
    if (lue->orientationPropre) {
        // The inverse of each turn: 6 and 8 undo each other, the others their own.
        const int inverse = tourneeA == 6 ? 8 : tourneeA == 8 ? 6 : tourneeA;
        orienterImage(*lue, inverse);
    }
    return depuisImageLue(*lue, erreur);
}

// A RAW file's embedded JPEG, upright as the RAW's orientation says.
inline std::optional<ImageLineaire> jpegEmbarque(const std::string& chemin, std::string* erreur) {
    int orientation = 1;
    const auto octets = RawDecoder::extractEmbeddedJpeg(chemin, erreur, &orientation);
    if (!octets) return std::nullopt;
    std::optional<ImageLue> lue = lireImageMemoire(*octets, erreur);
    if (!lue) return std::nullopt;
    if (!lue->orientationPropre) orienterImage(*lue, orientation);
    return depuisImageLue(*lue, erreur);
}

}  // namespace vantorel::testmire
