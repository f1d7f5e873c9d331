// The crop frame on the canvas: the image dragged under the fixed frame and
// the veiled image around the frame.

#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <cmath>
#include <utility>

namespace vantorel {

QPoint OutilRecadrage::decalageImageGlisser(const QRect& cadre) const {
    // Only an inside drag moves the image, by what the crop moved against it.
    if (!actif_ || partie_ != 1) return {};
    const Geometrie& g = brouillon_;
    const Geometrie& d = geometrieDepart_;
    return {int(std::lround((d.cropLeft - g.cropLeft) * cadre.width())),
            int(std::lround((d.cropTop - g.cropTop) * cadre.height()))};
}

const QImage& OutilRecadrage::imageVoilee(const QImage& image) const {
    if (image.cacheKey() == cleImageVoilee_ && imageVoilee_.size() == image.size()) return imageVoilee_;
    // Black at kVoileRecadrage / 255 over each pixel, as the veil's fill.
    QImage sombre = image.convertToFormat(QImage::Format_RGB32);
    const uint gain = 255 - kVoileRecadrage;
    for (int y = 0; y < sombre.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(sombre.scanLine(y));
        for (int x = 0; x < sombre.width(); ++x) {
            const QRgb c = l[x];
            l[x] = qRgb(int((qRed(c) * gain + 127) / 255), int((qGreen(c) * gain + 127) / 255),
                        int((qBlue(c) * gain + 127) / 255));
        }
    }
    imageVoilee_ = std::move(sombre);
    cleImageVoilee_ = image.cacheKey();
    return imageVoilee_;
}

void OutilRecadrage::oublierImageVoilee() {
    if (!imageVoilee_.isNull()) imageVoilee_ = QImage();
}

}  // namespace vantorel

namespace vantorel {

// In crop mode a press the frame does not take goes on to the annotations
// only: the tools between them are offered nothing (they check the mode).
bool OutilRecadrage::appuyerToile(const GesteToile& g) {
    return actif_ && appuyer(g.position, g.bouton == Qt::LeftButton);
}

bool OutilRecadrage::deplacerToile(const GesteToile& g) {
    return actif_ && deplacer(g.position, g.boutons != Qt::NoButton);
}

bool OutilRecadrage::tournerToile(int sens, Qt::KeyboardModifiers m) {
    if (!actif()) return false;
    tournerMolette(sens, m & Qt::AltModifier);
    return true;
}

bool OutilRecadrage::relacherToile(const GesteToile& g) {
    return actif_ && relacher(g.bouton == Qt::LeftButton);
}

}  // namespace vantorel
