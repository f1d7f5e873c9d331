/*
 * Makes a crop rectangle fit inside the area that the picture still covers after its geometric
 * transform. The source border is mapped to a polygon in normalised output coordinates, and
 * candidate rectangles are tested against it. ajusterCadreALImage first tries to keep the size and
 * move the centre, then shrinks by bisection; limiterCadreALImage, also its fallback, keeps the
 * centre where it can and shrinks around it. Both return true when they rewrote the crop, and
 * leave it untouched when they return false.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/ops/geometry/geometry.h"

namespace vantorel::engine::ops {

namespace {

using CadrePoint = std::pair<double, double>;
using CadreContour = std::vector<CadrePoint>;

// Even-odd rule against a closed polygon.
bool cadreDansPolygone(const CadreContour& poly, double px, double py) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto& cur = poly[i];
        const auto& prev = poly[j];
        // The strict comparison on both ends counts a shared vertex once and skips horizontal
        // edges, so the division below has a non-zero denominator.
        if ((cur.second > py) != (prev.second > py)) {
            const double xe = prev.first + (py - prev.second) * (cur.first - prev.first) / (cur.second - prev.second);
            if (px < xe) inside = !inside;
        }
    }
    return inside;
}

// Checks the four corners and four edge midpoints, after requiring the rectangle to lie in the
// unit square within 1e-9. The negated form of that test also rejects NaN.
bool rectangleDansContour(const CadreContour& outline, double cx, double cy, double hx, double hy) {
    if (!(cx - hx >= -1e-9 && cy - hy >= -1e-9 && cx + hx <= 1.000000001 && cy + hy <= 1.000000001)) return false;
    if (outline.empty()) return false;
    for (int i = -1; i <= 1; ++i) {
        if (!cadreDansPolygone(outline, cx + i * hx, cy - hy)) return false;
        if (i != 0 && !cadreDansPolygone(outline, cx + i * hx, cy)) return false;
        if (!cadreDansPolygone(outline, cx + i * hx, cy + hy)) return false;
    }
    return true;
}

// Working state of ajusterCadreALImage: the polygon, the wanted centre and half sizes, and sigma,
// which is 1 or -1 according to the direction the polygon is walked, so that its inside has a
// positive side value.
struct CadreEtat {
    CadreContour outline;
    double cx = 0, cy = 0, hx = 0, hy = 0;
    double sigma = 1;
};

double cadreCroix(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Sutherland-Hodgman step: keeps the part of `region` on the inner side of the
// line through a -> b (inner side: sigma * cross(b - a, P - a) >= 0).
CadreContour cadreCouper(const CadreContour& region, double ax, double ay, double bx, double by, double sigma) {
    CadreContour out;
    const std::size_t n = region.size();
    if (n == 0) return out;
    const double ex = bx - ax, ey = by - ay;
    const auto side = [&](const CadrePoint& p) { return sigma * cadreCroix(ex, ey, p.first - ax, p.second - ay); };
    for (std::size_t i = 0; i < n; ++i) {
        const CadrePoint& cur = region[i];
        const CadrePoint& prev = region[(i + n - 1) % n];
        const double sc = side(cur), sp = side(prev);
        const bool inCur = sc >= 0, inPrev = sp >= 0;
        // The crossing point goes out before the current vertex to keep the polygon in order. The
        // two sides differ in sign, so sp - sc is not zero: sp = 2 and sc = -6 give t = 0.25.
        if (inCur != inPrev) {
            const double t = sp / (sp - sc);
            out.push_back({prev.first + t * (cur.first - prev.first), prev.second + t * (cur.second - prev.second)});
        }
        if (inCur) out.push_back(cur);
    }
    return out;
}

// Looks for the centre closest to the wanted one at which the rectangle, scaled by s, fits. The
// 1e-7 margin keeps candidates slightly inside, so the final test does not fail on rounding.
bool centreAdmissible(const CadreEtat& e, double s, CadrePoint* centre) {
    const double a = e.hx * s + 1e-7, b = e.hy * s + 1e-7;
    if (a > 0.5 || b > 0.5) return false;
    // Centres that keep the rectangle in the unit square: a half width of 0.3 leaves x from about
    // 0.3 to 0.7.
    CadreContour region{{a, b}, {1 - a, b}, {1 - a, 1 - b}, {a, 1 - b}};
    const std::size_t n = e.outline.size();
    for (int i = -1; i <= 1 && !region.empty(); ++i) {
        for (int j = -1; j <= 1 && !region.empty(); ++j) {
            if (i == 0 && j == 0) continue;
            // A rectangle point at offset (ox, oy) is inside an edge exactly when the centre is
            // inside that edge shifted by the opposite offset. Clipping by the shifted edges for
            // all eight points leaves the allowed centres.
            const double ox = i * a, oy = j * b;
            for (std::size_t k = 0; k < n && !region.empty(); ++k) {
                const CadrePoint& start = e.outline[(k + n - 1) % n];
                const CadrePoint& end = e.outline[k];
                region = cadreCouper(region, start.first - ox, start.second - oy, end.first - ox, end.second - oy,
                                     e.sigma);
            }
        }
    }
    if (region.empty()) return false;
    CadrePoint cand;
    if (region.size() == 1) {
        cand = region[0];
    } else if (region.size() >= 3 && cadreDansPolygone(region, e.cx, e.cy)) {
        cand = {e.cx, e.cy};
    } else {
        // The wanted centre is outside the region, so it is projected onto each edge and the
        // nearest projection wins. Clamping t keeps it on the segment; a zero-length edge uses its
        // start point.
        double best = 1e300;
        const std::size_t m = region.size();
        for (std::size_t k = 0; k < m; ++k) {
            const CadrePoint& p = region[(k + m - 1) % m];
            const CadrePoint& q = region[k];
            const double ex = q.first - p.first, ey = q.second - p.second;
            const double l2 = ex * ex + ey * ey;
            double t = l2 > 0 ? ((e.cx - p.first) * ex + (e.cy - p.second) * ey) / l2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double px = p.first + t * ex, py = p.second + t * ey;
            const double d = (px - e.cx) * (px - e.cx) + (py - e.cy) * (py - e.cy);
            if (d < best) {
                best = d;
                cand = {px, py};
            }
        }
    }
    *centre = cand;
    // Half-plane clipping describes a convex outline, so the real polygon has the last word. The
    // centre is written even when this fails; callers read it just on true.
    return rectangleDansContour(e.outline, cand.first, cand.second, e.hx * s, e.hy * s);
}

void cadreEcrire(DevelopParams::Geometry* g, double cx, double cy, double hx, double hy) {
    g->cropLeft = cx - hx;
    g->cropTop = cy - hy;
    g->cropRight = cx + hx;
    g->cropBottom = cy + hy;
}

}  // namespace

std::vector<std::pair<double, double>> contourValide(const DevelopParams::Geometry& g, double width, double height) {
    CadreContour out;
    out.reserve(64);
    const auto add = [&](double u, double v) {
        double x = 0, y = 0;
        if (pointSortieDepuisSource(g, width, height, u, v, &x, &y)) out.push_back({x, y});
    };
    // Walks the source border in one direction, 16 points a side, each side stopping short of the
    // next corner so that none is repeated. Points that do not map are skipped.
    for (int i = 0; i < 16; ++i) add(i / 16.0, 0);
    for (int i = 0; i < 16; ++i) add(1, i / 16.0);
    for (int i = 0; i < 16; ++i) add(1 - i / 16.0, 1);
    for (int i = 0; i < 16; ++i) add(0, 1 - i / 16.0);
    if (out.size() < 3) out.clear();
    return out;
}

bool limiterCadreALImage(DevelopParams::Geometry* g, double width, double height) {
    if (!g || width < 2 || height < 2) return false;
    const CadreContour outline = contourValide(*g, width, height);
    if (outline.empty()) return false;
    double cx = (g->cropLeft + g->cropRight) / 2, cy = (g->cropTop + g->cropBottom) / 2;
    const double hx = std::fabs(g->cropRight - g->cropLeft) / 2, hy = std::fabs(g->cropBottom - g->cropTop) / 2;
    // Shrinking by 1e-9 lets a crop lying exactly on the border count as fitting.
    if (rectangleDansContour(outline, cx, cy, hx - 1e-9, hy - 1e-9)) return false;
    double mx = 0, my = 0;
    for (const auto& p : outline) {
        mx += p.first;
        my += p.second;
    }
    mx /= double(outline.size());
    my /= double(outline.size());
    // If not even a small rectangle fits around the centre, the centre slides towards the mean of
    // the outline points; hi tracks the shortest slide found to work.
    if (!rectangleDansContour(outline, cx, cy, 0.01, 0.01)) {
        double lo = 0, hi = 1;
        for (int k = 0; k < 30; ++k) {
            const double mid = (lo + hi) / 2;
            if (rectangleDansContour(outline, cx + (mx - cx) * mid, cy + (my - cy) * mid, 0.01, 0.01))
                hi = mid;
            else
                lo = mid;
        }
        cx += (mx - cx) * hi;
        cy += (my - cy) * hi;
    }
    // Bisects one common factor for both half sizes, which preserves the aspect ratio. If no size
    // passes, lo stays 0 and the crop is left alone.
    double lo = 0, hi = 1;
    for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2;
        if (rectangleDansContour(outline, cx, cy, hx * mid, hy * mid))
            lo = mid;
        else
            hi = mid;
    }
    if (hx * lo <= 0 || hy * lo <= 0) return false;
    cadreEcrire(g, cx, cy, hx * lo, hy * lo);
    return true;
}

bool ajusterCadreALImage(DevelopParams::Geometry* g, double width, double height) {
    if (!g || width < 2 || height < 2) return false;
    CadreEtat e;
    e.outline = contourValide(*g, width, height);
    if (e.outline.empty()) return false;
    e.cx = (g->cropLeft + g->cropRight) / 2;
    e.cy = (g->cropTop + g->cropBottom) / 2;
    e.hx = std::fabs(g->cropRight - g->cropLeft) / 2;
    e.hy = std::fabs(g->cropBottom - g->cropTop) / 2;
    if (e.hx <= 0 || e.hy <= 0) return false;
    if (rectangleDansContour(e.outline, e.cx, e.cy, e.hx - 1e-9, e.hy - 1e-9)) return false;
    // Shoelace sum: the unit square walked (0,0), (1,0), (1,1), (0,1) gives +1. Its sign sets
    // sigma; an almost zero area has no usable direction, hence the fallback.
    double area = 0;
    const std::size_t n = e.outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& prev = e.outline[(i + n - 1) % n];
        const auto& cur = e.outline[i];
        area += prev.first * cur.second - prev.second * cur.first;
    }
    area /= 2;
    if (std::fabs(area) < 1e-12) return limiterCadreALImage(g, width, height);
    e.sigma = area > 0 ? 1 : -1;
    CadrePoint centre;
    if (centreAdmissible(e, 1, &centre)) {
        cadreEcrire(g, centre.first, centre.second, e.hx, e.hy);
        return true;
    }
    double lo = 0, hi = 1;
    bool passed = false;
    CadrePoint best;
    for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2;
        CadrePoint cand;
        if (centreAdmissible(e, mid, &cand)) {
            // best and lo move together, so the centre written at the end belongs to the largest
            // scale that passed.
            best = cand;
            passed = true;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    if (!passed) return limiterCadreALImage(g, width, height);
    cadreEcrire(g, best.first, best.second, e.hx * lo, e.hy * lo);
    return true;
}

}  // namespace vantorel::engine::ops
