/*
 * Changes the transfer curve of pixels between two colour spaces that share primaries, so each
 * channel can be decoded to linear light and re-encoded by itself. Both conversions first pass
 * transfertExact, then evaluate the exact curves ahead of time, before the rows run in parallel.
 * The 16-bit path looks samples up in a table and rewrites the picture in place; the float path
 * turns the curves into thresholds and compares samples with them. The workers share these tables
 * and only read them.
 */
#include "export/transfert_sortie.h"

#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <cstdint>
#include <vector>

#include "engine/compute/row_pool.h"

namespace vantorel::exporter {
namespace {

using Tf = QColorSpace::TransferFunction;

// Gate for the two curve functions below, whose default branches pass values through as linear: a
// curve accepted here needs its own case in both. Gamma must be positive because depuisLineaire
// divides by it.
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
        // The two pieces meet: 1/32 gives 1/512 by either formula, hence the switch at 1/512 in
        // depuisLineaire.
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

bool transfertExact(const QColorSpace& depuis, const QColorSpace& vers) {
    if (!depuis.isValid() || !vers.isValid()) return false;
    // Two spaces can both report Custom and still differ, so that value is refused. Equal named
    // primaries mean no mixing between channels.
    if (depuis.primaries() == QColorSpace::Primaries::Custom || depuis.primaries() != vers.primaries()) return false;
    return courbeConnue(depuis) && courbeConnue(vers);
}

// The exact 8-bit level of a float sample through both curves.
int niveauExact8(const QColorSpace& depuis, const QColorSpace& vers, float x) {
    const double c = x > 0.0f ? (x < 1.0f ? double(x) : 1.0) : 0.0;  // NaN gives 0
    const double y = depuisLineaire(vers, versLineaire(depuis, c));
    // Halves round up, so level k starts where y * 255 reaches k - 0.5.
    return int(std::clamp(std::lround(y * 255.0), 0L, 255L));
}

// seuils[k]: the least float of [0, 1] whose level is k or more (k >= 1);
// seuils[0] = 0. Floats of [0, 1] order as their bits.
std::array<float, 256> seuilsNiveaux8(const QColorSpace& depuis, const QColorSpace& vers) {
    std::array<float, 256> seuils{};
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    for (int k = 1; k < 256; ++k) {
        // bits(1.0f) is 1065353216, under 2^30, so the search needs at most 30 halvings.
        uint32_t bas = bits(0.0f), haut = bits(1.0f);  // level(bas) < k <= level(haut) sought
        if (niveauExact8(depuis, vers, 1.0f) < k) {
            seuils[std::size_t(k)] = std::numeric_limits<float>::infinity();
            continue;
        }
        // The bisection never tests 0 itself and would return the float just above it.
        if (niveauExact8(depuis, vers, 0.0f) >= k) {
            seuils[std::size_t(k)] = 0.0f;
            continue;
        }
        while (haut - bas > 1) {
            const uint32_t m = bas + (haut - bas) / 2;
            if (niveauExact8(depuis, vers, std::bit_cast<float>(m)) >= k)
                haut = m;
            else
                bas = m;
        }
        seuils[std::size_t(k)] = std::bit_cast<float>(haut);
    }
    return seuils;
}

}  // namespace

bool tableTransfert16(const QColorSpace& depuis, const QColorSpace& vers, std::vector<uint16_t>& table) {
    if (!transfertExact(depuis, vers)) return false;
    table.resize(65536);
    for (int i = 0; i < 65536; ++i) {
        // From sRGB to linear, sample 1000 is on the straight piece: 1000 / 12.92 = 77.4, stored
        // as 77.
        const double y = depuisLineaire(vers, versLineaire(depuis, i / 65535.0));
        table[std::size_t(i)] = uint16_t(std::clamp(std::lround(y * 65535.0), 0L, 65535L));
    }
    return true;
}

bool convertirTransfert16(QImage& image, const QColorSpace& vers) {
    const QImage::Format f = image.format();
    // Premultiplied formats are refused because the curve would act on colour already scaled by
    // alpha.
    if (f != QImage::Format_RGBX64 && f != QImage::Format_RGBA64) return false;
    std::vector<uint16_t> table;
    if (!tableTransfert16(image.colorSpace(), vers, table)) return false;
    const int w = image.width();
    uchar* bits = image.bits();  // detaches a shared picture first
    const qsizetype ligne = image.bytesPerLine();
    // Never cut short: a picture half re-encoded would be wrong throughout.
    const engine::ScopedRowCancel sansAnnulation(nullptr);
    engine::parallelForRows(image.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(bits + qsizetype(y) * ligne);
            for (int x = 0; x < w; ++x, p += 4) {
                // p[3] keeps its value: alpha has no transfer curve.
                p[0] = table[p[0]];
                p[1] = table[p[1]];
                p[2] = table[p[2]];
            }
        }
    });
    // This changes the tag without converting samples, so the table had to be built from the old
    // tag first.
    image.setColorSpace(vers);
    return true;
}

bool quantifierTransfert8(const engine::ImageF32& image, const QColorSpace& depuis, const QColorSpace& vers,
                          engine::OctetsRendu& out) {
    if (!transfertExact(depuis, vers)) return false;
    // Three packed floats per pixel; the workers index the data by this layout, so another size is
    // refused.
    const std::size_t n = std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0)) * 3;
    if (image.data.size() != n) return false;
    // seuils[256] stops every search at level 255.
    std::array<float, 257> seuils{};
    const std::array<float, 256> calcules = seuilsNiveaux8(depuis, vers);
    std::copy(calcules.begin(), calcules.end(), seuils.begin());
    seuils[256] = std::numeric_limits<float>::infinity();
    // The level at the foot of each of 65,536 equal spans of [0, 1]; when no
    // span holds two thresholds, one comparison finishes every sample.
    constexpr int kCases = 65536;
    // The extra entry is the level at 1.0, which closes the last span for the test below.
    std::vector<uint8_t> pied(kCases + 1);
    for (int i = 0, k = 0; i <= kCases; ++i) {
        const float x = float(i) / float(kCases);
        while (k < 255 && x >= seuils[std::size_t(k + 1)]) ++k;
        pied[std::size_t(i)] = uint8_t(k);
    }
    bool uneComparaison = true;
    // A rise of 2 or more across a span means it holds several thresholds.
    for (int i = 0; i < kCases; ++i) uneComparaison = uneComparaison && pied[std::size_t(i) + 1] - pied[std::size_t(i)] <= 1;
    engine::OctetsRendu octets(n);
    const std::size_t ligne = std::size_t(image.width) * 3;
    const float* src = image.data.data();
    uint8_t* dst = octets.data();
    const uint8_t* base = pied.data();
    const float* s = seuils.data();
    const engine::ScopedRowCancel sansAnnulation(nullptr);
    engine::parallelForRows(image.height, [&](int y0, int y1) {
        const std::size_t debut = std::size_t(y0) * ligne, fin = std::size_t(y1) * ligne;
        const auto niveau = [&](float v, int& c0) {
            const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN gives 0
            // Scaling by a power of two is exact, so the foot never lies above the sample. A
            // sample of 1.0 gives 65536 and is pulled back to the last span.
            c0 = base[std::min(int(c * float(kCases)), kCases - 1)];
            return c;
        };
        if (uneComparaison) {
            for (std::size_t i = debut; i < fin; ++i) {
                int k = 0;
                const float c = niveau(src[i], k);
                // Linear to linear, level 1 starts near 0.0019608: samples 0.00196 and 0.001962
                // share span 128, whose foot is level 0, and come out as 0 and 1.
                dst[i] = uint8_t(k + int(c >= s[k + 1]));
            }
        } else {
            // Steep curves need the loop: from linear to gamma 2.2, levels 1 and 2 start near
            // 1.1e-6 and 1.2e-5, both inside the first span, which ends near 1.5e-5.
            for (std::size_t i = debut; i < fin; ++i) {
                int k = 0;
                const float c = niveau(src[i], k);
                while (c >= s[k + 1]) ++k;
                dst[i] = uint8_t(k);
            }
        }
    });
    out = std::move(octets);
    return true;
}

}  // namespace vantorel::exporter
