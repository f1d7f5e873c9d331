// Annotation mode, its layer of strokes and the stroke being drawn.

#include "ui/develop/tools/outil_annotations.h"

#include <algorithm>
#include <cmath>

#include "ui/develop/develop_session.h"

namespace vantorel {

namespace {

// Turns presses, moves and releases into strokes whose points are fractions of the target
// rectangle, so they do not depend on its size on screen. A press starts a stroke or erases one,
// moves extend it, and the release adds it to the layer. The drawing flag links the three: without
// a press that raised it, moves and releases are refused.
double ecartAnnotation(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

OutilAnnotations::OutilAnnotations(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {
    connect(&session_, &DevelopSession::photoOpened, this, &OutilAnnotations::oublierPhoto);
    connect(&session_, &DevelopSession::photoClosed, this, &OutilAnnotations::oublierPhoto);
}

OutilAnnotations::~OutilAnnotations() = default;

void OutilAnnotations::entrer() {
    actif_ = true;
    enTrace_ = false;
    traitEnCours_.clear();
    emit pageDemandee(QStringLiteral("export"));
}

// A stroke still being drawn is dropped, since only relacher adds one to the layer.
bool OutilAnnotations::quitter(bool enregistrer) {
    if (!actif_) return false;
    if (enregistrer) saveAnnotations();
    actif_ = false;
    enTrace_ = false;
    traitEnCours_.clear();
    return true;
}

void OutilAnnotations::loadAnnotations() { calque_.clear(); }
void OutilAnnotations::saveAnnotations() {}
void OutilAnnotations::syncAnnotToolButtons() {}

bool OutilAnnotations::appuyer(const QPointF& p, const QRect& cible) {
    if (!actif_ || !cible.contains(p.toPoint()) || cible.width() <= 0 || cible.height() <= 0) return false;
    // With a target starting at 100 and 400 wide, x = 200 becomes 0.25. The size checks above keep
    // the division from zero.
    const QPointF q((p.x() - cible.left()) / cible.width(), (p.y() - cible.top()) / cible.height());
    if (gomme_) {
        for (int i = 0; i < calque_.size(); ++i) {
            const Trait& trait = calque_[i];
            // Tests the recorded points, not the segments between them. The reach is a fraction:
            // on an 800 by 400 target, 0.01 is 8 pixels across but 4 down.
            if (std::any_of(trait.begin(), trait.end(), [&](const QPointF& t) { return ecartAnnotation(t, q) <= 0.01; })) {
                calque_.removeAt(i);
                saveAnnotations();
                // One press erases at most one stroke, the oldest in reach; the loop must stop as
                // removal invalidates the reference and shifts the indices.
                break;
            }
        }
    } else {
        enTrace_ = true;
        traitEnCours_ = {q};
    }
    emit repeindre();
    return true;
}

bool OutilAnnotations::deplacer(const QPointF& p, const QRect& cible) {
    if (!enTrace_ || traitEnCours_.isEmpty()) return false;
    if (cible.width() > 0 && cible.height() > 0) {
        const QPointF& d = traitEnCours_.last();
        // The last point is taken back to widget coordinates so the spacing is measured in pixels:
        // from 200, a move to 202 adds nothing and one to 203 adds a point.
        const QPointF dernierEcran(cible.left() + d.x() * cible.width(), cible.top() + d.y() * cible.height());
        if (ecartAnnotation(p, dernierEcran) >= 3.0) {
            traitEnCours_.append(QPointF(std::clamp((p.x() - cible.left()) / cible.width(), 0.0, 1.0),
                                         std::clamp((p.y() - cible.top()) / cible.height(), 0.0, 1.0)));
            emit repeindre();
        }
    }
    return true;
}

bool OutilAnnotations::relacher() {
    if (!enTrace_) return false;
    enTrace_ = false;
    if (!traitEnCours_.isEmpty()) {
        // A press released without moving still adds a stroke of one point.
        calque_.append(traitEnCours_);
        saveAnnotations();
    }
    traitEnCours_.clear();
    emit repeindre();
    return true;
}

// Lowering the flag is enough to end the gesture: the next press replaces the leftover points.
void OutilAnnotations::oublierGestes() { enTrace_ = false; }

void OutilAnnotations::oublierPhoto() {
    oublierGestes();
    outil_ = 0;
    traitEnCours_.clear();
    calque_.clear();
}

}  // namespace vantorel
