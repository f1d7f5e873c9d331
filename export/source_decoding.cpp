#include "export/source_decoding.h"

#include <QCoreApplication>

#include <filesystem>
#include <string>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/compute/diag_export.h"
#include "engine/compute/row_pool.h"
#include "presets/rgb_diagnostics.h"

namespace vantorel::exporter::detail {

namespace {

bool decodageAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

QString decodageDepuisUtf8(const std::string& texte) { return QString::fromUtf8(texte.data(), qsizetype(texte.size())); }

}  // namespace

bool imageSourceUtilisable(const std::optional<ImageBuffer>& image) {
    return image && image->width >= 1 && image->height >= 1 && image->channels >= 1 &&
           image->pixels.size() ==
               std::size_t(image->width) * std::size_t(image->height) * std::size_t(image->channels);
}

DecodedSource decodeAndParse(const PhotoRecord& photo, const CancelToken* cancel) {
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
            const engine::DevelopParams& demosaique = reglages;
            DecodeOptions options;
            options.halfSize = false;
            options.useCameraWb = true;
            options.demosaic = engine::demosaicFromString(demosaique.demosaic);
            options.primaries = DecodeOptions::SRGB;
            options.highlightRecovery = true;
            options.lateralCa = engine::demosaicLateralCa(demosaique.demosaic);
            // The decoder waits for room in the decode budget; the token ends that wait too.
            image = RawDecoder::decode(photo.file_path, options, &erreur,
                                       [cancel] { return decodageAnnule(cancel); });
            if (!image && decodageAnnule(cancel)) {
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
