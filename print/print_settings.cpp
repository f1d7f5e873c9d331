/*
 * Works out page, margin and cell geometry from the settings, and paints pictures that fill their
 * cell. Page sizes are in millimetres, while placements use whatever unit the caller's cell is in.
 * computePlacement and paintFillCoveringArea compute the same centred crop, the latter also
 * aligning it to whole image pixels.
 */
#include "print/print_settings.h"

#include <QPainter>

#include <algorithm>

namespace vantorel::print {

double clampedMarginMm(double margin) {
    // Written as a negation so that NaN gives 0 as well; 60 gives 50.
    if (!(margin > 0)) return 0;
    return std::min(margin, 50.0);
}

QSizeF pageSizeMm(const PrintSettings& settings) {
    const QSizeF size = settings.paper.size(QPageSize::Millimeter);
    return settings.orientation == 1 ? size.transposed() : size;
}

QRectF contentRectMm(const PrintSettings& settings) {
    const QSizeF page = pageSizeMm(settings);
    const double m = clampedMarginMm(settings.margin);
    return QRectF(m, m, std::max(page.width() - 2 * m, 0.0), std::max(page.height() - 2 * m, 0.0));
}

int photosPerPage(const PrintSettings& settings) {
    switch (settings.layout) {
        case TwoByTwo: return 4;
        // The same 1..12 bounds as in printPhotos; changed on one side alone, the page count would
        // no longer match the printed pages.
        case ContactSheet: return std::clamp(settings.cols, 1, 12) * std::clamp(settings.rows, 1, 12);
        default: return 1;
    }
}

int pageCountFor(int photoCount, const PrintSettings& settings) {
    const int parPage = photosPerPage(settings);
    if (photoCount <= 0 || parPage <= 0) return 0;
    // Rounds up: 9 photos at 4 a page give (9 + 3) / 4 = 3.
    return (photoCount + parPage - 1) / parPage;
}

Placement computePlacement(const QSizeF& imageSize, const QRectF& cell, FitMode fit) {
    const double iw = imageSize.width(), ih = imageSize.height();
    const double cw = cell.width(), ch = cell.height();
    if (iw <= 0 || ih <= 0 || cw <= 0 || ch <= 0) return {cell, QRectF(0, 0, iw, ih)};
    // For 3000 x 2000 into 600 x 600, filling takes s = 0.3 and the middle 2000 x 2000 from x =
    // 500; fitting takes s = 0.2 and gives 600 x 400, 100 below the cell's top.
    if (fit != Fit) {
        const double s = std::max(cw / iw, ch / ih);
        return {cell, QRectF((iw - cw / s) / 2, (ih - ch / s) / 2, cw / s, ch / s)};
    }
    const double s = std::min(cw / iw, ch / ih);
    return {QRectF(cell.x() + (cw - iw * s) / 2, cell.y() + (ch - ih * s) / 2, iw * s, ih * s),
            QRectF(0, 0, iw, ih)};
}

void paintFillCoveringArea(QPainter& painter, const QImage& image, const QRectF& area) {
    const double w = image.width(), h = image.height();
    const double aw = area.width(), ah = area.height();
    QRectF source(0, 0, w, h);
    if (!(w < 1 || h < 1 || aw <= 0 || ah <= 0)) {
        const double s = std::max(aw / w, ah / h);
        source = QRectF((w - aw / s) / 2, (h - ah / s) / 2, aw / s, ah / s);
    }
    // The crop grows to whole pixels and dessin grows with it, so the scale holds and the clip
    // trims the excess: 1000 x 750 into 300 x 200 wants y 41.67 to 708.33, copies rows 41 to 708
    // and draws them 200.4 high from 0.2 above the area.
    const QRect pixels = source.toAlignedRect().intersected(image.rect());
    if (pixels.isEmpty() || source.width() <= 0 || source.height() <= 0) return;
    const double sx = aw / source.width(), sy = ah / source.height();
    const QRectF dessin(area.x() + (pixels.x() - source.x()) * sx, area.y() + (pixels.y() - source.y()) * sy,
                        pixels.width() * sx, pixels.height() * sy);
    painter.save();
    painter.setClipRect(area, Qt::ReplaceClip);
    const QImage morceau = image.copy(pixels);
    painter.drawImage(dessin, morceau, QRectF(morceau.rect()));
    painter.restore();
}

}  // namespace vantorel::print
