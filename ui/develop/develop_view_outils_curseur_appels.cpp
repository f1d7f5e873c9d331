// Operations of the editing tools that the canvas input calls. The tool modes
// themselves work now (the masks' and the generative fill's are their tools',
// the view forwards); the tools' own work (crop handles, mask shapes, heal
// spots under the pointer, generative fill, the pickers' sampling) comes with
// each tool: until then an operation that needs it refuses and changes nothing.

#include "ui/develop/develop_view.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"
#include "ui/develop/tools/outil_selections_ia.h"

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

void DevelopView::toggleMaskMode() { masques_->basculerMode(); }
void DevelopView::pointerMasque(const QPointF& p) { masques_->pointer(p); }
void DevelopView::clicDesignation(const QPointF& p, bool ajout) { selectionsIA_->clicDesignation(p, ajout); }
bool DevelopView::degradeArmeEffectif() const { return masques_->degradeArmeEffectif(); }
bool DevelopView::commencerTirageDegrade(const QPointF& p) { return masques_->commencerTirageDegrade(p); }
void DevelopView::tirerDegradeVers(const QPointF& p) { masques_->tirerDegradeVers(p); }
void DevelopView::terminerTirageDegrade(const QPointF& p) { masques_->terminerTirageDegrade(p); }
void DevelopView::annulerTirageDegrade(bool garder) { masques_->annulerTirageDegrade(garder); }
int DevelopView::hitTestMask(const QPointF& p) const { return masques_->hitTest(p); }
void DevelopView::dragMaskTo(const QPointF& p) { masques_->glisserVers(p); }
bool DevelopView::commencerPoseLineaire(const QPointF& p) { return masques_->commencerPoseLineaire(p); }
void DevelopView::annulerPoseLineaire() { masques_->annulerPoseLineaire(); }
void DevelopView::terminerTraitMasque() { masques_->terminerTrait(); }
void DevelopView::pulseMaskField() { masques_->pulserChamp(); }
void DevelopView::cocherPointageMasque() { masques_->cocherPointage(); }

// ---- Pickers and targeted adjustment

void DevelopView::pickTargetedColorAt(const QPointF&) {}
void DevelopView::pickNormalizeAt(const QPointF&) {}
void DevelopView::pickNegativeBaseAt(const QPointF&) {}
void DevelopView::pickWhiteBalanceAt(const QPointF&) {}
bool DevelopView::targetToolPressAt(const QPointF&) { return false; }
void DevelopView::targetToolDragTo(const QPointF&) {}
void DevelopView::targetToolRelease() { outilCibleGlisse_ = false; }

// ---- Generative fill

QRectF DevelopView::genFillTargetRect() const { return remplissage_->rectCible(); }
void DevelopView::genFillBeginStroke(const QPointF& normalise) { remplissage_->commencerTrait(normalise); }
void DevelopView::genFillExtendStroke(const QPointF& p) { remplissage_->prolongerTrait(p); }
void DevelopView::genFillEndStroke() { remplissage_->terminerTrait(); }
void DevelopView::genFillMolette(int sens) { remplissage_->molette(sens); }
bool DevelopView::genFillCalculVisible() const { return remplissage_->calculVisible(); }
bool DevelopView::genFillMasquePeint() const { return remplissage_->masquePeint(); }
void DevelopView::genFillAnnuler() { remplissage_->annuler(); }
void DevelopView::genFillEffacerMasque() { remplissage_->effacerMasque(); }
void DevelopView::leaveGenFillMode() { remplissage_->quitterMode(); }
void DevelopView::toggleGenFillMode() { remplissage_->basculerMode(); }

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
    if (remplissage_->actif()) leaveGenFillMode();
    if (masques_->modeActif()) leaveMaskMode();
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
