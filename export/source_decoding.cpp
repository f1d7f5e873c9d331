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

// The rows of the own Bayer road kept at 16 bits while its planes live,
// then turned into a render's float base once they are freed: the base
// then takes the planes' pages, already mapped, and the process never
// holds the planes and a whole float image at once. No ImageBuffer.
class BaseDepuisLignes : public BayerRowSink {
public:
    ~BaseDepuisLignes() override { liberer(); }

    bool begin(int width, int height) override {
        liberer();
        largeur_ = width;
        hauteur_ = height;
        octets_ = std::size_t(width) * std::size_t(height) * 3 * sizeof(uint16_t);
        if (octets_ == 0) return false;
        // Every sample is written by the render or row() before finir() reads it.
        rangees_ = static_cast<uint16_t*>(engine::pageAlignedAlloc(octets_, false));
        return true;
    }
    uint16_t* rowStorage(int y) override { return rangee(y); }
    void row(int y, const uint16_t* samples) override {
        uint16_t* o = rangee(y);
        if (samples != o) std::memcpy(o, samples, std::size_t(largeur_) * 3 * sizeof(uint16_t));
    }
    void abandon() override { liberer(); }

    // The float base of the rows received (toFloatRow's values); the 16-bit
    // rows go back to the engine's freed blocks, for the render's planes.
    engine::ImageF32 finir() {
        engine::ImageF32 base;
        if (rangees_ == nullptr) return base;
        base = engine::ImageF32::sansZeros(largeur_, hauteur_);
        const std::size_t n = std::size_t(largeur_) * 3;
        engine::parallelForRows(hauteur_, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) engine::toFloatRow(rangee(y), base.row(y), n);
        });
        liberer();
        return base;
    }

private:
    uint16_t* rangee(int y) const { return rangees_ + std::size_t(y) * std::size_t(largeur_) * 3; }
    void liberer() {
        engine::pageAlignedFree(rangees_, octets_);
        rangees_ = nullptr;
        octets_ = 0;
    }

    uint16_t* rangees_ = nullptr;
    std::size_t octets_ = 0;
    int largeur_ = 0, hauteur_ = 0;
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
                try {
                    out.base = lignes.finir();
                } catch (const std::bad_alloc&) {
                    erreur = "mémoire insuffisante pour l'image de travail";
                }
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
