// What the core of the develop view asks of its editing tools, done on what
// exists of them: the pages start empty and each tool fills its own (its
// controls, lists and jobs). Until a tool is there, its refresh has nothing
// to refresh and its job never starts.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/render_scheduler.h"

#include <QKeyEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>

#include "catalog/catalog.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"
#include "ui/develop/tools/outil_annotations.h"
#include "ui/develop/tools/outil_apercus_ia.h"
#include "ui/develop/tools/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_recadrage.h"
#include "ui/develop/tools/outil_selections_ia.h"

namespace vantorel {

namespace {

// Page of the stack for each rail entry; the presets page lives in its column.
int indexPage(const QString& id) {
    static const QStringList ids = {"edit", "crop", "heal", "masks", "history", "presets", "export"};
    return int(ids.indexOf(id));
}

}  // namespace

void DevelopView::syncSlidersFromParams() {
    synchronisationControles_ = true;
    // Each control row puts its own value back from session_.params() once it exists.
    synchronisationControles_ = false;
    updateEdrControls();
}

void DevelopView::collectParamsFromSliders() {}
void DevelopView::updateSectionActivity() {}
void DevelopView::flushPendingCommits() {}
void DevelopView::cancelPendingCommits() {}

void DevelopView::selectToolUi(const QString& id) {
    const int index = indexPage(id);
    if (index < 0) return;
    disposition_->moduleActif = id;
    if (disposition_->pilesModules != nullptr && id != QLatin1String("presets"))
        disposition_->pilesModules->setCurrentIndex(index);
}

void DevelopView::onToolRailSelected(const QString& id) {
    if (recadrage_->actif() && id != QLatin1String("crop")) leaveCropMode(true);
    if (id == QLatin1String("presets")) {
        afficherColonnePresets(true);
        return;
    }
    selectToolUi(id);
}

void DevelopView::rafraichirInfobulleBase() {}
void DevelopView::loadAnnotations() { annotations_->loadAnnotations(); }
void DevelopView::syncAnnotToolButtons() { annotations_->syncAnnotToolButtons(); }
void DevelopView::reloadMaskList() { masques_->rechargerListe(); }
void DevelopView::syncMaskControls() { masques_->synchroniserControles(); }
void DevelopView::reloadHealList() { correcteur_->reloadHealList(); }
void DevelopView::syncHealControls() { correcteur_->syncHealControls(); }

void DevelopView::oublierDosagePreset() { session_.oublierDosagePreset(); }

bool DevelopView::appliquerDematricageDesPreferences() { return session_.appliquerDematricageDesPreferences(); }

void DevelopView::invaliderApercuDebruitageIa() { apercusIA_->invaliderApercuDebruitage(); }
void DevelopView::majEtatDebruitageIa() { apercusIA_->majEtatDebruitage(); }
void DevelopView::majEtatDeflou() { apercusIA_->majEtatDeflou(); }
void DevelopView::majEtatFlouObjectif() {}
void DevelopView::majEtatPoussieres() {}
void DevelopView::updateKelvinDisplay() {}
void DevelopView::updateLccInfo() {}

void DevelopView::masquerZone(bool reinitialiserFondu) {
    selectionsIA_->masquerZone();
    if (reinitialiserFondu) calques_->fonduZone().poser(0.0);
}

void DevelopView::sortirDesignationDetourage() {
    selectionsIA_->sortirDesignationDetourage();
    majPointageMasque();
}

void DevelopView::majPointageMasque() { masques_->majPointage(); }
void DevelopView::terminerTransitionGeometrieSiPrete() {}
void DevelopView::majRatioActuelLabel() {}

void DevelopView::launchDefectsView() { calques_->demanderDefauts(rendus_->image().cacheKey()); }

// ---- overlays and diagnostics


}  // namespace vantorel
