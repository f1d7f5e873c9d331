#include "auto/imganalysis.h"

#include <QRect>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace vantorel::imganalysis {

namespace {

// 8-bit rounding of a smooth picture alone leaves a Laplacian variance of
// about 5/3: the part of a measured variance that is no detail.
constexpr double kBruitQuantification = 5.0 / 3.0;

// Rounded half away from zero, as the measured sizes are specified.
int imgArrondi(double v) { return int(std::lround(v)); }

// Σ L and Σ L² of the Laplacian 4·c − left − right − up − down over the
// interior of a grey plane, and the interior's pixel count. Integer sums are
// exact (|L| ≤ 1020, at most 2^20 interior pixels per call here), so they
// equal the sums accumulated in double.
struct SommesLaplacien {
    long long n = 0;
    long long s1 = 0;
    long long s2 = 0;
};

SommesLaplacien imgSommesLaplacien(const std::vector<std::uint8_t>& g, int w, int h) {
    SommesLaplacien s;
    if (w < 3 || h < 3) return s;
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* haut = g.data() + std::size_t(y - 1) * w;
        const std::uint8_t* ligne = haut + w;
        const std::uint8_t* bas = ligne + w;
        long long s1 = 0, s2 = 0;
        for (int x = 1; x < w - 1; ++x) {
            const int l = 4 * int(ligne[x]) - ligne[x - 1] - ligne[x + 1] - haut[x] - bas[x];
            s1 += l;
            s2 += l * l;
        }
        s.s1 += s1;
        s.s2 += s2;
    }
    s.n = (long long)(w - 2) * (h - 2);
    return s;
}

double imgVariance(const SommesLaplacien& s) {
    const double n = double(s.n);
    const double m = double(s.s1) / n;
    return double(s.s2) / n - m * m;
}

// The variance less the rounding noise, never below 0: a rounding remainder
// must not read as "cannot measure" (−1).
double imgCorrigee(double v) { return std::max(v - kBruitQuantification, 0.0); }

// The output word of a Sobel magnitude whose square is `carre`, for r = 1/Mmax.
std::uint32_t imgMotCarte(std::uint32_t carre, float r) {
    const float m = ::sqrtf(float(carre));
    const float v = ::powf(m * r, 0.6f);
    if (v < 0.12f) return 0;
    const int a = int(200.0f * v);
    const float k = float(a) / 255.0f;
    const int rouge = int(k * float(int(255.0f * v)));
    const int vert = int(k * float(int(150.0f * v * v)));
    const int bleu = int(k * float(int(40.0f * (1.0f - v))));
    return (std::uint32_t(a) << 24) | (std::uint32_t(rouge) << 16) | (std::uint32_t(vert) << 8) | std::uint32_t(bleu);
}

}  // namespace

std::vector<std::uint8_t> grayResized(const QImage& image, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    std::vector<std::uint8_t> g(std::size_t(w) * std::size_t(h), 0);
    if (image.isNull()) return g;
    QImage reduite = image.width() == w && image.height() == h
                         ? image
                         : image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // RGB32 shares ARGB32's layout and colour values: read as it is.
    if (reduite.format() != QImage::Format_ARGB32 && reduite.format() != QImage::Format_RGB32)
        reduite = reduite.convertToFormat(QImage::Format_ARGB32);
    if (reduite.isNull() || reduite.width() != w || reduite.height() != h) return g;  // allocation refused
    for (int y = 0; y < h; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(reduite.constScanLine(y));
        std::uint8_t* o = g.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x)
            o[x] = std::uint8_t((77u * qRed(p[x]) + 150u * qGreen(p[x]) + 29u * qBlue(p[x])) >> 8);
    }
    return g;
}

unsigned long long dHash(const QImage& image) {
    if (image.isNull()) return 0;
    const std::vector<std::uint8_t> g = grayResized(image, 9, 8);
    unsigned long long hash = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (g[std::size_t(y) * 9 + x] > g[std::size_t(y) * 9 + x + 1]) hash |= 1ull << (8 * y + x);
    return hash;
}

int hammingDistance(unsigned long long a, unsigned long long b) { return std::popcount(a ^ b); }

double laplacianVariance(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1) return 0.0;
    const double s = 256.0 / double(std::max(image.width(), image.height()));
    const int w = std::max(3, imgArrondi(s * image.width()));
    const int h = std::max(3, imgArrondi(s * image.height()));
    return imgVariance(imgSommesLaplacien(grayResized(image, w, h), w, h));
}

double laplacianVarianceRegion(const QImage& image, const QRectF& region) {
    if (image.isNull()) return -1.0;
    if (!std::isfinite(region.x()) || !std::isfinite(region.y()) || !std::isfinite(region.width()) ||
        !std::isfinite(region.height()))
        return -1.0;
    const double W = image.width(), H = image.height();
    // Clipped before it is made integral, which gives the same pixels and
    // keeps far-off coordinates out of integer conversion.
    const QRectF pixels =
        QRectF(region.x() * W, region.y() * H, region.width() * W, region.height() * H).normalized() &
        QRectF(0.0, 0.0, W, H);
    if (pixels.isEmpty()) return -1.0;
    const QRect rect = pixels.toAlignedRect() & image.rect();
    if (rect.width() < 8 || rect.height() < 8) return -1.0;
    int w = rect.width(), h = rect.height();
    const int cote = std::max(w, h);
    if (cote > 1024) {
        w = std::max(8, imgArrondi(double(w) * 1024.0 / cote));
        h = std::max(8, imgArrondi(double(h) * 1024.0 / cote));
    }
    const SommesLaplacien s = imgSommesLaplacien(grayResized(image.copy(rect), w, h), w, h);
    if (s.n <= 0) return -1.0;
    return imgCorrigee(imgVariance(s));
}

double laplacianVarianceCentrePonderee(const QImage& image) {
    if (image.isNull() || image.width() < 3 || image.height() < 3) return -1.0;
    const double s = std::min(512.0 / double(std::max(image.width(), image.height())), 1.0);
    const int w = std::max(3, imgArrondi(s * image.width()));
    const int h = std::max(3, imgArrondi(s * image.height()));
    const std::vector<std::uint8_t> g = grayResized(image, w, h);
    const double demiW = w / 2.0, demiH = h / 2.0, quartW = w / 4.0, quartH = h / 4.0;
    // x and w-1-x give offsets of opposite sign, exactly (their numerators
    // are halves), so equal weights: the top-left quadrant's are computed
    // once and read for the other three.
    const int qw = (w + 1) / 2, qh = (h + 1) / 2;
    std::vector<double> quadrant(std::size_t(qw) * std::size_t(qh));
    for (int y = 0; y < qh; ++y) {
        const double dy = (y + 0.5 - demiH) / quartH;
        for (int x = 0; x < qw; ++x) {
            const double dx = (x + 0.5 - demiW) / quartW;
            quadrant[std::size_t(y) * qw + x] = std::exp(-0.5 * (dx * dx + dy * dy));
        }
    }
    double s0 = 0, s1 = 0, s2 = 0;
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* haut = g.data() + std::size_t(y - 1) * w;
        const std::uint8_t* ligne = haut + w;
        const std::uint8_t* bas = ligne + w;
        const double* poidsLigne = quadrant.data() + std::size_t(std::min(y, h - 1 - y)) * qw;
        for (int x = 1; x < w - 1; ++x) {
            const double poids = poidsLigne[std::min(x, w - 1 - x)];
            const double l = double(4 * int(ligne[x]) - ligne[x - 1] - ligne[x + 1] - haut[x] - bas[x]);
            s0 += poids;
            s1 += poids * l;
            s2 += poids * l * l;
        }
    }
    if (s0 <= 0) return -1.0;
    const double m = s1 / s0;
    return imgCorrigee(s2 / s0 - m * m);
}

QImage focusHeatmap(const QImage& image) {
    if (image.isNull() || image.width() < 3 || image.height() < 3) return {};
    const int w = image.width(), h = image.height();
    const std::vector<std::uint8_t> g = grayResized(image, w, h);
    // The squared Sobel magnitude of an interior pixel, an exact integer: the
    // magnitude is its single-precision root, so the largest square gives
    // the largest magnitude. Computed again in the second pass, which costs
    // less than keeping a plane of them.
    auto carre = [&g, w](int x, int y) {
        const std::uint8_t* a = g.data() + std::size_t(y - 1) * w;
        const std::uint8_t* b = a + w;
        const std::uint8_t* c = b + w;
        const int gx = (a[x + 1] + 2 * b[x + 1] + c[x + 1]) - (a[x - 1] + 2 * b[x - 1] + c[x - 1]);
        const int gy = (c[x - 1] + 2 * c[x] + c[x + 1]) - (a[x - 1] + 2 * a[x] + a[x + 1]);
        return std::uint32_t(gx * gx + gy * gy);
    };
    std::uint32_t plusGrand = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) plusGrand = std::max(plusGrand, carre(x, y));
    const float mmax = std::max(1e-6f, ::sqrtf(float(plusGrand)));
    const float r = 1.0f / mmax;

    QImage carte(w, h, QImage::Format_ARGB32_Premultiplied);
    if (carte.isNull()) return {};
    // A square takes at most 2·1020² + 1 values: on a large picture each
    // word is computed once per value met, in the table, and read back.
    const bool parTable = std::size_t(w) * std::size_t(h) >= (1u << 16);
    constexpr std::uint32_t kInconnu = 0xFFFFFFFFu;  // never a word: alpha stays ≤ 200
    std::vector<std::uint32_t> table(parTable ? std::size_t(plusGrand) + 1 : 0, kInconnu);
    if (parTable) table[0] = 0;
    for (int y = 0; y < h; ++y) {
        auto* o = reinterpret_cast<std::uint32_t*>(carte.scanLine(y));
        o[0] = o[w - 1] = 0;  // borders stay transparent
        if (y == 0 || y == h - 1) {
            std::fill(o, o + w, 0u);
            continue;
        }
        for (int x = 1; x < w - 1; ++x) {
            const std::uint32_t q = carre(x, y);
            if (!parTable) {
                o[x] = q == 0 ? 0 : imgMotCarte(q, r);
                continue;
            }
            std::uint32_t& mot = table[q];
            if (mot == kInconnu) mot = imgMotCarte(q, r);
            o[x] = mot;
        }
    }
    return carte;
}

}  // namespace vantorel::imganalysis
