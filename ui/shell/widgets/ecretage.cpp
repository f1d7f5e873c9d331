#include "ui/shell/widgets/ecretage.h"

#include "ui/tasks/taches.h"

#include <QColor>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace vantorel::ecretage {

namespace {

// Branch-free forms of the two rules, so the row loops vectorise.
inline uint32_t seuilCanaux(uint32_t p, int seuil, bool inclusif) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    const uint32_t R = inclusif ? uint32_t(r >= seuil) : uint32_t(r > seuil);
    const uint32_t G = inclusif ? uint32_t(g >= seuil) : uint32_t(g > seuil);
    const uint32_t B = inclusif ? uint32_t(b >= seuil) : uint32_t(b > seuil);
    return 0xFF000000u | (R * 0xFF0000u) | (G * 0xFF00u) | (B * 0xFFu);
}

// Calls corps(y0, y1) on bands of rows covering [0, lignes), spread over the
// interactive pool (the caller takes a band too, so a call from that pool
// never waits on it).
void parBandesEcretage(int lignes, const std::function<void(int, int)>& corps) {
    if (lignes <= 0) return;
    const int fils = std::max(1, taches::fils(taches::Pool::RendusInteractifs));
    const int n = std::clamp(lignes / 32, 1, fils);
    taches::enParallele(taches::Pool::RendusInteractifs, n, [&](int i) {
        corps(int(qint64(lignes) * i / n), int(qint64(lignes) * (i + 1) / n));
    });
}

// The 32-bit formats whose pixels read as 0xAARRGGBB with plain colour
// values: used as they are, without a converted copy.
QImage en32Bits(const QImage& image, QImage::Format sinon) {
    const QImage::Format f = image.format();
    if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) return image;
    return image.convertToFormat(sinon);
}

}  // namespace

unsigned int pixelGeste(unsigned int pixel, Cote cote, int seuilHaut, int seuilBas) {
    switch (cote) {
        case HautesLumieres:
            return seuilCanaux(pixel, seuilHaut, true);
        case BassesLumieres:
            return seuilCanaux(pixel, seuilBas, false);
        default:
            return pixel;
    }
}

QImage masquePermanent(const QImage& image, unsigned int couleurHautes, unsigned int couleurOmbres, int seuilHaut,
                       int seuilBas) {
    if (image.isNull()) return {};
    const QImage source = en32Bits(image, QImage::Format_ARGB32);
    QImage sortie(source.size(), QImage::Format_ARGB32);
    if (sortie.isNull()) return {};
    const int W = source.width();
    // Every pixel is written; the rows (and the first touch of the new
    // image's pages) are shared out.
    parBandesEcretage(source.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* s = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
            auto* d = reinterpret_cast<uint32_t*>(sortie.scanLine(y));
            for (int x = 0; x < W; ++x) {
                const uint32_t p = s[x];
                const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                const bool haut = std::max({r, g, b}) >= seuilHaut;
                const bool bas = std::min({r, g, b}) <= seuilBas;
                d[x] = haut ? couleurHautes : (bas ? couleurOmbres : 0u);
            }
        }
    });
    return sortie;
}

QImage masqueGeste(const QImage& image, Cote cote, int seuilHaut, int seuilBas) {
    if (image.isNull() || cote == Aucun) return {};
    const QImage source = en32Bits(image, QImage::Format_RGB32);
    QImage sortie(source.size(), QImage::Format_RGB32);
    if (sortie.isNull()) return {};
    const int W = source.width();
    parBandesEcretage(source.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto* s = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
            auto* d = reinterpret_cast<uint32_t*>(sortie.scanLine(y));
            for (int x = 0; x < W; ++x) d[x] = pixelGeste(s[x], cote, seuilHaut, seuilBas);
        }
    });
    return sortie;
}

}  // namespace vantorel::ecretage
