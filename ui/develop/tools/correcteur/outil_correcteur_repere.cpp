// The heal tool's spots on the canvas: the mappings between screen, render
// and base points, the spot part under the pointer, and the grabbed spot
// moved, resized or given another source.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"

namespace vantorel {

namespace {

// Plain Euclidean distance, used here on screen points, so its results compare directly with radii
// and margins in pixels.
double distanceRepere(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Distance from p to the segment ab.
double ecartSegmentRepere(const QPointF& p, const QPointF& a, const QPointF& b) {
    const double vx = b.x() - a.x(), vy = b.y() - a.y();
    const double l2 = vx * vx + vy * vy;
    // Both ends coincide: the segment is a point, and the division by l2 below would be by zero.
    if (l2 <= 0.0) return distanceRepere(p, a);
    // t is the projection along ab, held to the segment. For a (0, 0), b (10, 0) and p (14, 3) it
    // is 1.4, held to 1, and the distance is 5, measured to b.
    const double t = std::clamp(((p.x() - a.x()) * vx + (p.y() - a.y()) * vy) / l2, 0.0, 1.0);
    return distanceRepere(p, QPointF(a.x() + t * vx, a.y() + t * vy));
}

// The part of `s` under `p`: 3 its source, 2 its edge, 1 inside, 0 none.
int partieSousPointeur(const RepereCorrecteur& r, const engine::HealSpot& s, const QPointF& p) {
    QPointF c;
    double rayon = 0.0;
    // A spot whose centre does not map cannot be hit, even if part of its stroke is on screen;
    // paintHealOverlay skips it by the same test.
    if (!r.cercle(QPointF(s.cx, s.cy), s.radius, &c, &rayon)) return 0;
    // The source is tested first and so wins where it overlaps the spot. Its target is at least 9
    // pixels in radius, to stay easy to grab when the spot is tiny. Mode 2 has no source.
    if (s.mode != 2) {
        QPointF cs;
        double rs = 0.0;
        if (r.cercle(QPointF(s.cx + s.dx, s.cy + s.dy / r.aspect()), s.radius, &cs, &rs) &&
            distanceRepere(p, cs) <= std::max(9.0, rs))
            return 3;
    }
    double d = 0.0;
    if (s.stroke.empty()) {
        d = distanceRepere(p, c);
    } else {
        // Stays infinite if no point of the stroke maps; both comparisons at the end then fail and
        // the result is 0.
        d = std::numeric_limits<double>::infinity();
        QPointF precedent;
        bool avecPrecedent = false;
        for (const engine::HealStrokePoint& k : s.stroke) {
            QPointF e;
            if (!r.versEcran(QPointF(k.x, k.y), &e)) {
                // Forgetting the previous point keeps the gap open: no segment is measured across
                // a stretch that does not map.
                avecPrecedent = false;
                continue;
            }
            d = std::min(d, avecPrecedent ? ecartSegmentRepere(p, precedent, e) : distanceRepere(p, e));
            precedent = e;
            avecPrecedent = true;
        }
    }
    // The edge is tested before the inside and reaches 9 pixels to either side. With a radius of
    // 20, distances 11 to 29 are the edge and those below 11 the inside.
    if (std::abs(d - rayon) <= 9.0) return 2;
    return d <= rayon ? 1 : 0;
}

}  // namespace

RepereCorrecteur OutilCorrecteur::repere() const {
    // Without the callback a default mapping is returned, so callers test base(), the rectangle or
    // the mapping's result before using a point.
    return operations_.repere ? operations_.repere() : RepereCorrecteur();
}

bool OutilCorrecteur::pointCorrecteurDepuisEcran(const QPointF& p, QPointF* q) const { return repere().versBase(p, q); }

bool OutilCorrecteur::pointCorrecteurDepuisRendu(const QPointF& rendu, QPointF* base) const {
    const RepereCorrecteur r = repere();
    double x = 0.0, y = 0.0;
    // The output is written only on success; on false the caller's point is unchanged.
    if (!r.base() || base == nullptr ||
        !engine::ops::pointTrameDepuisRendu(r.geometrie, r.largeur, r.hauteur, rendu.x(), rendu.y(), &x, &y))
        return false;
    *base = QPointF(x, y);
    return true;
}

bool OutilCorrecteur::pointRenduDepuisCorrecteur(const QPointF& base, QPointF* rendu) const {
    const RepereCorrecteur r = repere();
    double u = 0.0, v = 0.0;
    if (!r.base() || rendu == nullptr ||
        !engine::ops::pointRenduDepuisTrame(r.geometrie, r.largeur, r.hauteur, base.x(), base.y(), &u, &v))
        return false;
    *rendu = QPointF(u, v);
    return true;
}

bool OutilCorrecteur::pointEcranDepuisCorrecteur(const QPointF& base, QPointF* ecran) const {
    return repere().versEcran(base, ecran);
}

QPointF OutilCorrecteur::pointEcranDepuisCorrecteur(const QPointF& q) const {
    QPointF e;
    // A point that does not map comes back unchanged, still in base coordinates. Callers that must
    // tell the difference need the overload returning bool.
    return pointEcranDepuisCorrecteur(q, &e) ? e : q;
}

bool OutilCorrecteur::cercleCorrecteurDepuisTrame(const QPointF& centre, double rayon, QPointF* centreEcran,
                                                  double* rayonEcran) const {
    return repere().cercle(centre, rayon, centreEcran, rayonEcran);
}

int OutilCorrecteur::hitTestHeal(const QPointF& p, int* index) const {
    if (index != nullptr) *index = -1;
    const RepereCorrecteur r = repere();
    if (r.rect.isEmpty()) return 0;
    const auto& spots = session().params().heals;
    const int sel = selection_;
    // The selected spot has priority over those drawn above it, so its handles stay reachable
    // where spots overlap.
    if (sel >= 0 && sel < int(spots.size())) {
        if (const int partie = partieSousPointeur(r, spots[size_t(sel)], p); partie != 0) {
            if (index != nullptr) *index = sel;
            return partie;
        }
    }
    // Backwards, because the overlay paints in ascending order: the last spot is on top and is hit
    // first.
    for (int i = int(spots.size()) - 1; i >= 0; --i) {
        if (i == sel) continue;
        if (const int partie = partieSousPointeur(r, spots[size_t(i)], p); partie != 0) {
            if (index != nullptr) *index = i;
            return partie;
        }
    }
    return 0;
}

void OutilCorrecteur::dragHealTo(const QPointF& p) {
    auto& spots = session().params().heals;
    const int i = indexGlisse_;
    if (i < 0 || i >= int(spots.size())) return;
    const RepereCorrecteur r = repere();
    QPointF q;
    if (r.rect.isEmpty() || !r.versBase(p, &q)) return;
    engine::HealSpot& s = spots[size_t(i)];
    const double aspect = r.aspect();
    switch (partie_) {
        case 1: {
            q = QPointF(std::clamp(q.x(), 0.0, 1.0), std::clamp(q.y(), 0.0, 1.0));
            // The centre goes to the pointer and the stroke follows by the same shift, which must
            // be computed before cx and cy change. dx and dy are relative to the centre, so the
            // source moves along.
            const double mx = q.x() - s.cx, my = q.y() - s.cy;
            for (engine::HealStrokePoint& k : s.stroke) {
                // Points are held inside the image one by one, so a stroke pushed against a border
                // is flattened there: 0.95 shifted by 0.1 stays at 1.0.
                k.x = std::clamp(k.x + mx, 0.0, 1.0);
                k.y = std::clamp(k.y + my, 0.0, 1.0);
            }
            s.cx = q.x();
            s.cy = q.y();
            break;
        }
        // The vertical part is multiplied by the aspect to share the horizontal scale. With aspect
        // 0.8, a pointer 0.03 across and 0.05 down from the centre gives hypot(0.03, 0.04) = 0.05.
        case 2: s.radius = std::clamp(std::hypot(q.x() - s.cx, aspect * (q.y() - s.cy)), 0.005, 0.5); break;
        case 3:
            s.dx = q.x() - s.cx;
            // Stored scaled by the aspect; the overlay and the hit test divide by it again to find
            // the source's centre.
            s.dy = aspect * (q.y() - s.cy);
            break;
        // Nothing grabbed: return before the signals, as no spot has changed.
        default: return;
    }
    // Sent for every move of the drag; nothing is committed to the session here.
    emit renduDemande();
    emit apercuGesteDemande();
    emit controlesASynchroniser();
    emit repeindre();
}

}  // namespace vantorel
