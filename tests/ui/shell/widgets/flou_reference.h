#pragma once
// The box blur written the obvious way, one channel and one sample at a time,
// to check the fast one against.

#include <QImage>

#include <algorithm>

namespace arl_test {

// `passes` times: every row then every column, window 2r + 1, indices clamped
// to the line, sum / (2r + 1) truncated, on the four 8-bit channels of a
// 32-bit image.
inline QImage flouBoiteReference(QImage image, int r, int passes) {
    const int w = image.width();
    const int h = image.height();
    const int n = 2 * r + 1;
    for (int p = 0; p < passes; ++p) {
        QImage ligne(image.size(), image.format());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned somme[4] = {0, 0, 0, 0};
                for (int k = -r; k <= r; ++k) {
                    const QRgb v = reinterpret_cast<const QRgb*>(image.constScanLine(y))[std::clamp(x + k, 0, w - 1)];
                    for (int c = 0; c < 4; ++c) somme[c] += (v >> (8 * c)) & 0xFFu;
                }
                QRgb o = 0;
                for (int c = 0; c < 4; ++c) o |= (somme[c] / n) << (8 * c);
                reinterpret_cast<QRgb*>(ligne.scanLine(y))[x] = o;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned somme[4] = {0, 0, 0, 0};
                for (int k = -r; k <= r; ++k) {
                    const QRgb v = reinterpret_cast<const QRgb*>(ligne.constScanLine(std::clamp(y + k, 0, h - 1)))[x];
                    for (int c = 0; c < 4; ++c) somme[c] += (v >> (8 * c)) & 0xFFu;
                }
                QRgb o = 0;
                for (int c = 0; c < 4; ++c) o |= (somme[c] / n) << (8 * c);
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = o;
            }
    }
    return image;
}

} // namespace arl_test
