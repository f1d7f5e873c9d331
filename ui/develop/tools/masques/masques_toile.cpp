// The masks tool on the canvas: the gradient drawn from its armed state, and
// the selected shape's handles (never in crop mode).

#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {

bool OutilMasques::appuyerToile(const GesteToile& g) {
    if (g.bouton != Qt::LeftButton) return false;
    if (degradeArmeEffectif() && commencerTirageDegrade(g.position)) return true;
    if (liens_.recadrageActif && liens_.recadrageActif()) return false;
    return appuyerMasque(g.position);
}

bool OutilMasques::deplacerToile(const GesteToile& g) {
    if (tirageDegradeEnCours()) {
        tirerDegradeVers(g.position);
    } else if (appuiEnCours() && !(liens_.recadrageActif && liens_.recadrageActif())) {
        deplacerMasque(g.position);
    } else {
        return false;
    }
    emit repeindre();
    return true;
}

bool OutilMasques::relacherToile(const GesteToile& g) {
    if (g.bouton != Qt::LeftButton) return false;
    if (tirageDegradeEnCours()) {
        terminerTirageDegrade(g.position);
        return true;
    }
    if (liens_.recadrageActif && liens_.recadrageActif()) return false;
    if (!relacherMasque(g.position)) return false;
    emit repeindre();
    return true;
}

}  // namespace vantorel
