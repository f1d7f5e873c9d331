/*
 * Brings a face into a fixed pose before it is encoded as an identity vector. Five landmarks are
 * fitted to a template by a similarity transform, the image is resampled through its inverse into
 * a square RGB plane, and the encoder receives that plane. An empty plane carries an alignment
 * failure from one stage to the next.
 */
#include "ai/identite.h"

#include <cmath>
#include <cstddef>

namespace vantorel::ai {

// Five x, y pairs in pixels of the aligned square. Their order must match the index list in
// cinqPointsDuVisage, since the fit pairs points by position.
const std::array<float, 10>& gabaritIdentite() {
    static const std::array<float, 10> g = {38.2946f, 51.6963f, 73.5318f, 51.5014f, 56.0252f,
                                            71.7366f, 41.5493f, 92.3655f, 70.7299f, 92.2041f};
    return g;
}

std::array<float, 10> cinqPointsDuVisage(const Visage& visage) {
    static constexpr int indices[5] = {468, 473, 1, 61, 291};
    std::array<float, 10> p{};
    for (int k = 0; k < 5; ++k) {
        // The landmarks are stored three values apiece, of which the first two are kept; points
        // must reach index 1420, that is 3 * 473 + 1.
        p[2 * k] = visage.points[std::size_t(3 * indices[k])];
        p[2 * k + 1] = visage.points[std::size_t(3 * indices[k] + 1)];
    }
    return p;
}

// Closed-form least squares over rotation, uniform scale and shift, with no mirroring. Points at
// twice the template's coordinates give a = 0.5, b = 0 and no shift. A null matrice only tests
// whether the fit is possible.
bool similariteVersGabarit(const std::array<float, 10>& points, double* matrice) {
    const std::array<float, 10>& g = gabaritIdentite();
    double px = 0, py = 0, qx = 0, qy = 0;
    for (int k = 0; k < 5; ++k) {
        px += points[2 * k];
        py += points[2 * k + 1];
        qx += g[2 * k];
        qy += g[2 * k + 1];
    }
    px /= 5;
    py /= 5;
    qx /= 5;
    qy /= 5;
    double c = 0, sa = 0, sb = 0;
    for (int k = 0; k < 5; ++k) {
        const double dx = points[2 * k] - px, dy = points[2 * k + 1] - py;
        const double ux = g[2 * k] - qx, uy = g[2 * k + 1] - qy;
        c += dx * dx + dy * dy;
        sa += ux * dx + uy * dy;
        sb += uy * dx - ux * dy;
    }
    // c is the spread of the points around their mean; it is 0 when they coincide, and the negated
    // test also rejects NaN.
    if (!(c > 0.000001) || !std::isfinite(c)) return false;
    const double a = sa / c, b = sb / c;
    if (matrice == nullptr) return true;
    matrice[0] = a;
    matrice[1] = -b;
    matrice[2] = qx - (a * px - b * py);
    matrice[3] = b;
    matrice[4] = a;
    matrice[5] = qy - (b * px + a * py);
    return true;
}

PlanF32 alignerVisage(const PlanF32& image, const std::array<float, 10>& points) {
    if (image.width <= 0 || image.height <= 0 || image.channels != 3 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * 3u)
        return {};
    double m[6];
    if (!similariteVersGabarit(points, m)) return {};
    const double det = m[0] * m[4] - m[3] * m[1];
    if (!(std::fabs(det) >= 1e-12)) return {};
    // The inverse of [m00 m01; m10 m11] and of the translation.
    const double i00 = m[4] / det, i01 = -m[1] / det, i10 = -m[3] / det, i11 = m[0] / det;
    const double i02 = -(i00 * m[2] + i01 * m[5]), i12 = -(i10 * m[2] + i11 * m[5]);
    constexpr int n = kCoteVisageAligne;
    PlanF32 sortie{n, n, 3, std::vector<float>(std::size_t(n) * n * 3, 0.0f)};
    const int w = image.width, h = image.height;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double sx = i00 * j + i01 * i + i02, sy = i10 * j + i11 * i + i12;
            const double fx0 = std::floor(sx), fy0 = std::floor(sy);
            // This must precede the conversions to int, which are undefined for NaN or
            // out-of-range values.
            if (!(fx0 > -2 && fy0 > -2 && fx0 < w && fy0 < h)) continue;  // all four neighbours outside, or NaN
            const int x0 = int(fx0), y0 = int(fy0);
            const double fx = sx - fx0, fy = sy - fy0;
            float* dst = sortie.data.data() + (std::size_t(i) * n + j) * 3;
            double acc[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int xx = x0 + dx, yy = y0 + dy;
                    // Neighbours outside count as black and the weights are not renormalised, so
                    // borders fade: at sx = -0.25 column 0 contributes 0.75 of its value.
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const double wt = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                    const float* p = image.data.data() + (std::size_t(yy) * w + xx) * 3;
                    for (int k = 0; k < 3; ++k) acc[k] += wt * p[k];
                }
            for (int k = 0; k < 3; ++k) dst[k] = float(acc[k]);
        }
    return sortie;
}

bool EncodeurIdentite::encoder(const PlanF32& image, const std::array<float, 10>& points,
                               std::vector<float>* vecteur, std::string* erreur) {
    const PlanF32 visage = alignerVisage(image, points);
    if (visage.data.empty()) {
        if (erreur != nullptr) *erreur = "alignement impossible (points dégénérés ou image incohérente)";
        return false;
    }
    return encoder(visage, vecteur, erreur);
}

}  // namespace vantorel::ai
