#include "publish/text_watermark.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantorel::gallery {

namespace {

// Columns and rows of the nine anchors: 0 left/top, 1 centre/middle, 2 right/bottom.
int filigraneTexteColonne(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0; }
int filigraneTexteRangee(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0; }

void filigraneTextePeindre(QImage& image, const TextWatermark& wm) {
    const int pt = pointSizeOf(wm, image.width(), image.height());
    QFont font(QGuiApplication::font().family());
    font.setWeight(QFont::Bold);
    font.setPointSize(pt);
    const QRect r = QFontMetrics(font, &image).boundingRect(wm.text);
    const int rw = r.width(), rh = r.height();
    const int w = image.width(), h = image.height();
    const int m = marginOf(wm, pt);
    int x = m, y = m + rh;
    switch (filigraneTexteColonne(wm.anchor)) {
        case 1: x = (w - rw) / 2; break;
        case 2: x = w - m - rw; break;
        default: break;
    }
    switch (filigraneTexteRangee(wm.anchor)) {
        case 1: y = (rh + h) / 2; break;
        case 2: y = h - m; break;
        default: break;
    }
    if (wm.clampInside) {
        x = std::clamp(x, 0, w);
        y = std::clamp(y, 0, h);
    }
    const int o = std::clamp(wm.opacity, 0, 255);
    if (o == 0 || rw <= 0 || rh <= 0) return;
    // The glyphs are rasterised once, as coverage in a layer at the image's
    // resolution (large text is filled as paths, the costly part), then laid
    // down twice: black at half the opacity one pixel right and down, then
    // white at the opacity.
    constexpr int kBord = 3;  // antialiasing may spill past the measured box
    QImage blanc(rw + 2 * kBord, rh + 2 * kBord, QImage::Format_ARGB32_Premultiplied);
    if (blanc.isNull()) return;
    blanc.setDotsPerMeterX(image.dotsPerMeterX());
    blanc.setDotsPerMeterY(image.dotsPerMeterY());
    blanc.fill(Qt::transparent);
    {
        QPainter calque(&blanc);
        calque.setRenderHint(QPainter::Antialiasing, true);
        calque.setRenderHint(QPainter::TextAntialiasing, true);
        calque.setFont(font);
        calque.setPen(Qt::white);
        calque.drawText(QPoint(kBord - r.left(), kBord - r.top()), wm.text);
    }
    QImage noir = blanc;
    {
        QPainter teinte(&noir);
        teinte.setCompositionMode(QPainter::CompositionMode_SourceIn);
        teinte.fillRect(noir.rect(), Qt::black);
    }
    QPainter painter;
    if (!painter.begin(&image)) return;
    const QPoint coin(x + r.left() - kBord, y + r.top() - kBord);
    painter.setOpacity((o / 2) / 255.0);
    painter.drawImage(coin + QPoint(1, 1), noir);
    painter.setOpacity(o / 255.0);
    painter.drawImage(coin, blanc);
    painter.end();
}

// The raster painter draws on every format but the palette one.
bool filigraneTextePeignable(QImage::Format f) { return f != QImage::Format_Indexed8; }

}  // namespace

int pointSizeOf(const TextWatermark& wm, int width, int height) {
    const int brut = wm.sizeFromWidth ? static_cast<int>(std::lround(wm.widthRatio * width))
                                      : height / std::max(wm.heightDivisor, 1);
    return std::max({brut, wm.minPointSize, 1});
}

int marginOf(const TextWatermark& wm, int pointSize) {
    return std::max(pointSize / std::max(wm.marginDivisor, 1), wm.minMargin);
}

void drawTextWatermark(QImage& image, const TextWatermark& watermark) {
    if (watermark.text.isEmpty() || image.isNull()) return;
    if (filigraneTextePeignable(image.format())) {
        filigraneTextePeindre(image, watermark);
        return;
    }
    const QImage::Format format = image.format();
    QImage copie = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    filigraneTextePeindre(copie, watermark);
    image = copie.convertToFormat(format);
}

}  // namespace vantorel::gallery
