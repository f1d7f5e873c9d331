/*
 * Turns a clicked point or a whole photo into the colours and settings the pickers work with.
 * Points arrive as fractions of the width and height, and a point pick averages a 5 by 5 box, from
 * the displayed image on a 0 to 255 scale or from the 16-bit buffer on a 0 to 1 scale. A source
 * pick then gets the lens-cast gain and, on request, the negative conversion. The other functions
 * derive a white balance or temperature anchor from such means or from all pixels, and run the
 * master curve backwards. Nothing is kept between calls.
 */
#include "ui/develop/tools/pipettes/echantillonnage.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/ops/geometry/flat_field.h"
#include "engine/ops/stage_descriptor.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/negative_film.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel {

namespace {

// The clamp keeps an edge click inside the image: with n = 100, t = 1.0 gives 100 and becomes 99,
// and a slightly negative t becomes 0.
int centre(double t, int n) { return std::clamp(int(std::floor(t * n)), 0, n - 1); }

}  // namespace

bool echantillonnerImageAffichee(const QImage& source, double x, double y, double* r, double* g, double* b) {
    if (source.isNull()) return false;
    // The scan lines are read as QRgb below, which needs this 32-bit layout.
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    if (w < 1 || h < 1) return false;
    const int cx = centre(x, w);
    const int cy = centre(y, h);
    double s[3] = {0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy) {
        // Coordinates past a border repeat the border pixel, so there are 25 samples wherever the
        // click falls and the fixed divisor holds. At the top-left corner, that pixel counts 9
        // times.
        const QRgb* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(std::clamp(cy + dy, 0, h - 1)));
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb p = ligne[std::clamp(cx + dx, 0, w - 1)];
            s[0] += qRed(p);
            s[1] += qGreen(p);
            s[2] += qBlue(p);
        }
    }
    *r = s[0] / 25.0;
    *g = s[1] / 25.0;
    *b = s[2] / 25.0;
    return true;
}

bool moyenneBoite(const ImageBuffer& image, double x, double y, double* rgb) {
    const int w = image.width;
    const int h = image.height;
    const int c = image.channels;
    // The size test covers the whole buffer, so the indexing below needs no further check. On
    // false, rgb is left untouched.
    if (w < 1 || h < 1 || c < 3 || image.pixels.size() < size_t(w) * size_t(h) * size_t(c)) return false;
    const int cx = centre(x, w);
    const int cy = centre(y, h);
    double s[3] = {0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy) {
        const size_t ligne = size_t(std::clamp(cy + dy, 0, h - 1)) * size_t(w);
        for (int dx = -2; dx <= 2; ++dx) {
            const uint16_t* p = &image.pixels[(ligne + size_t(std::clamp(cx + dx, 0, w - 1))) * size_t(c)];
            for (int k = 0; k < 3; ++k) s[k] += p[k];
        }
    }
    for (int k = 0; k < 3; ++k) rgb[k] = s[k] / (25.0 * 65535.0);
    return true;
}

engine::ops::WhiteBalanceSliders balancePourNeutre(const double rgb[3], ImageBuffer::ColorState etat,
                                                    const engine::DevelopParams& params) {
    // Black or clipped means are refused before anything else.
    const engine::ops::WhiteBalanceSliders multiplicateurs = engine::ops::whiteBalanceForNeutral(rgb[0], rgb[1], rgb[2]);
    // The first answer is final when it found nothing, or when the photo's render version does not
    // work in Rec. 2020.
    if (!multiplicateurs.found || !engine::ops::traitsVersion(params.renderVersion).rec2020) return multiplicateurs;
    // A uniform patch of the colour, in the working space, through the
    // stages before the white balance that a patch can go through: the
    // camera colour (the flat field and the negative read a pixel's place or
    // are left out of the pick).
    engine::ImageF32 patch = engine::ImageF32::sansZeros(2, 2);
    for (std::size_t i = 0; i < patch.data.size(); i += 3)
        for (int k = 0; k < 3; ++k) patch.data[i + std::size_t(k)] = static_cast<float>(rgb[k]);
    engine::finishFloatBase(patch, etat, params);
    engine::ContexteRendu contexte;
    std::string erreur;
    // Without a context the stages are skipped, and the answer comes from the patch as
    // finishFloatBase left it.
    if (engine::contexteEtages(params, engine::PrimairesSortie::Srgb, nullptr, contexte, &erreur)) {
        const engine::SectionGpu cpu{.ouvrir = false};
        try {
            engine::runStages(patch,
                              {.contexte = contexte, .firstStage = static_cast<int>(engine::Etage::ProfilAppareil),
                               .endStage = static_cast<int>(engine::Etage::LccFlatfield), .section = &cpu},
                              &erreur);
        } catch (const std::runtime_error&) {
            // A refused camera stage leaves the working-space colour.
        }
    }
    double m[3] = {0, 0, 0};
    for (std::size_t i = 0; i < patch.data.size(); i += 3)
        for (int k = 0; k < 3; ++k) m[k] += patch.data[i + std::size_t(k)];
    // The adaptation is linear: the colour's level does not change the
    // answer, so it is brought below the clipping test.
    const double plus = std::max({m[0], m[1], m[2]});
    // Written as a negation so that a NaN maximum is refused along with zero and negative ones,
    // before the division.
    if (!(plus > 0.0) || !std::isfinite(plus)) return {};
    // The largest channel lands on 0.5 and the ratios stay: sums of 1.6, 2.0 and 1.2 become 0.4,
    // 0.5 and 0.3.
    for (double& v : m) v *= 0.5 / plus;
    return engine::ops::whiteBalanceForNeutralCat16(m[0], m[1], m[2], false);
}

bool echantillonnerSource(const ImageBuffer& image, const engine::DevelopParams& params, double x, double y,
                          bool negatif, double* rgb) {
    if (!moyenneBoite(image, x, y, rgb)) return false;
    const engine::LccCorrection& lcc = params.lcc;
    const auto nul = [](const std::array<double, 9>& a) {
        return std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; });
    };
    // The gain is taken once, at the clicked point, and applied to the box's mean. It comes before
    // the negative conversion, which therefore receives corrected values.
    if (!(nul(lcc.coefR) && nul(lcc.coefG) && nul(lcc.coefB))) {
        rgb[0] *= engine::ops::lccGain(lcc.coefR, x, y);
        rgb[1] *= engine::ops::lccGain(lcc.coefG, x, y);
        rgb[2] *= engine::ops::lccGain(lcc.coefB, x, y);
    }
    const engine::NegativeConversion& n = params.negative;
    // The conversion needs a mode and at least one film base channel above zero; otherwise the
    // pick stays as it is.
    if (negatif && n.mode != 0 && (n.baseR > 0 || n.baseG > 0 || n.baseB > 0)) {
        const float in[3] = {float(rgb[0]), float(rgb[1]), float(rgb[2])};
        float out[3] = {0, 0, 0};
        engine::ops::negativePixel(n, engine::ops::negativeFilmPreset(n.filmType), in, out);
        for (int k = 0; k < 3; ++k) rgb[k] = out[k];
    }
    return true;
}

engine::wb::TemperatureAnchor ancreDepuisImage(const ImageBuffer& image) {
    const int64_t n = int64_t(image.width) * int64_t(image.height);
    const int c = image.channels;
    if (image.width < 1 || image.height < 1 || c < 3 || image.pixels.size() < size_t(n) * size_t(c)) return {};
    // Integer sums: exact, and the loop vectorises.
    uint64_t s[3] = {0, 0, 0};
    int64_t compte = 0;
    const uint16_t* p = image.pixels.data();
    for (int64_t i = 0; i < n; ++i, p += c) {
        const uint16_t m = std::max(p[0], std::max(p[1], p[2]));
        // A pixel counts by its brightest channel, so near-black and near-clipped ones stay out.
        // The 0 or 1 factor replaces a branch in the loop.
        const uint64_t pris = (m >= 656 && m <= 64999) ? 1 : 0;
        s[0] += pris * p[0];
        s[1] += pris * p[1];
        s[2] += pris * p[2];
        compte += int64_t(pris);
    }
    // At least one pixel in a hundred must count: 240,000 of 24 million. Under 100 pixels the
    // quotient is 0, and the floor of 1 prevents a division by zero below.
    if (compte < std::max<int64_t>(1, n / 100)) return {};
    const double d = double(compte) * 65535.0;
    engine::wb::TemperatureAnchor a = engine::wb::anchorFromNeutralMeans(
        double(s[0]) / d, double(s[1]) / d, double(s[2]) / d, image.colorState == ImageBuffer::LinearRec2020);
    a.estimated = true;
    return a;
}

engine::ImageF32 versImageF32(const ImageBuffer& image) {
    const int w = image.width;
    const int h = image.height;
    const int canaux = image.channels;
    // An unusable buffer gives a default image, which balanceAutomatique passes on as it is.
    if (w <= 0 || h <= 0 || canaux <= 0 || image.pixels.size() < size_t(w) * size_t(h) * size_t(canaux)) return {};
    engine::ImageF32 f = engine::ImageF32::sansZeros(w, h);
    constexpr float inv = 1.0f / 65535.0f;
    for (int y = 0; y < h; ++y) {
        const uint16_t* s = image.pixels.data() + size_t(y) * size_t(w) * size_t(canaux);
        float* d = f.row(y);
        // Output has three channels whatever the input: a single channel is repeated, and a fourth
        // is dropped.
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) d[x * 3 + k] = float(s[x * canaux + std::min(k, canaux - 1)]) * inv;
    }
    return f;
}

engine::ops::WhiteBalanceSliders balanceAutomatique(const ImageBuffer& base) {
    return engine::ops::autoWhiteBalance(versImageF32(base));
}

// Finds the input, 0 to 255, that the master curve maps to the given output. An identity curve or
// a non-finite output returns the value unchanged, without clamping.
double entreeCourbeMaitre(const std::vector<engine::CurvePoint>& maitre, double sortie) {
    if (engine::isIdentity(maitre) || !std::isfinite(sortie)) return sortie;
    const engine::CurveLut table = engine::buildCurveLut(maitre);
    const double y = std::clamp(sortie, 0.0, 255.0) / 255.0;
    constexpr int n = engine::kCurveLutSize;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = table[size_t(i)];
        const double b = table[size_t(i) + 1];
        // A positive product means both ends lie on the same side of y. The test serves rising and
        // falling segments alike, and the lowest matching input wins when the curve passes y
        // several times.
        if ((a - y) * (b - y) > 0.0) continue;
        // On a flat segment both ends equal y, so its start is taken instead of dividing by zero.
        // Otherwise, a = 0.40, b = 0.42 and y = 0.41 give t = 0.5, halfway between the entries.
        const double t = a == b ? 0.0 : (y - a) / (b - a);
        return (i + t) / (n - 1) * 255.0;
    }
    // Reached when the curve never attains y, such as 0.95 on a curve that tops out at 0.9. The
    // closest entry is used, the lowest one on a tie.
    int meilleur = 0;
    for (int i = 1; i < n; ++i)
        if (std::fabs(table[size_t(i)] - y) < std::fabs(table[size_t(meilleur)] - y)) meilleur = i;
    return double(meilleur) / (n - 1) * 255.0;
}

}  // namespace vantorel
