// The crop frame on the canvas: the image dragged under the fixed frame and
// the veiled image around the frame.

#include "ui/develop/develop_view.h"
#include "ui/develop/pages_outils.h"

#include <QComboBox>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Geometrie = engine::DevelopParams::Geometry;

}  // namespace

QPoint DevelopView::decalageImageGlisser(const QRect& cadre) const {
    // Only an inside drag moves the image, by what the crop moved against it.
    if (!recadrage_->actif() || recadrage_->partieGlissee() != 1) return {};
    const Geometrie& g = recadrage_->brouillon();
    const Geometrie& d = recadrage_->brouillonAppui();
    return {int(std::lround((d.cropLeft - g.cropLeft) * cadre.width())),
            int(std::lround((d.cropTop - g.cropTop) * cadre.height()))};
}

const QImage& DevelopView::imageVoilee(const QImage& image) const {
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

}  // namespace vantorel
