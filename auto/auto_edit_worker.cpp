// The automatic editing of one photo and the learned style's helpers.
#include "auto/auto_edit_worker.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/decode/raw/camera_data.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/proxy/develop_loading.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "export/output_render.h"
#include "metadata/formulation_comptes.h"
#include "presets/preset_store.h"

// The built-in Auto presets, compiled into the preset library.
static void initialiserPresetsAutoIntegres() { Q_INIT_RESOURCE(presets_auto); }

namespace vantorel {

namespace {

// Longest side, in pixels, of an image handed to the metering or the statistics; larger ones are
// reduced first, smaller ones are never enlarged.
constexpr int kCoteMesure = 1024;
// 2 GiB, the size bound given when opening a picture file. The 64-bit operand matters: the same
// shift on a 32-bit int would overflow.
constexpr std::uint64_t kOctetsMaxImage = std::uint64_t(2) << 30;
// Number of distinct photos from which messageApprentissage calls the profile complete, and the
// denominator of its influence figure.
constexpr int kPhotosProfilComplet = 12;
// French typography wants an unbreakable space before a colon; the messages insert it as an
// argument, which keeps this invisible character out of the translatable texts.
const QChar kEspaceInsecable(0x00A0);

// Process-wide test values: the folder has no lock (set while no Auto runs),
// the read hook has one.
QString& dossierPourTests() {
    // Built on first use, so no other file's static initialisation can find it unconstructed. The
    // language guards that construction only, not later assignments.
    static QString dossier;
    return dossier;
}

std::mutex& verrouAttente() {
    static std::mutex verrou;
    return verrou;
}

// Reach this reference only while holding verrouAttente; appelerAttente and
// definirAttenteAvantLecture both do.
std::function<void(const QString&)>& attenteAvantLecture() {
    static std::function<void(const QString&)> attente;
    return attente;
}

void appelerAttente(const QString& chemin) {
    // The hook is copied under the lock and run after its release. A hook that blocks therefore
    // delays only its own caller, and one that installs another hook does not deadlock; replacing
    // the hook meanwhile leaves this copy alive.
    std::function<void(const QString&)> copie;
    {
        const std::lock_guard<std::mutex> tenu(verrouAttente());
        copie = attenteAvantLecture();
    }
    // Calling an empty std::function would throw, and empty is the normal state.
    if (copie) copie(chemin);
}

std::string cheminNatif(const QString& chemin) { return QFile::encodeName(chemin).toStdString(); }

QString depuisUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Checks that the dimensions are positive before they are cast to unsigned, then that the buffer
// holds exactly width x height x channels samples: 4 x 3 with 3 channels needs 36. The pixel loops
// below index without further checks and rely on this.
bool imageUtilisable(const ImageBuffer& image) {
    return image.width >= 1 && image.height >= 1 && image.channels >= 1 &&
           image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * std::size_t(image.channels);
}

std::optional<ImageBuffer> decoderDemiTaille(const QString& chemin) {
    return loadLinearForDevelop(cheminNatif(chemin), true, nullptr, DecodeOptions::Auto, false, nullptr);
}

// Reads the folder again on each call, so a preset added or removed counts from the next call on.
// Load errors are collected but not reported; callers work with whatever presets were returned.
std::vector<presets::LightroomPreset> presetsDuDossier() {
    const presets::PresetStore magasin{std::filesystem::path(cheminNatif(AutoEditWorker::dossierPresetsAuto()))};
    std::string erreurs;
    return magasin.loadAll(&erreurs);
}

// Fits the image in a 1024 x 1024 square with its proportions kept: 4000 x 3000 becomes 1024 x
// 768. A null image comes back null.
QImage ajusteA1024(QImage image) {
    if (image.isNull() || (image.width() <= kCoteMesure && image.height() <= kCoteMesure)) return image;
    return image.scaled(kCoteMesure, kCoteMesure, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The 3-channel image reduced by the integer factor that brings its long
// side to 1024 at most: each sample the truncated mean of its f x f block.
ImageBuffer reduireParBlocs(const ImageBuffer& source) {
    // The source must have 3 channels, since the row stride and the sample offsets below are
    // computed with 3; renduNeutre checks this before calling.
    const int m = std::max(source.width, source.height);
    if (m <= kCoteMesure) return source;
    // Division rounded up, so that the long side cannot stay above 1024: for 6000, (6000 + 1023) /
    // 1024 gives 6 and a side of 1000, where a factor of 5 would leave 1200.
    const int f = std::max(1, (m + kCoteMesure - 1) / kCoteMesure);
    ImageBuffer r;
    // Rounded down: the columns and rows left over at the right and bottom edges are not read.
    // With a factor of 6, a height of 4001 gives 666 rows and drops the last 5.
    r.width = std::max(1, source.width / f);
    r.height = std::max(1, source.height / f);
    r.channels = 3;
    r.colorState = source.colorState;
    r.pixels.assign(std::size_t(r.width) * std::size_t(r.height) * 3, 0);
    const std::size_t ligne = std::size_t(source.width) * 3;
    const uint64_t aire = uint64_t(f) * uint64_t(f);
    for (int y = 0; y < r.height; ++y) {
        const int y0 = y * f;
        for (int x = 0; x < r.width; ++x) {
            const int x0 = x * f;
            // Sums in 64 bits: a 6 x 6 block of full-scale samples already reaches 36 x 65535 =
            // 2359260, far beyond the 16 bits of a sample.
            uint64_t somme[3] = {0, 0, 0};
            for (int dy = 0; dy < f && y0 + dy < source.height; ++dy) {
                const uint16_t* p = source.pixels.data() + std::size_t(y0 + dy) * ligne + std::size_t(x0) * 3;
                for (int dx = 0; dx < f && x0 + dx < source.width; ++dx)
                    for (int c = 0; c < 3; ++c) somme[c] += p[std::size_t(dx) * 3 + std::size_t(c)];
            }
            uint16_t* q = r.pixels.data() + (std::size_t(y) * std::size_t(r.width) + std::size_t(x)) * 3;
            // Integer division drops the fraction: 10, 11, 11 and 11 add up to 43, and 43 / 4
            // gives 10.
            for (int c = 0; c < 3; ++c) q[c] = uint16_t(somme[c] / aire);
        }
    }
    return r;
}

// The photo decoded at half size and rendered with neutral settings; null on
// failure. Reads the proxy of a missing source through its decoder.
QImage renduNeutre(const QString& chemin) {
    const std::optional<ImageBuffer> image = decoderDemiTaille(chemin);
    // The channel test comes on top of imageUtilisable because reduireParBlocs takes 3 channels
    // for granted.
    if (!image || !imageUtilisable(*image) || image->channels != 3) return {};
    engine::DevelopParams neutre;
    // Set explicitly, so that this neutral image does not follow the default version of
    // DevelopParams.
    neutre.renderVersion = 6;
    engine::RenderOutput sortie = engine::render(reduireParBlocs(*image), neutre, nullptr, 0.0f,
                                                       engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // The buffer size is verified before the bytes become a QImage, which trusts the width and
    // height it is given.
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1 ||
        sortie.rgb.size() != std::size_t(sortie.width) * std::size_t(sortie.height) * 3)
        return {};
    // The pixel buffer is moved out, so sortie.rgb must not be read after this.
    return exporter::detail::imageDepuisRendu8(sortie.width, sortie.height, std::move(sortie.rgb));
}

// Compares paths as text once made absolute and cleaned: "/a/b/../c.nef" equals "/a/c.nef".
// Symbolic links are not resolved and letter case counts, whatever the file system.
bool memeChemin(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The temperature of the camera's own white shifted by the warmth; 0 when
// the file carries no camera colour data.
double temperatureBoitierAjustee(const QString& chemin, int chaleurKelvins) {
    // Stays 0 when the path is empty, the colour data is absent or the anchor is invalid;
    // temperaturePourChaleur is called in those cases too and receives that 0.
    double kelvins = 0;
    if (!chemin.isEmpty()) {
        if (const std::optional<CouleurBoitier> c = lireCouleurBoitier(cheminNatif(chemin), nullptr)) {
            const engine::wb::TemperatureAnchor a =
                engine::wb::anchorFromCameraWhite(c->matrice, c->balanceBoitier, c->balanceJour, c->marque, c->modele);
            if (a.valid) kelvins = a.kelvins;
        }
    }
    return autoedit::temperaturePourChaleur(chaleurKelvins, kelvins);
}

// The picture of a file named from outside, opened as a regular file without
// blocking and within a bound: format from its content, else its suffix.
QImage lireImage(const QString& chemin, bool orientation) {
    engine::FichierRegulier regulier = engine::ouvrirFichierRegulier(cheminNatif(chemin), kOctetsMaxImage);
    // Declared before the reader, which keeps a pointer to it, so that it is destroyed after the
    // reader.
    QFile f;
    // liberer hands the open descriptor over to the QFile, and AutoCloseHandle makes the QFile
    // close it; without that flag the descriptor would stay open after each read.
    if (!regulier.ouvert() || !f.open(regulier.liberer(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
    QImageReader lecteur(&f);
    // The suffix serves only when the content is not recognised; "PHOTO.TIF" then forces the
    // format "tif".
    if (!lecteur.canRead()) lecteur.setFormat(QFileInfo(chemin).suffix().toLower().toLatin1());
    // Must precede read, which is where the orientation stored in the file is applied. A failed
    // read returns a null image, which callers test.
    lecteur.setAutoTransform(orientation);
    return lecteur.read();
}

}  // namespace

QString AutoEditWorker::dossierPresetsAuto() {
    if (!dossierPourTests().isEmpty()) return dossierPourTests();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
}

void AutoEditWorker::definirDossierPresetsAuto(const QString& dossier) { dossierPourTests() = dossier; }

std::vector<std::pair<QString, QString>> AutoEditWorker::presetsDuMagasin() {
    std::vector<std::pair<QString, QString>> liste;
    for (const presets::LightroomPreset& p : presetsDuDossier())
        liste.emplace_back(depuisUtf8(p.group), depuisUtf8(p.name));
    return liste;
}

// Resolves the name to its canonical form once, then looks in the folder before the built-in
// resources, so a user's preset hides a built-in one of the same name.
bool AutoEditWorker::presetAuto(const QString& nom, engine::DevelopParams* out) {
    if (out == nullptr || nom.isEmpty()) return false;
    const std::string canonique = presets::PresetStore::canonicalName(nom.toStdString());
    for (const presets::LightroomPreset& p : presetsDuDossier()) {
        if (p.name == canonique) {
            *out = p.params;
            return true;
        }
    }
    // Registers the compiled-in presets before their ":/" path is opened; repeating it is
    // harmless. The wrapper sits at global scope because Q_INIT_RESOURCE cannot be used inside a
    // namespace.
    initialiserPresetsAutoIntegres();
    QFile fichier(QStringLiteral(":/presets-auto/") + depuisUtf8(canonique) + QStringLiteral(".json"));
    if (!fichier.open(QIODevice::ReadOnly)) return false;
    // Qt's JSON accessors do not fail: unreadable text or an absent "params" gives an empty
    // object, and engine::fromJson then receives "{}".
    const QJsonObject params = QJsonDocument::fromJson(fichier.readAll()).object().value("params").toObject();
    std::string erreur;
    return engine::fromJson(QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString(), out, &erreur);
}

// Chooses between two sources of tone, reference or preset, prepares the white balance on a copy
// of the settings, then lets appliquerAuto meter the image and compute the result.
bool AutoEditWorker::autoSurApercu(const ImageBuffer& lineaire, double iso, const ReglagesAuto& reglages,
                                   engine::DevelopParams* reglagesPhoto, autoedit::ResultatAuto* resultat,
                                   const QString& chemin) {
    if (reglagesPhoto == nullptr || !imageUtilisable(lineaire)) return false;
    // A base already within 1024 px is metered as it is, not copied.
    std::optional<ImageBuffer> reduite;
    if (std::max(lineaire.width, lineaire.height) > kCoteMesure)
        reduite = engine::makeDragPreviewBase(lineaire, kCoteMesure);
    const ImageBuffer& base = reduite ? *reduite : lineaire;

    autoedit::ReferenceTons tons = reglages.reference.versTons();
    // Both paths must be known: an empty one would otherwise be compared as if it named a file.
    if (tons.valide && !chemin.isEmpty() && !reglages.reference.chemin.isEmpty())
        tons.memePhoto = memeChemin(chemin, reglages.reference.chemin);

    engine::DevelopParams reglagesPreset;
    // A valid reference takes precedence, and the short circuit then spares the reading of the
    // preset folder. A preset that is not found is no error: the metering goes on without one.
    const bool presetTrouve = !tons.valide && presetAuto(reglages.preset, &reglagesPreset);

    // Working copy: the white-balance changes below must not reach the caller's settings if the
    // metering fails.
    engine::DevelopParams courants = *reglagesPhoto;
    // With a reference, the balance mode is ignored and the photo's own temperature and tint are
    // passed on unchanged.
    if (!tons.valide) {
        switch (reglages.balance) {
            case 0:
                courants.temperature = 0;
                courants.tint = 0;
                break;
            case 1:
                if (base.channels == 3 && imageUtilisable(base)) {
                    engine::ImageF32 f(base.width, base.height);
                    // Brings 16-bit samples to the 0 to 1 range, 65535 becoming 1.0, in the same
                    // sample order.
                    for (std::size_t i = 0; i < base.pixels.size(); ++i) f.data[i] = float(base.pixels[i]) / 65535.0f;
                    const engine::ops::WhiteBalanceSliders wb = engine::ops::autoWhiteBalance(f);
                    // When no white is found, the photo keeps its current temperature and tint
                    // instead of going back to 0.
                    if (wb.found) {
                        courants.temperature = wb.temperature;
                        courants.tint = wb.tint;
                    }
                }
                break;
            case 2:
                // Needs the photo's path to read the camera's white; the tint is reset so that an
                // earlier one does not add to the new temperature.
                courants.temperature = temperatureBoitierAjustee(chemin, reglages.chaleurKelvins);
                courants.tint = 0;
                break;
            // Any other mode leaves the white balance as the photo has it.
            default:
                break;
        }
    }

    engine::DevelopParams sortie;
    // At most one of the two pointers is non-null, since a preset is looked up only without a
    // valid reference.
    autoedit::ResultatAuto r = autoedit::appliquerAuto(base, courants, presetTrouve ? &reglagesPreset : nullptr,
                                                       tons.valide ? &tons : nullptr, float(iso), &sortie);
    // The names are filled in before the result is copied out, so the caller gets them even when
    // r.ok is false.
    if (presetTrouve) r.preset = reglages.preset;
    if (tons.valide) r.reference = reglages.reference.nomFichier;
    if (resultat != nullptr) *resultat = r;
    if (r.ok) *reglagesPhoto = sortie;
    return r.ok;
}

bool AutoEditWorker::autoPourPhoto(const QString& chemin, double iso, const ReglagesAuto& reglages,
                                   engine::DevelopParams* reglagesPhoto, autoedit::ResultatAuto* resultat) {
    // Tested before the hook and the decoding, so that a useless call costs no file read.
    if (reglagesPhoto == nullptr) return false;
    appelerAttente(chemin);
    const std::optional<ImageBuffer> image = decoderDemiTaille(chemin);
    if (!image || !imageUtilisable(*image)) return false;
    // The path goes along with the pixels: without it, the camera white and the detection of the
    // reference photo itself would not work.
    return autoSurApercu(*image, iso, reglages, reglagesPhoto, resultat, chemin);
}

autoedit::PercentilesAffichage AutoEditWorker::mesureNeutre(const ImageBuffer& lineaire, double iso) {
    if (!imageUtilisable(lineaire)) return {};
    return autoedit::mesurerNeutre(engine::makeDragPreviewBase(lineaire, kCoteMesure), float(iso));
}

autoedit::PercentilesAffichage AutoEditWorker::mesureNeutrePourPhoto(const QString& chemin, double iso) {
    const std::optional<ImageBuffer> image = decoderDemiTaille(chemin);
    if (!image || !imageUtilisable(*image)) return {};
    return mesureNeutre(*image, iso);
}

ReferenceAuto AutoEditWorker::referenceDepuis(const PhotoRecord& photo, const engine::DevelopParams& reglages,
                                              const ImageBuffer* image) {
    ReferenceAuto ref;
    const QString chemin = depuisUtf8(photo.file_path.str());
    // An unusable image counts as none: the photo is then decoded from its path, which is much
    // slower than measuring pixels already in memory.
    const autoedit::PercentilesAffichage m = image != nullptr && imageUtilisable(*image)
                                                 ? mesureNeutre(*image, photo.iso)
                                                 : mesureNeutrePourPhoto(chemin, photo.iso);
    // Returns the default reference, with no field filled in.
    if (!m.valide) return ref;
    ref.photoId = photo.id;
    ref.nomFichier = depuisUtf8(photo.file_name.str());
    ref.chemin = chemin;
    ref.reglages = depuisUtf8(engine::toJson(autoedit::reglagesDeReference(reglages)));
    ref.medianeNeutre = m.p50;
    ref.exposition = reglages.exposure;
    ref.temperature = reglages.temperature;
    ref.tint = reglages.tint;
    // The bounds are excluded: a median of 0 (black) or 1 (white) gives no usable level. The other
    // fields stay filled in even then, so callers must test valide.
    ref.valide = ref.medianeNeutre > 0 && ref.medianeNeutre < 1;
    return ref;
}

QString AutoEditWorker::raisonMesureImpossible(const QString& chemin) {
    // A missing original is not enough for this first reason, since a proxy can stand in for it;
    // both must be absent.
    if (!QFileInfo::exists(chemin) && !proxy::apercuPourOriginalAbsent(cheminNatif(chemin)))
        return tr("original introuvable et aucun aperçu dynamique de cette photo%1: reconnectez le disque ou "
                        "le dossier des originaux")
            .arg(kEspaceInsecable);
    // Actually produces the preview and its statistics, so this call can cost a full decode and
    // also triggers the read hook.
    return statsOf(previewForStats(chemin)).valid ? QString() : tr("fichier illisible pour la mesure");
}

// A read that has already copied the former hook may still run it after this returns.
void AutoEditWorker::definirAttenteAvantLecture(std::function<void(const QString&)> attente) {
    const std::lock_guard<std::mutex> tenu(verrouAttente());
    attenteAvantLecture() = std::move(attente);
}

QImage AutoEditWorker::previewForStats(const QString& chemin) {
    appelerAttente(chemin);
    QImage image;
    if (QFileInfo::exists(chemin)) {
        if (RawDecoder::isRawFile(cheminNatif(chemin))) {
            // The embedded preview comes first because it avoids decoding and rendering the RAW
            // data; the neutral render is used only when there is none to read.
            image = exporter::detail::depuisImageRgb(embeddedPreviewToImageRgb(cheminNatif(chemin)));
            if (image.isNull()) image = renduNeutre(chemin);
        } else {
            // Pixels are taken as stored, without the orientation tag, unlike in
            // rendFinalPourMesure.
            image = lireImage(chemin, false);
            if (image.isNull()) return {};
        }
    } else {
        image = renduNeutre(chemin);
    }
    return ajusteA1024(std::move(image));
}

autoedit::ImageStats AutoEditWorker::statsOf(const QImage& image) {
    if (image.isNull()) return {};
    // computeStats is given bare bytes, so the layout must be exactly 8-bit RGB; an image already
    // in that format is shared, not converted.
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return {};
    // The row length is passed because QImage aligns rows on 4 bytes: at a width of 1023, the
    // pixels take 3069 bytes but the row 3072.
    return autoedit::computeStats(rgb.constBits(), rgb.width(), rgb.height(),
                                  static_cast<unsigned long>(rgb.bytesPerLine()));
}

QImage AutoEditWorker::rendFinalPourMesure(const QString& chemin) {
    // Returns before the hook below, because previewForStats calls it itself; otherwise one read
    // would be announced twice.
    if (RawDecoder::isRawFile(cheminNatif(chemin))) return previewForStats(chemin);
    appelerAttente(chemin);
    QImage image = lireImage(chemin, true);
    if (image.isNull()) return {};
    const QColorSpace espace = image.colorSpace();
    // A picture without a valid colour profile is measured as it is, its values taken for sRGB.
    if (espace.isValid() && espace != QColorSpace(QColorSpace::SRgb)) {
        // Converts in 16 bits per channel, so that the change of colour space does not add 8-bit
        // rounding steps to the measured levels.
        if (image.format() != QImage::Format_RGBX64 && image.format() != QImage::Format_RGBA64)
            image = image.convertToFormat(QImage::Format_RGBX64);
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    }
    return ajusteA1024(std::move(image));
}

// Suggests from the base part of the profile only, then applies it with applyBase;
// modeAutoPourPhoto uses the whole profile and applyStyle.
bool AutoEditWorker::baseForPhoto(const QString& chemin, double iso, double focale,
                                  const autoedit::StyleProfile& profil, engine::DevelopParams* reglages,
                                  autoedit::Suggestion* suggestion) {
    if (reglages == nullptr) return false;
    const autoedit::ImageStats stats = statsOf(previewForStats(chemin));
    if (!stats.valid) return false;
    const autoedit::Suggestion s =
        autoedit::suggest(stats, iso, focale, autoedit::baseProfile(profil), reglages->renderVersion);
    if (s.valid) {
        autoedit::applyBase(s, reglages);
        if (suggestion != nullptr) *suggestion = s;
    }
    return s.valid;
}

bool AutoEditWorker::modeAutoPourPhoto(const QString& chemin, double iso, double focale,
                                       const autoedit::StyleProfile& profil, engine::DevelopParams* reglages,
                                       autoedit::Suggestion* suggestion) {
    // Level 0 stops here, before any file is read.
    if (reglages == nullptr || profil.palier == 0) return false;
    // Factory and base-only profiles hold to the base; only the others go on to the learned style.
    if (profil.usine || profil.baseSeule) return baseForPhoto(chemin, iso, focale, profil, reglages, suggestion);
    const autoedit::ImageStats stats = statsOf(previewForStats(chemin));
    if (!stats.valid) return false;
    const autoedit::Suggestion s = autoedit::suggest(stats, iso, focale, profil, reglages->renderVersion);
    if (s.valid) {
        autoedit::applyStyle(s, profil, reglages);
        if (suggestion != nullptr) *suggestion = s;
    }
    return s.valid;
}

// Builds one sentence in three parts: the count, the duplicates if any, the state of the profile.
// With 5 references analysed, none unreadable and 4 distinct, it mentions 1 duplicate and ends
// with an influence of 4 / 12.
QString AutoEditWorker::messageApprentissage(int analysees, int total, int illisibles, int distinctes) {
    const QString references = compteEtNom(analysees, tr("référence"));
    QString texte = illisibles < 1 ? references
                                   : tr("%1 %2 sur %3 (%4 %5)")
                                         .arg(references, accorderAdjectif(analysees, tr("analysée")))
                                         .arg(total)
                                         .arg(illisibles)
                                         .arg(accorderAdjectif(illisibles, tr("illisible")));
    const int doubles = analysees - distinctes;
    if (doubles >= 1)
        texte += tr(", dont %1 en double %2 une fois").arg(doubles).arg(accorderAdjectif(doubles, tr("comptée")));
    // Distinct photos decide, not analysed ones: 14 analysed with 11 distinct is still a partial
    // profile.
    if (distinctes >= kPhotosProfilComplet)
        texte += tr("%1: profil complet.").arg(kEspaceInsecable);
    else
        texte += tr("%1: profil partiel, influence %2 / %3.")
                     .arg(kEspaceInsecable)
                     .arg(distinctes)
                     .arg(kPhotosProfilComplet);
    return texte;
}

}  // namespace vantorel
