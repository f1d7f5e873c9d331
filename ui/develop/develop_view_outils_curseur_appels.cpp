// Operations of the editing tools that the canvas input calls. The tool modes
// themselves are plain switches of the view and work now; the tools' own
// work (crop handles, mask shapes, heal spots under the pointer, generative
// fill, the pickers' sampling) comes with each tool: until then an operation
// that needs it refuses and changes nothing.

#include "ui/develop/develop_view.h"

namespace vantorel {

// ---- Crop and straightening

void DevelopView::enterCropMode() {
    if (modeRecadrage_ || !photo_) return;
    brouillonGeometrie_ = params_.geometry;
    modeRecadrage_ = true;
    toile_.poserZoom(0, 0.0);
    toile_.arreterPan();
    selectToolUi(QStringLiteral("crop"));
    scheduleRender();
    emit zoomChange();
    update();
}

// Turning and mirroring come with the crop tool's geometry work: until
// rotateCrop and flipCropAxis do it, their entries stay disabled.
bool DevelopView::pivotMiroirDisponible() const { return false; }

void DevelopView::flipCropAxis(bool) {}
void DevelopView::cycleCropOverlay() {}
void DevelopView::cyclerFormatRecadrage() {}
void DevelopView::rotateCrop(int) {}
void DevelopView::reinitialiserGeometrie() {}
int DevelopView::hitTestCrop(const QPointF&) const { return 0; }
void DevelopView::dragCropTo(const QPointF&) {}
void DevelopView::limiterCadreSiDemande() {}
void DevelopView::applyRulerSegment(const QPointF&, const QPointF&) {}
int DevelopView::guideSousPointeur(const QPointF&, int* extremite) const {
    if (extremite != nullptr) *extremite = 0;
    return -1;
}
QPointF DevelopView::pointEcranVersSource(const QPointF& p) const { return p; }
void DevelopView::ajouterGuideUpright(const QPointF&, const QPointF&) {}
void DevelopView::recalculerUprightGuide(bool) {}

// ---- Masks and gradients

void DevelopView::toggleMaskMode() {
    if (modeMasqueActif_) {
        leaveMaskMode();
        return;
    }
    modeMasqueActif_ = true;
    if (modeCorrecteurActif_) leaveHealMode();
    selectToolUi(QStringLiteral("masks"));
    update();
}

void DevelopView::pointerMasque(const QPointF&) {}
void DevelopView::clicDesignation(const QPointF&, bool) {}
bool DevelopView::degradeArmeEffectif() const { return false; }
bool DevelopView::commencerTirageDegrade(const QPointF&) { return false; }
void DevelopView::tirerDegradeVers(const QPointF&) {}
void DevelopView::terminerTirageDegrade(const QPointF&) { tirageDegrade_ = false; }
void DevelopView::annulerTirageDegrade(bool) {
    tirageDegrade_ = false;
    degradeEnTirage_ = -1;
}
int DevelopView::hitTestMask(const QPointF&) const { return 0; }
void DevelopView::dragMaskTo(const QPointF&) {}
bool DevelopView::commencerPoseLineaire(const QPointF&) { return false; }
void DevelopView::annulerPoseLineaire() { poseLineaireEnAttente_ = false; }
void DevelopView::terminerTraitMasque() {}
void DevelopView::pulseMaskField() {}
void DevelopView::cocherPointageMasque() {}

// ---- Pickers and targeted adjustment

void DevelopView::pickTargetedColorAt(const QPointF&) {}
void DevelopView::pickNormalizeAt(const QPointF&) {}
void DevelopView::pickNegativeBaseAt(const QPointF&) {}
void DevelopView::pickWhiteBalanceAt(const QPointF&) {}
bool DevelopView::targetToolPressAt(const QPointF&) { return false; }
void DevelopView::targetToolDragTo(const QPointF&) {}
void DevelopView::targetToolRelease() { outilCibleGlisse_ = false; }

// ---- Generative fill

QRectF DevelopView::genFillTargetRect() const { return {}; }
void DevelopView::genFillBeginStroke(const QPointF&) {}
void DevelopView::genFillExtendStroke(const QPointF&) {}
void DevelopView::genFillEndStroke() { traitGenFill_ = false; }
void DevelopView::genFillMolette(int) {}
bool DevelopView::genFillCalculVisible() const { return false; }
bool DevelopView::genFillMasquePeint() const { return false; }
void DevelopView::genFillAnnuler() {}
void DevelopView::genFillEffacerMasque() {}

void DevelopView::leaveGenFillMode() {
    if (!genFillActif_) return;
    genFillActif_ = false;
    traitGenFill_ = false;
    scheduleRender();
    update();
}

void DevelopView::toggleGenFillMode() {
    if (genFillActif_) {
        leaveGenFillMode();
        return;
    }
    if (!photo_) return;
    if (modeCorrecteurActif_) leaveHealMode();
    if (modeMasqueActif_) leaveMaskMode();
    genFillActif_ = true;
    scheduleRender();
    update();
}

// ---- Heal

bool DevelopView::basculerPoussiereAuPoint(const QPointF&) { return false; }
int DevelopView::hitTestHeal(const QPointF&, int* index) const {
    if (index != nullptr) *index = -1;
    return 0;
}
QRectF DevelopView::healTargetRect() const { return {}; }
bool DevelopView::pointCorrecteurDepuisEcran(const QPointF&, QPointF*) const { return false; }
QPointF DevelopView::pointEcranDepuisCorrecteur(const QPointF& q) const { return q; }
void DevelopView::dragHealTo(const QPointF&) {}
void DevelopView::addHealStroke(const QList<QPointF>&) {}
void DevelopView::addHealSpot(const QPointF&) {}

void DevelopView::deleteSelectedHeal() {
    if (!photo_ || healSelectionne_ < 0 || healSelectionne_ >= int(params_.heals.size())) return;
    params_.heals.erase(params_.heals.begin() + healSelectionne_);
    healSelectionne_ = -1;
    reloadHealList();
    syncHealControls();
    scheduleRender();
    onParamsCommitted(tr("Correcteur"));
    update();
}

void DevelopView::enterHealMode() {
    if (genFillActif_) leaveGenFillMode();
    if (modeMasqueActif_) leaveMaskMode();
    modeCorrecteurActif_ = true;
    selectToolUi(QStringLiteral("heal"));
    update();
}

void DevelopView::leaveHealMode() {
    if (!modeCorrecteurActif_) return;
    modeCorrecteurActif_ = false;
    traitCorrecteurEnCours_ = false;
    partieCorrecteur_ = 0;
    selectToolUi(QStringLiteral("edit"));
    update();
}

void DevelopView::ouvrirCorrecteur() {
    leaveCropMode(true);
    enterHealMode();
}

// ---- Annotations and presets

void DevelopView::leaveAnnotMode(bool enregistrer) {
    if (!modeAnnotationActif_) return;
    if (enregistrer) saveAnnotations();
    modeAnnotationActif_ = false;
    annotationEnTrace_ = false;
    traitAnnotationEnCours_.clear();
    curseurRepos();
    update();
}

void DevelopView::saveAnnotations() {}
void DevelopView::importerFichiersPresets(const QStringList&) {}

}  // namespace vantorel
