/*
 * Turns one photo into several output files, or into an in-memory proof of a single recipe. A
 * batch runs in two passes: the first settles each recipe's settings, refusal and planned path and
 * works out what the source must provide, the second produces the results from one shared decode.
 * A proof decodes for itself, renders, encodes into a buffer and reads those bytes back, so the
 * picture returned carries the format's real losses. Both paths poll the same cancel token between
 * steps and report failure through an error text in the result.
 */
#include "export/recipes_export.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/color/color_transform.h"
#include "engine/color/soft_proof.h"
#include "engine/compute/diag_export.h"
#include "export/export_photo.h"
#include "export/metadata_embedding.h"
#include "export/output_names.h"
#include "export/output_render.h"
#include "export/source_decoding.h"

namespace vantorel::exporter {

namespace {

bool recetteAnnulee(const CancelToken* cancel) { return cancelRequested(cancel); }

// The proof's bytes in memory; once the token is raised, every read and write
// fails, which stops the image encoder or decoder at its next block.
class TamponEpreuveAnnulable : public QBuffer {
public:
    // Neither the byte array nor the token is owned; both must outlive the buffer.
    TamponEpreuveAnnulable(QByteArray* octets, const CancelToken* cancel) : QBuffer(octets), cancel_(cancel) {}

protected:
    // Returning -1 is QIODevice's error value, so the codec sees a failed device and gives up by
    // itself; callers then test the token to tell a cancellation from a real failure.
    qint64 readData(char* data, qint64 taille) override {
        return recetteAnnulee(cancel_) ? -1 : QBuffer::readData(data, taille);
    }
    qint64 writeData(const char* data, qint64 taille) override {
        return recetteAnnulee(cancel_) ? -1 : QBuffer::writeData(data, taille);
    }

private:
    const CancelToken* cancel_;
};

ExportResult recetteEchec(const QString& message) {
    ExportResult r;
    r.error = message;
    return r;
}

struct TravailRecette {
    ExportSettings settings;
    // Stays empty for a refused recipe, whose path is never computed.
    QString plannedPath;
    bool exists = false;
    QString refus;         // the recipe fails alone with this message
    bool mosaique = false;  // reads the RAW file itself
};

struct FormatEpreuve {
    const char* nom;
    QByteArray cle;
    // True when the recipe's quality setting is handed to the encoder.
    bool qualite;
};

// A format without its own case, such as DngLineaire or DngMosaique, is proofed as JPEG.
FormatEpreuve recetteFormatEpreuve(ExportSettings::Format f) {
    switch (f) {
        case ExportSettings::Tiff: return {"TIFF", "tiff", false};
        case ExportSettings::Png: return {"PNG", "png", false};
        case ExportSettings::WebP: return {"WebP", "webp", true};
        case ExportSettings::Avif: return {"AVIF", "avif", true};
        default: return {"JPEG", "jpeg", true};
    }
}

}  // namespace

namespace detail {

// Returns an empty string when the subfolder is accepted. Only a whole ".." component is refused:
// "a/../b" fails, while "a..b" and an empty subfolder pass.
QString refusSousDossier(const QString& sousDossier) {
    bool refuse = QDir::isAbsolutePath(sousDossier);
    for (const QString& partie : sousDossier.split(QLatin1Char('/')))
        if (partie == QLatin1String("..")) refuse = true;
    return refuse ? QStringLiteral("Sous-dossier de recette refusé : %1").arg(sousDossier) : QString();
}

}  // namespace detail

// Returns one result per recipe, in the order of the list, and an empty list for no recipes. A
// refused or failed recipe does not stop the ones after it.
QList<ExportResult> exportPhotoRecipes(const PhotoRecord& photo, const QList<ExportRecipe>& recipes,
                                       const QString& destinationRoot, bool overwrite, bool reprise,
                                       const CancelToken* cancel, const RappelEtape* stage) {
    QList<ExportResult> resultats;
    if (recipes.isEmpty()) return resultats;
    resultats.reserve(recipes.size());
    const diag::PorteePhoto portee(photo.file_name.empty() ? photo.file_path : photo.file_name);

    std::vector<TravailRecette> travaux;
    travaux.reserve(std::size_t(recipes.size()));
    bool decodeVoulu = false, metadonneesVoulues = false;
    int rendus = 0;  // the recipes that render the decoded source
    // Becomes false as soon as one rendered recipe cannot work from the float base; it only counts
    // when exactly one recipe is rendered.
    bool baseSuffit = true;
    for (const ExportRecipe& recette : recipes) {
        TravailRecette t;
        t.settings = recette.settings;
        // The copy describes a single output, so it must not carry a nested recipe list.
        t.settings.recipes.clear();
        t.settings.overwrite = overwrite;
        t.settings.reprise = reprise;
        t.settings.destinationDir =
            recette.subfolder.isEmpty() ? destinationRoot : QDir(destinationRoot).filePath(recette.subfolder);
        t.refus = detail::refusSousDossier(recette.subfolder);
        // The first refusal found is kept, and the later checks are skipped so they cannot
        // overwrite its message.
        if (t.refus.isEmpty()) t.refus = detail::refusSuffixe(t.settings.suffix);
        if (t.refus.isEmpty()) t.refus = detail::refusFormat(t.settings.format);
        t.mosaique = t.settings.format == ExportSettings::DngMosaique;
        if (t.refus.isEmpty()) {
            t.plannedPath = plannedOutputPath(photo, t.settings);
            // A file already present is skipped only when resuming without overwrite; with
            // overwrite set, the recipe is rendered again.
            t.exists = !overwrite && reprise && !t.settings.destinationDir.isEmpty() &&
                       QFileInfo::exists(t.plannedPath);
        }
        // Only recipes that need decoded pixels count here. With four recipes, one refused, one
        // already exported, one DngMosaique and one TIFF, rendus ends at 1 and the source is
        // decoded for the TIFF alone; without the TIFF nothing is decoded.
        if (t.refus.isEmpty() && !t.exists && !t.mosaique) {
            decodeVoulu = true;
            ++rendus;
            baseSuffit = baseSuffit && detail::baseSuffit(t.settings);
            if (t.settings.metadata != 0 && t.settings.format != ExportSettings::DngLineaire)
                metadonneesVoulues = true;
        }
        travaux.push_back(std::move(t));
    }

    // Built before the decode starts and kept alive until the function returns, so it spans every
    // export below.
    const detail::LectureAnticipeeMetadonnees lecture(photo.file_path,
                                                     metadonneesVoulues && decodeVoulu && !recetteAnnulee(cancel));
    detail::DecodedSource source;
    // A source rendered once may be a RAW file's float base, taken over by
    // that render: no 16-bit image.
    if (decodeVoulu && !recetteAnnulee(cancel))
        source = detail::decodeAndParse(photo, cancel, rendus == 1 && baseSuffit);
    // Evaluated once, before the loop, because the loop may move the base out of the source.
    const bool utilisable = detail::sourceUtilisable(source);

    // The token is tested before each recipe: results already obtained stay, and each remaining
    // recipe gets a cancelled entry, so the list keeps its full length.
    for (const TravailRecette& t : travaux) {
        if (recetteAnnulee(cancel)) {
            resultats.append(recetteEchec(QStringLiteral("Export annulé.")));
        } else if (!t.refus.isEmpty()) {
            resultats.append(recetteEchec(t.refus));
        } else if (t.exists) {
            ExportResult r;
            r.ok = true;
            r.skipped = true;
            r.outputPath = t.plannedPath;
            resultats.append(r);
        } else if (t.mosaique) {
            resultats.append(
                detail::exportRendered(photo, t.settings, ImageBuffer(), engine::DevelopParams(), cancel, stage));
        } else if (utilisable && !source.image) {
            // Moving the base out is sound only because it is requested for a single rendered
            // recipe; a second one would find it emptied. Any change to the counting in the first
            // pass must keep this true.
            resultats.append(detail::exportRendered(photo, t.settings,
                                                    detail::BaseRendu{std::move(source.base), source.baseState},
                                                    source.params, cancel, stage));
        } else if (utilisable) {
            resultats.append(detail::exportRendered(photo, t.settings, *source.image, source.params, cancel, stage));
        } else {
            resultats.append(recetteEchec(source.error.isEmpty() ? QStringLiteral("Décodage impossible.") : source.error));
        }
    }
    return resultats;
}

// The result's ok flag is set only at the very end, so each early return leaves an error text
// instead.
RecipeProof proofRecipe(const PhotoRecord& photo, const ExportRecipe& recipe, const CancelToken* cancel) {
    RecipeProof p;
    const FormatEpreuve format = recetteFormatEpreuve(recipe.settings.format);
    p.formatName = QString::fromLatin1(format.nom);

    const detail::DecodedSource source = detail::decodeAndParse(photo, cancel);
    if (!detail::imageSourceUtilisable(source.image)) {
        p.error = source.error.isEmpty() ? QStringLiteral("Décodage impossible pour l'épreuve.") : source.error;
        return p;
    }
    if (recetteAnnulee(cancel)) {
        p.error = QStringLiteral("Épreuve annulée.");
        return p;
    }
    ExportSettings s = recipe.settings;
    s.recipes.clear();
    QString erreur;
    QImage image = detail::renderToOutputImage(photo, s, *source.image, source.params, cancel, &erreur, nullptr,
                                               nullptr, nullptr);
    if (image.isNull()) {
        p.error = erreur.isEmpty() ? QStringLiteral("Rendu d'épreuve impossible.") : erreur;
        return p;
    }
    p.width = image.width();
    p.height = image.height();
    // Applied before encoding so the resolution is part of the encoded bytes; a value below 1
    // leaves the image's own.
    if (s.resolutionPpp >= 1) detail::poserResolution(image, s.resolutionPpp);
    if (recetteAnnulee(cancel)) {
        p.error = QStringLiteral("Épreuve annulée.");
        return p;
    }
    if (!detail::ecrivainDisponible(format.cle)) {
        p.error = QStringLiteral("Format %1 non disponible dans cette installation (plugin d'image manquant).")
                      .arg(p.formatName);
        return p;
    }
    QByteArray octets;
    {
        // The inner scope destroys the writer and its buffer before the byte array is measured and
        // reopened for reading.
        TamponEpreuveAnnulable tampon(&octets, cancel);
        tampon.open(QIODevice::WriteOnly);
        QImageWriter ecrivain(&tampon, format.cle);
        // Keeps the quality within 1 to 100: 0 becomes 1 and 140 becomes 100.
        if (format.qualite) ecrivain.setQuality(std::clamp(s.quality, 1, 100));
        if (!ecrivain.write(image)) {
            if (recetteAnnulee(cancel)) {
                p.error = QStringLiteral("Épreuve annulée.");
                return p;
            }
            p.error = QStringLiteral("Encodage d'épreuve impossible : %1").arg(ecrivain.errorString());
            return p;
        }
    }
    p.encodedBytes = octets.size();
    if (recetteAnnulee(cancel)) {
        p.error = QStringLiteral("Épreuve annulée.");
        return p;
    }
    TamponEpreuveAnnulable lecture(&octets, cancel);
    lecture.open(QIODevice::ReadOnly);
    QImageReader lecteur(&lecture, format.cle);
    p.image = lecteur.read();
    // A token raised during the read can leave a partial picture, so it is dropped rather than
    // returned with the error.
    if (recetteAnnulee(cancel)) {
        p.image = QImage();
        p.error = QStringLiteral("Épreuve annulée.");
        return p;
    }
    if (p.image.isNull()) {
        p.error = QStringLiteral("Relecture de l'épreuve impossible.");
        return p;
    }

    // With this profile setting the output uses the ICC file named in fichierIcc. If Qt can
    // interpret it, the image is left as read; otherwise it is converted to sRGB here, or shown
    // unconverted with a note. A failed conversion does not fail the proof.
    if (s.profile == 4) {
        const QString nonConverti =
            QStringLiteral("Aperçu non converti") + QChar(0x00A0) +
            QStringLiteral(": ce profil ne se convertit pas vers l'écran, les couleurs affichées sont les valeurs du "
                           "fichier.");
        std::string texte;
        const auto profil = ColorTransform::lireProfilSortie(QFile::encodeName(s.fichierIcc).toStdString(), &texte);
        const QByteArray octetsProfil =
            profil ? QByteArray(reinterpret_cast<const char*>(profil->octets.data()), qsizetype(profil->octets.size()))
                   : QByteArray();
        if (!profil) {
            p.displayConversion = 2;
            p.displayNote = nonConverti;
        } else if (!QColorSpace::fromIccProfile(octetsProfil).isValid()) {
            // More than 32 bits per pixel means 16-bit channels, as in a 64-bit RGBA image, and
            // the conversion then keeps that depth; a 32-bit image is converted at 8 bits.
            const bool seize = p.image.depth() > 32;
            const auto intention = s.intentionRendu == 1 ? ColorTransform::RelativeCompensee : ColorTransform::Perceptuelle;
            std::string raison;
            const ImageRgb sortie =
                ColorTransform::convertirVersProfil(detail::versImageRgb(p.image), profil->octets,
                                                    EpreuvageEcran::profilPredefini(EpreuvageEcran::Srgb),
                                                    intention, seize ? 16 : 8, &raison);
            if (sortie.isNull()) {
                p.displayConversion = 2;
                p.displayNote = nonConverti;
            } else {
                QImage converti = detail::depuisImageRgb(sortie);
                // The pixel values are now sRGB, so the image must be tagged as such for a
                // colour-managed display to read them correctly.
                converti.setColorSpace(QColorSpace(QColorSpace::SRgb));
                p.image = std::move(converti);
                p.displayConversion = 1;
                p.displayNote = QStringLiteral("Aperçu converti par Ardelune");
            }
        }
    }
    p.ok = true;
    return p;
}

}  // namespace vantorel::exporter
