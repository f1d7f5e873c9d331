#pragma once
// Brightened thumbnails: a display-only lift of 0.3 stop with a soft shoulder
// so that highlights do not clip, shared by every view that draws library
// thumbnails. Nothing is written anywhere; the switch is the setting
// "bibliotheque/vignettesLumineuses" (on by default). The pixmap helpers and
// caches are for the interface thread; calculerTable, table and
// appliquerCourbe may run on any thread.

#include <QCache>
#include <QImage>
#include <QPixmap>

#include <array>
#include <cstdint>

namespace vantorel::renfort {

inline constexpr char kCle[] = "bibliotheque/vignettesLumineuses";

// The process-wide switch, read once (thread-safely) from kCle, default true.
// The preferences write through the reference and empty both caches.
bool& etat();

// Output level (0..255) of each input level: sRGB to linear, x 2^0.3, soft
// shoulder above 0.75 reaching 1 exactly at the brightest input, back to
// sRGB, rounded. Never decreasing; 0 -> 0, 128 -> 141, 255 -> 255.
std::array<int, 256> calculerTable();
// calculerTable, built once.
const std::array<int, 256>& table();

// A brightened copy: 32-bit ARGB when the image has alpha (alpha kept), 32-bit
// RGB otherwise, each of red, green and blue through table(). A null image is
// returned unchanged.
QImage appliquerCourbe(const QImage& image);

// What to draw for a thumbnail: the pixmap itself when the switch is off or
// it is null, else its brightened copy, cached under the source's cache key
// (a copy costlier than the whole cache is made on every call).
QPixmap renforcerPixmap(const QPixmap& pixmap);
// The same for images (the multi-photo viewers), cached by cacheKey().
QImage renforcerImage(const QImage& image);

// The two caches, 64 MiB each, cost in bytes (width x height x 4).
QCache<qint64, QPixmap>& cachePixmaps();
QCache<qint64, QImage>& cacheImages();

}  // namespace vantorel::renfort
