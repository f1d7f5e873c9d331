/*
 * Predicts display values by running grey pixels through the engine's own render stages, and
 * inverts that path by bisection. PredicteurPercentiles rebalances the statistics' cells in its
 * constructor; apresBalance then shifts each stored percentile by what the cells moved, and
 * predire carries the result through exposure and tone. Version 7 goes through a strip built from
 * all nine percentiles, the other versions through one pixel. The inverses are cached, so moving a
 * slider repeats the forward path alone. Scratch images are per thread and overwritten at each
 * use.
 */
#include "auto/predicteurs.h"

#include <algorithm>
#include <cmath>

#include "engine/color/output_primaries.h"
#include "engine/ops/camera/adobe_standard.h"
#include "engine/ops/camera/base_rendering.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/render/pipeline.h"

namespace vantorel::autoedit {

namespace {

using engine::ImageF32;

constexpr int kLongueurBande = 1024;

// Negative input takes the linear branch here and in encoderSrgb, so pow never sees a negative
// base. Neither curve clamps; that is left to the caller.
double decoderSrgb(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double encoderSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

int indiceBorne(int index) { return std::clamp(index, 0, 8); }

// Positional, so the order must follow ToneSettings. The last flag is an equality, not a
// threshold: version 7 sets all four, version 8 and above just the first three.
engine::ops::ToneSettings tons(int version, double h, double s, double w, double b) {
    return {0, h, s, w, b, version > 3, version > 4, version > 5, version == 7};
}

// Reused so that a search of some 50 evaluations allocates nothing. The next affichageMoteur call
// on the thread overwrites it, so no result may be left in it.
ImageF32& pixelDeTravail() {
    thread_local ImageF32 pixel(1, 1);
    return pixel;
}

// The engine's stages from the base rendering to the display encoding, on a
// linear Rec. 2020 (sRGB below version 2) image after its exposure.
void baseEtAffichage(int version, ImageF32& image) {
    float* p = image.data.data();
    // Counts channel values, three per pixel, not pixels.
    const std::size_t n = image.data.size();
    if (version >= 3 && version <= 7) {
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = engine::ops::epauleAffichage(p[i]);
            if (version == 5) p[i] = engine::ops::baseCurve(p[i]);
        }
    } else if (version == 12) {
        // Version 12 has to be tested before the version >= 8 branch, which would otherwise take
        // it.
        engine::ops::ReglagesRenduAdobe adobe;
        adobe.exposition = 0.35;
        adobe.noir = 0.0015;
        engine::ops::applyRenduAdobeStandard(image, adobe);
    } else if (version >= 8) {
        const bool daVinci = version >= 10;
        engine::ops::applyRenduBase(image, daVinci ? engine::ops::CourbeRenduDaVinci : engine::ops::CourbeRenduStandard,
                                    nullptr, nullptr);
    }
    // Works on linear values, so it must precede the encoding. Below version 2 the image is
    // already in sRGB primaries.
    if (version >= 2) engine::rec2020VersCibleEcretageDoux(image, engine::PrimairesSortie::Srgb);
    engine::encoderAffichageLigne(p, n);
}

// The count-weighted percentile of (value, count) pairs sorted by value: the
// first value whose running count reaches the share; the last when rounding
// never reaches it; 0 for none.
double percentilePondere(const std::vector<double>& valeurs, const std::vector<uint32_t>& poids, double part) {
    if (valeurs.empty()) return 0;
    double total = 0;
    for (uint32_t c : poids) total += c;
    // Values 0.1, 0.4, 0.9 with counts 2, 5, 3 and a share of 0.5 give a target of 5; the running
    // count goes 2, 7, so the result is 0.4.
    const double cible = part * total;
    double cumul = 0;
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        cumul += poids[i];
        if (cumul >= cible) return valeurs[i];
    }
    return valeurs.back();
}

// Sorts indices rather than values so that each count follows its value. Both vectors must have
// the same length.
void trierPaires(std::vector<double>& valeurs, std::vector<uint32_t>& poids) {
    std::vector<std::size_t> ordre(valeurs.size());
    for (std::size_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
    // NaN last: a strict order whatever cells a caller built.
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
        return valeurs[a] < valeurs[b] || (!std::isnan(valeurs[a]) && std::isnan(valeurs[b]));
    });
    std::vector<double> v(ordre.size());
    std::vector<uint32_t> c(ordre.size());
    for (std::size_t i = 0; i < ordre.size(); ++i) {
        v[i] = valeurs[ordre[i]];
        c[i] = poids[ordre[i]];
    }
    valeurs = std::move(v);
    poids = std::move(c);
}

}  // namespace

double toneMaskHi(double v) {
    const double t = std::clamp((v - 0.5) * 2.0, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Mirror of toneMaskHi about 0.5: 0.25 here and 0.75 there both weigh 0.5. At most one of the two
// is non-zero for a given value.
double toneMaskSh(double v) {
    const double t = std::clamp((0.5 - v) * 2.0, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double affichageMoteur(int version, double lineaire, double ev, double highlights, double shadows, double whites,
                       double blacks) {
    ImageF32& pixel = pixelDeTravail();
    float* p = pixel.data.data();
    p[0] = p[1] = p[2] = float(lineaire);
    // Exposure acts on linear light and tone on encoded values, so the order of these three stages
    // matters.
    engine::ops::applyExposure(pixel, ev, version > 2);
    baseEtAffichage(version, pixel);
    engine::ops::applyTone(pixel, tons(version, highlights, shadows, whites, blacks));
    return p[1];
}

double chercherCroissant(const std::function<double(double)>& p, double lo, double hi, double y) {
    if (p(lo) >= y) return lo;
    if (p(hi) < y) return hi;
    // Keeps p(lo) < y <= p(hi). Where p is flat at y, hi keeps moving down, so the search settles
    // on the lowest x that reaches y. From 0..16 the interval shrinks to about 6e-14.
    for (int i = 0; i < 48; ++i) {
        const double mi = (lo + hi) / 2;
        if (p(mi) < y)
            lo = mi;
        else
            hi = mi;
    }
    return (lo + hi) / 2;
}

double lineairePourAffichage(int version, double affichage) {
    const auto neutre = [version](double x) { return affichageMoteur(version, x, 0, 0, 0, 0, 0); };
    // Costs up to 50 passes through the engine stages, which is why PredicteurPercentiles caches
    // the result.
    return chercherCroissant(neutre, 0, 16, std::clamp(affichage, 0.0, 1.0));
}

double predireAffichage(double affichage, double ev, double highlights, double shadows, double whites, double blacks,
                        int version) {
    if (version >= 1)
        return affichageMoteur(version, lineairePourAffichage(version, affichage), ev, highlights, shadows, whites,
                               blacks);
    // A gain of 2^ev in linear light is 2^(ev / 2.2) on a gamma 2.2 display value: 0.4 at +1 EV
    // becomes about 0.548.
    const double h = std::clamp(affichage * std::exp2(ev / 2.2), 0.0001, 0.999);
    double r;
    // The half is chosen by the value before exposure. That same 0.4 stays in the dark branch at
    // 0.548, where the shadow weight is 0 and only blacks still act.
    if (affichage >= 0.5) {
        // With highlights at -100 and h = 0.75: 0.75 - 0.35 x 0.5 x 0.25 = 0.706.
        r = h + (highlights / 100.0) * 0.35 * toneMaskHi(h) * (h - 0.5);
        r /= std::max(1.0 - (whites / 100.0) * 0.15, 0.05);
    } else {
        const double b = (blacks / 100.0) * 0.15;
        // Blacks shift the value and the division rescales it so that 1 would stay at 1: at -100,
        // b is -0.15 and h = 0.2 becomes 0.05 / 0.85 = 0.059.
        r = b + h + (shadows / 100.0) * 0.35 * toneMaskSh(h) * (0.5 - h);
        r /= std::max(b + 1.0, 0.05);
    }
    return std::clamp(r, 0.0, 1.0);
}

PredicteurPercentiles::PredicteurPercentiles(const ImageStats& stats, double temperature, double tint,
                                             int renderVersion)
    : stats_(stats), version_(renderVersion) {
    balance_ = !(temperature == 0 && tint == 0) && std::isfinite(temperature) && std::isfinite(tint);
    // The cell vectors stay empty on this return; apresBalance tests the same two conditions
    // before reading them.
    if (!balance_ || stats.cells.empty()) return;
    // One pixel per cell, in the working primaries of the version.
    const bool rec2020 = renderVersion >= 2;
    const std::size_t n = stats.cells.size();
    ImageF32 image(int32_t(n), 1);
    std::vector<double> l0(n);
    for (std::size_t i = 0; i < n; ++i) {
        const StatsCell& c = stats.cells[i];
        double r = c.linR, g = c.linG, b = c.linB;
        if (rec2020) {
            // Linear sRGB to Rec. 2020. Each row sums to 1, so greys stay grey, and the
            // temporaries are needed because every row reads all three original channels.
            const double r2 = 0.6274 * r + 0.3293 * g + 0.0433 * b;
            const double g2 = 0.0691 * r + 0.9195 * g + 0.0114 * b;
            const double b2 = 0.0164 * r + 0.0880 * g + 0.8956 * b;
            r = r2, g = g2, b = b2;
        }
        float* p = image.data.data() + 3 * i;
        p[0] = float(r), p[1] = float(g), p[2] = float(b);
        // Taken from the stored floats with the same weights as l1 below, so that their ratio
        // holds the effect of the balance alone.
        l0[i] = rec2020 ? 0.2627 * p[0] + 0.678 * p[1] + 0.0593 * p[2] : 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
    if (rec2020)
        engine::ops::applyWhiteBalanceCat16(image, temperature, tint);
    else
        engine::ops::applyWhiteBalance(image, temperature, tint);
    ancien_.resize(n);
    nouveau_.resize(n);
    poidsAncien_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const StatsCell& c = stats.cells[i];
        const float* p = image.data.data() + 3 * i;
        const double l1 = rec2020 ? 0.2627 * p[0] + 0.678 * p[1] + 0.0593 * p[2]
                                  : 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        double luma = c.luma;
        // The cell's own luma is scaled by the ratio, so it need not match the encoding of its
        // linear mean: luma 0.5 decodes to 0.214, and a ratio of 1.2 gives 0.257, encoded as
        // 0.544. Near-black cells, where the division would blow up, and non-finite results keep
        // their luma.
        if (l0[i] > 1e-9 && std::isfinite(l1)) {
            const double lin = std::max(decoderSrgb(std::max(double(c.luma), 0.0)) * l1 / l0[i], 0.0);
            luma = std::clamp(encoderSrgb(lin), 0.0, 1.0);
        }
        ancien_[i] = c.luma;
        nouveau_[i] = luma;
        poidsAncien_[i] = c.count;
    }
    // Copied before either sort, while the counts are still in cell order; the two lists then sort
    // differently.
    poidsNouveau_ = poidsAncien_;
    trierPaires(ancien_, poidsAncien_);
    trierPaires(nouveau_, poidsNouveau_);
}

double PredicteurPercentiles::apresBalance(int index) {
    const int k = indiceBorne(index);
    if (apresPret_[std::size_t(k)]) return apres_[std::size_t(k)];
    // The statistics store percentiles as base-2 logarithms of luma.
    const double base = std::exp2(stats_.logLumaPercentiles[std::size_t(k)]);
    double r = base;
    if (balance_) {
        if (stats_.cells.empty()) {
            r = std::clamp(base, 1.0 / 2048.0, 1.0);
        } else {
            const double part = kPercentiles[std::size_t(k)] / 100.0;
            // Only the difference between the two cell percentiles is used, so the coarseness of
            // the cells does not replace the finer stored value: a base of 0.40 with cells going
            // from 0.38 to 0.43 gives 0.45.
            const double ecart = percentilePondere(nouveau_, poidsNouveau_, part) -
                                 percentilePondere(ancien_, poidsAncien_, part);
            r = std::clamp(base + ecart, 1.0 / 2048.0, 1.0);
        }
    }
    apres_[std::size_t(k)] = r;
    apresPret_[std::size_t(k)] = true;
    return r;
}

void PredicteurPercentiles::preparerBande() {
    std::array<double, 9> p{};
    for (int k = 0; k < 9; ++k) p[std::size_t(k)] = std::clamp(apresBalance(k), 0.0, 1.0);
    bande_.resize(kLongueurBande);
    // -1 lies outside the clamped range, so the first position always runs a search.
    double precedent = -1, lineaire = 0;
    for (int i = 0; i < kLongueurBande; ++i) {
        // The centre of position i as a percentage, from about 0.05 to 99.95. Beyond the outermost
        // percentiles the strip is flat; between them it is interpolated on display values.
        const double q = (i + 0.5) / kLongueurBande * 100.0;
        double v;
        if (q <= kPercentiles[0]) {
            v = p[0];
        } else if (q > kPercentiles[8]) {
            v = p[8];
        } else {
            std::size_t j = 0;
            while (j + 1 < 8 && q > kPercentiles[j + 1]) ++j;
            const double f = (q - kPercentiles[j]) / (kPercentiles[j + 1] - kPercentiles[j]);
            v = p[j] + (p[j + 1] - p[j]) * f;
        }
        // Neighbouring positions often share a value: one search each.
        if (v != precedent) lineaire = lineairePourAffichage(7, v);
        precedent = v;
        bande_[std::size_t(i)] = float(lineaire);
    }
    // Each percentile is shifted separately by the balance and may overtake its neighbour, while
    // predire reads the strip by rank.
    std::sort(bande_.begin(), bande_.end());
}

const std::vector<float>& PredicteurPercentiles::bande() {
    if (bande_.empty()) preparerBande();
    return bande_;
}

double PredicteurPercentiles::predire(int index, double ev, double highlights, double shadows, double whites,
                                      double blacks) {
    const int k = indiceBorne(index);
    // Version 7 without valid statistics falls through to the single-pixel path below.
    if (version_ == 7 && stats_.valid) {
        const std::vector<float>& valeurs = bande();
        thread_local ImageF32 image(kLongueurBande, 1);
        float* p = image.data.data();
        for (int i = 0; i < kLongueurBande; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = valeurs[std::size_t(i)];
        engine::ops::applyExposure(image, ev, true);
        // Repeats the version 7 stages of baseEtAffichage, with a clamp in place of the primaries
        // conversion; a change to those stages has to be matched here.
        for (float& v : image.data) v = std::clamp(engine::ops::epauleAffichage(v), 0.0f, 1.0f);
        engine::encoderAffichageLigne(p, image.data.size());
        engine::ops::applyTone(image, tons(7, highlights, shadows, whites, blacks));
        // Inverts the position formula of preparerBande: the median gives 512 - 0.5 = 511.5,
        // rounded to pixel 512. The strip is read at that rank without being sorted again after
        // tone.
        const long n = std::lround(kPercentiles[std::size_t(k)] / 100.0 * kLongueurBande - 0.5);
        return p[3 * std::clamp(n, 0L, long(kLongueurBande - 1)) + 1];
    }
    const double d = apresBalance(k);
    if (version_ < 1) return predireAffichage(d, ev, highlights, shadows, whites, blacks, version_);
    // The linear value depends on the percentile and the balance, not on the sliders passed in, so
    // it is searched once per index.
    if (!lineairePret_[std::size_t(k)]) {
        lineaire_[std::size_t(k)] = lineairePourAffichage(version_, d);
        lineairePret_[std::size_t(k)] = true;
    }
    return affichageMoteur(version_, lineaire_[std::size_t(k)], ev, highlights, shadows, whites, blacks);
}

double percentileApresBalance(const ImageStats& stats, int index, double temperature, double tint, int version) {
    return PredicteurPercentiles(stats, temperature, tint, version).apresBalance(index);
}

double predirePercentile(const ImageStats& stats, double temperature, double tint, int index, double ev,
                         double highlights, double shadows, double whites, double blacks, int version) {
    // Builds a predictor for a single answer, redoing the balance of all cells; to try many slider
    // values, keep one PredicteurPercentiles.
    return PredicteurPercentiles(stats, temperature, tint, version).predire(index, ev, highlights, shadows, whites,
                                                                             blacks);
}

}  // namespace vantorel::autoedit
