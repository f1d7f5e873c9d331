#pragma once
// The largest difference of one channel (alpha included) between two
// pictures, read pixel by pixel in any format; 256 when their sizes differ.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace vantorel::tests {

namespace ecart_detail {

// The colour QImage::pixel gives for one stored word of a 32-bit format
// (a premultiplied word as it is stored).
inline QRgb couleurMot(QImage::Format f, QRgb mot) { return f == QImage::Format_RGB32 ? 0xff000000u | mot : mot; }

inline bool formatMot(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

inline int ecartCouleurs(QRgb u, QRgb v) {
    return std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)), std::abs(qBlue(u) - qBlue(v)),
                     std::abs(qAlpha(u) - qAlpha(v))});
}

}  // namespace ecart_detail

inline int ecartCanaux(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int pire = 0;
    // The 32-bit formats read by rows, word by word: the colours pixel() gives.
    const QImage::Format fa = a.format(), fb = b.format();
    if (ecart_detail::formatMot(fa) && ecart_detail::formatMot(fb)) {
        const int largeur = a.width(), hauteur = a.height();
        for (int y = 0; y < hauteur; ++y) {
            const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < largeur; ++x) {
                if (ra[x] == rb[x] && fa == fb) continue;
                pire = std::max(pire, ecart_detail::ecartCouleurs(ecart_detail::couleurMot(fa, ra[x]),
                                                                  ecart_detail::couleurMot(fb, rb[x])));
            }
        }
        return pire;
    }
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            pire = std::max(pire, ecart_detail::ecartCouleurs(a.pixel(x, y), b.pixel(x, y)));
    return pire;
}

}  // namespace vantorel::tests
