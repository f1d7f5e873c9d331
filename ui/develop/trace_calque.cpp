#include "ui/develop/trace_calque.h"

#include "engine/compute/composition_encre.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::tracecalque {

namespace {

// Qt's rounding of fill coordinates.
int arrondi(double v) { return qRound(v); }

// A colour premultiplied, laid out as the pixel is.
struct Encre {
    std::uint32_t pixel;
    explicit Encre(const QColor& c) : pixel(qPremultiply(c.rgba())) {}
};

// Each 8-bit channel of x times a / 255, rounded (a in 0..255).
inline std::uint32_t octetsFois(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// The ink, its coverage `k` in 0..255, over the pixel (source over).
inline void composer(QRgb& pixel, const Encre& e, std::uint32_t k) {
    const std::uint32_t s = k == 255 ? e.pixel : octetsFois(e.pixel, k);
    const std::uint32_t reste = 255u - (s >> 24);
    pixel = reste == 0 || pixel == 0 ? s : s + octetsFois(pixel, reste);
}

// Coverage of a device pixel centre (logical cx, cy) by a rounded rectangle.
float dansArrondi(const QRectF& r, double rayon, double cx, double cy, double ratio) {
    const double demi = 0.5 / ratio;
    const double xIn = std::clamp(cx, r.left() + rayon, r.right() - rayon);
    const double yIn = std::clamp(cy, r.top() + rayon, r.bottom() - rayon);
    const double dx = cx - xIn, dy = cy - yIn;
    if (dx != 0.0 && dy != 0.0) {
        const double d = std::sqrt(dx * dx + dy * dy) - rayon;
        return float(std::clamp((demi - d) * ratio, 0.0, 1.0));
    }
    const double d = std::max(std::abs(dx), std::abs(dy)) - rayon;
    return float(std::clamp((demi - d) * ratio, 0.0, 1.0));
}

}  // namespace

void remplirColonnes(QImage& calque, double gauche, double droite, double bas,
                     const std::function<double(double)>& hauteur, const QColor& couleur, const QRectF& decoupe,
                     double rayon) {
    if (couleur.alpha() == 0) return;
    const Encre encre(couleur);
    const double ratio = calque.devicePixelRatio() > 0 ? calque.devicePixelRatio() : 1.0;
    const int W = calque.width(), H = calque.height();
    const int x0 = std::max(0, int(std::ceil(gauche * ratio - 0.5)));
    const int x1 = std::min(W, int(std::ceil(droite * ratio - 0.5)));
    const int yBas = std::min(H, arrondi(bas * ratio));
    const bool arrondie = rayon > 0;
    if (x0 >= x1) return;
    // The top row of each column, then the rows in memory order.
    std::vector<int> hauts(std::size_t(x1 - x0));
    std::vector<char> bords(std::size_t(x1 - x0));
    // Inside the frame less a margin of a pixel, every pixel is covered.
    const double marge = 1.0 / ratio;
    int yMin = yBas;
    for (int xd = x0; xd < x1; ++xd) {
        const double cx = (xd + 0.5) / ratio;
        const double h = hauteur(cx);
        const int haut = h > 0 ? std::max(0, arrondi((bas - h) * ratio)) : yBas;
        hauts[std::size_t(xd - x0)] = haut;
        bords[std::size_t(xd - x0)] =
            arrondie && (cx < decoupe.left() + rayon + marge || cx > decoupe.right() - rayon - marge);
        yMin = std::min(yMin, haut);
    }
    uchar* base = calque.bits();
    const qsizetype pas = calque.bytesPerLine();
    // The columns by their top row: going down, each turns on at its top
    // and stays on, so a row's coverage costs only the columns starting there.
    const std::size_t n = std::size_t(x1 - x0);
    std::vector<int> ordre(n);
    for (std::size_t c = 0; c < n; ++c) ordre[c] = int(c);
    std::sort(ordre.begin(), ordre.end(), [&](int a, int b) { return hauts[std::size_t(a)] < hauts[std::size_t(b)]; });
    std::vector<int> colonnesBord;
    for (std::size_t c = 0; c < n; ++c)
        if (bords[c]) colonnesBord.push_back(int(c));
    std::vector<std::uint8_t> allumees(n, 0), couverture(n);
    std::size_t prochaine = 0;
    for (int yd = yMin; yd < yBas; ++yd) {
        while (prochaine < n && hauts[std::size_t(ordre[prochaine])] <= yd) allumees[std::size_t(ordre[prochaine++])] = 255;
        auto* ligne = reinterpret_cast<std::uint32_t*>(base + yd * pas);
        const double cy = (yd + 0.5) / ratio;
        const bool bordY = arrondie && (cy < decoupe.top() + marge || cy > decoupe.bottom() - marge);
        // Near the frame's rounded edge, the covered pixels take the frame's
        // coverage: the whole row near its top and bottom, else the columns
        // near its sides.
        const auto bordure = [&](std::size_t c) {
            if (allumees[c] != 0)
                couverture[c] =
                    std::uint8_t(dansArrondi(decoupe, rayon, (x0 + int(c) + 0.5) / ratio, cy, ratio) * 255.0f + 0.5f);
        };
        const std::uint8_t* k = allumees.data();
        if (bordY) {
            std::copy(allumees.begin(), allumees.end(), couverture.begin());
            for (std::size_t c = 0; c < n; ++c) bordure(c);
            k = couverture.data();
        } else if (!colonnesBord.empty()) {
            std::copy(allumees.begin(), allumees.end(), couverture.begin());
            for (int c : colonnesBord) bordure(std::size_t(c));
            k = couverture.data();
        }
        engine::composerEncre(ligne + x0, k, x1 - x0, encre.pixel);
    }
}

void composerPar(QImage& calque, const QImage& dessus) {
    if (calque.size() != dessus.size() || dessus.format() != QImage::Format_ARGB32_Premultiplied) return;
    uchar* base = calque.bits();
    for (int y = 0; y < calque.height(); ++y)
        engine::composerPixels(reinterpret_cast<std::uint32_t*>(base + y * calque.bytesPerLine()),
                               reinterpret_cast<const std::uint32_t*>(dessus.constScanLine(y)), calque.width());
}

void Polyligne::tracer(QImage& calque, const QPolygonF& points, double largeur, bool cosmetique,
                       const QColor& couleur) {
    if (points.size() < 2 || couleur.alpha() == 0) return;
    const double ratio = calque.devicePixelRatio() > 0 ? calque.devicePixelRatio() : 1.0;
    const int W = calque.width(), H = calque.height();
    // Half the width in device pixels; the coverage of a pixel falls from 1
    // to 0 over the pixel around the edge of the line.
    const double demi = 0.5 * (cosmetique ? largeur : largeur * ratio);
    const double portee = demi + 0.5;
    const Encre encre(couleur);
    couverture_.resize(std::size_t(W) * std::size_t(H), 0.0f);
    debuts_.assign(std::size_t(H), W);
    fins_.assign(std::size_t(H), -1);
    int yMin = H, yMax = -1;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const double ax = points[i].x() * ratio, ay = points[i].y() * ratio;
        const double bx = points[i + 1].x() * ratio, by = points[i + 1].y() * ratio;
        const double dx = bx - ax, dy = by - ay;
        const double l2 = dx * dx + dy * dy;
        const int px0 = std::max(0, int(std::floor(std::min(ax, bx) - portee)));
        const int px1 = std::min(W - 1, int(std::ceil(std::max(ax, bx) + portee)));
        const int py0 = std::max(0, int(std::floor(std::min(ay, by) - portee)));
        const int py1 = std::min(H - 1, int(std::ceil(std::max(ay, by) + portee)));
        if (px0 > px1 || py0 > py1) continue;
        yMin = std::min(yMin, py0);
        yMax = std::max(yMax, py1);
        // The pixels within reach of the segment: along its longer axis, a
        // band a few pixels across.
        const bool enX = std::abs(dx) >= std::abs(dy);
        const int n0 = enX ? px0 : py0, n1 = enX ? px1 : py1;
        for (int n = n0; n <= n1; ++n) {
            const double c = n + 0.5;
            double milieu;
            if (enX)
                milieu = dx != 0 ? ay + (std::clamp(c, std::min(ax, bx), std::max(ax, bx)) - ax) * dy / dx : ay;
            else
                milieu = dy != 0 ? ax + (std::clamp(c, std::min(ay, by), std::max(ay, by)) - ay) * dx / dy : ax;
            // At most 45 degrees off the axis: within portee * sqrt(2) across.
            const double travers = portee * 1.4143 + 0.5;
            const int m0 = int(std::floor(milieu - travers)), m1 = int(std::ceil(milieu + travers));
            for (int m = m0; m <= m1; ++m) {
                const int x = enX ? n : m, y = enX ? m : n;
                if (x < px0 || x > px1 || y < py0 || y > py1) continue;
                const double cx = x + 0.5, cy = y + 0.5;
                double t = l2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / l2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double ex = cx - (ax + t * dx), ey = cy - (ay + t * dy);
                const double d2 = ex * ex + ey * ey;
                if (d2 >= portee * portee) continue;
                const double d = std::sqrt(d2);
                // A line thinner than a pixel covers it in proportion.
                const double k = std::min(1.0, 2 * demi) * std::clamp(portee - d, 0.0, 1.0);
                if (k <= 0) continue;
                float& cellule = couverture_[std::size_t(y) * std::size_t(W) + std::size_t(x)];
                cellule = std::max(cellule, float(std::min(k, 1.0)));
                debuts_[std::size_t(y)] = std::min(debuts_[std::size_t(y)], x);
                fins_[std::size_t(y)] = std::max(fins_[std::size_t(y)], x);
            }
        }
    }
    // Composed once per pixel, the cells cleared for the next line.
    uchar* base = calque.bits();
    const qsizetype pas = calque.bytesPerLine();
    for (int y = yMin; y <= yMax; ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(base + y * pas);
        float* c = couverture_.data() + std::size_t(y) * std::size_t(W);
        for (int x = debuts_[std::size_t(y)]; x <= fins_[std::size_t(y)]; ++x) {
            if (c[x] > 0.0f) composer(ligne[x], encre, std::uint32_t(c[x] * 255.0f + 0.5f));
            c[x] = 0.0f;
        }
    }
}

}  // namespace vantorel::tracecalque
