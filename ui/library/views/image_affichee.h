#pragma once
// A picture kept at the size it is drawn, so that a repaint copies pixels
// instead of filtering the whole source again.

#include <QImage>
#include <QPoint>
#include <QSize>

namespace vantorel::affichage {

// `source` at `taille` logical pixels on a device of ratio `dpr`, 32 bits a
// pixel (premultiplied when it has alpha), carrying `dpr`: the source itself
// when it already is all that, else a smooth-scaled or converted copy. Any
// thread.
QImage aLaTaille(const QImage& source, QSize taille, qreal dpr);

// One source at its drawn size, made again only when the source (its cache
// key), the size or the ratio change.
class ImageAffichee {
public:
    const QImage& pour(const QImage& source, QSize taille, qreal dpr);
    // Takes a copy made elsewhere (off the UI thread) of `source` at `taille`.
    void poser(const QImage& source, QSize taille, qreal dpr, const QImage& affichee);
    void vider();
    bool contient(const QImage& source, QSize taille, qreal dpr) const;
    const QImage& image() const { return image_; }

private:
    qint64 cle_ = 0;
    QSize taille_;
    qreal dpr_ = 0;
    QImage image_;
};

}  // namespace vantorel::affichage
