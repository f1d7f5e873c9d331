// The heal tool on the canvas: a left press selects a spot or starts a
// stroke, a drag paints the stroke or moves the grabbed spot, the release
// ends them (never in crop mode); and the spots drawn over the photo.

#include "ui/develop/tools/correcteur/outil_correcteur.h"

#include <QPainter>

#include <algorithm>

#include "ui/develop/develop_session.h"

namespace vantorel {

namespace {

bool vrai(const std::function<bool()>& f) { return f && f(); }

}  // namespace

bool OutilCorrecteur::appuyerToile(const GesteToile& g) {
    const bool recadrage = operations_.brouillonRecadrage && operations_.brouillonRecadrage() != nullptr;
    return actif_ && !recadrage && g.bouton == Qt::LeftButton && appuyer(g.position);
}

bool OutilCorrecteur::toucheToile(int touche, Qt::KeyboardModifiers) {
    if ((touche != Qt::Key_Delete && touche != Qt::Key_Backspace) || !actif_ || selection_ < 0) return false;
    deleteSelectedHeal();
    return true;
}

bool OutilCorrecteur::tournerToile(int sens, Qt::KeyboardModifiers m) {
    if (!actif_ || (m & Qt::ControlModifier)) return false;
    const double pas = ((m & Qt::AltModifier) ? 0.001 : 0.006) * sens;
    if (!redimensionnerSelection(pas)) taille_ = std::clamp(taille_ + pas, 0.001, 0.25);
    emit repeindre();
    return true;
}

bool OutilCorrecteur::deplacerToile(const GesteToile& g) {
    if (!actif_ || (operations_.brouillonRecadrage && operations_.brouillonRecadrage() != nullptr)) return false;
    if (traitEnCours_) {
        // Off the image the stroke keeps its last point and nothing repaints.
        if (prolongerTrait(g.position)) emit repeindre();
        return true;
    }
    if (partie_ == 0 || vrai(operations_.remplissageActif)) return false;
    dragHealTo(g.position);
    emit repeindre();
    return true;
}

bool OutilCorrecteur::relacherToile(const GesteToile&) {
    if (operations_.brouillonRecadrage && operations_.brouillonRecadrage() != nullptr) return false;
    if (traitEnCours_)
        terminerTrait();
    else if (partie_ != 0)
        terminerGlisse();
    else
        return false;
    emit repeindre();
    return true;
}

void OutilCorrecteur::peindreSurcouche(QPainter& p) const {
    if (!actif_ || vrai(operations_.viseeCachee) || !session().photo() || !operations_.zoneImage) return;
    const QRect zone = operations_.zoneImage();
    p.save();
    p.setClipRect(zone, Qt::IntersectClip);
    paintHealOverlay(p, zone);
    p.restore();
}

}  // namespace vantorel
