// Soft proofing in the develop view: the tool does the work; the view places
// its button, repaints when it asks, and keeps the forwarders the window and
// the canvas call.

#include "ui/develop/develop_view.h"
#include "ui/develop/disposition_developpement.h"

#include <QToolButton>

namespace vantorel {

void DevelopView::construireEpreuvage() {
    epreuvage_ = new OutilEpreuvage(session_, this);
    disposition_->boutonEpreuvage = epreuvage_->bouton();
    connect(epreuvage_, &OutilEpreuvage::placementDemande, this, &DevelopView::placerEpreuvage);
    connect(epreuvage_, &OutilEpreuvage::repeindre, this, qOverload<>(&QWidget::update));
    connect(epreuvage_, &OutilEpreuvage::activeChange, this, &DevelopView::epreuvageActiveChanged);
    epreuvage_->relireReglages();
}

QImage DevelopView::versEcran(const QImage& image, bool mesurer) const {
    return epreuvage_ != nullptr ? epreuvage_->versEcran(image, mesurer) : image;
}

void DevelopView::relireReglagesEpreuvage() { epreuvage_->relireReglages(); }

void DevelopView::activerEpreuvage(bool actif) { epreuvage_->activer(actif); }

void DevelopView::placerEpreuvage() {
    if (epreuvage_ == nullptr || epreuvage_->bouton() == nullptr) return;
    epreuvage_->placer(imageZone());
    if (epreuvage_->actif()) ordonnerSurcouches();
}

}  // namespace vantorel
