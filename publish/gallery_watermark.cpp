/*
 * Turns a gallery's options into a text-watermark record, draws it on a copy of the image and sums
 * up the same options in a signature. Opacity and size are clamped alike in the record and the
 * signature, so 130 and 100 draw the same mark and sign the same.
 */
#include "publish/gallery_watermark.h"

#include <algorithm>
#include <cmath>

namespace vantorel::gallery {

TextWatermark watermarkOf(const GalleryConfig& c) {
    TextWatermark wm;
    wm.text = c.watermarkText;
    // 50 % gives 127.5, which lround takes to 128.
    wm.opacity = int(std::lround(std::clamp(c.watermarkOpacity, 0, 100) / 100.0 * 255.0));
    wm.anchor = c.watermarkPosition;
    wm.sizeFromWidth = true;
    wm.heightDivisor = 45;
    wm.widthRatio = std::clamp(c.watermarkSize, 0, 100) / 100.0 * 0.1 + 0.012;
    wm.minPointSize = 10;
    wm.marginDivisor = 2;
    wm.minMargin = 8;
    wm.clampInside = true;
    return wm;
}

QImage applyWatermark(const QImage& image, const GalleryConfig& c) {
    if (!c.watermarkEnabled || c.watermarkText.isEmpty() || image.isNull()) return image.copy();
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int dpmX = out.dotsPerMeterX(), dpmY = out.dotsPerMeterY();
    // A new QImage has Qt's default resolution; the copy borrows it while the text is drawn and
    // then gets its own back.
    static const QImage fresh(1, 1, QImage::Format_ARGB32_Premultiplied);
    out.setDotsPerMeterX(fresh.dotsPerMeterX());
    out.setDotsPerMeterY(fresh.dotsPerMeterY());
    drawTextWatermark(out, watermarkOf(c));
    out.setDotsPerMeterX(dpmX);
    out.setDotsPerMeterY(dpmY);
    return out;
}

QString watermarkSignature(const GalleryConfig& c) {
    if (!c.watermarkEnabled || c.watermarkText.isEmpty()) return {};
    // One pass, so that a "%2" in the text stays as it is.
    return QStringLiteral("t=%1|o=%2|p=%3|s=%4")
        .arg(c.watermarkText, QString::number(std::clamp(c.watermarkOpacity, 0, 100)),
             QString::number(c.watermarkPosition), QString::number(std::clamp(c.watermarkSize, 0, 100)));
}

}  // namespace vantorel::gallery
