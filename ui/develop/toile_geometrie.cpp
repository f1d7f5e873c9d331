/*
 * Computes where a photo lies on the canvas and converts between zoom factors, focus points and
 * slider positions, with no shared state. The focus is the normalised image point put at the
 * centre of the free zone. rectZoom turns it into a rectangle, pointImage maps widget points back
 * through such a rectangle, and focusAncre solves the same equation for the focus. borneFocus
 * limits a focus so that panning does not uncover the view needlessly.
 */
#include "ui/develop/toile_geometrie.h"

#include <algorithm>
#include <cmath>

namespace vantorel::toile {

QRect rectAjuste(QSize taille, const QRect& zone) {
    const QSize place(std::max(1, zone.width()), std::max(1, zone.height()));
    // A 300 x 150 photo in a 100 x 100 zone becomes 100 x 50 and starts 25 pixels down.
    const QSize s = taille.scaled(place, Qt::KeepAspectRatio);
    return QRect(zone.left() + (zone.width() - s.width()) / 2, zone.top() + (zone.height() - s.height()) / 2,
                 s.width(), s.height());
}

QRect zoneAvecMarge(const QRect& zone, bool verre) {
    const bool marge = zone.height() >= 81 && (verre || zone.width() >= 81);
    return marge ? zone.adjusted(20, 20, -20, -20) : zone;
}

bool pleineResAuCadre(QSize pleine, QSize apercu) {
    if (pleine.isNull() || pleine.isEmpty()) return false;
    if (apercu.isEmpty()) return true;
    const double wm = pleine.width(), hm = pleine.height(), wp = apercu.width(), hp = apercu.height();
    if (wm < 1 || hm < 1 || wp < 1 || hp < 1) return false;
    const double am = wm / hm, ap = wp / hp;
    const double m = std::min(std::min(wm, hm), std::min(wp, hp));
    // The 2 / m term allows for sides rounded to whole pixels, which shifts the aspect more on
    // small images. For 6000 x 4000 against 1200 x 800, m is 800 and the tolerance 1.5 * 0.0125 =
    // 0.01875.
    return std::abs(am - ap) <= std::max(am, ap) * (2.0 / m + 0.01);
}

QSize tailleReference(QSize pleine, QSize apercu, bool pleineAuCadre) {
    if (pleineAuCadre) return pleine;
    if (apercu.isEmpty()) return QSize(-1, -1);
    return apercu * 2;
}

double facteurAjuste(QSize reference, const QRect& libre) {
    if (reference.width() <= 0 || reference.height() <= 0 || libre.isEmpty()) return 1.0;
    // The smaller ratio makes both sides fit: 3000 x 2000 in 1500 x 500 gives min(0.5, 0.25) =
    // 0.25.
    const double f = std::min(double(libre.width()) / reference.width(), double(libre.height()) / reference.height());
    return std::max(f, 0.01);
}

double facteurNiveau(int niveau) {
    switch (niveau) {
    case 1: return 1.0;
    case 2: return 2.0;
    case 3: return 4.0;
    default: return 0.0;
    }
}

double facteurZoom(int niveau, double continu, double ajuste) {
    if (continu > 0.0) return continu;
    const double f = facteurNiveau(niveau);
    return f > 0.0 ? f : ajuste;
}

QPointF centre(const QRect& r) {
    // QRect::center() works in integers; for a width of 101 this gives left + 50.5 instead of left
    // + 50.
    return QPointF(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0);
}

QRectF rectZoom(double facteur, const QRect& libre, QPointF focus, QSize reference) {
    if (reference.width() <= 0 || reference.height() <= 0) return QRectF();
    const QPointF c = centre(libre);
    const double w = facteur * reference.width(), h = facteur * reference.height();
    return QRectF(c.x() - focus.x() * w, c.y() - focus.y() * h, w, h);
}

PointImage pointImage(QPointF p, const QRectF& affiche) {
    PointImage r;
    r.w = affiche.width();
    r.h = affiche.height();
    if (affiche.width() < 1.0 || affiche.height() < 1.0) return r;
    r.x = (p.x() - affiche.x()) / affiche.width();
    r.y = (p.y() - affiche.y()) / affiche.height();
    return r;
}

QRect enPixels(const QRectF& r) {
    const int x = int(std::lround(r.x())), y = int(std::lround(r.y()));
    // With x = 10.4 and a width of 100.4, x becomes 10 and the width round(100.6) = 101.
    const int w = int(std::lround(r.width() + (r.x() - x) / 2.0));
    const int h = int(std::lround(r.height() + (r.y() - y) / 2.0));
    return QRect(x, y, w, h);
}

QPointF focusAncre(QPointF a, QPointF q, const QRect& libre, double facteur, QSize reference, QPointF focus) {
    const double dw = facteur * reference.width(), dh = facteur * reference.height();
    // Written as a negation so that a NaN size also returns the old focus.
    if (!(dw > 0.0 && dh > 0.0)) return focus;
    const QPointF c = centre(libre);
    // rectZoom puts a at q = c + (a - focus) * d; this is that equation solved for the focus. With
    // a = 0.25, q 100 pixels right of the centre and dw = 1000, the focus is 0.15.
    return QPointF(a.x() - (q.x() - c.x()) / dw, a.y() - (q.y() - c.y()) / dh);
}

namespace {

// One axis of borneFocus: c the free-zone centre, [v0, v0 + vl) the view,
// d the displayed length, fl the free-zone length.
double borneAxe(double focus, double c, double v0, double vl, double d, double fl) {
    // lo puts the photo's near edge on the view's start, hi its far edge one pixel past the view's
    // end. For a 1000-pixel view centred on c and d = 2000 the range is 0.25 to 0.7495. lo exceeds
    // hi when d is under vl + 1, and std::clamp must not be called then.
    if (d > 0.0) {
        const double lo = (c - v0) / d;
        const double hi = 1.0 - (v0 + vl + 1.0 - c) / d;
        if (lo <= hi) return std::clamp(focus, lo, hi);
    }
    // Too small for the view but larger than the free zone: with fl = 600 and d = 800 the focus
    // stays in 0.375 to 0.625, which keeps the free zone covered.
    if (d > fl) {
        const double m = fl / 2.0 / d;
        return std::clamp(focus, m, 1.0 - m);
    }
    return 0.5;
}

} // namespace

QPointF borneFocus(QPointF focus, double facteur, QSize reference, const QRect& libre, const QRect& vue) {
    if (reference.width() <= 0 || reference.height() <= 0) return focus;
    const QPointF c = centre(libre);
    const double dw = facteur * reference.width(), dh = facteur * reference.height();
    return QPointF(borneAxe(focus.x(), c.x(), vue.left(), vue.width(), dw, libre.width()),
                   borneAxe(focus.y(), c.y(), vue.top(), vue.height(), dh, libre.height()));
}

int positionCurseur(double ajuste, double d, bool zoome) {
    // These tests also keep both logarithms below positive and the divisor away from zero.
    if (!zoome || !(ajuste < 4.0) || !(ajuste < d) || ajuste <= 0.0) return 0;
    // With a fit factor of 0.25 and d = 1, log 4 / log 16 = 0.5 gives position 500; facteurCurseur
    // turns 500 back into 1.0.
    const double v = std::round(1000.0 * std::log(d / ajuste) / std::log(4.0 / ajuste));
    return int(std::clamp(v, 0.0, 1000.0));
}

double facteurCurseur(double ajuste, int v) {
    // facteurZoom passes over a continuous factor of 0, so this result lets the level or the fit
    // factor apply.
    if (v < 1 || ajuste >= 4.0 || ajuste <= 0.0) return 0.0;
    return ajuste * std::pow(4.0 / ajuste, v / 1000.0);
}

} // namespace vantorel::toile
