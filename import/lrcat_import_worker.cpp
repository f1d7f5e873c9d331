/*
 * Carries a Lightroom import from its source to a saved report, by one of two routes picked from
 * the source path. For a local catalogue, run() opens a reader, passes it to importInto, then
 * works through the masks the report lists as pending: a photo is rendered once, its masks are
 * placed in one set of settings, and those are written in one step. For a cloud library,
 * runCloud() takes the write suspension, then a second connection, then imports. Both routes fill
 * the same report member and emit finished last, so a receiver of that signal finds the report
 * settled.
 */
#include "import/lrcat_import_worker.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <new>

#include "ai/vue/reglages_analyse.h"
#include "catalog/catalog.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "import/lightroom/cloud_import.h"
#include "import/lightroom/cloud_library.h"
#include "import/lightroom_takeover.h"
#include "presets/film_sim_store.h"
#include "presets/lightroom_masks.h"

namespace vantorel {

namespace {

constexpr const char* kPhaseMasques = "Masques Sujet et Ciel";
constexpr const char* kModifies = "réglages modifiés depuis l'import, rien écrit";
constexpr const char* kRenduImpossible = "rendu de la photo impossible";

// Numbering is the photo's offset plus the mask's own index, counted from 1: decalage 2 and masque
// 0 give "Masque 3". The same line format serves both lists; calcule alone decides which one
// receives it.
void noterMasqueIA(lrcat::LrImportReport& report, const lrcat::MasquesIAEnAttente& r,
                   const lrcat::MasqueIAACalculer& m, const std::string& message, bool calcule) {
    const char* genre = m.genre == 1 ? "Sujet" : m.genre == 2 ? "Ciel" : m.genre == 3 ? "Profondeur" : "Masque";
    std::string ligne = r.label + "\u00a0: Masque " + std::to_string(r.decalage + m.masque + 1) + "\u00a0: " + genre +
                        " (" + message + ")";
    (calcule ? report.masksComputed : report.masksNotComputed).push_back(std::move(ligne));
}

// For a photo given up as a whole: its masks all get the same reason, so none of them drops out of
// the report.
void noterTous(lrcat::LrImportReport& report, const lrcat::MasquesIAEnAttente& r, const std::string& message) {
    for (const auto& m : r.masques) noterMasqueIA(report, r, m, message, false);
}

// Weights are clamped before scaling, so a model that overshoots 0..1 cannot wrap around in a
// byte; 0.5 gives 127.5 and is stored as 128. The caller must pass a plane of largeur x hauteur
// values, as the size is taken from the plane itself.
engine::ops::RasterMaskData enOctets(const std::vector<float>& plan, int largeur, int hauteur) {
    engine::ops::RasterMaskData r;
    r.width = largeur;
    r.height = hauteur;
    r.weights.resize(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i)
        r.weights[i] = std::uint8_t(std::lround(std::clamp(plan[i], 0.0f, 1.0f) * 255.0f));
    return r;
}

// Strictly above one half: a plane filled with exactly 0.5 counts as 0. The empty case returns
// early to avoid dividing by zero.
double partAuDessusDeMoitie(const std::vector<float>& plan) {
    if (plan.empty()) return 0;
    const auto n = std::count_if(plan.begin(), plan.end(), [](float v) { return v > 0.5f; });
    return double(n) / double(plan.size());
}

// One mask's raster from the models, or an empty raster and *message.
engine::ops::RasterMaskData calculerMasque(const ModelesMasquesIA& modeles, const lrcat::MasqueIAACalculer& m,
                                          const std::vector<float>& rgb, int largeur, int hauteur,
                                          std::string* message) {
    // Any genre other than 1 or 2 goes to the depth model, not just 3.
    const ModelesMasquesIA::Modele& modele = m.genre == 1 ? modeles.sujet : m.genre == 2 ? modeles.ciel
                                                                                         : modeles.profondeur;
    if (!modele) {
        *message = "modèle absent";
        return {};
    }
    std::vector<float> plan;
    std::string detail;
    const std::size_t attendu = std::size_t(largeur) * std::size_t(hauteur);
    // The size check matters as much as the model's own verdict: planDePlageProfondeur below
    // receives a bare pointer and cannot tell that a plane is too short.
    if (!modele(rgb, largeur, hauteur, &plan, &detail) || plan.size() != attendu) {
        *message = kRenduImpossible;
        return {};
    }
    if (m.genre == 1) {
        // A nearly empty matte means that nothing was found. On a 1000 x 1000 render, 2000 pixels
        // above one half are enough, while 1999 give 0.001999 and are refused. The sky needs 5000
        // on the same render.
        if (partAuDessusDeMoitie(plan) < 0.002) {
            *message = "aucun sujet trouvé";
            return {};
        }
        return enOctets(plan, largeur, hauteur);
    }
    if (m.genre == 2) {
        if (partAuDessusDeMoitie(plan) < 0.005) {
            *message = "aucun ciel trouvé";
            return {};
        }
        return enOctets(plan, largeur, hauteur);
    }
    // Depth has no minimum share. The mask's bas, haut and fondu turn the depth plane into
    // weights, and no message is set here, so the caller supplies one if the raster comes back
    // unusable.
    return lrcat::planDePlageProfondeur(plan.data(), largeur, hauteur, m.bas, m.haut, m.fondu);
}

// Goes from the cheapest check to the dearest, and each early return first notes a line for all
// the photo's masks. The render is shared by the masks, and the settings gather their planes
// before the single write at the end.
void passerUnePhoto(Catalog& catalog, lrcat::LrImportReport& report, const lrcat::MasquesIAEnAttente& r,
                    const ModelesMasquesIA& modeles) {
    if (r.path.empty() || !QFileInfo::exists(QString::fromStdString(r.path))) return noterTous(report, r, "original introuvable");
    const auto photo = catalog.photoById(r.photoId);
    engine::DevelopParams reglages;
    if (!photo || !engine::fromJson(photo->develop_params.str(), &reglages, nullptr))
        return noterTous(report, r, kModifies);
    // Kept exactly as stored, not re-serialised from reglages: it is the text that the final write
    // compares with the catalogue, and a round trip through the parser could change it.
    const std::string texteLu = photo->develop_params.str();
    std::string erreur;
    const auto image = loadLinearForDevelop(r.path, true, &erreur, DecodeOptions::Auto, false, nullptr);
    if (!image) return noterTous(report, r, kRenduImpossible);
    const ImageBuffer base = engine::makeDragPreviewBase(*image, 2048);
    engine::RenderOutput sortie;
    try {
        // This token is never cancelled, so a render that has begun runs to its end; cancellation
        // is looked at between photos.
        const CancelToken jamais;
        sortie = engine::render(base, ai::vue::reglagesPourAnalyse(reglages), &jamais, photo->iso, engine::PrimairesSortie::Srgb,
                                false, nullptr, nullptr);
    } catch (const std::exception&) {
        return noterTous(report, r, kRenduImpossible);
    }
    // A render can fail without throwing. Checking the exact size, 3 values a pixel, ensures that
    // the models get a plane matching the width and height passed with it.
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1 ||
        sortie.rgb.size() != std::size_t(sortie.width) * std::size_t(sortie.height) * 3)
        return noterTous(report, r, kRenduImpossible);
    std::vector<float> rgb(sortie.rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = float(sortie.rgb[i]) / 255.0f;

    // Points into r.masques, which must stay unchanged until the last line is noted. Masks listed
    // here are placed in memory only; they count as computed once the write succeeds.
    std::vector<const lrcat::MasqueIAACalculer*> places;
    for (const auto& m : r.masques) {
        std::string message;
        engine::ops::RasterMaskData plan = calculerMasque(modeles, m, rgb, sortie.width, sortie.height, &message);
        // Also catches a raster that came back empty without a message, hence the fallback text.
        // One failed mask does not stop the others of the photo.
        if (plan.width < 1 || plan.height < 1 || plan.weights.size() != std::size_t(plan.width) * std::size_t(plan.height)) {
            noterMasqueIA(report, r, m, message.empty() ? kRenduImpossible : message, false);
            continue;
        }
        if (lrcat::rangerPlanIA(&reglages, r.decalage, m, std::move(plan)))
            places.push_back(&m);
        else
            noterMasqueIA(report, r, m, kModifies, false);
    }
    // With no mask placed the settings are as they were read, so nothing is written and no history
    // step is added.
    if (places.empty()) return;
    // Written only while the stored text is still the one read, in one step.
    const bool ecrit = catalog.setDevelopParamsWithHistory(r.photoId, engine::toJson(reglages),
                                                           "Masques Sujet, Ciel et profondeur (Lightroom)", texteLu);
    // The write covers the photo's placed masks together, so they share its outcome: all
    // "calculé", or all reported as modified since the import.
    for (const auto* m : places) noterMasqueIA(report, r, *m, ecrit ? "calculé" : kModifies, ecrit);
}

}  // namespace

// Empty functions make calculerMasque answer "modèle absent" for each mask, after the photo has
// been rendered.
ModelesMasquesIA modelesMasquesIAInstalles() { return {}; }

void calculerMasquesIAEnAttente(Catalog& catalog, lrcat::LrImportReport& report, const ModelesMasquesIA& modeles,
                                const lrcat::LrProgress& progress, const lrcat::LrCancel& cancel) {
    if (report.pendingMasks.empty()) return;
    const int n = int(report.pendingMasks.size());
    for (int i = 0; i < n; ++i) {
        // A reference into the report that is being filled: the lines go to other lists, and
        // pendingMasks itself must not grow or shrink during the loop.
        const lrcat::MasquesIAEnAttente& r = report.pendingMasks[std::size_t(i)];
        if (progress) progress(i, n, kPhaseMasques);
        // Goes on instead of leaving the loop, so the remaining photos are still reported. With
        // three photos and a cancel seen before the second, the first keeps its masks and the
        // other two get the cancelled line.
        if (cancel && cancel()) {
            noterTous(report, r, "import annulé avant le calcul");
            continue;
        }
        passerUnePhoto(catalog, report, r, modeles);
    }
    if (progress) progress(n, n, kPhaseMasques);
}

LrcatImportWorker::LrcatImportWorker(std::shared_ptr<Catalog> c, QString path, lrcat::LrImportOptions o)
    : catalog(std::move(c)), sourcePath(std::move(path)), options(std::move(o)) {}

LrcatImportWorker::~LrcatImportWorker() = default;

void LrcatImportWorker::run() {
    const std::string source = sourcePath.toStdString();
    const lrcat::LrProgress avancement = [this](int done, int total, const std::string& phase) {
        emit progress(done, total, QString::fromStdString(phase));
    };
    const lrcat::LrCancel annuler = [this] {
        return cancelRequested.load() || (alsoCancelled != nullptr && alsoCancelled->load());
    };
    // Skipped when the report already has a text file or is marked incomplete, and when there is
    // no catalogue to save it beside.
    const auto sauver = [&] {
        if (catalog && report.textReportPath.empty() && !report.reportIncomplete)
            lrcat::persistImportReport(report, catalog->catalogPath(), source);
    };
    const bool nuage = sourcePath == QLatin1String("::base-v8") ||
                       sourcePath.endsWith(QLatin1String(".mcat"), Qt::CaseInsensitive);
    // runCloud() saves the report and emits finished itself; the return keeps both from happening
    // a second time here.
    if (nuage) {
        runCloud();
        return;
    }
    std::string erreur;
    std::unique_ptr<lrcat::LrcatReader> lecteur;
    // Without a catalogue the source is not opened, so erreur stays empty and the general text
    // below is used.
    if (catalog) lecteur = lrcat::LrcatReader::openImmutableCopy(source, &erreur);
    if (!lecteur) {
        report.ok = false;
        report.error = erreur.empty() ? "Ouverture du catalogue impossible." : erreur;
        sauver();
        emit finished();
        return;
    }
    catalogVersion = QString::fromStdString(lecteur->dbVersion);
    cameraRawVersion = QString::fromStdString(lecteur->crsVersion);
    options.sourcePath = source;
    if (options.looks.empty()) options.looks = looksArdeluneDuMagasin(QString());
    // Saving is left to sauver(), which runs after the mask pass, so the saved report includes the
    // mask lines.
    options.persistReport = false;
    try {
        report = lrcat::importInto(*catalog, *lecteur, options, avancement, annuler);
        // Inside the same try as the import: an exception from the mask pass also replaces the
        // whole report with an error.
        if (report.ok) calculerMasquesIAEnAttente(*catalog, report, modeles, avancement, annuler);
    } catch (const std::bad_alloc&) {
        report = {};
        report.error = "mémoire insuffisante, ce qui était déjà écrit reste dans le catalogue";
    } catch (const std::exception& e) {
        report = {};
        report.error =
            std::string("erreur inattendue (") + e.what() + "), ce qui était déjà écrit reste dans le catalogue";
    }
    // The private copy goes now, whatever happened.
    lecteur.reset();
    sauver();
    emit finished();
}

void LrcatImportWorker::runCloud() {
    const std::string source = sourcePath.toStdString();
    const lrcat::LrProgress avancement = [this](int done, int total, const std::string& phase) {
        // The phase text itself is the translation key, in the "LightroomCloud" context; run()
        // passes its phases on untranslated.
        emit progress(done, total, QCoreApplication::translate("LightroomCloud", phase.c_str()));
    };
    const lrcat::LrCancel annuler = [this] {
        return cancelRequested.load() || (alsoCancelled != nullptr && alsoCancelled->load());
    };
    std::vector<lrcat::CloudPhoto> photos;
    std::string erreur;
    if (options.replaceExistingSettings) {
        if (auto copie = lrcat::LightroomCloud::openCopy(source, &erreur, {}, avancement, annuler))
            photos = copie->readPhotos(&erreur, avancement, annuler);
    }
    if (!erreur.empty()) {
        report.error = erreur;
    } else if (!catalog) {
        report.error = "Ouverture du catalogue impossible.";
    } else {
        // Taken in one step: no other import can slip in between a check and the take.
        std::shared_ptr<void> suspension = catalog->trySuspendWritesForImport();
        // Declared after the suspension and therefore destroyed before it, so writes stay
        // suspended for as long as this connection is open.
        std::unique_ptr<Catalog> connexion;
        if (!suspension)
            erreur = tr("Catalogue en lecture seule, import refusé").toStdString();
        else
            connexion = Catalog::openExistingForImport(catalog->catalogPath(), true, &erreur, false);
        if (connexion) {
            lrcat::CloudImportOptions o;
            o.replaceExistingSettings = options.replaceExistingSettings;
            o.baseRenderV9 = options.baseRenderV9;
            o.proposeOnly = false;
            o.archiveDir = options.archiveDir;
            o.sourcePath = source;
            o.persistReport = true;
            for (const QString& d : FilmSimStore::rootDirs()) o.filmSimRoots.push_back(d.toStdString());
            report = lrcat::importCloudInto(*connexion, photos, o, avancement, annuler);
            connexion.reset();
        } else {
            report.error = erreur;
        }
    }
    // Covers the outcomes that left no text report, such as a refused suspension or a connection
    // that failed to open.
    if (catalog && report.textReportPath.empty() && !report.reportIncomplete)
        lrcat::persistImportReport(report, catalog->catalogPath(), source);
    emit finished();
}

}  // namespace vantorel

#include "moc_lrcat_import_worker.cpp"
