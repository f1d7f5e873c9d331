// The generative fill's mode and strokes.

#include "ui/develop/tools/outil_remplissage_generatif.h"

#include "ui/develop/develop_session.h"

namespace vantorel {

OutilRemplissageGeneratif::OutilRemplissageGeneratif(DevelopSession& session, QObject* parent)
    : QObject(parent), session_(session) {}

OutilRemplissageGeneratif::~OutilRemplissageGeneratif() = default;

void OutilRemplissageGeneratif::basculerMode() {
    if (actif_) {
        quitterMode();
        return;
    }
    // A photo is needed to enter the mode, not to leave it.
    if (!session_.photo()) return;
    // Emitted while actif_ is still false, so a slot that calls quitterMode on this tool returns
    // at once and does not undo the opening.
    emit modeOuvert();
    actif_ = true;
    emit renduDemande();
    emit repeindre();
}

void OutilRemplissageGeneratif::quitterMode() {
    if (!actif_) return;
    actif_ = false;
    traitEnCours_ = false;
    emit renduDemande();
    emit repeindre();
}

namespace {

// The rectangle must not be empty, as its sides are divisors; callers test that first. In a 400 x
// 200 rectangle at (100, 50), the point (300, 100) becomes (0.5, 0.25).
QPointF normaliseRemplissage(const QPointF& p, const QRectF& r) {
    return QPointF((p.x() - r.left()) / r.width(), (p.y() - r.top()) / r.height());
}

}  // namespace

void OutilRemplissageGeneratif::appuyer(const QPointF& p) {
    const QRectF r = rectCible();
    if (r.isEmpty()) return;
    commencerTrait(normaliseRemplissage(p, r));
    traitEnCours_ = true;
}

void OutilRemplissageGeneratif::survoler(const QPointF& p) {
    const QRectF r = rectCible();
    if (!r.isEmpty()) {
        survol_ = normaliseRemplissage(p, r);
        // A place outside is stored too, and only this flag tells; the edges count as inside.
        survolDedans_ = survol_.x() >= 0.0 && survol_.x() <= 1.0 && survol_.y() >= 0.0 && survol_.y() <= 1.0;
    }
    if (traitEnCours_) prolongerTrait(p);
}

bool OutilRemplissageGeneratif::relacher() {
    if (!traitEnCours_) return false;
    traitEnCours_ = false;
    terminerTrait();
    return true;
}

void OutilRemplissageGeneratif::arreter() {
    // Only raises the shared flag and does not wait for the preparation to end.
    if (annulationPreparation_) annulationPreparation_->store(true);
}

}  // namespace vantorel
