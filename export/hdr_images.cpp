/*
 * Turns one HDR render, made of SDR bytes and one gain per pixel, into a linear half-float image
 * and an 8-bit sRGB image. Both conversions check the buffers, look up each byte's linear value in
 * a shared table and multiply it by the pixel's gain. They differ at the end: one stores the
 * product as it is, the other clips it and finds the nearest byte by binary search. The lookup
 * tables are filled on first use and then only read, so rows can run in parallel.
 */
#include "export/hdr_images.h"

#include <QColorSpace>
#include <QFloat16>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"

namespace vantorel::exporter {

namespace {

bool sortieHdrUtilisable(const engine::RenderOutputHdr& h) {
    if (!h.error.empty() || h.width < 1 || h.height < 1) return false;
    // Widened before multiplying, so that a large picture cannot overflow int. The row pointers
    // computed later rely on these exact sizes: a 4x2 render needs 24 bytes and 8 gains, and 25
    // bytes fail on the remainder although 25 / 3 is 8.
    const std::size_t pixels = std::size_t(h.width) * std::size_t(h.height);
    return h.rgb.size() / 3 == pixels && h.rgb.size() % 3 == 0 && h.gain.size() == pixels;
}

// Linear value at which the sRGB byte b starts (b = 1..255): the encoded
// value × 255 + 0.5 reaches b there.
const std::array<float, 255>& hdrSeuilsOctets() {
    static const std::array<float, 255> seuils = [] {
        std::array<float, 255> s{};
        for (int b = 1; b <= 255; ++b) s[std::size_t(b - 1)] = float(engine::couleur::decodeSrgb((b - 0.5) / 255.0));
        return s;
    }();
    return seuils;
}

void hdrParLignes(int lignes, const std::function<void(int, int)>& corps) {
    if (lignes > 1)
        engine::parallelForRows(lignes, corps);
    else
        corps(0, lignes);
}

}  // namespace

namespace detail {

const float* tableSrgbVersLineaire() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[std::size_t(i)] = float(engine::couleur::decodeSrgb(i / 255.0));
        return t;
    }();
    return table.data();
}

uint8_t octetSrgb(float lineaire) {
    const auto& s = hdrSeuilsOctets();
    // The count of thresholds not above the value is the byte itself: 0 passes none and gives 0, 1
    // passes all 255 and gives 255. The search needs the thresholds in ascending order.
    return uint8_t(std::upper_bound(s.begin(), s.end(), lineaire) - s.begin());
}

}  // namespace detail

QImage imageEdrDepuisHdr(const engine::RenderOutputHdr& hdr) {
    if (!sortieHdrUtilisable(hdr)) return {};
    QImage image(hdr.width, hdr.height, QImage::Format_RGBX16FPx4);
    if (image.isNull()) return {};
    const float* table = detail::tableSrgbVersLineaire();
    hdrParLignes(hdr.height, [&](int y0, int y1) {
        // On the stack of each call, so row ranges running at the same time share no scratch
        // space.
        float ligne[4 * 256];
        for (int y = y0; y < y1; ++y) {
            const uint8_t* rgb = hdr.rgb.data() + std::size_t(y) * std::size_t(hdr.width) * 3;
            const float* gain = hdr.gain.data() + std::size_t(y) * std::size_t(hdr.width);
            auto* sortie = reinterpret_cast<qfloat16*>(image.scanLine(y));
            // Blocks of 256 pixels converted to half floats at once.
            for (int x0 = 0; x0 < hdr.width; x0 += 256) {
                // The last block may be shorter: a width of 600 gives 256, 256 and 88.
                const int n = std::min(256, hdr.width - x0);
                for (int i = 0; i < n; ++i) {
                    const float g = gain[x0 + i];
                    const uint8_t* p = rgb + std::size_t(x0 + i) * 3;
                    ligne[4 * i] = g * table[p[0]];
                    ligne[4 * i + 1] = g * table[p[1]];
                    ligne[4 * i + 2] = g * table[p[2]];
                    ligne[4 * i + 3] = 1.0f;
                }
                qFloatToFloat16(sortie + std::size_t(x0) * 4, ligne, qsizetype(n) * 4);
            }
        }
    });
    // Only labels the pixels, which are already linear; no value is converted.
    image.setColorSpace(QColorSpace(QColorSpace::SRgbLinear));
    return image;
}

QImage imageAffichageDepuisHdr(const engine::RenderOutputHdr& hdr) {
    if (!sortieHdrUtilisable(hdr)) return {};
    QImage image(hdr.width, hdr.height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    const float* table = detail::tableSrgbVersLineaire();
    hdrParLignes(hdr.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* rgb = hdr.rgb.data() + std::size_t(y) * std::size_t(hdr.width) * 3;
            const float* gain = hdr.gain.data() + std::size_t(y) * std::size_t(hdr.width);
            uchar* sortie = image.scanLine(y);
            for (int x = 0; x < hdr.width; ++x) {
                const float g = gain[x];
                const uint8_t* p = rgb + std::size_t(x) * 3;
                uchar* o = sortie + std::size_t(x) * 3;
                // Copying keeps the SDR bytes exact and skips the search.
                if (g == 1.0f) {
                    o[0] = p[0], o[1] = p[1], o[2] = p[2];
                    continue;
                }
                // Byte 188 is about 0.503 linear, so a gain of 2 gives about 1.006, clipped to 1
                // and stored as 255.
                for (int c = 0; c < 3; ++c) o[c] = detail::octetSrgb(std::clamp(g * table[p[c]], 0.0f, 1.0f));
            }
        }
    });
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

}  // namespace vantorel::exporter
