#pragma once
// Seeds of the export fuzz targets: small pictures written by Qt's own
// writers (JPEG, PNG, TIFF, WebP when the plug-ins are there), with and
// without an embedded profile.

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>

#include <string>

#include "fuzz_support.h"

namespace arl_fuzz {

inline std::string exportSeedEncode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

inline QImage exportSeedImage(int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor(x * 30 % 256, y * 50 % 256, 90, alpha ? 40 + x * 20 : 255));
    return image;
}

// One seed per writer, quality and alpha, named "<prefix><format>...".
inline void seedExportPictures(const std::string& prefix) {
    for (const char* format : {"jpeg", "png", "tiff", "webp"})
        for (int quality : {60, 100})
            for (bool alpha : {false, true})
                for (bool profile : {false, true}) {
                    QImage image = exportSeedImage(9, 5, alpha);
                    if (profile) image.setColorSpace(QColorSpace::DisplayP3);
                    seed(prefix + format + "_q" + std::to_string(quality) + (alpha ? "_a" : "") + (profile ? "_p3" : ""),
                         exportSeedEncode(image, format, quality));
                }
}

}  // namespace arl_fuzz
