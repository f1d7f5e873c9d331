/*
 * Turns catalogue photos into images for printed pages and converts images to a printer's profile.
 * Full-quality pictures go through the export code, in memory or by way of a PNG file;
 * contact-sheet cells use a resolver's picture or a lighter decoding of their own, under a
 * resource guard. A profile is read once into bytes that can then serve several conversions, and
 * applyIccProfile chains both steps for one image. Failures come back as a null image, an invalid
 * profile or false, with a message or reason where the caller gave a place for it.
 */
#include "print/print_render.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <string>

#include "engine/color/color_transform.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/model/file_access.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/render/render.h"
#include "export/export_photo.h"
#include "export/output_render.h"
#include "export/source_decoding.h"
#include "print/ressources_impression.h"

namespace vantorel::print {

namespace {

bool rendreEchec(QString* sortie, const QString& message) {
    if (sortie != nullptr) *sortie = message;
    return false;
}

// The largest profile file read: printer profiles are a few megabytes.
constexpr qint64 kProfilMax = qint64(64) << 20;

QImage rendreVersImage(const engine::RenderOutput& rendu) {
    if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3)
        return {};
    // The row length is passed because the render packs its rows, while QImage would expect them
    // padded to 4 bytes (16, not 15, for a width of 5). The view borrows the render's buffer; the
    // deep copy is what may outlive it.
    QImage vue(rendu.rgb.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888);
    QImage copie = vue.copy();
    copie.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return copie;
}

// The half-size render of a preview in sRGB; a render that cannot get its
// memory is a failure like any other (an empty output).
engine::RenderOutput apercuRendre(const ImageBuffer& source, const engine::DevelopParams& reglages,
                                  const CancelToken* cancel, float iso, const engine::looks::LookPrepare* look) {
    try {
        return engine::render(source, reglages, cancel, iso, engine::PrimairesSortie::Srgb, false, nullptr, look);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Shared by the road in memory and the one through a PNG file, so that both ask the export for the
// same picture.
exporter::ExportSettings reglagesRenduImpression(int longEdge) {
    exporter::ExportSettings reglages;
    reglages.format = exporter::ExportSettings::Png;
    reglages.quality = 90;
    reglages.depth = 8;
    reglages.resizeMode = 0;
    reglages.longEdge = std::max(longEdge, 0);
    reglages.resolutionPpp = 300;
    reglages.profile = 0;
    reglages.metadata = 0;
    reglages.outputSharpening = 0;
    reglages.overwrite = true;
    return reglages;
}

}  // namespace

QImage renderDevelopedFullRes(const PhotoRecord& photo, int longEdge, QString* error, const CancelToken* cancel) {
    const QString annule = QStringLiteral("Export annulé.");
    if (cancelRequested(cancel)) {
        rendreEchec(error, annule);
        return {};
    }
    const exporter::ExportSettings reglages = reglagesRenduImpression(longEdge);
    exporter::detail::DecodedSource source =
        exporter::detail::decodeAndParse(photo, cancel, exporter::detail::baseSuffit(reglages));
    if (!exporter::detail::sourceUtilisable(source)) {
        // Cancellation is looked at first: a decoding it broke off may carry an error of its own,
        // which would hide the real cause.
        rendreEchec(error, cancelRequested(cancel) ? annule : source.error);
        return {};
    }
    QString message, avertissements;
    // The source holds either a decoded image or a base; the base is moved out, so source.base is
    // not to be read after this call.
    QImage image =
        source.image ? exporter::detail::renderToOutputImage(photo, reglages, *source.image, source.params, cancel,
                                                             &message, nullptr, &avertissements, nullptr)
                     : exporter::detail::renderToOutputImage(
                           photo, reglages, exporter::detail::BaseRendu{std::move(source.base), source.baseState},
                           source.params, cancel, &message, &avertissements, nullptr);
    if (image.isNull() || cancelRequested(cancel)) {
        rendreEchec(error, cancelRequested(cancel) ? annule
                           : message.isEmpty()     ? QStringLiteral("Rendu impossible.")
                                                   : message);
        return {};
    }
    exporter::detail::poserResolution(image, reglages.resolutionPpp);
    // What the PNG file gives back: its 8-bit RGB read as RGB32.
    return image.convertToFormat(QImage::Format_RGB32);
}

namespace detail {

QImage renderDevelopedParPng(const PhotoRecord& photo, int longEdge, QString* error, const CancelToken* cancel) {
    QTemporaryDir dossier;
    if (!dossier.isValid()) {
        rendreEchec(error, QStringLiteral("Dossier temporaire indisponible pour le rendu d'impression."));
        return {};
    }
    exporter::ExportSettings reglages = reglagesRenduImpression(longEdge);
    reglages.destinationDir = dossier.path();
    const exporter::ExportResult resultat = exporter::exportPhoto(photo, reglages, cancel, nullptr);
    if (!resultat.ok) {
        rendreEchec(error, resultat.error);
        return {};
    }
    // The temporary folder goes when the function returns, so the picture is read wholly into
    // memory here.
    QImageReader lecteur(resultat.outputPath);
    lecteur.setDecideFormatFromContent(true);
    QImage image = lecteur.read();
    if (image.isNull()) {
        rendreEchec(error, QStringLiteral("Relecture du rendu impossible pour %1.")
                               .arg(QString::fromStdString(photo.file_name.str())));
        return {};
    }
    return image;
}

}  // namespace detail

ProfilImpression lireProfilImpression(const QString& chemin, RefusProfil* refus) {
    auto refuser = [&](RefusProfil r) {
        if (refus != nullptr) *refus = r;
        return ProfilImpression{};
    };
    // Cleared first, so that a reason left by an earlier call does not outlive a success.
    if (refus != nullptr) *refus = RefusProfil::Aucun;
    if (chemin.isEmpty()) return refuser(RefusProfil::Illisible);
    // Opened without blocking: a FIFO or a device at the name is refused at
    // once, as a file that is no profile.
    const std::string nom = QFile::encodeName(chemin).toStdString();
    engine::LectureFichier etat = engine::LectureFichier::ok;
    if (!engine::ouvrirFichierRegulier(nom, std::uint64_t(kProfilMax), &etat).ouvert()) {
        // Opening failed, and stat and access tell why: a readable folder or FIFO is
        // NonPrisEnCharge, as is a file over the size bound; a missing name or one without read
        // permission is Illisible.
        struct ::stat st {};
        const bool present = ::stat(nom.c_str(), &st) == 0 && ::access(nom.c_str(), R_OK) == 0;
        return refuser(present || etat == engine::LectureFichier::tropGrand ? RefusProfil::NonPrisEnCharge
                                                                            : RefusProfil::Illisible);
    }
    // Read once by the colour module, within the same bound.
    std::string message;
    const auto profil = ColorTransform::lireProfilSortie(nom, &message);
    if (!profil) return refuser(RefusProfil::NonPrisEnCharge);
    return {profil->octets};
}

// Works on packed RGB bytes and builds a new image, assigned to the caller's at the very end, so a
// failed conversion changes nothing. Having nothing to convert counts as success, which leaves
// false for real failures.
bool convertirVersProfilImpression(QImage& image, const ProfilImpression& profil) {
    if (image.isNull() || !profil.valide()) return true;
    const QColorSpace espace = image.colorSpace().isValid() ? image.colorSpace() : QColorSpace(QColorSpace::SRgb);
    const QByteArray icc = espace.iccProfile();
    const std::vector<uint8_t> source(icc.begin(), icc.end());
    const QImage::Format entree = image.format();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    ImageRgb pixels;
    pixels.width = rgb.width();
    pixels.height = rgb.height();
    pixels.bits = 8;
    pixels.rgb8.resize(std::size_t(pixels.width) * std::size_t(pixels.height) * 3);
    // Copied row by row, since QImage pads its lines to 4 bytes and rgb8 has no padding: 5 pixels
    // are 15 bytes out of a 16-byte line.
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), std::size_t(pixels.width) * 3, pixels.rgb8.data() + std::size_t(y) * pixels.width * 3);
    std::string message;
    const ImageRgb converti = ColorTransform::convertirVersProfil(pixels, source, profil.octets,
                                                                  ColorTransform::RelativeCompensee, 8, &message);
    if (converti.isNull()) return false;
    QImage sortie(converti.width, converti.height, QImage::Format_RGB888);
    for (int y = 0; y < sortie.height(); ++y)
        std::copy_n(converti.rgb8.data() + std::size_t(y) * converti.width * 3, std::size_t(converti.width) * 3,
                    sortie.scanLine(y));
    if (image.hasAlphaChannel()) {
        // The alpha of the entry, over the converted colours.
        QImage alpha = image.convertToFormat(QImage::Format_ARGB32);
        // Both images are unpremultiplied ARGB32, so alpha can be swapped without rescaling the
        // colours: 0xff204060 under an entry alpha of 0x80 becomes 0x80204060. The loop runs over
        // the entry's size and relies on the conversion keeping it.
        QImage couleurs = sortie.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < alpha.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
            QRgb* c = reinterpret_cast<QRgb*>(couleurs.scanLine(y));
            for (int x = 0; x < alpha.width(); ++x) c[x] = (c[x] & 0x00ffffffu) | (a[x] & 0xff000000u);
        }
        sortie = couleurs;
    }
    // The image built above does not carry the entry's resolution, so it is copied back by hand.
    sortie.setDotsPerMeterX(image.dotsPerMeterX());
    sortie.setDotsPerMeterY(image.dotsPerMeterY());
    const QColorSpace cible = QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char*>(profil.octets.data()), qsizetype(profil.octets.size())));
    // Labels the pixels with the profile they are now in, without converting them again.
    sortie.setColorSpace(cible);
    image = sortie.format() == entree ? sortie : sortie.convertToFormat(entree);
    return true;
}

bool applyIccProfile(QImage& image, const QString& path, QString* error) {
    if (path.isEmpty()) return true;
    RefusProfil refus = RefusProfil::Aucun;
    const ProfilImpression profil = lireProfilImpression(path, &refus);
    const QString nonPrisEnCharge =
        QStringLiteral("Profil ICC non pris en charge : un profil d'impression RGB est attendu (%1). Impression en sRGB.")
            .arg(QFileInfo(path).fileName());
    // Tested before valide(): an unreadable profile is invalid too and would get the other
    // message.
    if (refus == RefusProfil::Illisible)
        return rendreEchec(error, QStringLiteral("Profil ICC illisible (fichier introuvable ou inaccessible) : %1").arg(path));
    if (!profil.valide()) return rendreEchec(error, nonPrisEnCharge);
    QImage copie = image;
    if (!convertirVersProfilImpression(copie, profil)) return rendreEchec(error, nonPrisEnCharge);
    image = copie;
    return true;
}

// The size reaches the resolver alone; pictures decoded here come at half size or as stored, and
// the caller scales them into the cell.
QImage apercuFidelePlanche(const PhotoRecord& photo, int size, const ResolveurApercu& resolveur,
                           const CancelToken* cancel) {
    if (cancelRequested(cancel)) return {};
    // The guard is taken before anything reads the photo and checked again after the resolver or a
    // render, so a picture made while the resources changed is dropped.
    RessourcesImpression preparation;
    if (!preparation.preparer({photo})) return {};
    if (resolveur) {
        QImage image = resolveur(photo, size);
        if (cancelRequested(cancel) || !preparation.valider()) return {};
        if (!image.isNull()) return image;
    }
    const std::string chemin = photo.file_path.str();
    const std::string& texte = photo.develop_params.str();
    // Empty text and "{}" both count as no settings: the default parameters are then rendered
    // without parsing.
    const bool reglagesPropres = !texte.empty() && texte != "{}";
    engine::RenderOutput rendu;
    if (RawDecoder::isRawFile(chemin)) {
        const DecodeOptions options{.halfSize = true, .useCameraWb = true, .demosaic = DecodeOptions::Auto,
                                    .primaries = DecodeOptions::SRGB, .highlightRecovery = true, .lateralCa = false};
        std::string message;
        const auto source = RawDecoder::decode(chemin, options, &message);
        if (!source) return {};
        engine::DevelopParams reglages;
        if (reglagesPropres) engine::fromJson(texte, &reglages, nullptr);
        engine::lierRessourcesCatalogue(&reglages, photo.resources, photo.id, chemin);
        rendu = apercuRendre(*source, reglages, cancel, photo.iso, nullptr);
    } else if (photo.resources != nullptr) {
        std::string message;
        const auto source =
            decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, OptionsImageRendue{.demiTaille = true}, &message);
        if (!source) return {};
        engine::DevelopParams reglages;
        // Settings that do not parse give no preview here, since the defaults would show a
        // different picture.
        if (reglagesPropres && !engine::fromJson(texte, &reglages, nullptr)) return {};
        engine::lierRessourcesCatalogue(&reglages, photo.resources, photo.id, chemin);
        const engine::looks::ProfilLookStore magasin(engine::looks::ProfilLookStore::racineParDefaut());
        // Prepared from the settings once parsed and bound, so it comes after both. An unusable
        // look gives no preview rather than one without it; a usable one is passed by address and
        // must last until the render returns.
        const engine::looks::LookPrepare look = engine::looks::preparerLook(reglages, magasin, nullptr, {});
        if (!look.estUtilisable()) return {};
        rendu = apercuRendre(source->image, reglages, cancel, photo.iso, &look);
    } else {
        const QString nom = QString::fromStdString(chemin);
        if (!QFileInfo(nom).isFile()) return {};
        QImageReader lecteur(nom);
        // Turns the picture as its EXIF orientation says, which the reader does not do by default.
        // Develop settings play no part in this branch.
        lecteur.setAutoTransform(true);
        return lecteur.read();
    }
    // A render cut short by cancellation may be incomplete, so it is dropped before becoming an
    // image.
    if (cancelRequested(cancel) || !preparation.valider()) return {};
    return rendreVersImage(rendu);
}

}  // namespace vantorel::print
