// The analysis overlays laid over the photo and the EDR display switch: the
// view hands its displayed render to the overlays (calques_developpement.h)
// and its window to the EDR controls (controles_edr.h). The switch always
// reports the HDR preview as unavailable.

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/sorties_edr.h"

namespace vantorel {

// ---- clipping and focus overlays

void DevelopView::toggleClipping() {
    calques_->basculerEcretage(rendus_->image());
    if (disposition_->histogramme != nullptr) disposition_->histogramme->setClippingActive(calques_->ecretageActif());
}

bool DevelopView::ecretageActif() const { return calques_->ecretageActif(); }

void DevelopView::setFocusMaskEnabled(bool actif) { calques_->poserFocus(actif, rendus_->image()); }

bool DevelopView::focusMaskEnabled() const { return calques_->focusActif(); }

void DevelopView::poserCarteNettete(calques::CarteNettete carte) { calques_->poserCarteNettete(carte); }

void DevelopView::launchClipMask() { calques_->lancerEcretage(rendus_->image()); }

void DevelopView::launchFocusMask() { calques_->lancerFocus(rendus_->image()); }

// ---- threshold view of a tone-slider drag

void DevelopView::majApercuEcretageGeste(ecretage::Cote cote) { calques_->poserCoteGeste(cote); }

const QImage& DevelopView::masqueGesteCourant() { return calques_->masqueGeste(rendus_->image()); }

// ---- EDR display

bool DevelopView::edrActif() const { return edr_->actif() && session_.params().renderVersion > 1; }

void DevelopView::poserControlesEdr(QCheckBox* caseEdr, QLabel* note) { edr_->poserControles(caseEdr, note); }

void DevelopView::updateEdrControls() { edr_->mettreAJour(); }

void DevelopView::basculerEdr(bool actif) {
    if (synchronisationControles_) return;
    edr_->poserActif(actif);
    rendus_->oublierEdr();
    if (actif) activerAffichageEdrNatif();
    updateEdrControls();
    scheduleRender();
    if (zoomActive() && !recadrage_->actif()) demanderPleineResolution();
}

void DevelopView::activerAffichageEdrNatif() { edr_->activerAffichageNatif(window()); }

}  // namespace vantorel
