// Targeted colours added from a click, normalising to a reference zone and
// matching the look of a model photo.

#include "ui/develop/develop_view.h"
#include "ui/develop/etat_harmonisation.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "engine/render/gesture_preview.h"
#include "engine/ops/geometry/geometry.h"
#include "engine/render/render.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// Only the last path component is kept, so "/photos/ete/a.raw" is shown and remembered as "a.raw".
// Two photos of the same name in different folders therefore read alike in the messages.
QString nomPhoto(const PhotoRecord& photo) {
    return QFileInfo(QString::fromStdString(photo.file_path.str())).fileName();
}

// The photo's base reduced to 1024 pixels, rendered, and the Lab statistics
// of every second pixel of every second row.
DevelopView::ResultatStatsLook statsLook(const std::shared_ptr<ImageBuffer>& base, const engine::DevelopParams& reglages,
                                         float iso, DevelopView::ResultatStatsLook r) {
    // Rendering a reduced copy keeps the cost of the statistics bounded whatever the size of the
    // photo, and leaves the shared base untouched.
    const ImageBuffer reduite = engine::makeDragPreviewBase(*base, 1024);
    const engine::RenderOutput rendu =
        engine::render(reduite, reglages, nullptr, iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // The error travels back inside the result, because this runs on a pool thread and the refusal
    // is shown later by statsLookUtilisables on the view's side.
    r.erreur = rendu.error;
    // The buffer must hold exactly three bytes per pixel before it is read as an image. The
    // product is taken in size_t so that large dimensions cannot overflow an int. A size mismatch
    // without an error text returns with the statistics unfilled, which is why both callers also
    // test r.stats.count.
    if (!rendu.error.empty() || rendu.width <= 0 || rendu.height <= 0 ||
        rendu.rgb.size() != size_t(rendu.width) * size_t(rendu.height) * 3)
        return r;
    engine::ImageF32 image = engine::ImageF32::sansZeros(rendu.width, rendu.height);
    // Bytes become floats from 0 to 1: 255 gives 1.0 and 51 gives 0.2.
    constexpr float inv = 1.0f / 255.0f;
    for (size_t i = 0; i < rendu.rgb.size(); ++i) image.data[i] = float(rendu.rgb[i]) * inv;
    r.stats = engine::ops::computeLabStats(image, 2);
    return r;
}

}  // namespace

// Created on first use, even from a const method, hence the cast. Later calls return the same
// object, so the zone and the model outlive a change of photo.
EtatHarmonisation& DevelopView::etatHarmonisation() const {
    if (!etatHarmonisation_) etatHarmonisation_ = new EtatHarmonisation(const_cast<DevelopView*>(this));
    return *etatHarmonisation_;
}

// ---- Targeted colour

void DevelopView::pickTargetedColorAt(const QPointF& p) {
    // The colour is read from the displayed image, with the current settings already applied,
    // unlike pickNormalizeAt, which samples the base.
    const QImage& affichee = rendus_->image();
    if (!session_.photo() || affichee.isNull()) return;
    const std::array<double, 4> a = imagePointAtDev(p);
    // Coordinates are fractions of the image with both edges included: 0.0 and 1.0 are accepted,
    // while 1.01 is a click beside the picture and adds nothing.
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return;
    double r = 0, g = 0, b = 0;
    if (!echantillonnerImageAffichee(affichee, a[0], a[1], &r, &g, &b)) return;
    engine::TargetedColor t;
    t.refR = r / 255.0;
    t.refG = g / 255.0;
    t.refB = b / 255.0;
    t.hueRange = t.satRange = t.lumRange = 30;
    t.softness = 50;
    t.variance = 50;
    auto& liste = session_.params().targetedColors;
    liste.push_back(t);
    // The new colour becomes the selected one: with two already in the list, the size is now 3 and
    // the selection is 2. It has to be set before the list is reloaded and the controls are
    // synchronised below.
    panneau_->ciblee.cibleeSelection = int(liste.size()) - 1;
    // One colour per arming.
    if (pipettes_->ciblee()) toggleTargetedPicker();
    reloadTargetedList();
    syncTargetedControls();
    onParamsEdited();
    onParamsCommitted(tr("Couleur ciblée"));
}

// ---- Normalise

void DevelopView::pickNormalizeAt(const QPointF& p) {
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!session_.photo() || !base) return;
    double x = 0, y = 0;
    // The click is converted to a place on the base, since the zone must be found again on photos
    // with another crop or rotation.
    if (!pointBaseSousEcran(p, &x, &y)) return;
    const engine::DevelopParams& reglages = session_.params();
    double echantillon[3];
    if (!echantillonnerSource(*base, reglages, x, y, true, echantillon)) return;
    EtatHarmonisation& e = etatHarmonisation();
    // The target combines the sample with this photo's temperature, tint and exposure, so it
    // describes the zone as adjusted here rather than as captured. applyNormalizeToCurrent later
    // solves for the settings that bring another photo's sample to it.
    engine::ops::normalizeTarget(echantillon, reglages.temperature, reglages.tint, reglages.exposure,
                                 reglages.renderVersion > 1, e.cible.data());
    // The base point: the same place of another photo, whatever its crop.
    e.zoneX = x;
    e.zoneY = y;
    e.photoZone = nomPhoto(*session_.photo());
    // Set only once the target, the point and the name are all stored. The earlier returns leave a
    // previously remembered zone usable as it was.
    e.zoneMemorisee = true;
    if (pipettes_->harmonisation()) toggleNormalizePicker();
    updateHarmonizeInfo();
    rendus_->messageRendu() = tr("Zone de référence mémorisée (%1)").arg(e.photoZone);
    update();
}

// Reads the remembered zone's coordinates on the current photo and solves temperature, tint and
// exposure from that sample. Nothing happens without a photo, a base or a remembered zone.
void DevelopView::applyNormalizeToCurrent() {
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    const EtatHarmonisation& e = etatHarmonisation();
    if (!session_.photo() || !base || !e.zoneMemorisee) return;
    engine::DevelopParams& reglages = session_.params();
    double echantillon[3];
    // The point was picked on another photo, perhaps with a different base, so sampling can fail
    // here even though it worked there. The settings are then left alone and the user gets a
    // message.
    if (!echantillonnerSource(*base, reglages, e.zoneX, e.zoneY, true, echantillon)) {
        rendus_->messageRendu() = tr("Zone de référence illisible sur cette photo");
        update();
        return;
    }
    // The version flag comes from the photo being corrected, whereas the target was computed with
    // the flag of the photo it was picked on.
    const engine::ops::NormalizeSolution s =
        engine::ops::normalizeSolve(echantillon, e.cible.data(), reglages.renderVersion > 1);
    if (!s.ok) {
        rendus_->messageRendu() = tr("Normalisation impossible (zone noire ou écrêtée\u00a0?)");
        update();
        return;
    }
    // Only these three settings are replaced, and only after the solver has succeeded, so a failed
    // attempt leaves the photo unchanged.
    reglages.temperature = s.temperature;
    reglages.tint = s.tint;
    reglages.exposure = s.exposure;
    // The sliders must follow at once: collectParamsFromSliders later reads them back into the
    // settings, and stale sliders would undo the result.
    syncSlidersFromParams();
    scheduleRender();
    session_.noterBalanceMesuree();
    onParamsCommitted(tr("Normaliser"));
    // A clamped solution is still applied and committed; the message only warns that the match is
    // approximate.
    if (s.clamped)
        rendus_->messageRendu() = tr("Normalisé au mieux\u00a0: la cible dépasse la plage des curseurs, résultat approché");
    update();
}

// ---- Match to a model photo

void DevelopView::lancerStatsLook(engine::DevelopParams reglages, std::function<void(const ResultatStatsLook&)> suite) {
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    const PhotoRecord& photo = *session_.photo();
    ResultatStatsLook tampon;
    // These marks record the state the run starts from. statsLookUtilisables compares them with
    // the state at the end to recognise a result that has become stale.
    tampon.photoGen = session_.photoGen();
    tampon.epoque = rendus_->epoqueRefus();
    tampon.ressources = ressourcesLiees();
    // The generation is read before the resources are bound to the settings, so a change during
    // binding or rendering shows up as a difference at the end. Without resources it stays 0 and
    // is not compared.
    tampon.generationRessources = tampon.ressources ? tampon.ressources->generation() : 0;
    engine::lierRessourcesCatalogue(&reglages, tampon.ressources, photo.id, photo.file_path.str());
    const float iso = photo.iso;
    auto* surveillant = new QFutureWatcher<ResultatStatsLook>(this);
    // Connected before setFuture so that even a very quick run cannot finish unnoticed. With the
    // view as context, the continuation runs on the view's thread and may touch widgets, and it is
    // not called once the view is gone. deleteLater postpones the deletion, so result() is still
    // valid on the next line.
    connect(surveillant, &QFutureWatcherBase::finished, this, [surveillant, suite = std::move(suite)] {
        surveillant->deleteLater();
        suite(surveillant->result());
    });
    // The job owns everything it uses: the shared pointer keeps the base alive if another photo is
    // opened meanwhile, and the settings are its own copy, so edits to the session don't reach it.
    surveillant->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [base, reglages = std::move(reglages), iso,
                                                                              tampon = std::move(tampon)] {
        return statsLook(base, reglages, iso, tampon);
    }));
}

// Staleness is tested first and silently: a result for a photo that has been left must not show
// its refusal over the one now open. Changed resources and render errors concern the current
// photo, so they are displayed.
bool DevelopView::statsLookUtilisables(const ResultatStatsLook& r) {
    if (!session_.photo() || r.photoGen != session_.photoGen() || r.epoque != rendus_->epoqueRefus()) return false;
    if (r.ressources && r.ressources->generation() != r.generationRessources) {
        afficherRefusRendu(resources::diagnostic("Ressource restaurée modifiée, nouvelle préparation requise"));
        return false;
    }
    if (!r.erreur.empty()) {
        afficherRefusRendu(r.erreur);
        return false;
    }
    return true;
}

// Stores the current photo's Lab statistics as the model for applyMatchToCurrent. The previous
// model stays in place until the new statistics have arrived and been accepted.
void DevelopView::memorizeMatchModel() {
    if (!session_.photo() || !rendus_->base()) return;
    // Its button is disabled while it runs.
    terminerLignesDifferees(QStringLiteral("edition-harmonisation"));
    EtatHarmonisation& e = etatHarmonisation();
    // Each start takes a new number. If run 1 ends after run 2 has started, 1 differs from 2 and
    // its result is dropped without touching the button, which run 2 will release.
    const qint64 serie = ++e.serieMemoriser;
    if (panneau_->harmonisation.definirAccord != nullptr) panneau_->harmonisation.definirAccord->setEnabled(false);
    lancerStatsLook(session_.params(), [this, serie](const ResultatStatsLook& r) {
        EtatHarmonisation& e = etatHarmonisation();
        if (serie != e.serieMemoriser) return;
        // The button is released before the result is judged, so a refused or empty measurement
        // can be tried again.
        if (panneau_->harmonisation.definirAccord != nullptr && session_.photo() && rendus_->base())
            panneau_->harmonisation.definirAccord->setEnabled(true);
        if (!statsLookUtilisables(r) || r.stats.count == 0) return;
        e.modele = r.stats;
        e.nomModele = nomPhoto(*session_.photo());
        e.modeleMemorise = true;
        // Tells a match still being computed that the model it was started for has been replaced.
        ++e.revisionModele;
        updateHarmonizeInfo();
        rendus_->messageRendu() = tr("Modèle d'accord mémorisé (%1)").arg(e.nomModele);
        update();
    });
}

void DevelopView::applyMatchToCurrent() {
    EtatHarmonisation& e = etatHarmonisation();
    if (!session_.photo() || !rendus_->base() || !e.modeleMemorise) return;
    // Its button is disabled while it runs, and the match takes the strength row's value.
    terminerLignesDifferees(QStringLiteral("edition-harmonisation"));
    const qint64 serie = ++e.serieAppliquer;
    // The model is read only when the run ends. Comparing this revision then ensures it is still
    // the one that was remembered when the match was requested.
    const qint64 revision = e.revisionModele;
    // The photo's own statistics, without any earlier match.
    engine::DevelopParams reglages = session_.params();
    // Done on a copy: the session keeps its present match until the new one is ready. Measuring
    // with it enabled would describe an already matched picture, and repeated matches would build
    // on each other.
    reglages.matchLook = engine::MatchLook();
    if (panneau_->harmonisation.accorder != nullptr) panneau_->harmonisation.accorder->setEnabled(false);
    lancerStatsLook(std::move(reglages), [this, serie, revision](const ResultatStatsLook& r) {
        EtatHarmonisation& e = etatHarmonisation();
        if (serie != e.serieAppliquer) return;
        if (panneau_->harmonisation.accorder != nullptr && e.modeleMemorise && session_.photo() && rendus_->base())
            panneau_->harmonisation.accorder->setEnabled(true);
        if (revision != e.revisionModele || !statsLookUtilisables(r) || r.stats.count == 0) return;
        // Taken from the session as it now stands, so other settings edited during the computation
        // are kept and only the match is rewritten.
        engine::MatchLook& m = session_.params().matchLook;
        m.enabled = true;
        // The strength is also read at the end of the run, so a slider moved in the meantime
        // counts. Without the row, the match is applied at 100.
        const SliderRow* intensite = panneau_->ligne("matchLook.strength");
        m.strength = intensite != nullptr ? intensite->value() : 100.0;
        // Source values come from this photo and reference values from the model. The means and
        // deviations are copied into the settings, so the stored match doesn't depend on the model
        // remembered later.
        m.srcMean = {r.stats.meanL, r.stats.meanA, r.stats.meanB};
        m.srcStd = {r.stats.sdL, r.stats.sdA, r.stats.sdB};
        m.refMean = {e.modele.meanL, e.modele.meanA, e.modele.meanB};
        m.refStd = {e.modele.sdL, e.modele.sdA, e.modele.sdB};
        m.refName = e.nomModele.toStdString();
        syncSlidersFromParams();
        scheduleRender();
        onParamsCommitted(tr("Accord au modèle"));
    });
}

// Returns without a commit when no match is enabled, which avoids an empty history step. Otherwise
// the whole match goes back to its defaults, strength included.
void DevelopView::clearMatchLook() {
    if (!session_.photo() || !session_.params().matchLook.enabled) return;
    session_.params().matchLook = engine::MatchLook();
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("Accord au modèle"));
}

// Turns a screen point into a place on the base. It returns false without a usable base or outside
// the picture, so callers must test the result before using x and y.
bool DevelopView::pointBaseSousEcran(const QPointF& p, double* x, double* y) const {
    const std::shared_ptr<ImageBuffer>& base = rendus_->base();
    if (!base || base->width < 1 || base->height < 1) return false;
    const std::array<double, 4> a = imagePointAtDev(p);
    if (a[0] < 0.0 || a[0] > 1.0 || a[1] < 0.0 || a[1] > 1.0) return false;
    // The displayed picture has the geometry applied, the base has not.
    return engine::ops::pointTrameDepuisRendu(effectiveRenderParams().geometry, base->width, base->height, a[0],
                                              a[1], x, y);
}

// Gives the picker tool its access to the view through callbacks. They capture this and read the
// members when called, so they follow the current photo and modes.
void DevelopView::relierPipettes() {
    OutilPipettes::Liens liens;
    liens.pointImage = [this](const QPointF& p) { return imagePointAtDev(p); };
    liens.cibleModifiee = [this](OutilPipettes::TargetTool outil) {
        PanneauEdition& pe = *panneau_;
        if (outil == 1) {
            if (pe.courbe.courbes != nullptr) pe.courbe.courbes->setParams(session_.params());
        } else if (pe.couleur.couleurs != nullptr) {
            pe.couleur.couleurs->setParams(session_.params());
        }
        // While the controls are being filled from the settings, reading them back would collect a
        // mixture of old and new values, so only the editor or panel above is refreshed.
        if (synchronisationControles_ || !session_.photo()) return;
        collectParamsFromSliders();
        session_.paramsApercu().reset();
        if (pe.film.films != nullptr) pe.film.films->differerVignettes(1500);
        scheduleRender();
        scheduleDragPreview();
    };
    // The before view counts as another active mode here, but not in toileOccupee below, which
    // covers only the tools that work on the canvas.
    liens.autreModeActif = [this] {
        return recadrage_->actif() || masques_->modeActif() || correcteur_->actif() || montreAvant();
    };
    liens.rafraichir = [this] { update(); };
    liens.toileOccupee = [this] { return recadrage_->actif() || masques_->modeActif() || correcteur_->actif(); };
    liens.choisir = [this](OutilPipettes::Sorte sorte, const QPointF& p) {
        switch (sorte) {
        case OutilPipettes::Sorte::Ciblee: pickTargetedColorAt(p); break;
        case OutilPipettes::Sorte::Harmonisation: pickNormalizeAt(p); break;
        case OutilPipettes::Sorte::Negatif: pickNegativeBaseAt(p); break;
        case OutilPipettes::Sorte::Blancs: balanceBlancs_->pipetteA(p); break;
        }
    };
    liens.basculer = [this](OutilPipettes::Sorte sorte) {
        switch (sorte) {
        case OutilPipettes::Sorte::Ciblee: toggleTargetedPicker(); break;
        case OutilPipettes::Sorte::Harmonisation: toggleNormalizePicker(); break;
        case OutilPipettes::Sorte::Negatif: toggleNegativePicker(); break;
        case OutilPipettes::Sorte::Blancs: toggleWbPicker(); break;
        }
    };
    liens.rearmerCible = [this](OutilPipettes::TargetTool t) { armTargetTool(t); };
    liens.zoneImage = [this] { return imageZone(); };
    pipettes_->poserLiens(std::move(liens));
}

}  // namespace vantorel
