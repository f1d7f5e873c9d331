#include "export/source_decoding.h"

#include <QCoreApplication>

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/develop_loading.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/pipeline.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/compute/diag_export.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"
#include "presets/rgb_diagnostics.h"

namespace vantorel::exporter::detail {

namespace {

bool decodageAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

QString decodageDepuisUtf8(const std::string& texte) { return QString::fromUtf8(texte.data(), qsizetype(texte.size())); }

// The rows of the own Bayer road turned into a render's float base as they
// come (toFloatRow's values of the 16-bit samples): the base's pages fault
// in as its rows are written, while the road hands back its planes' pages
// band by band, so the process never holds the planes, 16-bit rows and a
// whole float image at once, nor takes fresh pages for all of them.
class BaseDepuisLignes : public BayerRowSink {
public:
    bool begin(int width, int height) override {
        base_ = {};
        largeur_ = width;
        if (std::size_t(width) * std::size_t(height) == 0) return false;
        // Every sample is written by row() before finir() reads it.
        const engine::image_detail::SansPeuplement sansPeuplement;
        base_ = engine::ImageF32::sansZeros(width, height);
        return true;
    }
    void row(int y, const uint16_t* samples) override {
        engine::toFloatRow(samples, base_.row(y), std::size_t(largeur_) * 3);
    }
    bool memoireFraiche() const override { return true; }
    void abandon() override { base_ = {}; }

    // The float base of the rows received.
    engine::ImageF32 finir() { return std::move(base_); }

private:
    engine::ImageF32 base_;
    int largeur_ = 0;
};

}  // namespace

bool sourceUtilisable(const DecodedSource& source) {
    if (source.image) return imageSourceUtilisable(source.image);
    const engine::ImageF32& b = source.base;
    return b.width >= 1 && b.height >= 1 && b.data.size() == std::size_t(b.width) * std::size_t(b.height) * 3;
}

bool imageSourceUtilisable(const std::optional<ImageBuffer>& image) {
    return image && image->width >= 1 && image->height >= 1 && image->channels >= 1 &&
           image->pixels.size() ==
               std::size_t(image->width) * std::size_t(image->height) * std::size_t(image->channels);
}

DecodedSource decodeAndParse(const PhotoRecord& photo, const CancelToken* cancel, bool base) {
    DecodedSource out;
    if (decodageAnnule(cancel)) {
        out.error = QStringLiteral("Export annulé.");
        return out;
    }
    // Blank settings render as the develop view shows the unedited photo.
    engine::DevelopParams reglages;

    // The look must prepare before anything is decoded.
    {
        diag::ChronoEtape chrono("lecture_reglages_look");
        if (!reglagesPourRendu(photo, &reglages, nullptr)) {
            out.error = QCoreApplication::translate("ThumbnailLoader", "Réglages du profil Look illisibles");
            return out;
        }
        engine::DevelopParams verifies = reglages;
        engine::lierRessourcesCatalogue(&verifies, photo.resources, photo.id, photo.file_path);
        const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
        const engine::looks::LookPrepare look = engine::looks::preparerLook(verifies, magasin, nullptr, {});
        if (!look.estUtilisable()) {
            out.error = decodageDepuisUtf8(presets::localiserDiagnosticRgb(look.erreurCourante()));
            return out;
        }
    }

    if (decodageAnnule(cancel)) {
        out.error = QStringLiteral("Export annulé.");
        return out;
    }
    std::optional<ImageBuffer> image;
    std::string erreur;
    try {
        diag::ChronoEtape chrono("decodage_total");
        // The token also stops the decoders' row passes within a piece.
        const engine::ScopedRowCancel sondage(cancel);
        const std::optional<proxy::EnteteProxy> apercu =
            photo.file_path.empty() ? std::nullopt : proxy::apercuPourOriginalAbsent(photo.file_path);
        if (apercu) {
            image = proxy::lireProxy(apercu->chemin, nullptr, &erreur);
        } else if (RawDecoder::isRawFile(photo.file_path)) {
            const DecodeOptions options = optionsDecodageDeveloppement(
                false, engine::demosaicFromString(reglages.demosaic), engine::demosaicLateralCa(reglages.demosaic));
            // The decoder waits for room in the decode budget; the token ends that wait too.
            const auto annulation = [cancel] { return decodageAnnule(cancel); };
            BaseDepuisLignes lignes;
            if (!base) {
                image = RawDecoder::decode(photo.file_path, options, &erreur, annulation);
            } else if (RawDecoder::decodeRows(photo.file_path, options, lignes, &image, &erreur, annulation)) {
                out.base = lignes.finir();
                out.baseState = options.primaries == DecodeOptions::Rec2020 ? ImageBuffer::LinearRec2020
                                                                             : ImageBuffer::LinearSRGB;
            }
            if (!image && out.base.empty() && decodageAnnule(cancel)) {
                out.error = QStringLiteral("Export annulé.");
                return out;
            }
        } else {
            if (auto rendue = decoderImageRendue(photo.file_path, engine::PrimairesSortie::Srgb, &erreur))
                image = std::move(rendue->image);
        }
    } catch (const engine::RowsCancelled&) {
        out.error = QStringLiteral("Export annulé.");
        return out;
    }
    diag::tracerMemoire("apres_decodage");

    if (!out.base.empty()) {
        out.params = std::move(reglages);
        engine::lierRessourcesCatalogue(&out.params, photo.resources, photo.id, photo.file_path);
        return out;
    }
    if (!imageSourceUtilisable(image)) {
        out.error = QStringLiteral("Décodage impossible : %1")
                        .arg(erreur.empty() ? QStringLiteral("fichier illisible") : decodageDepuisUtf8(erreur));
        return out;
    }
    out.image = std::move(image);
    out.params = std::move(reglages);
    engine::lierRessourcesCatalogue(&out.params, photo.resources, photo.id, photo.file_path);
    return out;
}

}  // namespace vantorel::exporter::detail
