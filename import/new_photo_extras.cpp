// What a new photo receives after its insertion: its sidecar's library
// metadata and position, develop settings, the import's keywords and
// identity, and the import's metadata merged into its own sidecar.
#include "import/import_worker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

#include <cmath>

#include "catalog/catalog.h"
#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/camera_preparation.h"
#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "metadata/xmp_sync.h"

namespace vantorel {

namespace {

// The catalogue's English colour word of a sidecar label, empty for none.
std::string couleurDuLibelleSidecar(const std::string& label) {
    // Labels are matched in English or French and in any letter case, so "Rouge" gives "red". Any
    // other word gives an empty string, and the caller then leaves the colour label alone.
    const QString l = QString::fromStdString(label).toLower();
    if (l == u"red" || l == u"rouge") return "red";
    if (l == u"yellow" || l == u"jaune") return "yellow";
    if (l == u"green" || l == u"vert") return "green";
    if (l == u"blue" || l == u"bleu") return "blue";
    if (l == u"purple" || l == u"violet") return "purple";
    return {};
}

// Copies what the source file's sidecar holds into the catalogue. Metadata and GPS position are
// read by two separate calls, so a position is still applied when the first read gives nothing.
// The error text is not passed on.
void lireSidecarSource(Catalog& catalogue, qint64 id, const std::string& sidecar) {
    std::string erreur;
    if (const std::optional<metadata::XmpData> x = metadata::readSidecar(sidecar, &erreur)) {
        // A negative rating is skipped, 0 is written, and a rating above 5 is capped: 7 is stored
        // as 5.
        if (x->rating >= 0) catalogue.setRating(id, std::min(x->rating, 5));
        if (const std::string couleur = couleurDuLibelleSidecar(x->label); !couleur.empty())
            catalogue.setColorLabel(id, couleur);
        // The two lists are not merged: the flat one can repeat the last component of each
        // hierarchical keyword, as fusionnerDansSidecar writes it, and these would be assigned
        // beside the full paths.
        const std::vector<std::string>& mots = x->hierarchicalKeywords.empty() ? x->keywords : x->hierarchicalKeywords;
        if (!mots.empty()) catalogue.assignKeywordsBatch({id}, mots);
        IptcFields champs{x->title, x->description, x->rights, x->creator};
        IptcMask masque{!champs.title.empty(), !champs.caption.empty(), !champs.copyright.empty(),
                        !champs.creator.empty()};
        if (masque.title || masque.caption || masque.copyright || masque.creator)
            catalogue.setIptcOnPhotos({id}, champs, masque);
    }
    if (const std::optional<geo::GpsCoord> gps = geo::readGpsFromSidecar(sidecar, &erreur))
        catalogue.setPhotoPosition(id, gps->latitude, gps->longitude, gps->altitude, "sidecar");
}

// The import's defaults (render version, demosaicing, exposure, lens
// corrections, look, capture sharpening and colour noise for RAW files,
// camera rendering) on top of the import's preset. Empty when the photo gets
// no develop settings at all.
std::optional<std::string> reglagesParDefautNouvellePhoto(const ImportOptions& o, const PhotoRecord& record) {
    const std::string chemin = record.file_path.str();
    const bool raw = RawDecoder::isRawFile(chemin);
    const bool preset = !o.presetParamsJson.isEmpty();
    const bool expo = o.exposition != 0 && std::isfinite(o.exposition);
    const bool objectif = o.correctionsObjectif;
    // Render version, demosaicing and look do not count here. A JPEG imported without preset,
    // exposure or lens corrections returns nothing, and the caller then stores no develop settings
    // for it.
    if (!raw && !preset && !expo && !objectif) return std::nullopt;

    engine::DevelopParams p;
    // The preset is loaded first because later steps test its values: exposure, lens, look,
    // sharpening and colour noise are filled in only where it left them unset.
    if (preset) {
        std::string ignore;
        engine::fromJson(o.presetParamsJson.toStdString(), &p, &ignore);
    }
    if (raw || preset) {
        if (o.versionRendu >= 2) p.renderVersion = o.versionRendu;
        // "menon" and "auto" count as no particular choice and give way to the import's method;
        // another method named by the preset stays.
        if (!o.dematricage.isEmpty() && (p.demosaic == "menon" || p.demosaic == "auto"))
            p.demosaic = o.dematricage.toStdString();
    }
    if (expo && p.exposure == 0) p.exposure = o.exposition;
    engine::LensCorrection& l = p.lens;
    // Automatic correction goes only on an untouched lens block: disabled, its three corrections
    // still on, and no camera model, lens, focal length or aperture. A preset that turned off
    // vignetting alone therefore keeps its block as it is.
    if (!l.enabled && l.distortion && l.vignetting && l.chromaticAberration && l.cameraModel.empty() &&
        l.lensModel.empty() && l.focalLen == 0 && l.aperture == 0 && objectif) {
        l.enabled = true;
        l.cameraMaker = record.camera_make.str();
        l.cameraModel = record.camera_model.str();
        l.lensModel = record.lens.str();
        l.focalLen = record.focal_len;
        l.aperture = record.aperture;
        if (raw) l.embarquee = engine::ops::lireCorrectionObjectifEmbarquee(chemin, nullptr);
    }
    if ((raw || preset) && !o.profilLook.isEmpty() && p.profilLookId.empty()) {
        p.profilLookId = o.profilLook.toStdString();
        p.profilLookIntensite = 100;
    }
    if (raw) {
        // Capture sharpening is added only when neither kind of sharpening is set. ISO 200 gets
        // 100 and ISO 400 gets 50; an ISO of 0 also gets 50.
        if (p.captureSharpen.amount == 0 && p.detail.sharpenAmount == 0) {
            p.captureSharpen.amount = record.iso > 0 && record.iso <= 250 ? 100 : 50;
            p.captureSharpenRadius = 1.0;
        }
        if (p.detail.colorNoise == 0 && !p.detail.autoNoise && !p.detail.profiledNoise && !p.detail.neuralNoise)
            p.detail.colorNoise = 25;
    }
    // Runs last, on the assembled settings. They already carry version 13 from the step above, so
    // a refused preparation has to set another version, 9. The photo still gets its settings, and
    // the refusal is only logged.
    if ((raw || preset) && o.versionRendu == 13) {
        std::string erreur;
        if (!engine::ops::poserRenduBoitier(&p, chemin, &erreur)) {
            p.renderVersion = 9;
            qWarning("Préparation du rendu boîtier refusée : %s", erreur.c_str());
        }
    }
    return engine::toJson(p);
}

// Step 6: the import's copyright, creator and keywords merged into the
// imported file's sidecar; false with the writer's text.
bool fusionnerDansSidecar(const ImportOptions& o, const QString& finalPath, std::string* erreur) {
    const std::string chemin = metadata::sidecarPathFor(finalPath.toStdString());
    metadata::XmpData x;
    if (QFileInfo::exists(QString::fromStdString(chemin))) {
        std::string ignore;
        if (std::optional<metadata::XmpData> lu = metadata::readSidecar(chemin, &ignore)) x = std::move(*lu);
    }
    if (!o.copyright.isEmpty()) x.rights = o.copyright.toStdString();
    if (!o.creator.isEmpty()) x.creator = o.creator.toStdString();
    // The comparison is exact and case-sensitive. Merging the same keywords again does not
    // lengthen the lists.
    const auto ajouter = [](std::vector<std::string>& liste, const std::string& v) {
        if (!v.empty() && std::find(liste.begin(), liste.end(), v) == liste.end()) liste.push_back(v);
    };
    for (const QString& mot : o.keywords) {
        const std::string m = mot.toStdString();
        ajouter(x.keywords, XmpSync::keywordLeaf(m));
        ajouter(x.hierarchicalKeywords, XmpSync::toHierarchical(m));
    }
    return metadata::writeSidecar(chemin, x, erreur);
}

}  // namespace

void ImportWorker::applyNewPhotoExtras(qint64 photoId, const QString& sourcePath, const QString& finalPath,
                                       const PhotoRecord& record, QList<QString>& errors) {
    if (!catalog) return;
    Catalog& c = *catalog;
    const std::string sidecarSource = metadata::sidecarPathFor(sourcePath.toStdString());
    if (QFileInfo::exists(QString::fromStdString(sidecarSource))) lireSidecarSource(c, photoId, sidecarSource);

    const QString nomSource = QFileInfo(sourcePath).fileName();
    std::optional<engine::DevelopParams> deLightroom;
    lrcat::DevelopTranslation traduction;
    // Lightroom settings can be translated, fail to translate, or be left aside because the option
    // is off. In the last two cases deLightroom stays empty and the photo gets the import's
    // defaults instead.
    if (const std::string xmp = xmpLightroomPour(sourcePath); !xmp.empty()) {
        if (options.reprendreLightroom) {
            traduction = traduireXmpLightroom(xmp, sourcePath, record, looksArdelune.get());
            if (traduction.ok) {
                deLightroom = traduction.params;
                noterRepriseLightroom(bilanLightroom, nomSource, traduction, false);
            } else {
                ++bilanLightroom.xmpNonTraduits;
                bilanLightroom.details << nomSource + QStringLiteral("\u00A0: ") + QString::fromStdString(traduction.error);
            }
        } else {
            ++bilanLightroom.optionDecochee;
        }
    }

    if (deLightroom) {
        std::string message;
        const std::string json = finaliserReglagesLightroom(*deLightroom, options, sourcePath, &message);
        // The history step marks the takeover, so that a later import of the
        // same file recognises it instead of taking it for an edit.
        if (c.setDevelopParams(photoId, json))
            c.appendDevelopHistory(photoId, json, libelleRepriseLightroom().toStdString());
        signalerProfilAdobeManquant(nomSource, message);
    } else if (const std::optional<std::string> json = reglagesParDefautNouvellePhoto(options, record)) {
        // The baseline is recorded only when the settings were stored and come from the defaults
        // alone, without a preset.
        if (c.setDevelopParams(photoId, *json) && options.presetParamsJson.isEmpty())
            c.recordImportDevelopBaseline(photoId, *json);
    }

    if (!options.keywords.isEmpty()) {
        std::vector<std::string> mots;
        for (const QString& m : options.keywords) mots.push_back(m.toStdString());
        c.assignKeywordsBatch({photoId}, mots);
    }
    if (!options.copyright.isEmpty() || !options.creator.isEmpty()) {
        IptcFields champs;
        champs.copyright = options.copyright.toStdString();
        champs.creator = options.creator.toStdString();
        IptcMask masque;
        masque.copyright = !options.copyright.isEmpty();
        masque.creator = !options.creator.isEmpty();
        c.setIptcOnPhotos({photoId}, champs, masque);
    }
    // With none of the three options set, no sidecar is created or rewritten. A failed write only
    // adds a message to errors; the catalogue values stored above stay.
    if (!options.copyright.isEmpty() || !options.creator.isEmpty() || !options.keywords.isEmpty()) {
        std::string erreur;
        if (!fusionnerDansSidecar(options, finalPath, &erreur))
            errors << QFileInfo(finalPath).fileName() +
                          QCoreApplication::translate("ImportWorker",
                                                      "\u00A0: copyright/auteur/mots-clés non écrits dans le sidecar (%1)")
                              .arg(QString::fromStdString(erreur));
    }
}

}  // namespace vantorel
