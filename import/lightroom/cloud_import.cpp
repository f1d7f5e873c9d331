/*
 * Turns the matched cloud photos' XMP into develop settings and writes them to the catalogue in
 * one guarded application. Control goes through identification, a preparation loop that makes one
 * report entry and at most one change per photo, a check of the looks and resources the changes
 * need, and then the application. Nothing is written to the photos' settings before that last
 * stage, so a cancel or error earlier leaves them as they were. The list of changes, the looks to
 * recover and the report are shared by the stages, and the final statuses are set from what the
 * application returns.
 */
#include "import/lightroom/cloud_import.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_profile.h"
#include "engine/looks/look_store.h"
#include "engine/model/develop_json.h"
#include "import/lightroom/cloud_guards.h"
#include "import/lightroom/cloud_identify.h"
#include "import/lightroom/cloud_orientation.h"
#include "import/lightroom/cloud_rebase.h"
#include "import/lightroom/external_closure.h"
#include "import/lightroom/look_recovery.h"
#include "import/lightroom/photo_context.h"
#include "import/lightroom/recovery_archive.h"
#include "presets/hsv_look_qualification.h"
#include "presets/nested_rgb_look.h"
#include "presets/xmp_preset.h"

namespace vantorel::lrcat {

namespace {

namespace fs = std::filesystem;
namespace looks = engine::looks;

std::string tc(const char* s) { return QCoreApplication::translate("LightroomCloud", s).toStdString(); }

constexpr const char* kPhasePreparation = QT_TRANSLATE_NOOP("LightroomCloud", "Préparation des réglages Lightroom");
constexpr const char* kPhaseApplication = QT_TRANSLATE_NOOP("LightroomCloud", "Application des réglages Lightroom");

// Compares the file's state without its digest, so a quick fingerprint can be held against a full
// one.
bool memeEtat(const FileFingerprint& a, const FileFingerprint& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
           a.changedNs == b.changedNs;
}

// Gives "arw" for "IMG_1.ARW" and an empty string for a name without a dot. The cast to unsigned
// char is needed because std::tolower is undefined for negative values.
std::string extensionMinuscule(const std::string& nom) {
    const std::size_t point = nom.rfind('.');
    if (point == std::string::npos) return {};
    std::string e = nom.substr(point + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// What the Look nested in a matched photo's XMP allows.
struct LookExtrait {
    presets::LookRgbExtrait e;
    bool rgb = false;  // a Look with an RGB table, taken on the bench path
};

// The matched photo's settings: fills the entry and returns the new JSON,
// or leaves the entry's error.
std::string traduire(LrImportItem& item, const CloudPhoto& cloud, const PhotoRecord& r, const FileFingerprint& fp,
                     const CloudImportOptions& options, LookExtrait& look,
                     std::map<std::string, looks::ProfilLookDonnees>& aRecuperer) {
    // Filled before the first check, so that a refused entry still tells which cloud photo and
    // which bytes it was about.
    item.asset = cloud.id;
    item.version = cloud.versionIds;
    item.originalHash = fp.sha256;
    item.xmpHash = looks::sha256LookBytes(cloud.xmp);
    if (!cloud.error.empty()) {
        item.error = cloud.error;
        return {};
    }
    presets::LookRgbExtrait& e = look.e;
    if (!presets::extraireLookRgbImbrique(cloud.xmp, &e, &item.error)) return {};
    // A nested Look takes one of two ways: an HSV look must qualify as the delivered profile, and
    // any other is accepted only with a bench context, a qualified extract and an amount of
    // exactly 1. Refusals are left in item.error and leave the function together after this block.
    if (e.lookTrouve) {
        if (e.lookHsv) {
            presets::qualifierLookHsvArdelune(e, &item.error);
        } else if (!options.benchContext) {
            item.error = tc(QT_TRANSLATE_NOOP("LightroomCloud",
                                              "Table RVB décodée, composition du Look non qualifiée, remplacement strict refusé"));
        } else if (!e.qualifie || e.quantite != 1.0) {
            item.error = !e.motif.empty() ? e.motif
                                          : tc(QT_TRANSLATE_NOOP("LightroomCloud", "Quantité du Look expérimental limitée à 1"));
        } else {
            look.rgb = true;
            // The recipe goes into the profile before its identifier is computed, and the profile
            // is not changed afterwards, so the id belongs to the very data kept for recovery
            // below.
            e.profil.recette = "rgb-experimental-internal-first-v1";
            item.lookId = looks::ProfilLookStore::identifiant(e.profil);
            item.tableDigest = e.profil.tableRgb.adobeDigest;
            item.tableSha256 = e.profil.tableRgb.canonicalSha256;
            item.recipe = e.profil.recette;
            item.qualification = "experimental-composition-unqualified";
            looks::DoseRgb dose;
            std::string raison;
            if (!item.lookId.empty() && looks::preparerDoseRgb(e.profil.tableRgb, e.quantite, &dose, &raison)) {
                item.amountRequested = dose.demandee;
                item.amountEffective = dose.appliquee;
            } else {
                item.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Préparation du Look expérimental impossible"));
            }
        }
    }
    if (!item.error.empty()) return {};

    LrPhoto lr;
    lr.id = r.id;
    // A stored orientation below 1 means none is known; 1 is the upright EXIF value.
    lr.orientation = r.orientation >= 1 ? r.orientation : 1;
    lr.fileWidth = r.width;
    lr.fileHeight = r.height;
    lr.path = r.file_path.str();
    lr.fileName = r.file_name.str();
    lr.extension = extensionMinuscule(lr.fileName);
    lr.captureTime = r.captured_at.str();
    presets::PhotoContext contexte = defaultPhotoContext(lr);
    // The catalogue's camera data only fills the gaps: a value already in the context wins, and an
    // empty string or 0 counts as absent.
    if (contexte.make.empty()) contexte.make = r.camera_make.str();
    if (contexte.model.empty()) contexte.model = r.camera_model.str();
    if (contexte.lens.empty()) contexte.lens = r.lens.str();
    if (contexte.focalLength == 0) contexte.focalLength = r.focal_len;
    if (contexte.aperture == 0) contexte.aperture = r.aperture;
    try {
        // The digest was taken during identification, perhaps long before. Comparing the file's
        // state again after the context was built keeps settings from being translated with data
        // of another file; a file that has gone missing ends in the catch as a refusal.
        if (!memeEtat(fileFingerprint(lr.path, false), fp)) {
            item.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Original modifié pendant la lecture du contexte"));
            return {};
        }
    } catch (const std::exception& ex) {
        item.error = tc(ex.what());
        return {};
    }

    std::string message;
    // The context is passed to the parser, so it has to be complete by now.
    auto preset = presets::parseLightroomXmp(cloud.xmp, &message, &contexte);
    if (!preset) {
        item.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "XMP non traduit\u00a0: ")) + message;
        return {};
    }
    engine::DevelopParams& p = preset->params;
    // Set on top of the parsed settings and before the JSON is made; the same holds for the look
    // and the orientation below.
    p.renderVersion = 9;
    if (e.lookTrouve && e.lookHsv) {
        // The HSV look is replaced by the delivered profile's id, so unlike the RGB look it adds
        // nothing to the looks to recover.
        p.profilLookId = "ardelune";
        p.profilLookIntensite = 100;
    } else if (look.rgb) {
        p.profilLookId = item.lookId;
        p.profilLookIntensite = 100;
        // Several photos may carry the same look; emplace keeps the first profile under an id and
        // ignores the later ones.
        aRecuperer.emplace(item.lookId, e.profil);
    }
    const CloudOrientationNote note = transferCloudOrientation(p.geometry, cloud.userOrientation, r.orientation);
    // From here on only the report is filled; the parameters must not change any more or the JSON
    // would miss it.
    const std::string json = engine::toJson(p);

    auto ajouter = [](std::vector<std::string>& vers, const std::vector<std::string>& lignes) {
        vers.insert(vers.end(), lignes.begin(), lignes.end());
    };
    ajouter(item.faithful, preset->report.mapped);
    ajouter(item.approximated, preset->report.approximated);
    ajouter(item.ignored, preset->report.ignored);
    if (!note.faithful.empty()) item.faithful.push_back(note.faithful);
    if (!note.ignored.empty()) item.ignored.push_back(note.ignored);
    item.approximated.push_back(tc(QT_TRANSLATE_NOOP("LightroomCloud", "Rendu de base version 9, moteur distinct de Lightroom")));
    if (e.lookTrouve && e.lookHsv)
        item.faithful.push_back(tc(QT_TRANSLATE_NOOP(
            "LightroomCloud", "Look/Name (profil «\u00a0Leica Look on Sony\u00a0»\u00a0: table et réglages internes identiques au "
                              "profil livré «\u00a0" "Ardelune profile\u00a0»)")));
    if (e.presetCoherent)
        item.faithful.push_back(tc(QT_TRANSLATE_NOOP(
            "LightroomCloud", "Preset (quantité 1, réglages identiques à ceux de la photo, déjà repris)")));
    if (look.rgb) {
        item.approximated.push_back(tc(QT_TRANSLATE_NOOP(
            "LightroomCloud", "Look/Parameters\u00a0: recette expérimentale interne puis extérieure, composition Adobe non qualifiée")));
        item.approximated.push_back(tc(QT_TRANSLATE_NOOP(
            "LightroomCloud", "Look/RGBTable\u00a0: opérateur isolé qualifié au banc, reprise photographique complète non qualifiée")));
    }
    // Both names start with "replace-lightroom", which the import tests as a prefix to recognise a
    // settings replacement.
    item.action = look.rgb ? "replace-lightroom-experimental" : "replace-lightroom";
    return json;
}

}  // namespace

LrImportReport importCloudInto(Catalog& catalog, const std::vector<CloudPhoto>& photos,
                               const CloudImportOptions& options, const LrProgress& progress,
                               const LrCancel& cancelled) {
    LrImportReport report;
    // Stays false until the looks have been validated, so that each earlier exit reports a
    // failure.
    report.ok = false;
    // The common exit: saves the report when asked and turns a failed save into a failed import.
    // An error already present is kept, since it tells more than the save's. Nothing is saved
    // again once the report is marked incomplete.
    const auto sauverFin = [&]() -> LrImportReport& {
        if (options.persistReport && !report.reportIncomplete &&
            !persistImportReport(report, catalog.catalogPath(), options.sourcePath)) {
            report.ok = false;
            if (report.error.empty()) report.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Rapport durable incomplet"));
        }
        return report;
    };
    const auto annule = [&] { return cancelled && cancelled(); };
    try {
        // Set-up: the look stores and the catalogue's listing.
        std::unique_ptr<looks::ProfilLookStore> magasinCatalogue;
        const std::shared_ptr<const resources::CatalogResources>& liaison = catalog.catalogResources();
        const fs::path racinePartagee =
            options.lookStoreRoot.empty() ? looks::ProfilLookStore::racineParDefaut() : fs::path(options.lookStoreRoot);
        // The bench path works only on the catalogue its context was verified for. Paths are
        // compared in canonical form, so the bench's catalogue() must be canonical too; a failed
        // resolution also refuses. This exit returns without saving a report.
        if (options.benchContext) {
            std::error_code ec;
            const fs::path canonique = fs::canonical(catalog.catalogPath(), ec);
            std::string message;
            const bool verifie = options.benchContext->verifier(&message);
            if (ec || !verifie || canonique != options.benchContext->catalogue()) {
                report.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Banc expérimental hors de sa copie vérifiée\u00a0: ")) +
                               message;
                return report;
            }
            magasinCatalogue = std::make_unique<looks::ProfilLookStore>(options.benchContext->magasin());
        } else if (liaison) {
            // A catalogue linked to resources keeps its looks under its own root; without a link
            // the shared store serves as the catalogue's store.
            magasinCatalogue = std::make_unique<looks::ProfilLookStore>(fs::path(liaison->root) / "look-resources");
        } else {
            magasinCatalogue = std::make_unique<looks::ProfilLookStore>(racinePartagee);
        }
        const looks::ProfilLookStore magasinPartage(racinePartagee);
        // The shared store is handed on as a second store only on the bench, where the catalogue's
        // store is a separate one; elsewhere this is null.
        const looks::ProfilLookStore* partage = options.benchContext ? &magasinPartage : nullptr;

        // Keeps pointers into photos, which the caller holds for the whole call.
        CloudIdentifier identifiant(photos);
        const std::vector<PhotoRecord> catalogue = catalog.listPhotos(PhotoFilter{});
        report.total = std::int64_t(catalogue.size());
        report.originalsVerified = options.replaceExistingSettings;

        if (options.replaceExistingSettings) {
            const bool lu = identifiant.readCatalogue(catalogue, [&](int done, int total, const std::string& phase) {
                if (progress) progress(done, total, phase);
            }, cancelled);
            // Copied before the cancel check, so an interrupted report still lists the originals
            // found missing so far.
            report.missingOriginals = std::int64_t(identifiant.missingOriginals().size());
            report.missingOriginalPaths = identifiant.missingOriginals();
            if (!lu) {
                report.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Import interrompu pendant l'identification"));
                // No entry exists yet at this point, so the whole catalogue counts as not visited.
                report.notVisited = report.total;
                return sauverFin();
            }
        }

        // Preparation, photo by photo.
        std::vector<Catalog::DevelopImportChange> changements;
        std::map<std::string, looks::ProfilLookDonnees> aRecuperer;
        const std::string etiquetteLightroom = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Remplacer par les réglages Lightroom"));
        const std::string etiquetteBase = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Rendu de base version 9"));
        const int total = int(catalogue.size());
        for (const PhotoRecord& r : catalogue) {
            if (annule()) {
                report.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Import interrompu pendant la préparation"));
                // Leaving the loop keeps the entries made so far; the error set here stops the
                // import right after the loop, before any write.
                break;
            }
            // Each photo pushes exactly one entry, virtual copies included, so the entry count
            // plus 1 is the current photo's position.
            if (progress) progress(int(report.photos.size()) + 1, total, tc(kPhasePreparation));
            LrImportItem item;
            item.label = r.file_name.str();
            item.targetId = r.id;
            item.status = "unchanged";
            item.action = "none";
            // Virtual copies are reported but never changed.
            if (r.master_id >= 0) {
                item.status = "ignored-virtual-copy";
                report.photos.push_back(std::move(item));
                continue;
            }
            const std::string stocke = r.develop_params.str();
            const CloudRebase base = rebaseToRenderV9(stocke);
            // Photos whose stored settings hold a faded preset are kept out of the base-render
            // change; a proven Lightroom replacement may still overwrite them.
            const bool fane = base.parsed && base.fadedPreset;

            std::string nouveau;
            LookExtrait look;
            const FileFingerprint* fp = nullptr;
            if (options.replaceExistingSettings) {
                const CloudMatch m = identifiant.identify(r);
                item.identity = m.identity;
                if (!m.error.empty()) {
                    item.error = m.error;
                    if (m.ambiguous) ++report.ambiguousMatches;
                } else if (m.photo) {
                    item.label += m.labelSuffix;
                    fp = identifiant.fingerprint(r.id);
                    // The fingerprint cannot be null here: identify returns a photo only for a
                    // master whose original was read in full. An empty result means the
                    // translation was refused, with the reason in the entry.
                    nouveau = traduire(item, *m.photo, r, *fp, options, look, aRecuperer);
                }
            }
            const bool lightroom = !nouveau.empty();
            // Also reached when the Lightroom settings were refused. Such a photo can still get
            // the base change: it then counts in refusedOrFailed and in proposed, keeps its error
            // text, and its status moves from "refused" to "planned" below.
            if (!lightroom && options.baseRenderV9 && !fane) {
                if (base.parsed) {
                    nouveau = base.json;  // empty when nothing changes
                    item.action = "base-v8";
                } else {
                    if (!item.error.empty()) item.error += ' ';
                    item.error += tc(QT_TRANSLATE_NOOP("LightroomCloud", "Réglages Ardelune illisibles"));
                }
            }
            // Counts the faded presets left alone, that is, those for which no Lightroom settings
            // were produced.
            if (fane && nouveau.empty()) {
                ++report.fadedPresetsKept;
                item.ignored.push_back(tc(QT_TRANSLATE_NOOP("LightroomCloud", "Candidat au preset fané conservé")));
            }
            if (!item.error.empty()) {
                ++report.refusedOrFailed;
                item.status = "refused";
            }
            // Settings equal to the stored JSON make no change, so a second import of the same
            // library adds no pointless history; the entry then stays "unchanged" unless it was
            // refused.
            if (!nouveau.empty() && nouveau != stocke) {
                Catalog::DevelopImportChange c;
                c.photo = r;
                c.params = nouveau;
                if (lightroom) {
                    c.label = etiquetteLightroom;
                    // Lightroom's settings belong to the proven bytes, so the guard compares the
                    // full fingerprint with digest at write time.
                    c.verifyOriginal = cloudOriginalGuard(r.file_path.str(), *fp);
                } else {
                    c.label = etiquetteBase;
                    // A base change keeps the photo's own settings and needs no proof of identity;
                    // the file must merely stay as it is now, which lets it pass for an original
                    // that is already absent.
                    c.verifyOriginal = cloudFileStateGuard(r.file_path.str());
                }
                changements.push_back(std::move(c));
                ++report.proposed;
                item.status = options.proposeOnly ? "proposed" : "planned";
                // The neutral PointColors notes are given only for a Lightroom replacement without
                // error, not for a base change.
                if (look.e.pointColorsNeutre && item.error.empty() && item.action.rfind("replace-lightroom", 0) == 0) {
                    item.pointColorsNeutreReconnu = true;
                    // The place matters: this note goes to index 0 and the ColorVariance note to
                    // index 1, because the end of the import removes them from the front when the
                    // photo was not applied.
                    item.approximated.insert(
                        item.approximated.begin(),
                        tc(QT_TRANSLATE_NOOP("LightroomCloud", "PointColors neutre reconnu (expérimental)\u00a0: sentinel 19 × -1 "
                                                               "non traduit et neutralité Adobe non qualifiée")));
                    if (look.e.colorVarianceNeutre) {
                        item.colorVarianceNeutreReconnue = true;
                        item.approximated.insert(
                            item.approximated.begin() + 1,
                            tc(QT_TRANSLATE_NOOP("LightroomCloud",
                                                 "ColorVariance du point PointColors neutre reconnue (expérimental)\u00a0: "
                                                 "valeur -50 non traduite et neutralité Adobe non qualifiée")));
                    }
                }
            }
            report.photos.push_back(std::move(item));
        }
        // With 100 photos and a cancel at the 41st, 40 entries exist and 60 count as not visited.
        // After a full loop this is 0.
        report.notVisited = report.total - std::int64_t(report.photos.size());
        if (!report.error.empty()) return sauverFin();

        // The incoming states, and only the looks they name.
        std::vector<Catalog::DevelopState> entrants;
        std::set<std::string> nommes;
        // Each planned change is presented as a develop state, so the recovery code checks
        // incoming settings along with the stored ones. The JSON is parsed again to learn which
        // look it names.
        for (const auto& c : changements) {
            Catalog::DevelopState s;
            s.kind = "incoming";
            s.rowId = c.photo.id;
            s.params = c.params;
            s.photoId = -1;
            entrants.push_back(std::move(s));
            engine::DevelopParams p;
            if (engine::fromJson(c.params, &p, nullptr)) nommes.insert(p.profilLookId);
        }
        // A look may have been collected from a translation that equalled the stored settings and
        // made no change; it is dropped here so that no unneeded look is recovered. erase returns
        // the next iterator, which keeps the loop valid.
        for (auto it = aRecuperer.begin(); it != aRecuperer.end();)
            it = nommes.count(it->first) ? std::next(it) : aRecuperer.erase(it);

        ResourceClosureOptions fermeture;
        for (const std::string& d : options.filmSimRoots) fermeture.filmSimRoots.emplace_back(d);
        fermeture.resources = liaison;
        // The session's root comes first, then that of the linked resources; with neither, the
        // root stays empty.
        fermeture.sourceOriginalRoot = catalog.isSessionMode() ? catalog.sessionRootPath()
                                       : liaison               ? liaison->sourceOriginalRoot
                                                               : std::string();
        // Null when there are neither film simulation folders nor linked resources. The pointer
        // refers to the local above and is used again in the application's callback, so the local
        // must live until then.
        const ResourceClosureOptions* ptrFermeture =
            options.filmSimRoots.empty() && !liaison ? nullptr : &fermeture;

        std::string erreurEtats;
        // The states already stored count too: if they cannot be listed, the looks cannot be
        // validated and the import stops.
        const std::vector<Catalog::DevelopState> actuels = catalog.developStatesForImport(&erreurEtats);
        if (!erreurEtats.empty()) {
            report.error = erreurEtats;
            report.ok = false;
            return sauverFin();
        }
        // Runs in propose-only mode as well, so a proposal fails on the same unrecoverable look as
        // a real import. The application below passes the same looks, stores and closure to the
        // completion step; keep both argument lists in step.
        if (!validateLookRecovery(actuels, aRecuperer, *magasinCatalogue, &report.error, entrants, partage,
                                  ptrFermeture)) {
            report.ok = false;
            return sauverFin();
        }
        report.ok = true;
        if (options.proposeOnly || changements.empty()) return sauverFin();

        // The guarded application.
        report.archive = reserveRecoveryArchivePath(catalog, options.archiveDir, &report.error);
        // Without a reserved archive path nothing is applied.
        if (report.archive.empty()) {
            report.ok = false;
            return sauverFin();
        }
        // The report is saved once with its "planned" entries before the settings are touched, so
        // a trace remains if the run dies midway. If that save fails, nothing is applied, and the
        // archive path is cleared because no archive was made.
        if (options.persistReport && !persistImportReport(report, catalog.catalogPath(), options.sourcePath)) {
            report.ok = false;
            report.archive.clear();
            report.error = tc(QT_TRANSLATE_NOOP("LightroomCloud", "Rapport de préparation non enregistré, application refusée"));
            return report;
        }
        const int n = int(changements.size());
        if (progress) progress(0, n, tc(kPhaseApplication));
        const std::string phaseApplication = tc(kPhaseApplication);
        // The catalogue gets the changes with their guards, the archive path and two callbacks.
        // The second completes the archive with the looks and resources that the stored and
        // incoming states need. Both capture locals by reference, which holds as long as they are
        // called only during this call.
        const auto resultat = catalog.applyDevelopImport(
            changements, report.archive, cancelled,
            [&](int done, int tot) {
                if (progress) progress(done, tot, phaseApplication);
            },
            [&](const std::string& base, const std::vector<Catalog::DevelopState>& etats, std::string* erreur) {
                return completeLookRecovery(base, etats, aRecuperer, *magasinCatalogue, cancelled, erreur, entrants,
                                            partage, ptrFermeture);
            });
        report.measured = true;
        report.lockHeldMillis = resultat.totalMs;
        report.archiveMillis = resultat.archiveMs;
        report.originalValidationMillis = resultat.verifyMs;
        report.ok = resultat.ok;
        report.error = resultat.error.empty() ? std::string() : tc(resultat.error.c_str());
        // The path was only reserved. When the archive was not completed, the warning keeps the
        // path and the field is cleared, so a reader never takes it for a usable archive.
        if (!resultat.archived) {
            report.warnings.push_back(tc(QT_TRANSLATE_NOOP("LightroomCloud", "Archive prévue non complète\u00a0: ")) +
                                      report.archive);
            report.archive.clear();
        }
        const std::set<std::int64_t> appliques(resultat.appliedIds.begin(), resultat.appliedIds.end());
        // The applied ids come first, then the one photo that failed, which takes the
        // application's error; what is still "planned" becomes "not-applied" and joins notVisited.
        // Entries that never had a change keep their status.
        for (LrImportItem& item : report.photos) {
            if (appliques.count(item.targetId)) {
                item.status = "applied";
            } else if (item.targetId == resultat.failedPhotoId) {
                item.status = "refused";
                item.error = tc(resultat.error.c_str());
            } else if (item.status == "planned") {
                item.status = "not-applied";
                ++report.notVisited;
            }
            // The neutral notes describe settings that were written, so they go when the photo was
            // not applied. Erasing the front twice removes both: once PointColors is gone, the
            // ColorVariance note has moved from index 1 to 0.
            if (item.pointColorsNeutreReconnu && item.status != "applied") {
                item.pointColorsNeutreReconnu = false;
                if (!item.approximated.empty()) item.approximated.erase(item.approximated.begin());
                if (item.colorVarianceNeutreReconnue) {
                    item.colorVarianceNeutreReconnue = false;
                    if (!item.approximated.empty()) item.approximated.erase(item.approximated.begin());
                }
            }
        }
        report.applied = std::int64_t(resultat.appliedIds.size());
        // One history step is counted for each applied photo.
        report.historySteps = report.applied;
        return sauverFin();
    } catch (const std::exception& ex) {
        // An exception ends here as a failed report, with an earlier, more precise error kept. The
        // report is returned without another attempt to save it.
        report.ok = false;
        if (report.error.empty()) report.error = ex.what();
        return report;
    }
}

}  // namespace vantorel::lrcat
