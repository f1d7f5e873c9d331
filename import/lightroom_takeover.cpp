/*
 * Takes the Camera Raw settings found beside or inside a photo and makes them its develop
 * settings. The XMP text comes from the sidecar first, then from the embedded packet; it is
 * translated with what is known of the photo, then completed with the render version and the
 * camera colour context before being turned into JSON. For a photo already in the catalogue, the
 * worker first makes sure that nobody has edited it, then stores the settings with a history entry
 * whose label lets a later import recognise them. Counters and detail lines collected on the way
 * become the closing summary.
 */
#include "import/lightroom_takeover.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "engine/decode/raw/camera_data.h"
#include "engine/model/develop_json.h"
#include "engine/model/file_access.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/camera_preparation.h"
#include "import/import_request.h"
#include "import/import_worker.h"
#include "import/lightroom/photo_context.h"
#include "metadata/embedded_xmp.h"
#include "metadata/formulation_comptes.h"
#include "metadata/sidecar.h"
#include "presets/libelles_presets.h"
#include "presets/preset_store.h"
#include "presets/xmp_text.h"

namespace vantorel {

namespace {

constexpr char16_t kInsecableReprise = u'\u00A0';
// 16 MiB, that is 16,777,216 bytes: the most that is read from a sidecar.
constexpr std::size_t kMaxXmpReprise = std::size_t(16) << 20;

// Uses the "ImportWorker" context, the same as in the QT_TRANSLATE_NOOP marks below; with another
// context the lookup would miss their translations.
QString trReprise(const char* texte) { return QCoreApplication::translate("ImportWorker", texte); }

// The file name a Camera Raw block says it was written for, empty when it
// names none (attribute or element form).
std::string rawFileNameDuXmp(const std::string& xmp) {
    // The prefix is looked up from the namespace address, since an XMP document may bind that
    // namespace to a prefix other than "crs".
    const std::string prefixe =
        presets::prefixeEspaceDeNoms(xmp, "http://ns.adobe.com/camera-raw-settings/1.0/", "crs");
    for (const presets::PaireAttributXmp& p : presets::lireAttributsXmp(xmp, prefixe))
        if (p.cle == "RawFileName") return p.valeur;
    // The attribute form was tried first. An element's content is cut out of the raw text, so its
    // XML entities must be decoded before the name can be compared.
    std::size_t debut = 0, fin = 0;
    if (presets::trouverElementXmp(xmp, prefixe, "RawFileName", debut, fin))
        return presets::decoderEntitesXml(std::string_view(xmp).substr(debut, fin - debut));
    return {};
}

// A plain search for part of the namespace address, with no XML parsing: enough to pass over a
// text without Camera Raw settings.
bool contientReglagesCameraRaw(const std::string& texte) {
    return texte.find("camera-raw-settings") != std::string::npos;
}

}  // namespace

QString libelleRepriseLightroom() {
    return QStringLiteral("Lightroom") + QChar(kInsecableReprise) + QStringLiteral(": réglages repris à l'import");
}

// The label is stored in the history and compared again at a later import. If its wording changes,
// the former text must still be accepted here, or earlier takeovers would look like edits.
bool estLibelleRepriseLightroom(const std::string& label) {
    return label == libelleRepriseLightroom().toStdString() || label == "Lightroom\u00a0: réglages repris à l'import";
}

// Returns the text of the first source that holds Camera Raw settings, the sidecar before the
// embedded packet, or an empty string when neither does.
std::string xmpLightroomPour(const QString& path) {
    const QString fichier = QFileInfo(path).fileName();
    // A regular file within the bound only: a FIFO or a device named like a
    // sidecar is passed over at once.
    std::string texte;
    if (engine::lireFichierRegulier(metadata::sidecarPathFor(path.toStdString()), kMaxXmpReprise, texte) ==
        engine::LectureFichier::ok) {
        if (contientReglagesCameraRaw(texte)) {
            // One sidecar serves a RAW and its JPEG twin; its block belongs to
            // the file it names.
            const std::string nomme = rawFileNameDuXmp(texte);
            // A block that names no file is accepted. One that names "IMG_1.CR2" is not used for
            // "IMG_1.JPG", which goes on to its own embedded packet. The comparison is exact,
            // including case.
            if (nomme.empty() || nomme == fichier.toStdString()) return texte;
        }
    }
    const QString suffixe = QFileInfo(path).suffix().toLower();
    static const QStringList kAvecPaquet = {QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("jpg"),
                                            QStringLiteral("jpeg"), QStringLiteral("dng")};
    // Embedded packets are read for these extensions only; for other formats the sidecar is the
    // one source.
    if (kAvecPaquet.contains(suffixe)) {
        std::string erreur;
        std::string paquet = metadata::readEmbeddedXmpPacket(path.toStdString(), &erreur);
        // A read error is not reported: without Camera Raw settings in the packet, the photo
        // counts as having none.
        if (contientReglagesCameraRaw(paquet)) return paquet;
    }
    return {};
}

// Builds the photo description that the translator expects from the path and the import record,
// without a Lightroom catalogue.
lrcat::DevelopTranslation traduireXmpLightroom(const std::string& xmp, const QString& path,
                                               const PhotoRecord& record,
                                               const std::vector<lrcat::LookArdelune>* looks) {
    const QFileInfo info(path);
    lrcat::LrPhoto photo;
    photo.path = path.toStdString();
    photo.fileName = info.fileName().toStdString();
    photo.extension = info.suffix().toLower().toStdString();
    photo.orientation = record.orientation;
    presets::PhotoContext contexte = lrcat::defaultPhotoContext(photo);
    // 0 marks an unknown ratio and avoids a division by zero.
    if (record.width < 1 || record.height < 1)
        contexte.aspectRatio = 0;
    else if (record.orientation >= 5 && record.orientation <= 8)
        contexte.aspectRatio = double(record.height) / double(record.width);
    else
        contexte.aspectRatio = double(record.width) / double(record.height);
    if (contexte.make.empty()) contexte.make = record.camera_make.str();
    if (contexte.model.empty()) contexte.model = record.camera_model.str();
    if (contexte.lens.empty()) contexte.lens = record.lens.str();
    if (contexte.focalLength == 0) contexte.focalLength = record.focal_len;
    if (contexte.aperture == 0) contexte.aperture = record.aperture;
    return lrcat::translateCameraRawXmp(xmp, &contexte, looks);
}

std::optional<ContexteCouleurAdobe> contexteCouleurAdobe(const std::string& path, std::string* message) {
    std::string erreur;
    const std::optional<CouleurBoitier> couleur = lireCouleurBoitier(path, &erreur);
    if (!couleur) {
        if (message) *message = "contexte couleur illisible (" + erreur + ")";
        return std::nullopt;
    }
    const std::string dcp = engine::ops::cheminAdobeStandardPour(couleur->marque, couleur->modele);
    if (dcp.empty()) {
        if (message)
            *message = "profil Adobe Standard du " + couleur->marque + " " + couleur->modele +
                       " introuvable sur cette machine";
        return std::nullopt;
    }
    ContexteCouleurAdobe c;
    c.dcp = dcp;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c.camToSrgb[std::size_t(3 * i + j)] = couleur->matrice[i][j];
    for (int i = 0; i < 3; ++i) c.wbMul[std::size_t(i)] = couleur->balanceBoitier[i];
    c.baselineExposure = engine::ops::expositionDeBaseAdobe(couleur->marque, couleur->modele,
                                                            couleur->aExpositionBase, couleur->expositionBase);
    c.compensationBlanc = compensationBlancDecodeur(path).value_or(0.0);
    return c;
}

bool poserContexteAdobe(engine::DevelopParams* params, const std::string& path, std::string* message) {
    if (!params->cameraProfile.dcp.empty() || !params->cameraProfile.boitierTramevoile.empty()) {
        params->renderVersion = 12;
        return true;
    }
    const std::optional<ContexteCouleurAdobe> c = contexteCouleurAdobe(path, message);
    if (!c) return false;
    params->cameraProfile.boitierTramevoile = c->boitierTramevoile;
    params->cameraProfile.dcp = c->dcp;
    params->cameraProfile.camToSrgb = c->camToSrgb;
    params->cameraProfile.wbMul = c->wbMul;
    params->cameraProfile.baselineExposure = c->baselineExposure;
    params->cameraProfile.compensationBlanc = c->compensationBlanc;
    params->renderVersion = 12;
    return true;
}

std::string finaliserReglagesLightroom(engine::DevelopParams params, const ImportOptions& options,
                                       const QString& path, std::string* message) {
    if (params.renderVersion <= 1 && options.versionRendu >= 2) params.renderVersion = options.versionRendu;
    const bool courbeStandard = params.renderCurveMode == 0;
    if (params.profilLookId.rfind("look-sha256:", 0) == 0) {
        if (params.renderVersion >= 11) params.renderVersion = 9;
    } else if (options.versionRendu == 13 && courbeStandard) {
        if (!engine::ops::poserRenduBoitier(&params, path.toStdString(), message)) params.renderVersion = 9;
    } else if (params.renderVersion >= 9 && courbeStandard) {
        poserContexteAdobe(&params, path.toStdString(), message);
    }
    if (!options.dematricage.isEmpty() && (params.demosaic == "menon" || params.demosaic == "auto"))
        params.demosaic = options.dematricage.toStdString();
    return engine::toJson(params);
}

void noterRepriseLightroom(BilanReglagesLightroom& bilan, const QString& fileName,
                           const lrcat::DevelopTranslation& report, bool dejaAuCatalogue) {
    ++bilan.reprises;
    if (dejaAuCatalogue) ++bilan.reprisesExistantes;
    if (!report.approximated.empty()) ++bilan.avecApproximations;
    if (!report.ignored.empty()) ++bilan.avecIgnores;
    const auto joindre = [](const std::vector<std::string>& noms) {
        QStringList l;
        for (const std::string& n : noms) l << QString::fromStdString(n);
        return l.join(QStringLiteral(", "));
    };
    const QChar nb(kInsecableReprise);
    QString ligne = fileName + QStringLiteral("\u00A0: %1 fidèles").arg(report.mapped.size());
    if (!report.approximated.empty())
        ligne += QString(nb) + QStringLiteral("; approchés") + nb + QStringLiteral(": ") + joindre(report.approximated);
    if (!report.ignored.empty())
        ligne += QString(nb) + QStringLiteral("; ignorés") + nb + QStringLiteral(": ") + joindre(report.ignored);
    bilan.details << ligne;
}

QString texteBilanReglagesLightroom(const BilanReglagesLightroom& b) {
    if (b.reprises == 0 && b.dejaRetouchees == 0 && b.xmpNonTraduits == 0 && b.optionDecochee == 0) return {};
    const QString photo = trReprise(QT_TRANSLATE_NOOP("ImportWorker", "photo"));
    const auto compte = [&](int n) { return compteEtNom(n, photo); };
    QStringList phrases;
    if (b.reprises > 0) {
        QString p =
            trReprise(QT_TRANSLATE_NOOP("ImportWorker", "Réglages Lightroom repris sur %1")).arg(compte(b.reprises));
        if (b.reprisesExistantes > 0)
            p += trReprise(QT_TRANSLATE_NOOP("ImportWorker", ", dont %1 déjà au catalogue")).arg(b.reprisesExistantes);
        phrases << p + QStringLiteral(".");
        if (b.avecApproximations > 0)
            phrases << trReprise(QT_TRANSLATE_NOOP("ImportWorker", "%1 avec des réglages approchés."))
                           .arg(compte(b.avecApproximations));
        if (b.avecIgnores > 0)
            phrases << trReprise(QT_TRANSLATE_NOOP("ImportWorker", "%1 avec des réglages ignorés."))
                           .arg(compte(b.avecIgnores));
    }
    if (b.dejaRetouchees > 0)
        phrases << trReprise(QT_TRANSLATE_NOOP("ImportWorker",
                                               "%1 déjà %2 dans Ardelune\u00A0: réglages Lightroom non repris."))
                       .arg(compte(b.dejaRetouchees),
                            accorderAdjectif(b.dejaRetouchees,
                                             trReprise(QT_TRANSLATE_NOOP("ImportWorker", "retouchée"))));
    if (b.xmpNonTraduits > 0)
        phrases << trReprise(QT_TRANSLATE_NOOP("ImportWorker", "%1 avec un XMP Lightroom non traduit."))
                       .arg(compte(b.xmpNonTraduits));
    if (b.optionDecochee > 0)
        phrases << trReprise(QT_TRANSLATE_NOOP("ImportWorker",
                                               "%1 avec des réglages Lightroom laissés de côté (option décochée)."))
                       .arg(compte(b.optionDecochee));
    if (b.sansProfilAdobe > 0)
        phrases << trReprise(QT_TRANSLATE_NOOP(
                                 "ImportWorker",
                                 "%1 sans profil Adobe Standard sur cette machine\u00A0: rendu Ardelune au lieu du "
                                 "rendu de Lightroom."))
                       .arg(compte(b.sansProfilAdobe));
    return phrases.join(QLatin1Char(' '));
}

std::vector<lrcat::LookArdelune> looksArdeluneDuMagasin(const QString& dossier) {
    const QString racine =
        dossier.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets")
            : dossier;
    std::vector<lrcat::LookArdelune> looks;
    const presets::PresetStore magasin{std::filesystem::path(racine.toStdString())};
    for (const presets::LightroomPreset& p : magasin.loadAll()) {
        const RangementPreset* rang = trouverAbsorptionPackTiers(p.group, p.name);
        if (rang == nullptr) continue;
        const std::string attendu = "Look/Name (profil " + p.name + " non appliqué)";
        if (p.report.approximated.size() != 1 || p.report.approximated.front() != attendu) continue;
        looks.push_back({p.name, QCoreApplication::translate("LibellesPresets", rang->libelle).toStdString(),
                         p.params});
    }
    return looks;
}

// ---- the worker's side of the takeover

void ImportWorker::signalerProfilAdobeManquant(const QString& fileName, const std::string& message) {
    if (message.empty()) return;
    ++bilanLightroom.sansProfilAdobe;
    bilanLightroom.details << fileName + QStringLiteral("\u00A0: ") + QString::fromStdString(message) +
                                  QStringLiteral(", rendu Ardelune (version 9)");
}

void ImportWorker::reprendreLightroomSurPhotoExistante(qint64 photoId, const QString& sourcePath,
                                                       const PhotoRecord& record) {
    const std::string xmp = xmpLightroomPour(sourcePath);
    if (xmp.empty() || !catalog) return;
    const std::optional<PhotoRecord> photo = catalog->photoById(photoId);
    if (!photo) return;
    const std::string actuel = photo->develop_params.str();
    const std::vector<Catalog::DevelopHistoryEntry> historique = catalog->developHistory(photoId, 2);
    if (historique.size() == 1 && estLibelleRepriseLightroom(historique.front().label) &&
        historique.front().params_json == actuel)
        return;  // taken over by an earlier import, unchanged since
    if (!options.reprendreLightroom) {
        ++bilanLightroom.optionDecochee;
        return;
    }
    const QString nom = QFileInfo(sourcePath).fileName();
    bool retouchee = false;
    if (!actuel.empty() && actuel != "{}") {
        const std::optional<std::string> base = catalog->importDevelopBaseline(photoId);
        retouchee = !base || *base != actuel;
    }
    if (!retouchee) retouchee = !historique.empty();
    if (!retouchee) retouchee = !catalog->snapshots(photoId).empty();
    if (retouchee) {
        ++bilanLightroom.dejaRetouchees;
        bilanLightroom.details << nom + QStringLiteral("\u00A0: déjà retouchée dans Ardelune, laissée telle quelle");
        return;
    }
    PhotoRecord copie = *photo;
    if (copie.camera_make.empty()) copie.camera_make = record.camera_make;
    if (copie.camera_model.empty()) copie.camera_model = record.camera_model;
    const lrcat::DevelopTranslation t = traduireXmpLightroom(xmp, sourcePath, copie, looksArdelune.get());
    if (!t.ok) {
        ++bilanLightroom.xmpNonTraduits;
        bilanLightroom.details << nom + QStringLiteral("\u00A0: ") + QString::fromStdString(t.error);
        return;
    }
    std::string message;
    const std::string json = finaliserReglagesLightroom(t.params, options, sourcePath, &message);
    if (!catalog->setDevelopParams(photoId, json)) return;
    signalerProfilAdobeManquant(nom, message);
    catalog->appendDevelopHistory(photoId, json, libelleRepriseLightroom().toStdString());
    noterRepriseLightroom(bilanLightroom, nom, t, true);
}

}  // namespace vantorel
