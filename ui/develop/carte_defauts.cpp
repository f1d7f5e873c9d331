#include "ui/develop/carte_defauts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compute/kernel_clones.h"

namespace vantorel {

namespace {

// Box means of n = 2r + 1 samples with clamped edges, by running sums: the
// cost does not depend on the radius. Four rows go side by side so that
// their sums do not wait on one another.
ARL_KERNEL_CLONES
void passeHorizontale(const float* src, float* dst, int w, int h, int r) {
    const float inv = 1.0f / float(2 * r + 1);
    int y = 0;
    for (; y + 4 <= h; y += 4) {
        const float* s[4];
        float* d[4];
        float somme[4];
        for (int j = 0; j < 4; ++j) {
            s[j] = src + size_t(y + j) * size_t(w);
            d[j] = dst + size_t(y + j) * size_t(w);
            somme[j] = 0.0f;
            for (int k = -r; k <= r; ++k) somme[j] += s[j][std::clamp(k, 0, w - 1)];
            d[j][0] = somme[j] * inv;
        }
        for (int x = 1; x < w; ++x) {
            const int entre = std::min(x + r, w - 1);
            const int sort = std::max(x - r - 1, 0);
            for (int j = 0; j < 4; ++j) {
                somme[j] += s[j][entre] - s[j][sort];
                d[j][x] = somme[j] * inv;
            }
        }
    }
    for (; y < h; ++y) {
        const float* s = src + size_t(y) * size_t(w);
        float* d = dst + size_t(y) * size_t(w);
        float somme = 0.0f;
        for (int k = -r; k <= r; ++k) somme += s[std::clamp(k, 0, w - 1)];
        d[0] = somme * inv;
        for (int x = 1; x < w; ++x) {
            somme += s[std::min(x + r, w - 1)] - s[std::max(x - r - 1, 0)];
            d[x] = somme * inv;
        }
    }
}

// Row by row, a sum per column: the inner loops run along rows and vectorise.
ARL_KERNEL_CLONES
void passeVerticale(const float* src, float* dst, int w, int h, int r, std::vector<float>& somme) {
    const float inv = 1.0f / float(2 * r + 1);
    somme.assign(size_t(w), 0.0f);
    float* __restrict sm = somme.data();
    const auto ligne = [&](int y) { return src + size_t(std::clamp(y, 0, h - 1)) * size_t(w); };
    for (int k = -r; k <= r; ++k) {
        const float* s = ligne(k);
        for (int x = 0; x < w; ++x) sm[x] += s[x];
    }
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            const float* __restrict entre = ligne(y + r);
            const float* __restrict sort = ligne(y - r - 1);
            for (int x = 0; x < w; ++x) sm[x] += entre[x] - sort[x];
        }
        float* __restrict d = dst + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) d[x] = sm[x] * inv;
    }
}

}  // namespace

int rayonCarteDefauts(int largeur) { return largeur < 400 ? 2 : std::min(largeur / 200, 12); }

QImage carteDefauts(const QImage& source, double seuil) {
    if (source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    if (w < 4 || h < 4) return {};
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> lum(n);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        float* l = lum.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            l[x] = 0.2126f * float(qRed(s[x])) + 0.7152f * float(qGreen(s[x])) + 0.0722f * float(qBlue(s[x]));
    }
    const int r = rayonCarteDefauts(w);
    std::vector<float> a(n);
    std::vector<float> b(n);
    std::vector<float> somme;
    passeHorizontale(lum.data(), a.data(), w, h, r);
    passeVerticale(a.data(), b.data(), w, h, r, somme);
    passeHorizontale(b.data(), a.data(), w, h, r);
    passeVerticale(a.data(), b.data(), w, h, r, somme);

    const float echelle = float(std::clamp(seuil, 0.0, 100.0) * 0.225 + 1.5);
    QImage sortie(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const float* l = lum.data() + size_t(y) * size_t(w);
        const float* m = b.data() + size_t(y) * size_t(w);
        QRgb* d = reinterpret_cast<QRgb*>(sortie.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float v = std::min(std::fabs(l[x] - m[x]) / echelle * 255.0f, 255.0f);
            const unsigned g = unsigned(v);
            d[x] = 0xff000000u | (g << 16) | (g << 8) | g;
        }
    }
    return sortie;
}

}  // namespace vantorel
