/*
 * Takes a photo from its record to a finished file, or to one file per recipe. exportPhoto either
 * gathers the results of the recipes or runs photoUnique, which decodes and calls exportRendered.
 * Both overloads of that meet in exportRenduDe, where the destination is checked, DNG formats
 * branch off and the picture is rendered. ecrireSortie then reserves a name, encodes into a
 * temporary file, edits metadata, ICC profile and gain map there, and finalises it last. Checks on
 * resume, suffix and format are repeated along the path because later steps can also be entered
 * directly.
 */
#include "export/export_photo.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QColorSpace>
#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/decode/png_writer.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "engine/compute/diag_export.h"
#include "engine/compute/row_pool.h"
#include "export/assemblage_octets.h"
#include "export/dng_output.h"
#include "export/gain_map.h"
#include "export/icc_embedding.h"
#include "export/metadata_embedding.h"
#include "export/output_names.h"
#include "export/output_render.h"
#include "export/recipes_export.h"
#include "export/source_decoding.h"
#include "export/tiff_writer.h"
#include "export/watermark_frame.h"
#include "engine/color/color_transform.h"

namespace vantorel::exporter {

namespace {

bool photoAnnule(const CancelToken* cancel) { return cancelRequested(cancel); }

ExportResult photoEchec(const QString& message, const QString& warnings = {}) {
    ExportResult r;
    r.error = message;
    r.warnings = warnings;
    return r;
}

ExportResult photoAnnulation() { return photoEchec(QStringLiteral("Export annulé.")); }

ExportResult photoSautee(const QString& chemin) {
    ExportResult r;
    r.ok = true;
    r.skipped = true;
    r.outputPath = chemin;
    return r;
}

QString photoUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A decimal number with a no-break space between groups of three digits.
QString photoGroupes(long long n) {
    QString chiffres = QString::number(n < 0 ? -n : n);
    // Inserting from the right keeps the positions still to come valid: 1234567 is split at 4,
    // then at 1. Stopping at i > 0 keeps 123 from getting a leading space.
    for (qsizetype i = chiffres.size() - 3; i > 0; i -= 3) chiffres.insert(i, QChar(0x00A0));
    return n < 0 ? QStringLiteral("-") + chiffres : chiffres;
}

// A PNG of the picture through the engine's parallel encoder, with what
// Qt's writer would put in it: 8 or 16 bits, alpha when the picture has
// it, the embedded profile and the resolution, written through `fd`. False
// with the reason. A 16-bit RGB picture that this object alone holds is
// packed to three samples a pixel in place, each row at the start of its
// own: no second picture is made, and its pixels are spent afterwards (its
// size and metadata stay).
bool photoEcrirePng(QImage& image, int fd, QString* raison) {
    // Grayscale16 has a depth of only 16, so the depth test alone would take it for an 8-bit
    // picture.
    const bool seize = image.depth() > 32 || image.format() == QImage::Format_Grayscale16;
    const bool gris = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16;
    const bool alpha = image.hasAlphaChannel();
    const int canaux = gris ? 1 : (alpha ? 4 : 3);
    QImage source;
    const void* donnees = nullptr;
    std::size_t pas = 0;
    std::vector<uint16_t> rgb16;
    // The in-place path needs sole ownership: on shared pixels, bits() would first make the full
    // copy this path is there to avoid. Other pictures take the converting branch and keep their
    // pixels.
    if (seize && !gris && !alpha && image.format() == QImage::Format_RGBX64 && image.isDetached()) {
        const std::size_t w = std::size_t(image.width());
        uchar* bits = image.bits();
        const qsizetype ligne = image.bytesPerLine();
        // Runs the packing under a null cancel token. A pass stopped halfway would leave packed
        // and unpacked rows side by side in the same picture.
        const engine::ScopedRowCancel sansAnnulation(nullptr);
        engine::parallelForRows(image.height(), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                auto* p = reinterpret_cast<uint16_t*>(bits + ligne * y);
                // Must go from left to right. Writes stay at or behind reads: pixel 2 is read at 8
                // to 10 and written at 6 to 8, while pixel 3 still waits at 12.
                for (std::size_t x = 0; x < w; ++x) {
                    const uint16_t r = p[4 * x], g = p[4 * x + 1], b = p[4 * x + 2];
                    p[3 * x] = r;
                    p[3 * x + 1] = g;
                    p[3 * x + 2] = b;
                }
            }
        });
        // Shares the pixels, so the size and resolution read from source below cost no copy. The
        // stride stays that of the four-sample rows, since each packed row still begins where its
        // old one did.
        source = image;
        donnees = image.constBits();
        pas = std::size_t(ligne);
    } else {
        if (gris)
            source = image.convertToFormat(seize ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        else if (seize)
            source = image.convertToFormat(alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
        else
            source = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        donnees = source.constBits();
        pas = std::size_t(source.bytesPerLine());
        // 16-bit RGB without alpha: the padding channel of RGBX64 dropped.
        if (seize && !gris && !alpha) {
            // Rows go into rgb16 without padding, w * 3 samples apart, unlike the QImage rows they
            // come from. The stride is set to 0 to go with that.
            const std::size_t w = std::size_t(source.width());
            rgb16.resize(w * 3 * std::size_t(source.height()));
            for (int y = 0; y < source.height(); ++y) {
                const auto* l = reinterpret_cast<const uint16_t*>(source.constScanLine(y));
                uint16_t* o = rgb16.data() + std::size_t(y) * w * 3;
                for (std::size_t x = 0; x < w; ++x) std::copy_n(l + 4 * x, 3, o + 3 * x);
            }
            donnees = rgb16.data();
            pas = 0;
        }
    }
    engine::PngOptions options;
    options.dotsPerMeterX = source.dotsPerMeterX();
    options.dotsPerMeterY = source.dotsPerMeterY();
    // Read from image and not from source, so the embedded profile does not depend on the
    // conversions above. Without a valid colour space the PNG carries no profile.
    if (image.colorSpace().isValid()) {
        const QByteArray icc = image.colorSpace().iccProfile();
        options.iccProfile.assign(icc.begin(), icc.end());
    }
    std::string erreur;
    const std::vector<uint8_t> png =
        engine::encodePng({donnees, source.width(), source.height(), canaux, seize ? 16 : 8, pas}, options, &erreur);
    // An empty result is the encoder's sign of failure, with the reason in erreur.
    if (png.empty()) {
        *raison = photoUtf8(erreur);
        return false;
    }
    // Cleared because ecrireMorceaux can also fail on a write of 0 bytes, which sets no errno. EIO
    // is then reported instead of an older, unrelated error.
    errno = 0;
    if (!detail::ecrireMorceaux(fd, {std::string_view(reinterpret_cast<const char*>(png.data()), png.size())})) {
        *raison = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

// A random-access device over a string, for a writer whose file takes its
// metadata before it reaches the disk.
class PhotoTamponChaine final : public QIODevice {
public:
    // Keeps a reference: the string must outlive the device, and the caller finds the written
    // bytes in it directly.
    explicit PhotoTamponChaine(std::string& octets) : octets_(octets) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(octets_.size()); }

protected:
    qint64 readData(char* data, qint64 taille) override {
        const std::size_t p = std::size_t(pos());
        // At or past the end, a real request gets -1, the end-of-data answer of a random-access
        // QIODevice, while a request for 0 bytes gets 0.
        if (p >= octets_.size()) return taille > 0 ? -1 : 0;
        const std::size_t n = std::min(std::size_t(taille), octets_.size() - p);
        std::memcpy(data, octets_.data() + p, n);
        return qint64(n);
    }
    qint64 writeData(const char* data, qint64 taille) override {
        const std::size_t p = std::size_t(pos()), n = std::size_t(taille);
        // Grows the string only when the write passes its end, so a writer may go back and patch
        // earlier bytes without cutting what follows. Writing 4 bytes at position 20 over a
        // 10-byte string makes it 24 long, with zeros from 10 to 19.
        if (octets_.size() < p + n) octets_.resize(p + n);
        std::memcpy(octets_.data() + p, data, n);
        return taille;
    }

private:
    std::string& octets_;
};

// The single export of the settings (no recipes), as exportPhoto runs it.
ExportResult photoUnique(const PhotoRecord& photo, const ExportSettings& s, const CancelToken* cancel,
                         const RappelEtape* stage) {
    if (photoAnnule(cancel)) return photoAnnulation();
    if (s.destinationDir.isEmpty()) return photoEchec(QStringLiteral("Aucun dossier de destination n'a été indiqué."));
    // A file already at the planned path counts as done when resuming. Overwrite wins over resume,
    // since the existing file is then meant to be replaced.
    if (s.reprise && !s.overwrite) {
        const QString prevu = plannedOutputPath(photo, s);
        if (QFileInfo::exists(prevu)) return photoSautee(prevu);
    }
    // Refusals that need no picture come before the decode.
    if (const QString refus = detail::refusSuffixe(s.suffix); !refus.isEmpty()) return photoEchec(refus);
    if (const QString refus = detail::refusFormat(s.format); !refus.isEmpty()) return photoEchec(refus);
    // Nothing is decoded here: the mosaic writer reads the RAW file itself, so an empty buffer and
    // default parameters are enough.
    if (s.format == ExportSettings::DngMosaique) {
        const ImageBuffer vide;
        return detail::exportRendered(photo, s, vide, engine::DevelopParams(), cancel, stage);
    }
    // Has to be a named local. As a temporary it would be destroyed at the end of this statement,
    // before the decode begins; like this it lives until the export returns.
    const detail::LectureAnticipeeMetadonnees lecture(photo.file_path, s.metadata != 0);
    // One render: a RAW file's rows may become its float base, with no
    // 16-bit image.
    detail::DecodedSource source = detail::decodeAndParse(photo, cancel, detail::baseSuffit(s));
    // The cancel token is looked at first, so that a decode stopped by the user is reported as
    // cancelled and not as a decoding error.
    if (!detail::sourceUtilisable(source)) {
        if (photoAnnule(cancel)) return photoAnnulation();
        return photoEchec(source.error);
    }
    // No image means the decode gave only the float base, which baseSuffit allowed for these
    // settings. The base is moved, as nothing here needs it afterwards.
    if (!source.image)
        return detail::exportRendered(photo, s, detail::BaseRendu{std::move(source.base), source.baseState},
                                      source.params, cancel, stage);
    return detail::exportRendered(photo, s, *source.image, source.params, cancel, stage);
}

}  // namespace

ExportResult exportPhoto(const PhotoRecord& photo, const ExportSettings& s, const CancelToken* cancel,
                         const RappelEtape* stage) {
    const diag::PorteePhoto portee(photo.file_name.empty() ? photo.file_path : photo.file_name);
    // Asked before the export starts, and kept for the note added to the warnings at the end. A
    // record without a path skips the lookup.
    const std::optional<proxy::EnteteProxy> apercu =
        photo.file_path.empty() ? std::nullopt : proxy::apercuPourOriginalAbsent(photo.file_path);

    ExportResult r;
    if (!s.recipes.empty()) {
        const QList<ExportRecipe> recettes(s.recipes.begin(), s.recipes.end());
        const QList<ExportResult> resultats =
            exportPhotoRecipes(photo, recettes, s.destinationDir, s.overwrite, s.reprise, cancel, stage);
        r.ok = true;
        // Starts false for an empty result list, so that running no recipe is not reported as
        // everything skipped. One written or failed recipe clears it.
        bool toutesSautees = !resultats.isEmpty();
        bool ecriteVue = false;
        QStringList erreurs;
        for (const ExportResult& un : resultats) {
            if (un.ok && un.skipped) {
                // A skipped file's path is provisional. With skipped A, then written B and C,
                // outputPath goes from A to B and stays there; A remains only if no recipe writes
                // a file.
                if (r.outputPath.isEmpty()) r.outputPath = un.outputPath;
            } else if (un.ok) {
                toutesSautees = false;
                if (!ecriteVue) r.outputPath = un.outputPath;
                ecriteVue = true;
            } else {
                // One failed recipe fails the whole result, though other files may have been
                // written. outputPath can therefore be set while ok is false.
                r.ok = false;
                toutesSautees = false;
                if (!un.error.isEmpty()) erreurs << un.error;
            }
            detail::ajouterAvertissement(r.warnings, un.warnings);
        }
        if (!r.ok) r.error = erreurs.join(QStringLiteral(" | "));
        r.skipped = toutesSautees;
    } else {
        r = photoUnique(photo, s, cancel, stage);
    }

    // Only a file written in this run gets the note, and it goes ahead of the other warnings. A
    // skipped file may come from an earlier export made with the original at hand.
    if (apercu && r.ok && !r.skipped) {
        const QString note =
            detail::noteOriginalAbsent(apercu->largeur, apercu->hauteur, apercu->largeurOrigine, apercu->hauteurOrigine);
        r.warnings = r.warnings.isEmpty() ? note : note + QStringLiteral(" | ") + r.warnings;
    }
    return r;
}

// Gives the path the resume checks look for, without creating anything. With recipes it answers
// for the first one only, placed in that recipe's subfolder of the main destination; the recipe's
// own destination folder is ignored.
QString plannedOutputPath(const PhotoRecord& photo, const ExportSettings& s) {
    if (!s.recipes.empty()) {
        const ExportRecipe& premiere = s.recipes.front();
        ExportSettings copie = premiere.settings;
        copie.destinationDir = premiere.subfolder.isEmpty() ? s.destinationDir
                                                            : QDir(s.destinationDir).filePath(premiere.subfolder);
        return plannedOutputPath(photo, copie);
    }
    const detail::FormatEcrivain f = detail::formatEtExtension(s.format);
    return QDir(s.destinationDir)
        .filePath(detail::sansCaracteresDeControle(detail::nomDeBase(photo) + s.suffix) + QLatin1Char('.') +
                  f.extension);
}

namespace detail {

// Only the last extension goes: "a.b.raw" gives "a.b". The record's file name is preferred, with
// the full path as fallback.
QString nomDeBase(const PhotoRecord& photo) {
    return QFileInfo(photoUtf8(photo.file_name.empty() ? photo.file_path : photo.file_name)).completeBaseName();
}

FormatEcrivain formatEtExtension(ExportSettings::Format format) {
    // A format number outside 1 to 6 falls back to JPEG, so infoFormat is asked only about that
    // range.
    const InfoFormat info = infoFormat(format >= 1 && format <= 6 ? format : ExportSettings::Jpeg);
    return {QByteArray(info.nomEcrivain), QString::fromLatin1(info.extension)};
}

// Tries the writer on a memory buffer, because QImageWriter needs a writable device to answer.
// Nothing reaches the disk.
bool ecrivainDisponible(const QByteArray& nom) {
    QBuffer essai;
    essai.open(QIODevice::WriteOnly);
    return QImageWriter(&essai, nom).canWrite();
}

QString refusFormat(ExportSettings::Format format) {
    // The DNG formats have their own writer and do not depend on Qt's image plugins.
    if (format == ExportSettings::DngLineaire || format == ExportSettings::DngMosaique) return {};
    const FormatEcrivain f = formatEtExtension(format);
    if (ecrivainDisponible(f.nom)) return {};
    return QStringLiteral("Format %1 non disponible dans cette installation (plugin d'image manquant).")
        .arg(QString::fromLatin1(f.nom).toUpper());
}

void poserResolution(QImage& image, int32_t ppp) {
    if (ppp <= 0) return;
    // From dots per inch to dots per metre: 300 / 0.0254 is 11811.02, stored as 11811. A value of
    // 0 or less keeps the resolution the picture already has.
    const int dpm = static_cast<int>(std::lround(ppp / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

QImage appliquerAlphaDuSujet(const QImage& image, const QImage& masque) {
    const bool seize = image.depth() >= 64;
    // Both target formats hold straight alpha, so writing the fourth sample later leaves the
    // colour samples as they are, even where the subject mask is 0.
    QImage out = image.convertToFormat(seize ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
    if (out.isNull()) return out;
    out.setColorSpace(image.colorSpace());
    const QImage m = masque.format() == QImage::Format_Grayscale16 ? masque
                                                                   : masque.convertToFormat(QImage::Format_Grayscale16);
    // The common area guards against a mask of another size. Pixels outside it keep the alpha the
    // conversion gave them.
    const int w = std::min(out.width(), m.width()), h = std::min(out.height(), m.height());
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const quint16*>(m.constScanLine(y));
        if (seize) {
            auto* p = reinterpret_cast<quint16*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) p[4 * x + 3] = a[x];
        } else {
            uchar* p = out.scanLine(y);
            // Rounds 16 bits to 8: 65535 gives 255 and 32768 gives 128. The largest product is
            // about 16.7 million, well within 32 bits.
            for (int x = 0; x < w; ++x) p[4 * x + 3] = uchar((uint32_t(a[x]) * 255u + 32767u) / 65535u);
        }
    }
    return out;
}

QImage alphaSujetDeSortie(const engine::DevelopParams& params, int sw, int sh, int width, int height, int cadre) {
    // Without a frame, or with one that would leave no interior, the mask is computed for the
    // whole picture. The test also keeps the reduced sizes below above zero.
    if (cadre <= 0 || width <= 2 * cadre || height <= 2 * cadre)
        return alphaDuSujet(params, sw, sh, width, height);
    // The subject lies inside the frame, so its mask is computed for the interior. A 1000 x 800
    // picture with a frame of 50 gives 900 x 700, and row 0 of that lands in row 50, 100 bytes in,
    // at two bytes per pixel.
    const QImage interieur = alphaDuSujet(params, sw, sh, width - 2 * cadre, height - 2 * cadre);
    // A null mask passes on that there is no subject to cut out; exportRenduDe turns that into a
    // warning.
    if (interieur.isNull()) return {};
    QImage masque(width, height, QImage::Format_Grayscale16);
    if (masque.isNull()) return {};
    // White is full alpha, so the frame stays opaque while the rows copied below replace the
    // interior.
    masque.fill(Qt::white);
    for (int y = 0; y < interieur.height(); ++y)
        std::copy_n(interieur.constScanLine(y), std::size_t(interieur.width()) * 2, masque.scanLine(y + cadre) + 2 * cadre);
    return masque;
}

QString noteOriginalAbsent(int lw, int lh, int ow, int oh) {
    const QChar nbsp(0x00A0);
    QString note = QStringLiteral("Original introuvable") + nbsp +
                   QStringLiteral(": exporté depuis l'aperçu dynamique, résolution limitée à %1 × %2")
                       .arg(photoGroupes(lw), photoGroupes(lh)) +
                   nbsp + QStringLiteral("px");
    // The original's size is mentioned only when both dimensions are known.
    if (ow > 0 && oh > 0)
        note += QStringLiteral(" (original") + nbsp +
                QStringLiteral(": %1 × %2").arg(photoGroupes(ow), photoGroupes(oh)) + nbsp + QStringLiteral("px)");
    return note + QLatin1Char('.');
}

// True when the float base alone can serve the export. The linear DNG and the JPEG with gain map
// need the decoded source buffer, and exportRenduDe gives neither of them a working path from a
// base. A new output that reads the source has to be excluded here too.
bool baseSuffit(const ExportSettings& s) {
    return s.format != ExportSettings::DngLineaire && !(s.hdrGainMap && s.format == ExportSettings::Jpeg);
}

namespace {

ExportResult ecrireSortie(const PhotoRecord& photo, const ExportSettings& s, QImage image, Rendu16Differe* differe,
                          bool retoucheGenerative, GainMapSortie* gain, const QString& avertissements,
                          const CancelToken* cancel, const RappelEtape* stage);

// The 16-bit TIFF of a render left unquantised, with the resolution and
// colour profile the picture of its samples would carry.
bool ecrireTiff16Differe(int fd, Rendu16Differe&& differe, int32_t resolutionPpp, std::string_view metadonnees,
                         QString* raison) {
    QImage modele(1, 1, QImage::Format_RGBX64);  // a new picture's resolution
    poserResolution(modele, resolutionPpp);
    EnteteTiff16 e;
    e.largeur = differe.rendu.width;
    e.hauteur = differe.rendu.height;
    e.dpmX = modele.dotsPerMeterX();
    e.dpmY = modele.dotsPerMeterY();
    // e.icc below is only a view into this array, so the array has to stay alive until the writer
    // returns.
    const QByteArray icc = differe.espace.isValid() ? differe.espace.iccProfile() : QByteArray();
    e.icc = std::string_view(icc.constData(), std::size_t(icc.size()));
    e.metadonnees = metadonnees;
    // Moved into a local that lasts through the call, because the writer gets a bare pointer to
    // it. An empty table is passed as null.
    const std::vector<uint16_t> table = std::move(differe.table);
    return ecrireTiff16DepuisRendu(fd, std::move(differe.rendu), table.empty() ? nullptr : table.data(), e, raison);
}

// exportRendered of a source, or of a base (then never a DNG nor a gain map).
ExportResult exportRenduDe(const PhotoRecord& photo, const ExportSettings& s, const ImageBuffer* source,
                           BaseRendu* base, const engine::DevelopParams& params, const CancelToken* cancel,
                           const RappelEtape* stage) {
    BaseRendu tenue;  // released on every return
    // Empties the caller's base. The sizes just below come from tenue for that reason, and have to
    // be read before it is moved on to the render.
    if (base != nullptr) tenue = std::move(*base);
    const int32_t largeur = source != nullptr ? source->width : tenue.image.width;
    const int32_t hauteur = source != nullptr ? source->height : tenue.image.height;
    if (photoAnnule(cancel)) return photoAnnulation();
    if (s.destinationDir.isEmpty()) return photoEchec(QStringLiteral("Aucun dossier de destination n'a été indiqué."));
    const QDir dossier(s.destinationDir);
    // A missing folder is created with its parents. The writability test follows so that a
    // read-only destination fails before the render and not after it.
    if (!dossier.exists() && !QDir().mkpath(s.destinationDir))
        return photoEchec(QStringLiteral("Impossible de créer le dossier de destination : %1").arg(s.destinationDir));
    if (!QFileInfo(dossier.absolutePath()).isWritable())
        return photoEchec(
            QStringLiteral("Le dossier de destination n'est pas accessible en écriture : %1").arg(s.destinationDir));
    if (s.reprise && !s.overwrite) {
        const QString prevu = plannedOutputPath(photo, s);
        if (QFileInfo::exists(prevu)) return photoSautee(prevu);
    }
    if (const QString refus = refusSuffixe(s.suffix); !refus.isEmpty()) return photoEchec(refus);
    // Handled before refusFormat and the render, since ecrireSortieDng does its own rendering and
    // naming. The empty buffer of the base case suits the mosaic form, which ignores its source.
    if (s.format == ExportSettings::DngLineaire || s.format == ExportSettings::DngMosaique)
        return source != nullptr ? ecrireSortieDng(photo, s, *source, params, dossier, cancel, stage)
                                 : ecrireSortieDng(photo, s, ImageBuffer(), params, dossier, cancel, stage);
    // A format without a writer fails before the render.
    if (const QString refus = refusFormat(s.format); !refus.isEmpty()) return photoEchec(refus);

    const bool gainVoulu = s.hdrGainMap && s.format == ExportSettings::Jpeg && source != nullptr;
    GainMapSortie gain;
    QString erreur, warnings;
    // A 16-bit TIFF without alpha may take its render unquantised: its
    // writer quantises each band as it writes it.
    std::optional<Rendu16Differe> differe;
    // A null pointer keeps the render from handing back the unquantised form. Transparency
    // excludes it because the subject's alpha is written into a real picture further down.
    std::optional<Rendu16Differe>* differable =
        s.format == ExportSettings::Tiff && !(s.fondTransparent && formatPorteAlpha(s.format)) ? &differe : nullptr;
    QImage image = source != nullptr
                       ? renderToOutputImage(photo, s, *source, params, cancel, &erreur, gainVoulu ? &gain : nullptr,
                                             &warnings, stage, differable)
                       : renderToOutputImage(photo, s, std::move(tenue), params, cancel, &erreur, &warnings, stage,
                                             differable);
    // Must come before the null test: a deferred render comes with no picture to show, and would
    // be taken for a failed one.
    if (differe)
        return ecrireSortie(photo, s, QImage(), &*differe, !params.genFills.empty(), nullptr, warnings, cancel, stage);
    if (image.isNull()) {
        if (photoAnnule(cancel)) return photoAnnulation();
        return photoEchec(erreur.isEmpty() ? QStringLiteral("Rendu impossible.") : erreur);
    }
    if (s.fondTransparent && formatPorteAlpha(s.format)) {
        const QImage masque = alphaSujetDeSortie(params, largeur, hauteur, image.width(), image.height(),
                                                 std::max(0, s.borderWidth));
        // A missing subject does not stop the export; the file is written opaque with a warning.
        if (masque.isNull())
            ajouterAvertissement(warnings,
                                 QStringLiteral("Fond transparent non appliqué\u00a0: la photo n'a pas de sujet détouré."));
        else
            image = appliquerAlphaDuSujet(image, masque);
    }
    // Applied to the final picture, after a possible alpha conversion. A deferred render gets its
    // resolution in ecrireTiff16Differe instead.
    poserResolution(image, s.resolutionPpp);
    return ecrireImageSortie(photo, s, std::move(image), !params.genFills.empty(), gainVoulu ? &gain : nullptr,
                             warnings, cancel, stage);
}

}  // namespace

ExportResult exportRendered(const PhotoRecord& photo, const ExportSettings& s, const ImageBuffer& source,
                            const engine::DevelopParams& params, const CancelToken* cancel,
                            const RappelEtape* stage) {
    return exportRenduDe(photo, s, &source, nullptr, params, cancel, stage);
}

ExportResult exportRendered(const PhotoRecord& photo, const ExportSettings& s, BaseRendu&& base,
                            const engine::DevelopParams& params, const CancelToken* cancel,
                            const RappelEtape* stage) {
    return exportRenduDe(photo, s, nullptr, &base, params, cancel, stage);
}

namespace {

// ecrireImageSortie of a picture, or of a 16-bit TIFF's render left
// unquantised (`differe`, then `image` null): its size, resolution and
// colour space those of the picture it stands for.
ExportResult ecrireSortie(const PhotoRecord& photo, const ExportSettings& s, QImage image, Rendu16Differe* differe,
                          bool retoucheGenerative, GainMapSortie* gain, const QString& avertissements,
                          const CancelToken* cancel, const RappelEtape* stage) {
    // Taken from the deferred render when there is one, as image is then null and would give 0 x 0
    // to the metadata.
    const int largeur = differe != nullptr ? differe->rendu.width : image.width();
    const int hauteur = differe != nullptr ? differe->rendu.height : image.height();
    QString warnings = avertissements;
    // Comes before the reservation, so an unavailable format creates no file. It is repeated here
    // for callers that enter through ecrireImageSortie with their own picture.
    if (const QString refus = refusFormat(s.format); !refus.isEmpty()) return photoEchec(refus, warnings);
    const FormatEcrivain f = formatEtExtension(s.format);
    const QDir dossier(s.destinationDir);
    QString raison;
    std::optional<NomReserve> nom =
        NomReserve::reserver(dossier, nomDeBase(photo), s.suffix, f.extension, s.overwrite, &raison);
    if (!nom)
        return photoEchec(QStringLiteral("Échec de l'écriture du fichier\u00a0: %1 (%2)")
                              .arg(cheminDeSortie(dossier, nomDeBase(photo), s.suffix, f.extension, s.overwrite), raison),
                          warnings);
    // The token is not looked at again below: once writing starts, the export runs to success or
    // failure.
    if (photoAnnule(cancel)) return photoAnnulation();
    signalerEtape(stage, Etape::Ecriture);
    const QString& temporaire = nom->temporaire();

    // AVIF carries its XMP through the encoder.
    QByteArray paquetAvif;
    // A generative retouch is declared even when the settings ask for no metadata. The packet has
    // to be attached to the picture before it is encoded, and is kept for the check made after the
    // write.
    if (s.format == ExportSettings::Avif && (s.metadata != 0 || retoucheGenerative)) {
        metadata::EmbedRequest demande = demandeIncrustation(photo, s, temporaire, image.width(), image.height());
        if (retoucheGenerative) demande.digitalSourceType = kSourceGenerative;
        QString message, avis;
        paquetAvif = paquetXmpAvif(demande, &message, &avis);
        ajouterAvertissement(warnings, avis);
        if (!message.isEmpty())
            ajouterAvertissement(warnings, QStringLiteral("Métadonnées non recopiées\u00a0: %1.").arg(message));
        else if (!paquetAvif.isEmpty())
            image.setText(QStringLiteral("XML:com.adobe.xmp"), QString::fromUtf8(paquetAvif));
    }

    // A TIFF takes its metadata in memory: its file is written once; a
    // 16-bit one is written by our own writer, metadata and pixels in one pass.
    const bool tiff16 = s.format == ExportSettings::Tiff && (differe != nullptr || image.format() == QImage::Format_RGBX64);
    // Also true for a 16-bit TIFF with metadata, whose block is written along with its pixels. Its
    // second use, after the write, is to keep the metadata from being embedded twice.
    const bool metadonneesEnMemoire = s.format == ExportSettings::Tiff && (s.metadata != 0 || retoucheGenerative);
    {
        diag::ChronoEtape chrono("encodage_ecriture_fichier");
        QString raison;
        bool ecrit = false;
        // Through the descriptor that created the temporary file, never its name.
        if (s.format == ExportSettings::Png) {
            ecrit = photoEcrirePng(image, nom->descripteur(), &raison);
        } else if (tiff16) {
            std::string bloc;
            {
                diag::ChronoEtape etape("metadonnees");
                // The metadata block is built first because the writer places it in the same pass
                // as the pixels.
                ajouterAvertissement(warnings, blocMetadonneesTiff(photo, s, temporaire, largeur, hauteur,
                                                                   retoucheGenerative, bloc));
            }
            if (differe != nullptr)
                ecrit = ecrireTiff16Differe(nom->descripteur(), std::move(*differe), s.resolutionPpp, bloc, &raison);
            else
                ecrit = ecrireTiff16Consommant(nom->descripteur(), image, bloc, &raison);
        } else if (metadonneesEnMemoire) {
            std::string octets;
            // Reserves about the raw size plus 64 KiB so the string rarely has to grow: an 8-bit
            // picture of 6000 x 4000 reserves 72,065,536 bytes.
            octets.reserve(std::size_t(image.width()) * std::size_t(image.height()) * (image.depth() >= 64 ? 6 : 3) +
                           (1 << 16));
            {
                // The device and the writer are confined to this block, so both are gone before
                // the metadata step changes the string they refer to. Unbuffered mode sends each
                // write straight to the string.
                PhotoTamponChaine tampon(octets);
                tampon.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
                QImageWriter ecrivain(&tampon, f.nom);
                ecrit = ecrivain.write(image);
                if (!ecrit) raison = ecrivain.errorString();
            }
            if (ecrit) {
                diag::ChronoEtape etape("metadonnees");
                ajouterAvertissement(warnings, incrusterMetadonneesEnMemoire(photo, s, temporaire, image.width(),
                                                                            image.height(), retoucheGenerative, octets));
            }
            errno = 0;
            if (ecrit && !detail::ecrireMorceaux(nom->descripteur(), {std::string_view(octets)})) {
                ecrit = false;
                raison = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
            }
        } else {
            QFile fichier;
            // The descriptor belongs to the reservation, which still has to finalise or abandon
            // the file. QFile must therefore not close it when it goes out of scope.
            if (!fichier.open(nom->descripteur(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
                raison = fichier.errorString();
            } else {
                QImageWriter ecrivain(&fichier, f.nom);
                if (s.format == ExportSettings::Jpeg || s.format == ExportSettings::WebP ||
                    s.format == ExportSettings::Avif)
                    ecrivain.setQuality(std::clamp(s.quality, 1, 100));
                // The flush is part of the test because QFile buffers: a full disk may show up
                // only when the last bytes leave the buffer, after the encoder has reported
                // success.
                ecrit = ecrivain.write(image) && fichier.flush() && fichier.error() == QFileDevice::NoError;
                // The system's reason first: a full disk, not the writer's "Unknown error".
                if (!ecrit)
                    raison = fichier.error() != QFileDevice::NoError ? fichier.errorString() : ecrivain.errorString();
            }
        }
        if (!ecrit) {
            // The reservation is given up on each failed write, so that a partial file does not go
            // on to the metadata steps or get finalised.
            nom->abandonner();
            return photoEchec(QStringLiteral("Échec de l'écriture du fichier\u00a0: %1 (%2)").arg(nom->chemin(), raison),
                              warnings);
        }
    }
    {
        diag::ChronoEtape chrono("metadonnees");
        // AVIF already received its packet through the encoder, so here it only gets a check of
        // the written file. TIFF with metadata is complete as well, and the other files are edited
        // in place under their temporary name.
        if (s.format == ExportSettings::Avif)
            ajouterAvertissement(warnings, avertissementMetadonneesAvif(paquetAvif, temporaire));
        else if (!metadonneesEnMemoire)
            ajouterAvertissement(warnings, incrusterMetadonneesDansFichier(photo, s, temporaire, largeur, hauteur,
                                                                           retoucheGenerative));
    }
    // Profile 4 is the user's ICC file. The check runs after the metadata edit, on the file as it
    // now stands, and embeds the profile only if the bytes found differ from it. Failure ends the
    // export, unlike a metadata problem, because the pixels would be read with the wrong colours.
    if (s.profile == 4) {
        std::string texte;
        const auto profil = ColorTransform::lireProfilSortie(QFile::encodeName(s.fichierIcc).toStdString(), &texte);
        QString message = QString::fromUtf8(texte.data(), qsizetype(texte.size()));
        bool incorpore = profil.has_value();
        if (incorpore) {
            const QByteArray octets(reinterpret_cast<const char*>(profil->octets.data()), qsizetype(profil->octets.size()));
            if (profilIccIncorpore(temporaire, s.format) != octets)
                incorpore = incorporerProfilIcc(temporaire, s.format, octets, &message);
        }
        if (!incorpore) {
            nom->abandonner();
            return photoEchec(QStringLiteral("Profil ICC non incorporé au fichier %1 (%2).").arg(nom->chemin(), message),
                              warnings);
        }
    }
    // A null gain means no gain map was wanted. One that was wanted but not computed, or could not
    // be inserted, gives a warning only, since the JPEG is complete without it. It is added last,
    // after the metadata and profile edits.
    if (gain != nullptr) {
        if (gain->presente) {
            const gainmap::Metadonnees m{0, gain->gainMaxLog2, 1, 0, 0, 0, gain->gainMaxLog2, false};
            QString message;
            if (!gainmap::ecrireGainMapDansJpeg(temporaire, gain->carte, m, 85, &message))
                ajouterAvertissement(warnings, QStringLiteral("Gain map HDR non intégrée (%1), le fichier reste un "
                                                              "JPEG SDR valide.")
                                                   .arg(message));
        } else {
            ajouterAvertissement(warnings,
                                 QStringLiteral("Gain map HDR non calculée, le fichier reste un JPEG SDR valide."));
        }
    }
    QString final;
    // Has to stay the last step: the edits above all work on the temporary file, and the final
    // path is known only from here.
    if (QString pourquoi; !nom->finaliser(&final, &pourquoi))
        return photoEchec(
            QStringLiteral("Impossible de finaliser le fichier exporté\u00a0: %1 (%2)").arg(nom->chemin(), pourquoi), warnings);
    ExportResult r;
    r.ok = true;
    r.outputPath = final;
    r.warnings = warnings;
    return r;
}

}  // namespace

ExportResult ecrireImageSortie(const PhotoRecord& photo, const ExportSettings& s, QImage image,
                               bool retoucheGenerative, GainMapSortie* gain, const QString& avertissements,
                               const CancelToken* cancel, const RappelEtape* stage) {
    // The null differe marks a real picture, so sizes and pixels are taken from image.
    return ecrireSortie(photo, s, std::move(image), nullptr, retoucheGenerative, gain, avertissements, cancel, stage);
}

}  // namespace detail

}  // namespace vantorel::exporter
