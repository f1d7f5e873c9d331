#include "export/transfert_sortie.h"

#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::exporter {
namespace {

using Tf = QColorSpace::TransferFunction;

bool courbeConnue(const QColorSpace& e) {
    switch (e.transferFunction()) {
        case Tf::Linear:
        case Tf::SRgb:
        case Tf::ProPhotoRgb: return true;
        case Tf::Gamma: return e.gamma() > 0.0f;
        default: return false;
    }
}

// Encoded value to linear light.
double versLineaire(const QColorSpace& e, double x) {
    switch (e.transferFunction()) {
        case Tf::SRgb: return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        case Tf::ProPhotoRgb: return x < 1.0 / 32.0 ? x / 16.0 : std::pow(x, 1.8);
        case Tf::Gamma: return std::pow(x, double(e.gamma()));
        default: return x;
    }
}

// Linear light to the encoded value.
double depuisLineaire(const QColorSpace& e, double l) {
    switch (e.transferFunction()) {
        case Tf::SRgb: return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
        case Tf::ProPhotoRgb: return l < 1.0 / 512.0 ? l * 16.0 : std::pow(l, 1.0 / 1.8);
        case Tf::Gamma: return std::pow(l, 1.0 / double(e.gamma()));
        default: return l;
    }
}

}  // namespace

bool convertirTransfert16(QImage& image, const QColorSpace& vers) {
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGBX64 && f != QImage::Format_RGBA64) return false;
    const QColorSpace depuis = image.colorSpace();
    if (!depuis.isValid() || !vers.isValid()) return false;
    if (depuis.primaries() == QColorSpace::Primaries::Custom || depuis.primaries() != vers.primaries()) return false;
    if (!courbeConnue(depuis) || !courbeConnue(vers)) return false;

    std::vector<uint16_t> table(65536);
    for (int i = 0; i < 65536; ++i) {
        const double y = depuisLineaire(vers, versLineaire(depuis, i / 65535.0));
        table[std::size_t(i)] = uint16_t(std::clamp(std::lround(y * 65535.0), 0L, 65535L));
    }
    const int w = image.width();
    uchar* bits = image.bits();  // detaches a shared picture first
    const qsizetype ligne = image.bytesPerLine();
    // Never cut short: a picture half re-encoded would be wrong throughout.
    const engine::ScopedRowCancel sansAnnulation(nullptr);
    engine::parallelForRows(image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(bits + qsizetype(y) * ligne);
            for (int x = 0; x < w; ++x, p += 4) {
                p[0] = table[p[0]];
                p[1] = table[p[1]];
                p[2] = table[p[2]];
            }
        }
    });
    image.setColorSpace(vers);
    return true;
}

}  // namespace vantorel::exporter
