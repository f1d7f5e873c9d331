#pragma once
// A gallery's watermark options turned into the text-watermark record, the
// watermarked copy of an image, and the short signature a published set keeps.

#include "publish/gallery_site.h"
#include "publish/text_watermark.h"

#include <QImage>
#include <QString>

namespace vantorel::gallery {

// Opacity from percent to 0..255, size 1.2 % to 11.2 % of the width, at
// least 10 points, half-size margins of 8 pixels at least, kept inside.
TextWatermark watermarkOf(const GalleryConfig& config);

// A copy, watermarked (premultiplied 32-bit ARGB) when the gallery's
// watermark is on with a text; the pixel size ignores the resolution the
// image declares, which it keeps. Any thread.
QImage applyWatermark(const QImage& image, const GalleryConfig& config);

// "t=<text>|o=<opacity>|p=<position>|s=<size>", empty when the watermark is
// off or has no text.
QString watermarkSignature(const GalleryConfig& config);

}  // namespace vantorel::gallery
