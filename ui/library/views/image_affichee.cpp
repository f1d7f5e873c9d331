/*
 * Scales a picture once to the device pixels it covers and returns that copy until something
 * changes. pour checks contient and, on a miss, goes through aLaTaille and poser; calling poser
 * directly fills the cache, so a matching pour does no scaling.
 */
#include "ui/library/views/image_affichee.h"

#include <algorithm>
#include <cmath>

namespace vantorel::affichage {

namespace {
QSize enPixels(QSize taille, qreal dpr) {
    // At ratio 1.5, 101 x 67 becomes 152 x 101; neither side drops below 1.
    return QSize(std::max(1, int(std::lround(taille.width() * dpr))), std::max(1, int(std::lround(taille.height() * dpr))));
}
}  // namespace

QImage aLaTaille(const QImage& source, QSize taille, qreal dpr) {
    if (source.isNull() || taille.isEmpty()) return source;
    const QSize pixels = enPixels(taille, dpr);
    QImage copie =
        source.size() == pixels ? source : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // In a format the raster engine copies as it is (24-bit pixels would be
    // converted on every paint).
    const QImage::Format format = copie.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (copie.format() != format) copie.convertTo(format);
    copie.setDevicePixelRatio(dpr);
    return copie;
}

const QImage& ImageAffichee::pour(const QImage& source, QSize taille, qreal dpr) {
    if (!contient(source, taille, dpr)) poser(source, taille, dpr, aLaTaille(source, taille, dpr));
    return image_;
}

void ImageAffichee::poser(const QImage& source, QSize taille, qreal dpr, const QImage& affichee) {
    // QImage changes this key when its pixels are modified, so an edited source misses.
    cle_ = source.cacheKey();
    taille_ = taille;
    dpr_ = dpr;
    image_ = affichee;
}

void ImageAffichee::vider() { *this = ImageAffichee(); }

bool ImageAffichee::contient(const QImage& source, QSize taille, qreal dpr) const {
    // A null result never counts as a hit.
    return !image_.isNull() && cle_ == source.cacheKey() && taille_ == taille && dpr_ == dpr;
}

}  // namespace vantorel::affichage
