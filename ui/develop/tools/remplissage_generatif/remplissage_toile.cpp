// The generative fill on the canvas: the mask painted by left presses and
// drags (never in crop mode), the brush following the pointer, and the mask
// drawn over the photo.

#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

#include <QPainter>

#include "ui/develop/develop_session.h"

namespace vantorel {

namespace {

bool vrai(const std::function<bool()>& f) { return f && f(); }

}  // namespace

bool OutilRemplissageGeneratif::appuyerToile(const GesteToile& g) {
    if (!actif_ || g.bouton != Qt::LeftButton || vrai(liens_.recadrageActif)) return false;
    appuyer(g.position);
    return true;
}

bool OutilRemplissageGeneratif::toucheToile(int touche, Qt::KeyboardModifiers) {
    if ((touche != Qt::Key_Delete && touche != Qt::Key_Backspace) || !actif_ || !masquePeint()) return false;
    effacerMasque();
    return true;
}

bool OutilRemplissageGeneratif::tournerToile(int sens, Qt::KeyboardModifiers m) {
    if (!actif_ || (m & Qt::ControlModifier)) return false;
    molette(sens > 0 ? 1 : -1);
    return true;
}

bool OutilRemplissageGeneratif::deplacerToile(const GesteToile& g) {
    if (!actif_ || vrai(liens_.recadrageActif)) return false;
    survoler(g.position);
    emit repeindre();
    return true;
}

bool OutilRemplissageGeneratif::relacherToile(const GesteToile&) {
    if (vrai(liens_.recadrageActif) || !relacher()) return false;
    emit repeindre();
    return true;
}

void OutilRemplissageGeneratif::peindreSurcouche(QPainter& p) const {
    if (!actif_ || vrai(liens_.avantMontre) || !session().photo()) return;
    p.save();
    if (liens_.zoneImage) p.setClipRect(liens_.zoneImage(), Qt::IntersectClip);
    dessiner(p, rectCible().toRect());
    p.restore();
}

}  // namespace vantorel
