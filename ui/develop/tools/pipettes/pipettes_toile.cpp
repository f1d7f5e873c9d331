// The pickers and the target tool on the canvas: which press, drag, release
// and key they take, and the overlay they paint.

#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QPainter>
#include <QRect>

namespace vantorel {

bool OutilPipettes::appuyerToile(const GesteToile& g) {
    if (g.bouton != Qt::LeftButton || (liens_.toileOccupee && liens_.toileOccupee())) return false;
    const auto choisir = [&](Sorte sorte) {
        if (liens_.choisir) liens_.choisir(sorte, g.position);
        return true;
    };
    if (ciblee_) return choisir(Sorte::Ciblee);
    if (harmonisation_) return choisir(Sorte::Harmonisation);
    if (negatif_) return choisir(Sorte::Negatif);
    if (blancs_) return choisir(Sorte::Blancs);
    return outilCible_ != 0 && appuyerCibleA(g.position);
}

bool OutilPipettes::deplacerToile(const GesteToile& g) {
    if (!outilCibleGlisse_) return false;
    glisserCibleVers(g.position);
    return true;
}

bool OutilPipettes::relacherToile(const GesteToile& g) {
    if (!outilCibleGlisse_ || g.bouton != Qt::LeftButton) return false;
    relacherCible();
    return true;
}

bool OutilPipettes::toucheToile(int touche, Qt::KeyboardModifiers) {
    if (touche != Qt::Key_Escape) return false;
    if (outilCible_ != 0) {
        if (liens_.rearmerCible) liens_.rearmerCible(outilCible_);
        return true;
    }
    const auto basculer = [&](Sorte sorte) {
        if (liens_.basculer) liens_.basculer(sorte);
        return true;
    };
    if (ciblee_) return basculer(Sorte::Ciblee);
    if (harmonisation_) return basculer(Sorte::Harmonisation);
    if (negatif_) return basculer(Sorte::Negatif);
    if (blancs_) return basculer(Sorte::Blancs);
    return false;
}

void OutilPipettes::peindreSurcouche(QPainter& peintre) const {
    if (liens_.zoneImage) peindreEtatTsl(peintre, liens_.zoneImage());
}

}  // namespace vantorel
