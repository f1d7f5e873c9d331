/*
 * Writes a photo as a DNG in one of two ways: a copy of the sensor data, or a 16-bit render turned
 * back into linear RGB. ecrireSortieDng runs both, with exifDng supplying the identity and capture
 * tags. For the linear form, tableLinearisation undoes the output space's transfer curve and
 * dngEspace gives the primaries for the colour matrix, so both must be asked for the same profile
 * number. The file name is reserved only once the pixels or sensor data are ready, then the file
 * is written through the reservation's descriptor and finalised.
 */
#include "export/dng_output.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "engine/decode/raw/camera_data.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/compute/colour.h"
#include "engine/compute/diag_export.h"
#include "engine/model/develop_json.h"
#include "export/metadata_embedding.h"
#include "export/output_names.h"
#include "export/output_render.h"
#include "export/output_size.h"
#include "merge/dng_ecriture.h"
#include "metadata/embedding.h"

namespace vantorel::exporter::detail {

namespace {

bool dngAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

ExportResult dngEchec(const QString& message, const QString& warnings = {}) {
    ExportResult r;
    r.error = message;
    r.warnings = warnings;
    return r;
}

ExportResult dngAnnulation() { return dngEchec(QStringLiteral("Export annulé.")); }

QString dngUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Primaries and white (x, y) of the four output spaces.
struct EspaceDng {
    double rouge[2], vert[2], bleu[2], blanc[2];
};
// The ProPhoto entry (3) has its own D50 white, while the other spaces share D65. The matrix is
// built from this white, so primaries and white have to be changed together.
EspaceDng dngEspace(int32_t profile) {
    constexpr double d65[2] = {0.3127, 0.3290};
    switch (profile) {
        case 1: return {{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}, {d65[0], d65[1]}};
        case 2: return {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, {d65[0], d65[1]}};
        case 3: return {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, {0.3457, 0.3585}};
        default: return {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {d65[0], d65[1]}};
    }
}

// True when the RAW file's own EXIF gives the value as 0, that is unknown:
// LibRaw then derives 1 s and f/1.0 from the APEX values, which are 0 too.
bool dngInconnuDansLaSource(const Exiv2::ExifData& exif, const char* photo, const char* image) {
    // Exiv2 reports bad keys and values by throwing. A throw counts as "not unknown", so the
    // caller keeps the value it already has.
    try {
        // The first of the two tags that is present with a value decides alone. With a Photo tag
        // of 1/200, an Image tag of 0/1 is not looked at.
        for (const char* cle : {photo, image}) {
            const auto it = exif.findKey(Exiv2::ExifKey(cle));
            if (it == exif.end() || it->count() == 0) continue;
            const Exiv2::Rational r = it->toRational(0);
            // A zero denominator counts as unknown too: 0/1 and 0/0 both give true, 1/200 gives
            // false.
            return r.first == 0 || r.second == 0;
        }
    } catch (const std::exception&) {
    }
    return false;
}

// Leaves out the capture values that the RAW file itself records as 0.
void dngOublierInconnus(const std::string& chemin, double& pose, double& ouverture, double& focale, double& iso) {
    const auto source = metadata::readOriginalMetadata(chemin, nullptr);
    if (!source) return;
    // Held while the EXIF data is searched and converted below, as several exports may use Exiv2
    // on different threads. It is taken after readOriginalMetadata has returned.
    auto verrou = metadata::lockExiv2();
    const Exiv2::ExifData& x = source->exif;
    if (dngInconnuDansLaSource(x, "Exif.Photo.ExposureTime", "Exif.Image.ExposureTime")) pose = 0;
    if (dngInconnuDansLaSource(x, "Exif.Photo.FNumber", "Exif.Image.FNumber")) ouverture = 0;
    if (dngInconnuDansLaSource(x, "Exif.Photo.FocalLength", "Exif.Image.FocalLength")) focale = 0;
    if (dngInconnuDansLaSource(x, "Exif.Photo.ISOSpeedRatings", "Exif.Image.ISOSpeedRatings")) iso = 0;
}

// True when the develop settings ask for something the sensor copy leaves
// out: a record other than the defaults (an unreadable text counts).
bool dngReglagesDemandes(const std::string& json) {
    engine::DevelopParams p;
    if (!engine::fromCatalogJson(json, &p, nullptr)) return true;
    return !(p == engine::DevelopParams());
}

}  // namespace

merge::DngExif exifDng(const PhotoRecord& photo, const ExportSettings& s, bool generative) {
    std::string marque = photo.camera_make, modele = photo.camera_model, objectif = photo.lens;
    double iso = photo.iso, ouverture = photo.aperture, pose = photo.shutter, focale = photo.focal_len;
    std::string date = photo.captured_at;
    if (RawDecoder::isRawFile(photo.file_path)) {
        if (const auto brut = RawDecoder::readMetadata(photo.file_path, nullptr)) {
            marque = brut->make;
            modele = brut->model;
            objectif = brut->lens;
            iso = brut->iso;
            ouverture = brut->aperture;
            pose = brut->shutter;
            focale = brut->focalLength;
            date = brut->captureTime;
            dngOublierInconnus(photo.file_path, pose, ouverture, focale, iso);
        }
    }
    merge::DngExif e;
    e.marque = marque;
    e.modele = modele;
    e.avecMetadonnees = s.metadata != 0;
    e.objectif = objectif;
    e.tempsPose = pose;
    e.ouverture = ouverture;
    e.focale = focale;
    // The clamp comes before the rounding so that a huge value from a file ends at the limit of
    // int32_t instead of overflowing in the cast.
    e.iso = static_cast<int32_t>(std::lround(std::clamp(iso, -2147483648.0, 2147483647.0)));
    // The length test protects the fixed positions 4, 7 and 10. A shorter or empty date leaves
    // dateOriginale unset, and anything after the seconds, such as a fraction or a zone, is cut
    // off.
    if (date.size() >= 19) {
        e.dateOriginale = date.substr(0, 19);
        e.dateOriginale[4] = ':';
        e.dateOriginale[7] = ':';
        e.dateOriginale[10] = ' ';
    }
    e.auteur = !photo.creator.empty() ? photo.creator.str() : s.auteur.toStdString();
    e.droitAuteur = !photo.copyright.empty() ? photo.copyright.str() : s.copyright.toStdString();
    if (generative) e.typeSource = kSourceGenerative;
    return e;
}

// Covers each possible 16-bit sample, so the caller decodes a pixel with three lookups and no
// bounds check. The curve is taken from the QColorSpace of the profile, not from the number
// itself, which keeps the table in step with the space espaceNommeDeSortie returns.
std::vector<uint16_t> tableLinearisation(int32_t profile) {
    const QColorSpace espace = espaceNommeDeSortie(profile);
    std::vector<uint16_t> table(65536);
    const auto ranger = [&](int i, double lineaire) {
        table[std::size_t(i)] = uint16_t(std::clamp(std::lround(lineaire * 65535.0), 0L, 65535L));
    };
    switch (espace.transferFunction()) {
        case QColorSpace::TransferFunction::Linear:
            for (int i = 0; i < 65536; ++i) table[std::size_t(i)] = uint16_t(i);
            break;
        case QColorSpace::TransferFunction::Gamma: {
            const double g = espace.gamma();
            // With a gamma of 2, for instance, i = 32768 gives about 0.25 and is stored as 16384;
            // 0 and 65535 map to themselves.
            for (int i = 0; i < 65536; ++i) ranger(i, std::pow(i / 65535.0, g));
            break;
        }
        case QColorSpace::TransferFunction::SRgb:
            for (int i = 0; i < 65536; ++i) {
                const double v = i / 65535.0;
                ranger(i, engine::couleur::decodeSrgb(v));
            }
            break;
        case QColorSpace::TransferFunction::ProPhotoRgb:
            for (int i = 0; i < 65536; ++i) {
                const double v = i / 65535.0;
                // The two branches meet at 0.03125 (1/32): both 1/32 divided by 16 and 1/32 to the
                // power 1.8 give 1/512. Samples up to 2047 take the straight part; 2047 and 2048
                // both become 128.
                ranger(i, v < 0.03125 ? v / 16.0 : std::pow(v, 1.8));
            }
            break;
        default: {
            // For other curves Qt converts from the space to its own linear version. The primaries
            // stay the same, so a grey remains grey and the red channel alone gives the curve.
            const QColorTransform t =
                espace.transformationToColorSpace(espace.withTransferFunction(QColorSpace::TransferFunction::Linear));
            for (int i = 0; i < 65536; ++i)
                table[std::size_t(i)] = t.map(QRgba64::fromRgba64(quint16(i), quint16(i), quint16(i), 65535)).red();
            break;
        }
    }
    return table;
}

ExportResult ecrireSortieDng(const PhotoRecord& photo, const ExportSettings& s, const ImageBuffer& source,
                             const engine::DevelopParams& params, const QDir& destination,
                             const CancelToken* cancel, const RappelEtape* stage) {
    const QString nomPhoto = dngUtf8(photo.file_name.empty() ? photo.file_path : photo.file_name);
    const bool mosaique = s.format == ExportSettings::DngMosaique;
    const merge::DngExif exif = exifDng(photo, s, !mosaique && !params.genFills.empty());
    QString warnings;

    // Just one of the two forms is filled, according to mosaique, and the write at the end picks
    // its writer by the same flag. That is why capteur can be dereferenced there without another
    // test.
    std::optional<DonneesCapteur> capteur;
    merge::DngLineaire lineaire;
    // Declared outside the branch because lineaire.pixels16 points into it until ecrireDngLineaire
    // has run. It must not be resized after that pointer is taken.
    std::vector<uint16_t> echantillons;
    if (mosaique) {
        if (!RawDecoder::isRawFile(photo.file_path))
            return dngEchec(
                QStringLiteral("Le DNG mosaïque se fait depuis un fichier RAW\u00a0: %1 n'en est pas un.").arg(nomPhoto));
        signalerEtape(stage, Etape::Rendu);
        std::string raison;
        capteur = lireDonneesCapteur(photo.file_path, &raison);
        if (!capteur)
            return dngEchec(QStringLiteral("DNG mosaïque impossible pour %1. %2").arg(nomPhoto, dngUtf8(raison)));
        if (dngAnnule(cancel)) return dngAnnulation();
        // Looks at the record's stored settings and not at params, which photoUnique passes as
        // plain defaults for this format. The export goes on with a warning.
        if (dngReglagesDemandes(photo.develop_params))
            ajouterAvertissement(warnings, QStringLiteral("%1\u00a0: réglages de développement non appliqués, le DNG "
                                                          "mosaïque recopie les données du capteur.")
                                               .arg(nomPhoto));
        // w and h only receive the target size. The result that matters is whether any of these
        // options asks for something the sensor copy cannot carry.
        int w = 0, h = 0;
        const bool options = tailleCibleExport(capteur->largeur, capteur->hauteur, s, w, h) ||
                             s.outputSharpening > 0 || !s.watermarkText.isEmpty() || !s.watermarkImage.isEmpty() ||
                             s.borderWidth > 0 || s.agrandissementIA != 0;
        if (options)
            ajouterAvertissement(warnings, QStringLiteral("%1\u00a0: taille, netteté, filigrane et agrandissement ne "
                                                          "s'appliquent pas au DNG mosaïque.")
                                               .arg(nomPhoto));
    } else {
        // Profile 4 takes its colours from an ICC file, for which dngEspace has no primaries. The
        // refusal comes before the costly render.
        if (s.profile == 4)
            return dngEchec(QStringLiteral("Le DNG linéaire se déclare dans l'un des quatre profils prédéfinis (sRVB, "
                                           "Display P3, Adobe RVB, ProPhoto RVB)\u00a0: choisissez l'un d'eux."));
        // The render is asked for as a 16-bit TIFF without gain map, whatever the caller's depth,
        // to get a full-precision picture. The copy leaves the caller's settings untouched.
        ExportSettings copie = s;
        copie.format = ExportSettings::Tiff;
        copie.depth = 16;
        copie.hdrGainMap = false;
        QString erreur, notes;
        QImage image = renderToOutputImage(photo, copie, source, params, cancel, &erreur, nullptr, &notes, stage);
        if (image.isNull()) {
            if (dngAnnule(cancel)) return dngAnnulation();
            return dngEchec(erreur.isEmpty() ? QStringLiteral("Rendu impossible.") : erreur);
        }
        ajouterAvertissement(warnings, notes);
        // The loop below relies on four 16-bit samples per pixel. It reads pixel 2 at 8, 9 and 10,
        // writes it at 6, 7 and 8, and drops the fourth sample.
        if (image.format() != QImage::Format_RGBX64) image = image.convertToFormat(QImage::Format_RGBX64);
        const std::vector<uint16_t> table = tableLinearisation(s.profile);
        const std::size_t w = std::size_t(image.width());
        echantillons.resize(w * std::size_t(image.height()) * 3);
        for (int y = 0; y < image.height(); ++y) {
            const auto* src = reinterpret_cast<const quint16*>(image.constScanLine(y));
            uint16_t* dst = echantillons.data() + w * 3 * std::size_t(y);
            for (std::size_t x = 0; x < w; ++x) {
                dst[3 * x] = table[src[4 * x]];
                dst[3 * x + 1] = table[src[4 * x + 1]];
                dst[3 * x + 2] = table[src[4 * x + 2]];
            }
        }
        lineaire.largeur = image.width();
        lineaire.hauteur = image.height();
        lineaire.pixels16 = echantillons.data();
        const EspaceDng e = dngEspace(s.profile);
        std::string raisonMatrice;
        if (!merge::matriceXyzD65VersRgb(e.rouge, e.vert, e.bleu, e.blanc, lineaire.matrice, &raisonMatrice))
            return dngEchec(QStringLiteral("Échec de l'écriture du fichier : %1").arg(QString::fromStdString(raisonMatrice)));
        // In TIFF terms, rows from the top and columns from the left, so a reader applies no
        // rotation to the rendered pixels.
        lineaire.orientation = 1;
        lineaire.modeleUnique = "Ardelune Linear DNG";
        lineaire.logiciel = "Ardelune Studio";
    }

    // Writing, under the export's naming rule.
    const QString base = QFileInfo(nomPhoto).completeBaseName();
    // Last look at the cancel token: from the reservation on, the file is written to its end.
    if (dngAnnule(cancel)) return dngAnnulation();
    QString raison;
    std::optional<NomReserve> nom =
        NomReserve::reserver(destination, base, s.suffix, QStringLiteral("dng"), s.overwrite, &raison);
    if (!nom)
        return dngEchec(QStringLiteral("Échec de l'écriture du fichier\u00a0: %1 (%2)")
                            .arg(cheminDeSortie(destination, base, s.suffix, QStringLiteral("dng"), s.overwrite), raison),
                        warnings);
    signalerEtape(stage, Etape::Ecriture);
    std::string erreur;
    bool ecrit = false;
    {
        diag::ChronoEtape chrono("encodage_ecriture_fichier");
        // Through the descriptor that created the temporary file, never its name.
        ecrit = mosaique ? merge::ecrireDngMosaique(nom->descripteur(), *capteur, exif, &erreur)
                         : merge::ecrireDngLineaire(nom->descripteur(), lineaire, exif, &erreur);
    }
    if (!ecrit) {
        nom->abandonner();
        return dngEchec(QStringLiteral("Échec de l'écriture du fichier\u00a0: %1 (%2)").arg(nom->chemin(), dngUtf8(erreur)),
                        warnings);
    }
    QString final;
    // The path reported to the caller is the one finaliser hands back, not one computed here
    // beforehand.
    if (QString pourquoi; !nom->finaliser(&final, &pourquoi))
        return dngEchec(
            QStringLiteral("Impossible de finaliser le fichier exporté\u00a0: %1 (%2)").arg(nom->chemin(), pourquoi), warnings);
    ExportResult r;
    r.ok = true;
    r.outputPath = final;
    r.warnings = warnings;
    return r;
}

}  // namespace vantorel::exporter::detail
