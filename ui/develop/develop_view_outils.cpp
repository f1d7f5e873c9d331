// What the core of the develop view asks of its editing tools, done on what
// exists of them: the pages start empty and each tool fills its own (its
// controls, lists and jobs). Until a tool is there, its refresh has nothing
// to refresh and its job never starts, so its completion slot never runs.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/disposition_developpement.h"

#include <QKeyEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>

#include "catalog/catalog.h"
#include "engine/model/demosaic_names.h"
#include "engine/model/develop_json.h"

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
    // Each control row puts its own value back from params_ once it exists.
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
    if (modeRecadrage_ && id != QLatin1String("crop")) leaveCropMode(true);
    if (id == QLatin1String("presets")) {
        afficherColonnePresets(true);
        return;
    }
    selectToolUi(id);
}

void DevelopView::rafraichirInfobulleBase() {}
void DevelopView::loadAnnotations() { calqueAnnotation_.clear(); }
void DevelopView::syncAnnotToolButtons() {}
void DevelopView::reloadMaskList() {
    if (masqueSelectionne_ >= int(params_.masks.size())) masqueSelectionne_ = -1;
}
void DevelopView::syncMaskControls() {}
void DevelopView::reloadHealList() {
    if (healSelectionne_ >= int(params_.heals.size())) healSelectionne_ = -1;
}
void DevelopView::syncHealControls() {}

void DevelopView::oublierDosagePreset() { session_.oublierDosagePreset(); }

bool DevelopView::appliquerDematricageDesPreferences() { return session_.appliquerDematricageDesPreferences(); }

void DevelopView::invaliderApercuDebruitageIa() {
    apercuDebruitageIa_ = QImage();
    reglagesApercuDebruitageIa_.reset();
}

void DevelopView::majEtatDebruitageIa() {}
void DevelopView::majEtatDeflou() {}
void DevelopView::majEtatFlouObjectif() {}
void DevelopView::majEtatPoussieres() {}
void DevelopView::updateKelvinDisplay() {}
void DevelopView::updateLccInfo() {}

void DevelopView::masquerZone(bool reinitialiserFondu) {
    if (minuteurZone_ != nullptr) minuteurZone_->stop();
    zoneIAVisible_ = false;
    imageZoneIA_ = QImage();
    texteZoneIA_.clear();
    if (reinitialiserFondu) calques_->fonduZone().poser(0.0);
}

void DevelopView::sortirDesignationDetourage() {
    designationDetourage_ = false;
    majPointageMasque();
}

void DevelopView::majPointageMasque() {}
void DevelopView::terminerTransitionGeometrieSiPrete() {}
void DevelopView::majRatioActuelLabel() {}

void DevelopView::launchDefectsView() { calques_->demanderDefauts(image_.cacheKey()); }

// ---- overlays and diagnostics


// ---- completion slots of the tools' jobs: results of another photo or an
// older request are dropped; the tools apply the others.

void DevelopView::onAutoDeskewReady() {}
void DevelopView::onInfoOptiquePrete() {}
void DevelopView::onUprightPret() {}
void DevelopView::onPsdExportFinished() {}
void DevelopView::onTemperatureAnchorReady() {}
void DevelopView::onSegEncodeReady() {}
void DevelopView::onSegDecodeReady() {}
void DevelopView::onMasqueVisagePret() {}
void DevelopView::onSelectionSemantiquePrete() {}
void DevelopView::majEtatMasqueVisage() {}
void DevelopView::majEtatSelectionSemantique() {}
void DevelopView::onAutoWhiteBalanceReady() {}
void DevelopView::onBaseAutomatiqueReady() {}
void DevelopView::onAutoReady() {}
void DevelopView::onCalageReady() {}
void DevelopView::onDebruitageIaReady() {}
void DevelopView::onDeflouReady() {}

}  // namespace vantorel
