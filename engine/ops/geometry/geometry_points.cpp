/*
 * Carries normalised points both ways between the original frame and the rendered picture. Frame
 * to render goes through quarter turns, flips, the warp matrix and the crop frame, in that order;
 * render to frame undoes the same steps in reverse, so a change on one side needs its mirror on
 * the other. Picture coordinates run edge to edge, pixel i being centred at (i + 0.5) / size,
 * while the matrix helpers run from first pixel centre to last, i / (size - 1). The point
 * functions return false when no usable point results, and may already have written their outputs
 * by then.
 */
#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "engine/ops/geometry/geometry_internal.h"

namespace vantorel::engine::ops {

namespace {

// Applies a row-major 3x3 homography in pixels measured from the image centre. With width 101, u =
// 0.75 gives dx = 75 - 50 = 25, and an identity matrix brings it back as (50 + 25) / 100 = 0.75.
// The outputs are written only on success.
bool pointsAppliquer(const std::array<double, 9>& m, double width, double height, double u, double v, double* outU,
                     double* outV) {
    const double dx = u * (width - 1) - (width - 1) / 2;
    const double dy = v * (height - 1) - (height - 1) / 2;
    const double w = m[6] * dx + m[7] * dy + m[8];
    // Tested before the divisions; a negative w, a point on the far side of the projection, is
    // refused below.
    if (std::fabs(w) <= 1e-12) return false;
    const double X = (m[0] * dx + m[1] * dy + m[2]) / w;
    const double Y = (m[3] * dx + m[4] * dy + m[5]) / w;
    if (!std::isfinite(X) || !std::isfinite(Y) || w <= 0) return false;
    *outU = ((width - 1) / 2 + X) / std::max(width - 1, 1.0);
    *outV = ((height - 1) / 2 + Y) / std::max(height - 1, 1.0);
    return true;
}

bool pointsDansUnite(double v) { return v >= 0 && v <= 1; }

}  // namespace

bool pointSortieDepuisSource(const DevelopParams::Geometry& g, double width, double height, double u, double v,
                             double* outU, double* outV) {
    if (!outU || !outV) return false;
    return pointsAppliquer(matriceDeformation(g, width, height), width, height, u, v, outU, outV);
}

// Runs the warp matrix backwards, so it fails when that matrix has no inverse.
bool pointSourceDepuisSortie(const DevelopParams::Geometry& g, double width, double height, double u, double v,
                             double* outU, double* outV) {
    if (!outU || !outV) return false;
    std::array<double, 9> inv{};
    if (!geometrie_detail::inverser(matriceDeformation(g, width, height), &inv)) return false;
    return pointsAppliquer(inv, width, height, u, v, outU, outV);
}

bool pointTrameDepuisRendu(const DevelopParams::Geometry& g, int width, int height, double x, double y,
                           double* outX, double* outY) {
    if (!std::isfinite(x) || !std::isfinite(y) || !pointsDansUnite(x) || !pointsDansUnite(y) || width < 2 ||
        height < 2 || !outX || !outY)
        return false;
    // The mask brings negative turns into 0..3 too: -1 becomes 3. Odd turns swap the sides, and
    // all that follows until the switch works in the turned size.
    const int q = g.quarterTurns & 3;
    const int Wp = (q & 1) ? height : width, Hp = (q & 1) ? width : height;
    const auto c = geometrie_detail::cadre(g, Wp, Hp);
    // Crop-relative edge coordinates become centre-based ones. With Wp = 100 and a crop from 10 to
    // 90, x = 0.5 gives (10 + 40 - 0.5) / 99 = 0.5.
    const double u = (double(c.L) + x * double(c.Rt - c.L) - 0.5) / (Wp - 1);
    const double v = (double(c.T) + y * double(c.B - c.T) - 0.5) / (Hp - 1);
    double su = 0, sv = 0;
    if (!pointSourceDepuisSortie(g, Wp, Hp, u, v, &su, &sv)) return false;
    double a = (su * (Wp - 1) + 0.5) / Wp, b = (sv * (Hp - 1) + 0.5) / Hp;
    if (g.flipH) a = 1 - a;
    if (g.flipV) b = 1 - b;
    double ox = a, oy = b;
    // Inverse of the switch in libre. For one turn, libre sends (0.25, 0.1) to a = 0.9, b = 0.25,
    // and this gives back ox = 0.25, oy = 1 - 0.9 = 0.1.
    switch (q) {
        case 1: ox = b, oy = 1 - a; break;
        case 2: ox = 1 - a, oy = 1 - b; break;
        case 3: ox = 1 - b, oy = a; break;
        default: break;
    }
    *outX = ox;
    *outY = oy;
    return pointsDansUnite(ox) && pointsDansUnite(oy);
}

// Computes the matrix and crop frame once, so that many points can be mapped with the same
// geometry.
TrameVersRendu::TrameVersRendu(const DevelopParams::Geometry& g, int width, int height)
    : width_(width), height_(height), quarts_(g.quarterTurns & 3), flipH_(g.flipH), flipV_(g.flipV) {
    wp_ = (quarts_ & 1) ? height : width;
    hp_ = (quarts_ & 1) ? width : height;
    // Leaves the matrix and crop unset for such sizes; libre refuses them before reading either.
    if (width < 2 || height < 2) return;
    matrice_ = matriceDeformation(g, wp_, hp_);
    const auto c = geometrie_detail::cadre(g, wp_, hp_);
    gauche_ = c.L, droite_ = c.Rt, haut_ = c.T, bas_ = c.B;
}

// Accepts points outside [0, 1] and may return some: a result outside that range lies beyond the
// crop.
bool TrameVersRendu::libre(double x, double y, double* outX, double* outY) const {
    if (!std::isfinite(x) || !std::isfinite(y) || width_ < 2 || height_ < 2 || !outX || !outY) return false;
    double a = x, b = y;
    switch (quarts_) {
        case 1: a = 1 - y, b = x; break;
        case 2: a = 1 - x, b = 1 - y; break;
        case 3: a = y, b = 1 - x; break;
        default: break;
    }
    if (flipH_) a = 1 - a;
    if (flipV_) b = 1 - b;
    const int Wp = wp_, Hp = hp_;
    const double u = (a * Wp - 0.5) / (Wp - 1), v = (b * Hp - 0.5) / (Hp - 1);
    double ou = 0, ov = 0;
    if (!pointsAppliquer(matrice_, Wp, Hp, u, v, &ou, &ov)) return false;
    *outX = (ou * (Wp - 1) + 0.5 - double(gauche_)) / double(droite_ - gauche_);
    *outY = (ov * (Hp - 1) + 0.5 - double(haut_)) / double(bas_ - haut_);
    // A crop of zero width or height divides by zero above; the infinity or NaN that results is
    // turned into a failure here.
    return std::isfinite(*outX) && std::isfinite(*outY);
}

bool TrameVersRendu::dansUnite(double x, double y, double* outX, double* outY) const {
    if (!std::isfinite(x) || !std::isfinite(y) || !pointsDansUnite(x) || !pointsDansUnite(y) || !outX || !outY)
        return false;
    if (!libre(x, y, outX, outY)) return false;
    return pointsDansUnite(*outX) && pointsDansUnite(*outY);
}

// Maps a circle by sending up to four points around its centre through libre and averaging their
// distances in render pixels. The radius is a fraction of the frame width.
bool TrameVersRendu::cercle(double x, double y, double radius, int renduWidth, int renduHeight, double* outX,
                            double* outY, double* outRadius) const {
    if (!std::isfinite(radius) || !(radius > 0) || renduWidth < 1 || renduHeight < 1 || !outX || !outY ||
        !outRadius || !std::isfinite(x) || !std::isfinite(y) || !pointsDansUnite(x) || !pointsDansUnite(y))
        return false;
    if (!libre(x, y, outX, outY)) return false;
    if (!pointsDansUnite(*outX) || !pointsDansUnite(*outY)) return false;
    const int width = width_, height = height_;
    // Probes at a quarter of the radius, but at least two pixels of the longer side and never
    // beyond the radius itself. On a 1000-pixel side, radius 0.1 gives 0.025 and radius 0.004
    // gives 0.002.
    double delta = std::min(radius, std::max(radius / 4, 2.0 / std::max(width, height)));
    // Makes the vertical step as long in pixels as the horizontal one: at 1000 x 500, 0.025 of the
    // width and 2 * 0.025 of the height are both 25 pixels.
    const double k = double(width) / double(height);
    double estimate = 0;
    bool found = false;
    bool haveSingle = false;
    double single = 0;
    for (int pass = 0; pass < 12 && !found; ++pass) {
        const double pts[4][2] = {{x + delta, y}, {x - delta, y}, {x, y + k * delta}, {x, y - k * delta}};
        double sum = 0;
        int count = 0;
        for (const auto& p : pts) {
            if (!pointsDansUnite(p[0]) || !pointsDansUnite(p[1])) continue;
            double X = 0, Y = 0;
            if (!libre(p[0], p[1], &X, &Y)) continue;
            if (!pointsDansUnite(X) || !pointsDansUnite(Y)) continue;
            const double d = std::hypot((X - *outX) * renduWidth, (Y - *outY) * renduHeight);
            if (!std::isfinite(d)) continue;
            // Scales the distance measured at delta up to the full radius, taking the warp as
            // locally linear.
            sum += d * radius / delta;
            ++count;
        }
        if (count >= 2) {
            estimate = sum / count;
            found = true;
        } else {
            // Near an edge, probes fall outside, so the step is halved and tried again. A lone
            // probe is kept as a fallback, the latest and closest one winning.
            if (count == 1) {
                single = sum;
                haveSingle = true;
            }
            delta /= 2;
        }
    }
    if (!found) {
        if (!haveSingle) return false;
        estimate = single;
    }
    *outRadius = geometrie_detail::clampD(estimate, 0, std::hypot(double(renduWidth), double(renduHeight)));
    return *outRadius > 0;
}

bool pointRenduDepuisTrameLibre(const DevelopParams::Geometry& g, int width, int height, double x, double y,
                                double* outX, double* outY) {
    if (!std::isfinite(x) || !std::isfinite(y) || width < 2 || height < 2 || !outX || !outY) return false;
    return TrameVersRendu(g, width, height).libre(x, y, outX, outY);
}

bool pointRenduDepuisTrame(const DevelopParams::Geometry& g, int width, int height, double x, double y,
                           double* outX, double* outY) {
    if (!std::isfinite(x) || !std::isfinite(y) || !pointsDansUnite(x) || !pointsDansUnite(y) || !outX || !outY)
        return false;
    if (!pointRenduDepuisTrameLibre(g, width, height, x, y, outX, outY)) return false;
    return pointsDansUnite(*outX) && pointsDansUnite(*outY);
}

// Builds the whole mapping on each call; for many circles, one TrameVersRendu kept by the caller
// avoids repeating that work.
bool cercleRenduDepuisTrame(const DevelopParams::Geometry& g, int width, int height, double x, double y,
                            double radius, int renduWidth, int renduHeight, double* outX, double* outY,
                            double* outRadius) {
    if (width < 2 || height < 2) return false;
    return TrameVersRendu(g, width, height).cercle(x, y, radius, renduWidth, renduHeight, outX, outY, outRadius);
}

}  // namespace vantorel::engine::ops
