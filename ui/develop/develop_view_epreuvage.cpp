// Soft proofing in the develop view: the tool (ui/develop/tools) does the
// work; the view places its button and repaints when it asks.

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

void DevelopView::relireReglagesEpreuvage() { epreuvage_->relireReglages(); }

bool DevelopView::choisirCibleEpreuvage(epreuvage::Cible cible, QString* erreur) {
    return epreuvage_->choisirCible(cible, erreur);
}

bool DevelopView::choisirFichierIccEpreuvage(const QString& chemin, QString* erreur) {
    return epreuvage_->choisirFichierIcc(chemin, erreur);
}

void DevelopView::sauverReglagesEpreuvage() const { epreuvage_->sauverReglages(); }

EpreuvageEcran::Options DevelopView::optionsEpreuvage() const { return epreuvage_->options(); }

void DevelopView::reglerIntentionEpreuvage(int intention) { epreuvage_->reglerIntention(intention); }

void DevelopView::reglerAlerteGamut(bool alerte) { epreuvage_->reglerAlerteGamut(alerte); }

void DevelopView::reglerSimulationPapier(bool papier) { epreuvage_->reglerSimulationPapier(papier); }

QImage DevelopView::versEcran(const QImage& image, bool mesurer) const {
    return epreuvage_ != nullptr ? epreuvage_->versEcran(image, mesurer) : image;
}

void DevelopView::activerEpreuvage(bool actif) { epreuvage_->activer(actif); }

void DevelopView::placerEpreuvage() {
    if (epreuvage_ == nullptr || epreuvage_->bouton() == nullptr) return;
    epreuvage_->placer(imageZone());
    if (epreuvage_->actif()) ordonnerSurcouches();
}

}  // namespace vantorel
