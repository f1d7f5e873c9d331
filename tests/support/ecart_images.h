#pragma once
// The largest difference of one channel (alpha included) between two
// pictures, read pixel by pixel in any format; 256 when their sizes differ.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace vantorel::tests {

inline int ecartCanaux(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int pire = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
            pire = std::max({pire, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                             std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    return pire;
}

}  // namespace vantorel::tests
