/*
 * Renders one RAW photo to a 16-bit PNG without a window. The settings come first, from a JSON
 * file, a translated sidecar or the store. The RAW is then checked, the settings are completed
 * from the photo itself, and the photo is decoded and rendered. The samples go to a temporary file
 * that receives its metadata, is read back and is then renamed to the output. Each step that fails
 * writes its message and returns an exit code, so the order of the steps decides which code a
 * caller sees when several things are wrong.
 */
#include "app/render_headless.h"

#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/format_c.h"
#include "app/render_diagnostics.h"
#include "catalog/photo_record.h"
#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "engine/ops/camera/camera_preparation.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "export/export_settings.h"
#include "export/high_depth.h"
#include "export/metadata_embedding.h"
#include "import/lightroom/develop_translation.h"
#include "import/lightroom/photo_context.h"
#include "import/lightroom_takeover.h"
#include "metadata/formulation_comptes.h"
#include "metadata/sidecar.h"
#include "presets/preset_store.h"
#include "presets/profils_look.h"
#include "presets/rgb_diagnostics.h"
#include "ui/presets/preset_panel.h"

namespace vantorel::demarrage {

namespace {

// 16 << 20 is 16,777,216 bytes. The two limits work differently: this one is handed to
// lireFichierRegulier as its maximum, while the sidecar's makes renduLireDebut stop reading and
// keep what it has.
constexpr std::size_t kRenduPresetOctetsMax = std::size_t(16) << 20;
constexpr std::size_t kRenduSidecarOctetsMax = std::size_t(16) << 20;

// One message line in the local 8-bit encoding.
void renduMessage(std::ostream& flux, const QString& texte) {
    // The bytes go out by length with write(), and the flush after each line keeps messages in
    // order with whatever else shares the terminal.
    const QByteArray octets = texte.toLocal8Bit();
    flux.write(octets.constData(), octets.size());
    flux << '\n';
    flux.flush();
}

// Built from pointer and length, so the text doesn't end at an embedded zero byte.
QString renduTexte(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

std::string renduLocal(const QString& texte) { return texte.toLocal8Bit().toStdString(); }

// The first 16 MiB of the regular file at chemin (opened without blocking).
bool renduLireDebut(const std::string& chemin, std::size_t max, std::string* contenu, std::string* raison) {
    // The size limit given here is the largest 64-bit value, so size is no reason to refuse the
    // file: a longer one is cut at max by the loop below. On a failed opening contenu keeps its
    // old value.
    engine::FichierRegulier fichier =
        engine::ouvrirFichierRegulier(chemin, std::numeric_limits<std::uint64_t>::max(), nullptr, raison);
    if (!fichier.ouvert()) return false;
    contenu->clear();
    char tampon[65536];
    while (contenu->size() < max) {
        // Asks for no more than what is left. With max at 100,000 and full reads, the first call
        // asks for 65,536 bytes and the second for 34,464, which ends the loop.
        const std::size_t voulu = std::min(sizeof tampon, max - contenu->size());
        const ssize_t lu = ::read(fichier.descripteur(), tampon, voulu);
        // A read interrupted by a signal has transferred nothing, so it is simply tried again; any
        // other error gives up and leaves in contenu what was read so far.
        if (lu < 0 && errno == EINTR) continue;
        if (lu < 0) {
            *raison = std::strerror(errno);
            return false;
        }
        // Zero bytes means the end of the file, which is a success even when the file is empty.
        if (lu == 0) break;
        contenu->append(tampon, std::size_t(lu));
    }
    return true;
}

// Step of the preset: the working settings from a preset file, a sidecar or
// the store. False after its message(s).
bool renduPreset(const QString& photo, const QString& preset, engine::DevelopParams* params, std::ostream& err) {
    // The path is turned into the file system's encoding for the engine's readers, while messages
    // keep the text as it was given.
    const std::string cheminPreset = QFile::encodeName(preset).toStdString();
    // The suffix alone picks the source, in any letter case: "Soir.JSON" is read as a file. A
    // store preset whose name ends in .json or .xmp can't be reached by that name, since these
    // branches return before the store is opened.
    if (preset.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
        std::string texte, raison;
        if (engine::lireFichierRegulier(cheminPreset, kRenduPresetOctetsMax, texte, nullptr, &raison) !=
            engine::LectureFichier::ok) {
            // The two-argument arg() fills both markers in one pass, so a "%2" inside a file name
            // isn't taken for a marker.
            renduMessage(err, QStringLiteral("Preset illisible\u00a0: %1 (%2)").arg(preset, renduTexte(raison)));
            return false;
        }
        QJsonParseError erreurJson{};
        // fromRawData wraps the bytes of texte without copying them, so texte has to stay alive
        // and unchanged until the parse is done.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(texte.data(), qsizetype(texte.size())), &erreurJson);
        // Valid JSON whose top level is an array is refused too, because the settings are looked
        // up by key in an object.
        if (erreurJson.error != QJsonParseError::NoError || !document.isObject()) {
            renduMessage(err, QStringLiteral("Preset illisible\u00a0: %1 n'est pas un JSON valide (%2)")
                                  .arg(preset, erreurJson.errorString()));
            return false;
        }
        // Just the "params" member is used. An absent key gives an undefined value, which isn't an
        // object and ends in the message below.
        const QJsonValue valeur = document.object().value(QLatin1String("params"));
        if (!valeur.isObject()) {
            renduMessage(err, QStringLiteral("Preset illisible\u00a0: %1 ne porte pas d'objet « params ».").arg(preset));
            return false;
        }
        // fromJson takes text, so the member is written out again as compact JSON instead of
        // passing the whole preset document.
        const QByteArray compact = QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
        std::string erreur;
        if (!engine::fromJson(compact.toStdString(), params, &erreur)) {
            renduMessage(err, QStringLiteral("Preset illisible\u00a0: réglages refusés dans %1 (%2)")
                                  .arg(preset, renduTexte(erreur)));
            return false;
        }
        return true;
    }
    if (preset.endsWith(QLatin1String(".xmp"), Qt::CaseInsensitive)) {
        std::string xmp, raison;
        if (!renduLireDebut(cheminPreset, kRenduSidecarOctetsMax, &xmp, &raison)) {
            renduMessage(err, QStringLiteral("Sidecar illisible\u00a0: %1 (%2)").arg(preset, renduTexte(raison)));
            return false;
        }
        // Installed before translateCameraRawXmp runs, so the resolver is already in place when
        // the sidecar is translated.
        installerResolveurProfilsLook();
        // The translation wants a photo context, which is derived here from a record holding
        // nothing but the path, file name and lower-case extension of the RAW. No catalogue is
        // opened for it.
        lrcat::LrPhoto enregistrement;
        const QFileInfo infoPhoto(photo);
        enregistrement.path = QFile::encodeName(photo).toStdString();
        enregistrement.fileName = infoPhoto.fileName().toStdString();
        enregistrement.extension = infoPhoto.suffix().toLower().toStdString();
        const presets::PhotoContext contexte = lrcat::defaultPhotoContext(enregistrement);
        const lrcat::DevelopTranslation traduction = lrcat::translateCameraRawXmp(xmp, &contexte, nullptr);
        if (!traduction.ok) {
            renduMessage(err, QStringLiteral("Sidecar non traduit\u00a0: %1 (%2)").arg(preset, renduTexte(traduction.error)));
            return false;
        }
        // Of the translation's notes, those beginning with "Look/" are printed, from the exact and
        // the approximated lists alike; the other notes are dropped.
        for (const std::vector<std::string>* liste : {&traduction.mapped, &traduction.approximated})
            for (const std::string& note : *liste)
                if (note.rfind("Look/", 0) == 0) ecrireC(err, "sidecar : %s\n", note.c_str());
        *params = traduction.params;
        return true;
    }
    const QString dossier = PresetPanel::storeDir();
    const presets::PresetStore magasin{std::filesystem::path(QFile::encodeName(dossier).toStdString())};
    std::string erreursMagasin;
    // Load errors are kept aside and shown only if the preset isn't found, so a damaged neighbour
    // doesn't disturb a render whose own preset was read.
    const std::vector<presets::LightroomPreset> tous = magasin.loadAll(&erreursMagasin);
    const std::string nom = preset.toStdString();
    const std::string canonique = presets::PresetStore::canonicalName(nom);
    // Points into tous, so the settings are copied out before that vector goes away at the end of
    // the function.
    const presets::LightroomPreset* choisi = nullptr;
    for (const presets::LightroomPreset& p : tous)
        if (p.name == nom) {
            choisi = &p;
            break;
        }
    // The canonical name is a second chance: an exact match anywhere in the store wins over it. In
    // both passes the first of several presets with the same name is taken.
    if (choisi == nullptr)
        for (const presets::LightroomPreset& p : tous)
            if (p.name == canonique) {
                choisi = &p;
                break;
            }
    if (choisi == nullptr) {
        renduMessage(err, QStringLiteral("Preset introuvable\u00a0: « %1 » n'est pas dans le magasin (%2), qui porte %3.")
                              .arg(preset, dossier, compteEtNom(int(tous.size()), QStringLiteral("preset"))));
        if (!erreursMagasin.empty())
            renduMessage(err, QStringLiteral("Magasin partiellement illisible\u00a0: %1").arg(renduTexte(erreursMagasin)));
        return false;
    }
    *params = choisi->params;
    return true;
}

// The look note that follows a render failure of a look-store look.
QString renduNoteLook(const std::string& idLook) {
    // A look identifier without this prefix at its very start gets an empty note, so the caller
    // can append the result unconditionally.
    if (idLook.rfind("look-sha256:", 0) != 0) return {};
    // The prefix "look-sha256:" takes 12 characters, so substr(0, 24) shows it with the first 12
    // characters of the identifier's remainder, followed by an ellipsis.
    return QStringLiteral(" (Look RVB %1\u00a0: --render le cherche dans le magasin par défaut, sans catalogue ni banc\u00a0; "
                          "une composition expérimentale n'est rendue que par l'outil d'import dédié, sur une copie "
                          "de banc vérifiée)")
        .arg(renduTexte(idLook.substr(0, 24)) + QStringLiteral("…"));
}

// The metadata record of the written file: the RAW's path and name, and the
// texts of its sidecar when it reads.
PhotoRecord renduFiche(const std::string& chemin) {
    PhotoRecord fiche;
    // The record isn't taken from a catalogue: it gets the id -1 and an empty JSON object as
    // settings.
    fiche.id = -1;
    fiche.file_path = chemin;
    fiche.file_name = std::filesystem::path(chemin).filename().string();
    fiche.develop_params = std::string("{}");
    // An unreadable or absent sidecar isn't an error here; the four text fields just keep their
    // defaults.
    if (const std::optional<metadata::XmpData> xmp =
            metadata::readSidecar(metadata::sidecarPathFor(chemin), nullptr)) {
        fiche.title = xmp->title;
        fiche.caption = xmp->description;
        fiche.creator = xmp->creator;
        fiche.copyright = xmp->rights;
    }
    return fiche;
}

// The temporary file beside the output, removed unless renamed.
class RenduFichierProvisoire {
public:
    explicit RenduFichierProvisoire(QString chemin) : chemin_(std::move(chemin)) {}
    ~RenduFichierProvisoire() {
        // Runs on each way out of the render once the object exists. A file that was never created
        // makes unlink fail, and that result is ignored.
        if (!garde_) ::unlink(QFile::encodeName(chemin_).constData());
    }
    // Not copyable, since a second object with the same path would delete the file when the first
    // of them ended.
    RenduFichierProvisoire(const RenduFichierProvisoire&) = delete;
    RenduFichierProvisoire& operator=(const RenduFichierProvisoire&) = delete;
    const QString& chemin() const { return chemin_; }
    // To be called once the rename has succeeded; before that, the destructor must keep its right
    // to delete.
    void garder() { garde_ = true; }

private:
    QString chemin_;
    bool garde_ = false;
};

// The PNG of the samples written, synced and closed at `chemin`, a new file.
bool renduEcrirePng(const QImage& image, const QString& chemin) {
    const QByteArray nom = QFile::encodeName(chemin);
    // A leftover of an earlier run is replaced; a link there is removed, never followed.
    ::unlink(nom.constData());
    // O_EXCL makes the opening fail if the name exists again after the unlink, so the descriptor
    // is that of a file created by this very call.
    const int fd = ::open(nom.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    QFile fichier;
    // With AutoCloseHandle the QFile owns the descriptor once it has opened; when open() fails it
    // is still ours, hence the explicit close.
    if (!fichier.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QImageWriter writer(&fichier, "png");
    bool ok = writer.write(image) && fichier.flush() && fichier.error() == QFileDevice::NoError;
    // flush() has to come first: it empties QFile's own buffer into the kernel, and fsync can sync
    // only what the kernel already holds.
    ok = ok && ::fsync(fichier.handle()) == 0;
    fichier.close();
    // The error is tested again after close(), so a failure reported at that moment also counts as
    // a failed write.
    return ok && fichier.error() == QFileDevice::NoError;
}

}  // namespace

int runRenderHeadless(const QString& photo, const QString& preset, const QString& out, bool full, bool ia) {
    return runRenderHeadless(photo, preset, out, full, ia, std::cout, std::cerr, optionsProgramme());
}

// The settings are loaded before the RAW is looked at: an unusable preset together with an absent
// photo gives 2, not 1. Likewise an empty output path gives 1 even if the preset is empty too.
int runRenderHeadless(const QString& photo, const QString& preset, const QString& out, bool full, bool ia,
                      std::ostream& sortie, std::ostream& err, const OptionsProgramme& options) {
    if (out.isEmpty()) {
        renduMessage(err, QStringLiteral("--render exige --out <png16>."));
        return 1;
    }
    if (preset.isEmpty()) {
        renduMessage(err, QStringLiteral("--render exige --preset <nom|fichier.json>."));
        return 2;
    }
    engine::DevelopParams params;
    if (!renduPreset(photo, preset, &params, err)) return 2;

    const std::string chemin = QFile::encodeName(photo).toStdString();
    std::error_code ec;
    // The error_code form doesn't throw on a file system error; such an error gives false and is
    // reported as a file not found.
    if (!std::filesystem::exists(chemin, ec)) {
        renduMessage(err, QStringLiteral("Fichier introuvable\u00a0: %1").arg(photo));
        return 1;
    }
    if (!RawDecoder::isRawFile(chemin)) {
        renduMessage(err, QStringLiteral("Ce mode ne rend que des fichiers RAW\u00a0: %1").arg(photo));
        return 1;
    }

    // Applies when the settings name neither kind of camera profile. A failure is reported but
    // doesn't stop the render, unlike the version 13 case below.
    if (params.renderVersion == 12 && params.cameraProfile.boitierTramevoile.empty() &&
        params.cameraProfile.dcp.empty()) {
        std::string raison;
        if (!poserContexteAdobe(&params, chemin, &raison))
            renduMessage(err, QStringLiteral("Rendu fidèle à Adobe Standard indisponible\u00a0: %1. Rendu en version 9.")
                                  .arg(renduTexte(raison)));
    }
    if (params.renderVersion == 13) {
        // Settings that already carry this profile keep it; otherwise it is placed from the RAW,
        // and failing that the run ends with 3 before the costly decoding.
        if (params.cameraProfile.boitierTramevoile.empty()) {
            std::string message;
            if (!engine::ops::poserRenduBoitier(&params, chemin, &message)) {
                renduMessage(err, renduTexte(message));
                return 3;
            }
            ecrireC(err, "v13 : %s\n", message.c_str());
        }
        // Stands outside the test above, so the switch also acts on a profile that came with the
        // preset.
        if (options.sansSoupcon) engine::ops::doserSoupconBoitier(&params.cameraProfile, 0, 0, 0);
    }

    // Settings that name a camera or a lens are taken as complete: they keep their values and skip
    // both the embedded correction and its report. With both names empty, the photo supplies them,
    // and the correction is read even if the metadata isn't.
    if (params.lens.enabled && params.lens.cameraModel.empty() && params.lens.lensModel.empty()) {
        if (const std::optional<RawMetadata> meta = RawDecoder::readMetadata(chemin, nullptr)) {
            params.lens.cameraMaker = meta->make;
            params.lens.cameraModel = meta->model;
            params.lens.lensModel = meta->lens;
            params.lens.focalLen = double(meta->focalLength);
            params.lens.aperture = double(meta->aperture);
        }
        std::string diagnostic;
        params.lens.embarquee = engine::ops::lireCorrectionObjectifEmbarquee(chemin, &diagnostic);
        imprimerRapportObjectif(params, diagnostic, err);
    }

    // Stays 0 when the metadata can't be read; the render and the report then both use that 0.
    float iso = 0;
    if (const std::optional<RawMetadata> meta = RawDecoder::readMetadata(chemin, nullptr)) iso = meta->iso;

    DecodeOptions decodage;
    decodage.halfSize = !full;
    decodage.useCameraWb = true;
    decodage.demosaic = engine::demosaicFromString(params.demosaic);
    // Version 13 is decoded to Rec. 2020 primaries and the others to sRGB. The output is asked for
    // in sRGB in either case, at the renderHighDepth call.
    decodage.primaries = params.renderVersion == 13 ? DecodeOptions::Rec2020 : DecodeOptions::SRGB;
    decodage.highlightRecovery = true;
    decodage.lateralCa = engine::demosaicLateralCa(params.demosaic);
    QElapsedTimer chrono;
    chrono.start();
    std::string erreurDecodage;
    const std::optional<ImageBuffer> image = RawDecoder::decode(chemin, decodage, &erreurDecodage);
    // The buffer must hold exactly width × height × channels values, multiplied as size_t so that
    // large sizes don't overflow int: 4000 × 3000 × 3 gives 36,000,000.
    if (!image || image->width < 1 || image->height < 1 ||
        image->pixels.size() != std::size_t(image->width) * std::size_t(image->height) * std::size_t(image->channels)) {
        renduMessage(err, QStringLiteral("Échec du décodage\u00a0: %1")
                              .arg(erreurDecodage.empty() ? QStringLiteral("le décodeur n'a rien produit")
                                                          : renduTexte(erreurDecodage)));
        return 1;
    }
    // restart() returns the time so far and starts again from zero, so the render time below
    // doesn't include the decoding.
    const long long msDecodage = chrono.restart();

    exporter::HighDepthOutput rendu;
    // Running out of memory becomes an ordinary failure with a message. Other exceptions aren't
    // caught and leave the function.
    bool alloue = true;
    try {
        rendu = exporter::renderHighDepth(*image, params, nullptr, iso, engine::PrimairesSortie::Srgb, ia, nullptr,
                                          nullptr);
    } catch (const std::bad_alloc&) {
        alloue = false;
    }
    // After a caught bad_alloc, rendu is still empty, so alloue is tested first and the general
    // message is used instead of an engine error.
    if (!alloue || !rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
        rendu.samples.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
        const QString message = alloue && !rendu.error.empty()
                                    ? renduTexte(presets::localiserDiagnosticRgb(rendu.error))
                                    : QStringLiteral("Échec du rendu\u00a0: le moteur n'a produit aucune image.");
        renduMessage(err, message + renduNoteLook(params.profilLookId));
        return 1;
    }
    const long long msRendu = chrono.elapsed();

    // Comes before the temporary file exists, so a failed check returns 6 without having written
    // anything beside the output.
    if (options.verifierSortiesCouleurs) {
        bool passe = false;
        try {
            passe = verifierSortiesCouleurs(*image, params, iso, ia, rendu, err);
        } catch (const std::bad_alloc&) {
            renduMessage(err, QStringLiteral("Contrôle des sorties\u00a0: rendu invalide ou dimensions différentes"));
        }
        if (!passe) return 6;
    }

    // The render gives three 16-bit values per pixel and this format takes four; QImage reports a
    // failed allocation by being null.
    QImage png(rendu.width, rendu.height, QImage::Format_RGBX64);
    if (png.isNull()) {
        renduMessage(err, QStringLiteral("Mémoire insuffisante pour une image %1x%2 en 16 bits.")
                              .arg(rendu.width)
                              .arg(rendu.height));
        return 1;
    }
    for (int y = 0; y < rendu.height; ++y) {
        // At width 100, row 2 starts at sample 2 × 100 × 3 = 600. Pixel 5 of that row reads source
        // 15 to 17 and fills ligne 20 to 23, the last being the unused channel set to its maximum.
        const uint16_t* source = rendu.samples.data() + std::size_t(y) * std::size_t(rendu.width) * 3;
        auto* ligne = reinterpret_cast<uint16_t*>(png.scanLine(y));
        for (int x = 0; x < rendu.width; ++x) {
            ligne[4 * x] = source[3 * x];
            ligne[4 * x + 1] = source[3 * x + 1];
            ligne[4 * x + 2] = source[3 * x + 2];
            ligne[4 * x + 3] = 65535;
        }
    }
    png.setColorSpace(QColorSpace(QColorSpace::SRgb));

    // Declared before the first write, so each return below removes the file. It sits in the
    // output's own folder because rename() can't move a file across file systems.
    RenduFichierProvisoire provisoire(out + QStringLiteral(".arl-tmp"));
    if (!renduEcrirePng(png, provisoire.chemin())) {
        renduMessage(err, QStringLiteral("Échec de l'écriture PNG\u00a0: %1").arg(out));
        return 1;
    }
    exporter::ExportSettings reglagesExport;
    reglagesExport.format = exporter::ExportSettings::Png;
    const QString avertissement =
        exporter::incrusterMetadonnees(renduFiche(chemin), reglagesExport, provisoire.chemin(), rendu.width, rendu.height);
    // A metadata problem is a warning: the picture goes on to the check and the rename.
    if (!avertissement.isEmpty()) renduMessage(err, avertissement);

    // Reads the file after the metadata step, so the check covers the bytes that will get the
    // final name.
    QImageReader relecture(provisoire.chemin(), "png");
    const QImage::Format format = relecture.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
    // Three channels of 16 bits make 48. An 8-bit picture reads back with 32 bits per pixel at
    // most and is refused, and an unreadable one counts as 0.
    if (bits < 48) {
        renduMessage(err, QStringLiteral("PNG écrit mais NON 16 bits (%1 bits par pixel relus)\u00a0: %2").arg(bits).arg(out));
        return 1;
    }
    if (::rename(QFile::encodeName(provisoire.chemin()).constData(), QFile::encodeName(out).constData()) != 0) {
        renduMessage(err, QStringLiteral("Échec de l'écriture PNG\u00a0: %1").arg(out));
        return 1;
    }
    provisoire.garder();

    // Named strings rather than temporaries, because the c_str() pointers below need their owners
    // alive.
    const std::string photoLocal = renduLocal(photo), presetLocal = renduLocal(preset), outLocal = renduLocal(out);
    ecrireC(sortie, "RAW : %s\n", photoLocal.c_str());
    ecrireC(sortie, "preset : %s (%s)\n", presetLocal.c_str(),
            preset.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? "fichier" : "magasin");
    ecrireC(sortie, "PNG : %s\n", outLocal.c_str());
    ecrireC(sortie, "dimensions : %dx%d  (%s, ISO %.0f, IA %s)\n", rendu.width, rendu.height,
            full ? "pleine trame" : "demi-taille", double(iso), ia ? "autorisée" : "désactivée");
    ecrireC(sortie, "décodage %lld ms, rendu 16 bits %lld ms\n", msDecodage, msRendu);
    // Printed after the rename, so a script that finds this line knows that the PNG is in place.
    ecrireC(sortie, "RENDU OK\n");
    return 0;
}

}  // namespace vantorel::demarrage
