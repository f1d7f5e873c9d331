// The mask frame: widget points to normalised source coordinates and back.

#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {

// Keeps mask shapes aligned with the displayed picture by pairing an upright target rectangle with
// a transform from it to the screen. repereMasquesVersEcran builds both from the projected corners
// of the unit frame, and they are only meaningful together. Going to the screen, a point is scaled
// into the rectangle and then mapped; coming back, it goes through the inverse and is divided by
// the rectangle's size. Nothing is cached, so each call follows the current display rectangle,
// geometry and render sizes.
QRect OutilMasques::afficheMasques() const {
    return liens_.affiche ? liens_.affiche() : QRect();
}

QPointF OutilMasques::pointEcranMasques(const QPointF& n) const {
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    return t.map(QPointF(r.left() + n.x() * r.width(), r.top() + n.y() * r.height()));
}

// Returns {-1, -1} for a point outside the target rectangle or when that rectangle is empty, so
// callers must test for it before using the result.
QPointF OutilMasques::pointNormaliseMasques(const QPointF& pointVue) const {
    const QRect d = afficheMasques();
    QRect r(0, 0, 0, 0);
    r.setCoords(0, 0, -1, -1);
    (void)repereMasquesVersEcran(d, &r);
    const QPointF q = versRepereMasques(pointVue);
    if (r.width() < 1 || r.height() < 1) return {-1, -1};
    auto arrondi = [](double v) {
        const double a = std::round(v);  // halves away from zero
        // Clamped while still a double, because converting an out-of-range double to int is
        // undefined.
        return int(std::clamp(a, double(INT_MIN), double(INT_MAX)));
    };
    // QRect counts whole pixels: with left 0 and width 100, 99.4 rounds to 99 and gives 0.994,
    // while 99.6 rounds to 100 and is outside. -0.4 rounds to 0, is accepted, and needs the clamp
    // below.
    if (!r.contains(QPoint(arrondi(q.x()), arrondi(q.y())))) return {-1, -1};
    return {std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0), std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0)};
}

QTransform OutilMasques::repereMasquesVersEcran(const QRect& affiche, QRect* cible) const {
    // Set first so that each early identity return still leaves a matching rectangle.
    if (cible) *cible = affiche;
    if ((liens_.recadrageActif && liens_.recadrageActif()) || affiche.width() < 1 || affiche.height() < 1) return {};
    int w = 3;
    int h = 2;
    if (rendus() && !rendus()->image().isNull()) {
        w = rendus()->image().width();
        h = rendus()->image().height();
    }
    // A base of at least 2 by 2 takes precedence over the rendered image's size; 3 by 2 remains
    // only when neither is available.
    if (const auto* base = rendus() ? rendus()->base().get() : nullptr; base && base->width >= 2 && base->height >= 2) {
        w = base->width;
        h = base->height;
    }
    const auto& g = session().params().geometry;
    static constexpr double kCoins[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    QPointF coins[4];
    for (int i = 0; i < 4; ++i) {
        double x = 0;
        double y = 0;
        if (!engine::ops::pointRenduDepuisTrameLibre(g, w, h, kCoins[i][0], kCoins[i][1], &x, &y)) return {};
        coins[i] = QPointF(affiche.left() + x * affiche.width(), affiche.top() + y * affiche.height());
    }
    const QPointF& p0 = coins[0];
    const QPointF& p1 = coins[1];
    const QPointF& p2 = coins[2];
    const QPointF& p3 = coins[3];
    // Upright, unmirrored corners need no transform. With a 300 by 200 display at the origin,
    // corners at -0.5 and 1.5 on both axes give a 600 by 400 rectangle starting at (-150, -100). A
    // mirrored frame fails the last two tests and gets a transform instead.
    if (std::abs(p0.y() - p1.y()) < 0.01 && std::abs(p3.y() - p2.y()) < 0.01 && std::abs(p0.x() - p3.x()) < 0.01 &&
        std::abs(p1.x() - p2.x()) < 0.01 && p1.x() > p0.x() && p3.y() > p0.y()) {
        if (cible) *cible = QRectF(p0, p2).toAlignedRect();
        return {};
    }
    const auto longueur = [](const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    // Opposite sides may differ in length, so they are averaged: 400 and 360 give a width of 380.
    const double wq = (longueur(p1, p0) + longueur(p2, p3)) / 2;
    const double hq = (longueur(p3, p0) + longueur(p2, p1)) / 2;
    if (wq < 1 || hq < 1) return {};
    const QPointF c = (p0 + p1 + p2 + p3) / 4;
    const QRect r = QRectF(c - QPointF(wq / 2, hq / 2), QSizeF(wq, hq)).toRect();
    // Built from the rounded rectangle, so the transform fits exactly what the caller receives.
    // left + width is used because QRect::right() is one pixel less.
    const QPolygonF depart({QPointF(r.left(), r.top()), QPointF(r.left() + r.width(), r.top()),
                            QPointF(r.left() + r.width(), r.top() + r.height()),
                            QPointF(r.left(), r.top() + r.height())});
    QTransform t;
    if (!QTransform::quadToQuad(depart, QPolygonF({p0, p1, p2, p3}), t)) return {};
    if (cible) *cible = r;
    return t;
}

QRect OutilMasques::repereMasquesSur(const QRect& affiche) const {
    QRect r;
    repereMasquesVersEcran(affiche, &r);
    return r;
}

QRect OutilMasques::maskTargetRect() const { return repereMasquesSur(afficheMasques()); }

QTransform OutilMasques::maskTransform() const { return repereMasquesVersEcran(afficheMasques(), nullptr); }

QPointF OutilMasques::versRepereMasques(const QPointF& p) const {
    const QTransform t = maskTransform();
    if (t.isIdentity() || !t.isInvertible()) return p;
    return t.inverted().map(p);
}

QPointF OutilMasques::depuisRepereMasques(const QPointF& p) const { return maskTransform().map(p); }

// Unlike pointNormaliseMasques, a point outside is clamped to the nearest edge and still succeeds,
// with dansR telling the difference. On false, neither output is written.
bool OutilMasques::pointMasqueNormalise(const QPointF& p, QPointF* uv, bool* dansR) const {
    QRect r;
    const QTransform t = repereMasquesVersEcran(afficheMasques(), &r);
    if (r.width() < 1 || r.height() < 1) return false;
    const QPointF q = (t.isIdentity() || !t.isInvertible()) ? p : t.inverted().map(p);
    if (dansR) *dansR = r.contains(q.toPoint());
    if (uv)
        *uv = QPointF(std::clamp((q.x() - r.left()) / r.width(), 0.0, 1.0),
                      std::clamp((q.y() - r.top()) / r.height(), 0.0, 1.0));
    return true;
}

}  // namespace vantorel
