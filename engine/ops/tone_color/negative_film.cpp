/*
 * Inverts scanned negatives: each sample is divided by the film base, raised to a negative power
 * and scaled, so the darkest film gives the brightest positive. prepare turns the settings and a
 * preset into constants, and convert applies them to a pixel. applyNegativeFilm prepares once and
 * converts the rows in parallel and in place; negativePixel does both steps for one pixel.
 * estimerBaseFilm stands apart: it measures a base colour from 16-bit scan data.
 */
#include "engine/ops/tone_color/negative_film.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/compute/colour.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace negative_film_detail {

constexpr NegativeFilmPreset kPresets[] = {
    {"generique", "Générique (C-41)", 0.6, 0.6, 0.6, 0.01},
    {"portra", "Doux, type Portra", 0.66, 0.64, 0.62, 0.014},
    {"gold", "Chaud, type Gold", 0.58, 0.61, 0.66, 0.01},
    {"nb", "Noir et blanc", 0.62, 0.62, 0.62, 0.008},
    {nullptr, nullptr, 0, 0, 0, 0},
};

constexpr float kFloor = 1e-4f;
constexpr float kCap = 8.0f;

inline float luma(const float* p) { return couleur::lumaFma(p[0], p[1], p[2]); }

// A positive trim darkens its channel: +100 gives 2^-0.35, about 0.785, -100 gives about 1.275,
// and 0 gives exactly 1.
float trimFactor(double trim) {
    const float t = std::isfinite(trim) ? static_cast<float>(std::clamp(trim, -100.0, 100.0)) : 0.0f;
    return std::exp2(t * -0.35f / 100.0f);
}

// Everything that does not depend on the pixel.
struct Prepared {
    bool bw;
    float k[3];      // trims
    float e[3];      // -1 / gamma
    float base[3];   // floored base
    float baseLuma;  // floored base luma
    float s;
};

Prepared prepare(const NegativeConversion& conv, const NegativeFilmPreset& preset) {
    Prepared p{};
    p.bw = conv.mode == 2;
    p.k[0] = trimFactor(conv.trimCyan);
    p.k[1] = trimFactor(conv.trimMagenta);
    p.k[2] = trimFactor(conv.trimYellow);
    const double gammas[3] = {preset.gammaR, preset.gammaG, preset.gammaB};
    // Black and white converts a single luma, so the green gamma serves for it and convert reads
    // just e[1]. A gamma of 0.6 gives an exponent of -1.667.
    for (int c = 0; c < 3; ++c) p.e[c] = static_cast<float>(-1.0 / (p.bw ? preset.gammaG : gammas[c]));
    const float base[3] = {static_cast<float>(conv.baseR), static_cast<float>(conv.baseG),
                           static_cast<float>(conv.baseB)};
    for (int c = 0; c < 3; ++c) p.base[c] = std::max(base[c], kFloor);
    p.baseLuma = std::max(luma(base), kFloor);
    p.s = static_cast<float>(preset.scale);
    return p;
}

// A pixel equal to the base has a ratio of 1 and comes out as scale times trim; at a tenth of the
// base, gamma 0.6 and scale 0.01 give 46.4 x 0.01 = 0.464. The cap applies before the trim. in and
// out may be the same pixel, since no channel is read after it is overwritten.
inline void convert(const Prepared& p, const float* in, float* out) {
    if (p.bw) {
        const float y = luma(in) / p.baseLuma;
        const float v = std::pow(std::clamp(y, kFloor, 10.0f), p.e[1]);
        const float g = std::min(v * p.s, kCap);
        for (int c = 0; c < 3; ++c) out[c] = std::max(p.k[c] * g, 0.0f);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const float q = in[c] / p.base[c];
        const float v = std::pow(std::clamp(q, kFloor, 10.0f), p.e[c]);
        out[c] = std::max(p.k[c] * std::min(v * p.s, kCap), 0.0f);
    }
}

}  // namespace negative_film_detail

const NegativeFilmPreset* negativeFilmPresets() { return negative_film_detail::kPresets; }

const NegativeFilmPreset& negativeFilmPreset(const std::string& id) {
    // Starts at the second entry because the first is the fallback, and stops at the null id
    // before it is compared with a string.
    for (const NegativeFilmPreset* p = negative_film_detail::kPresets + 1; p->id != nullptr; ++p)
        if (id == p->id) return *p;
    return negative_film_detail::kPresets[0];
}

void negativePixel(const NegativeConversion& conv, const NegativeFilmPreset& preset, const float* in, float* out) {
    negative_film_detail::convert(negative_film_detail::prepare(conv, preset), in, out);
}

void applyNegativeFilm(ImageF32& image, const NegativeConversion& conv) {
    using namespace negative_film_detail;
    if (conv.mode == 0) return;
    for (double b : {conv.baseR, conv.baseG, conv.baseB})
        if (!std::isfinite(b) || !(b > 0)) return;
    if (image.width <= 0 || image.height <= 0) return;
    const Prepared p = prepare(conv, negativeFilmPreset(conv.filmType));
    const int w = image.width;
    parallelForRows(image.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = image.row(y);
            for (int x = 0; x < w; ++x) convert(p, row + 3 * x, row + 3 * x);
        }
    });
}

std::optional<std::array<double, 3>> estimerBaseFilm(int largeur, int hauteur, const std::uint16_t* rgb) {
    if (rgb == nullptr || largeur < 8 || hauteur < 8) return std::nullopt;
    // A width of 512 gives a step of 2 and 256 columns; 511 keeps a step of 1 and 511 columns.
    const int pasX = largeur >= 512 ? largeur / 256 : 1;
    const int pasY = hauteur >= 512 ? hauteur / 256 : 1;
    const std::size_t colonnes = std::size_t((largeur - 1) / pasX + 1);
    const std::size_t lignes = std::size_t((hauteur - 1) / pasY + 1);
    const std::size_t n = colonnes * lignes;
    // The samples stay 16-bit: the percentile of the codes is the code of the
    // percentile, and the selection runs on a third of the bytes.
    std::array<std::vector<std::uint16_t>, 3> canaux;
    for (auto& c : canaux) c.resize(n);
    std::size_t k = 0;
    for (int y = 0; y < hauteur; y += pasY) {
        const std::uint16_t* ligne = rgb + std::size_t(y) * std::size_t(largeur) * 3;
        for (int x = 0; x < largeur; x += pasX, ++k) {
            const std::uint16_t* p = ligne + std::size_t(x) * 3;
            canaux[0][k] = p[0];
            canaux[1][k] = p[1];
            canaux[2][k] = p[2];
        }
    }
    // Clear film is the lightest part of a negative; the 99th percentile leaves the brightest
    // hundredth out. With 64 samples the rank is floor(63 x 0.99) = 62.
    const auto rang = static_cast<std::ptrdiff_t>(std::floor(double(n - 1) * 0.99));
    std::array<double, 3> base{};
    for (int c = 0; c < 3; ++c) {
        auto& v = canaux[c];
        std::nth_element(v.begin(), v.begin() + rang, v.end());
        base[c] = std::max(double(v[std::size_t(rang)]) / 65535.0, 0.0001);
    }
    return base;
}

}  // namespace vantorel::engine::ops
