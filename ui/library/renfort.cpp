/*
 * Brightens thumbnails through one 256-entry curve and remembers the results. renforcerPixmap and
 * renforcerImage test the switch, look for the source's cache key and, on a miss, run
 * appliquerCourbe and keep a copy if its cost fits. Turning the switch off bypasses the caches
 * without emptying them.
 */
#include "ui/library/renfort.h"

#include <QSettings>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/compute/colour.h"

namespace vantorel::renfort {

namespace {

constexpr int kCoutMaxRenfort = 67108864;

int renfortCout(const QSize& taille) {
    // Widened to 64 bits before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than an int
    // holds.
    const qint64 octets = qint64(taille.width()) * taille.height() * 4;
    return int(std::min<qint64>(octets, INT_MAX));
}

}  // namespace

bool& etat() {
    static bool actif = QSettings().value(QLatin1String(kCle), true).toBool();
    return actif;
}

std::array<int, 256> calculerTable() {
    std::array<int, 256> t{};
    constexpr double kGain = 1.2311444133449163;  // 2^0.3
    constexpr double kEpaule = 0.9984642193076356;  // (2^0.3 - 1) / (2^0.3 - 0.75)^2
    for (int i = 0; i < 256; ++i) {
        double v = std::min(i / 255.0, 1.0);
        v = engine::couleur::decodeSrgb(v);
        v *= kGain;
        // The shoulder starts with slope 1, so it joins the straight part without a kink. At the
        // brightest input v is 1.2311 and c is 0.4811, giving 0.75 + 0.4811 - 0.2311 = 1; the
        // slope there is still slightly positive, which keeps the table from decreasing.
        if (v > 0.75) {
            const double c = v - 0.75;
            v = 0.75 + c - kEpaule * c * c;
        }
        v = engine::couleur::encodeSrgb(v);
        const int sortie = v < 0.0 ? 0 : int(std::lround(std::min(v, 1.0) * 255.0));
        t[size_t(i)] = std::clamp(sortie, 0, 255);
    }
    return t;
}

const std::array<int, 256>& table() {
    static const std::array<int, 256> t = calculerTable();
    return t;
}

QImage appliquerCourbe(const QImage& image) {
    if (image.isNull()) return image;
    // ARGB32 stores colours not multiplied by alpha, so the curve sees the real colour of
    // translucent pixels; a premultiplied source is converted first.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // Read from the source in its 32-bit form, written into a new image: no
    // copy of the source is made when it already has that form.
    const QImage source = image.format() == format ? image : image.convertToFormat(format);
    QImage sortie(source.size(), format);
    if (source.isNull() || sortie.isNull()) return {};
    sortie.setDotsPerMeterX(source.dotsPerMeterX());
    sortie.setDotsPerMeterY(source.dotsPerMeterY());
    // One table per channel already shifted into place: a pixel is three
    // lookups and two ors.
    static const struct Tables {
        uint32_t r[256], g[256], b[256];
        // Runs once, on the first image; the initialisation of a local static is thread-safe, so
        // simultaneous first calls wait for it.
        Tables() {
            const auto& t = table();
            for (int i = 0; i < 256; ++i) {
                r[i] = uint32_t(t[size_t(i)]) << 16;
                g[i] = uint32_t(t[size_t(i)]) << 8;
                b[i] = uint32_t(t[size_t(i)]);
            }
        }
    } tables;
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; ++y) {
        const auto* entree = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        auto* ligne = reinterpret_cast<uint32_t*>(sortie.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t p = entree[x];
            ligne[x] = (p & 0xff000000u) | tables.r[(p >> 16) & 0xff] | tables.g[(p >> 8) & 0xff] | tables.b[p & 0xff];
        }
    }
    return sortie;
}

QCache<qint64, QPixmap>& cachePixmaps() {
    static QCache<qint64, QPixmap> cache(kCoutMaxRenfort);
    return cache;
}

QCache<qint64, QImage>& cacheImages() {
    static QCache<qint64, QImage> cache(kCoutMaxRenfort);
    return cache;
}

QPixmap renforcerPixmap(const QPixmap& pixmap) {
    if (!etat() || pixmap.isNull()) return pixmap;
    const qint64 cle = pixmap.cacheKey();
    // The cache owns the object and may delete it on a later insert, so a copy is returned, never
    // the pointer.
    if (const QPixmap* p = cachePixmaps().object(cle)) return *p;
    QPixmap sortie = QPixmap::fromImage(appliquerCourbe(pixmap.toImage()));
    // The curve's output starts with a ratio of 1; without this a 2x thumbnail would draw at twice
    // its size. Set before the insert so that the cached copy has it too.
    sortie.setDevicePixelRatio(pixmap.devicePixelRatio());
    const int cout = renfortCout(sortie.size());
    // QCache deletes at once an object costlier than its maximum, so such a copy is not even
    // allocated.
    if (cout <= cachePixmaps().maxCost()) cachePixmaps().insert(cle, new QPixmap(sortie), cout);
    return sortie;
}

QImage renforcerImage(const QImage& image) {
    if (!etat() || image.isNull()) return image;
    const qint64 cle = image.cacheKey();
    if (const QImage* i = cacheImages().object(cle)) return *i;
    QImage sortie = appliquerCourbe(image);
    sortie.setDevicePixelRatio(image.devicePixelRatio());
    const int cout = int(std::min<qint64>(sortie.sizeInBytes(), INT_MAX));
    if (cout <= cacheImages().maxCost()) cacheImages().insert(cle, new QImage(sortie), cout);
    return sortie;
}

}  // namespace vantorel::renfort
