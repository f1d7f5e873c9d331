// Brush strokes as evenly spaced dabs along a smoothed path.

#include "ui/develop/tools/masques/trait_pinceau.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

using Point = TraitPinceau::Point;

// The vertical step is scaled to image widths so spacing is even on non-square images: with an
// aspect of 0.5, a step of 0.2 in y counts as 0.1.
double distance(const TraitPinceau& t, Point a, Point b) {
    return std::hypot(b.x - a.x, (b.y - a.y) * t.rapportAspect);
}

// Only the stored copy is clamped; the stroke's own dernierDab may leave 0..1, so spacing carries
// on past the edge.
void poserDab(std::vector<BrushDab>& dabs, const BrushDab& modele, double x, double y) {
    BrushDab d = modele;
    d.x = std::clamp(x, 0.0, 1.0);
    d.y = std::clamp(y, 0.0, 1.0);
    dabs.push_back(d);
}

}  // namespace

void poserDabsCourbe(TraitPinceau& trait, std::vector<BrushDab>& dabs, Point p0, Point p1, Point p2) {
    // Averaging the chord and the control polygon estimates the curve's length without integrating
    // it.
    const double l = (distance(trait, p0, p2) + distance(trait, p0, p1) + distance(trait, p1, p2)) / 2;
    if (l < 1e-9) return;
    // Widens the spacing on very long pieces, which holds one piece to roughly 1024 dabs.
    const double s = std::max(trait.espacement, l / 1024);
    const int n = int(std::clamp(std::ceil(l / (s * 0.25)), 1.0, 8192.0));
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n;
        const double a = (1 - t) * (1 - t);
        const double b = 2 * t * (1 - t);
        const double c = t * t;
        const Point q{a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
        // Walks from the last dab towards the sample in steps of s. A gap shorter than s stays in
        // dernierDab and counts towards the next sample or the next piece.
        for (double d = distance(trait, trait.dernierDab, q); d >= s; d = distance(trait, trait.dernierDab, q)) {
            trait.dernierDab.x += (q.x - trait.dernierDab.x) * s / d;
            trait.dernierDab.y += (q.y - trait.dernierDab.y) * s / d;
            poserDab(dabs, trait.dabModele, trait.dernierDab.x, trait.dernierDab.y);
        }
    }
}

void debuterTraitPinceau(TraitPinceau& trait, std::vector<BrushDab>& dabs, const BrushDab& modele, double x, double y,
                         double espacement, double aspect) {
    trait = TraitPinceau{};
    trait.enCours = true;
    trait.dabModele = modele;
    trait.espacement = std::max(espacement, 0.0001);
    trait.rapportAspect = aspect > 0 ? aspect : 1.0;
    trait.dernierPoint = trait.dernierMilieu = trait.dernierDab = Point{x, y};
    poserDab(dabs, modele, x, y);
}

void prolongerTraitPinceau(TraitPinceau& trait, std::vector<BrushDab>& dabs, double x, double y) {
    if (!trait.enCours) return;
    const Point p{x, y};
    if (distance(trait, trait.dernierPoint, p) < 1e-6) return;
    const Point m{(trait.dernierPoint.x + x) / 2, (trait.dernierPoint.y + y) / 2};
    // The previous pointer position is the control point, so pieces meet at midpoints with a
    // shared tangent. For x = 0, 0.2, 0.4 the pieces run 0 to 0.1, then 0.1 to 0.3;
    // terminerTraitPinceau covers the rest.
    poserDabsCourbe(trait, dabs, trait.dernierMilieu, trait.dernierPoint, m);
    trait.dernierMilieu = m;
    trait.dernierPoint = p;
}

void terminerTraitPinceau(TraitPinceau& trait, std::vector<BrushDab>& dabs) {
    if (!trait.enCours) return;
    const Point a = trait.dernierMilieu;
    const Point b = trait.dernierPoint;
    // A control point halfway between the ends makes this last piece straight.
    poserDabsCourbe(trait, dabs, a, Point{(a.x + b.x) / 2, (a.y + b.y) / 2}, b);
    // Ends the stroke exactly under the pointer, even closer than the spacing; a click without
    // movement adds no second dab.
    if (distance(trait, trait.dernierDab, b) > 1e-6) {
        poserDab(dabs, trait.dabModele, b.x, b.y);
        trait.dernierDab = b;
    }
    trait.enCours = false;
}

void appendBrushDabsInterpoles(std::vector<BrushDab>& dabs, const BrushDab& modele, double x, double y,
                               double espacement) {
    if (dabs.empty()) {
        BrushDab d = modele;
        d.x = x;
        d.y = y;
        dabs.push_back(d);
        return;
    }
    const double px = dabs.back().x;
    const double py = dabs.back().y;
    const double d = std::hypot(x - px, y - py);
    double s = std::max(espacement, 0.0001);
    // Nothing is appended, so short moves add up from the same last dab.
    if (d < s) return;
    const double k = std::floor(d / s);
    // Past the cap, the 256 dabs are spread over the whole distance. Below it, d = 0.035 with s =
    // 0.01 gives dabs at 0.01, 0.02 and 0.03.
    if (k >= 257) s = d / 256;
    const int n = int(std::min(k, 256.0));
    for (int j = 1; j <= n; ++j) {
        const double f = std::min(s * j / d, 1.0);
        BrushDab dab = modele;
        dab.x = px + (x - px) * f;
        dab.y = py + (y - py) * f;
        dabs.push_back(dab);
    }
}

}  // namespace vantorel
