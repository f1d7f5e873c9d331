#pragma once
// What the automatic editing measures on a small rendered preview: luma
// percentiles, clipping, colour ratios, the dominant cast and a table of
// luma/hue cells; the white-balance sliders that neutralise a cast; the
// global sliders of a develop record and the feature vector the style
// learning regresses on. Display values are sRGB-encoded 0..1, linear values
// their sRGB decoding. Pure functions: any thread, several at once.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/model/develop_params.h"

namespace vantorel::autoedit {

// The percentiles that index 0..8 of every percentile table stands for.
inline constexpr std::array<double, 9> kPercentiles{1, 5, 10, 25, 50, 75, 90, 95, 99};

// One non-empty cell of 128 display-luma bins x 7 hue sectors (0 near
// neutral, 1..6 the hue sixths).
struct StatsCell {
    float luma = 0;  // mean display luma of its samples
    float linR = 0;  // mean linear sRGB values
    float linG = 0;
    float linB = 0;
    uint32_t count = 0;
};

// The statistics of one preview; with valid false nothing else is set.
struct ImageStats {
    std::array<double, 9> logLumaPercentiles{};  // log2 display luma, each at least -11
    double meanSaturation = 0;                   // mean (max - min) / max where max > 0.04
    double logRedBlue = 0;                       // log2 R / B over the mid-tone samples
    double logGreenMagenta = 0;                  // log2 G / sqrt(R B) over them
    double blackFraction = 0;                    // samples of display luma <= 2/255
    double whiteFraction = 0;                    // samples of display luma >= 250/255
    std::array<double, 4> quadrantLogRedBlue{};  // top-left, top-right, bottom-left, bottom-right
    double castLogRG = 0;                        // centre of the dominant cast, log2 of linear ratios
    double castLogBG = 0;
    double castDensity = 0;    // share of the chroma points within 0.08 of it
    double castCoherence = 0;  // share of the chroma points on its side
    bool hasCast = false;      // at least 200 chroma points
    std::vector<StatsCell> cells;  // in cell order
    bool valid = false;
};

// The feature vector of one photo, in the learning's order (0..11).
struct Features {
    double p5 = 0, p25 = 0, p50 = 0, p75 = 0, p95 = 0;  // log2 display luma percentiles
    double dynamicRange = 0;                             // log2 p99 - log2 p1
    double saturation = 0;
    double logRedBlue = 0;
    double logGreenMagenta = 0;
    double whiteFraction = 0;
    double isoStops = 0;    // log2(ISO / 100), 0 without ISO
    double focalStops = 0;  // log2(focal / 35 mm), 0 without focal length
};

// The twelve global sliders, in the learning's order (outputs 0..11).
struct GlobalAdjustments {
    double exposure = 0, contrast = 0, highlights = 0, shadows = 0, whites = 0, blacks = 0;
    double temperature = 0, tint = 0;
    double vibrance = 0, saturation = 0, clarity = 0, texture = 0;
};

std::array<double, 12> enTableau(const Features& f);
std::array<double, 12> enTableau(const GlobalAdjustments& g);

// The automatic white balance of a preview; all zero with valide false when
// no cast was found.
struct BalanceAuto {
    bool valide = false;
    double temperature = 0;  // neutralising sliders
    double teinte = 0;
    double ecart = 0;      // their Euclidean length
    double coherence = 0;  // 0..1
    double dosage = 0;     // the factor applied
    double temperatureDosee = 0;
    double teinteDosee = 0;
};

// The statistics of 8-bit RGB pixels (3 bytes each, rows `stride` bytes
// apart). About 120,000 samples whatever the size. valid false for null
// data, a size below 1 x 1 or a stride shorter than a row.
ImageStats computeStats(const uint8_t* rgb, int width, int height, unsigned long stride);

// The centre of the densest neighbourhood of 2-D points by six trimmed means
// of the 15 % nearest from `depart`; ties in distance go to the lower point
// index, so the result never depends on the selection's order.
struct CentreDominante {
    double x = 0, y = 0;
    double densite = 0;  // share of all points within 0.08 of the centre
    bool ok = false;
};
CentreDominante centreDeDominante(const std::vector<std::array<float, 2>>& points,
                                  const std::vector<uint32_t>& indices, std::array<double, 2> depart);

// The sliders that neutralise a cast (log2 R/G, log2 B/G of linear values):
// the channel multipliers below render version 2, the CAT16 white from 2 on.
// Temperature in -250..250, tint in -100..100; 0, 0 for non-finite input.
void curseursNeutralisants(double logRG, double logBG, int renderVersion, double* temperature, double* tint);
// The factor of neutralising sliders of length `ecart`: 1 up to 10, beyond
// that the excess scaled to a quarter, less the more coherent (0..1) the cast.
double dosageBalance(double ecart, double coherence);
BalanceAuto balanceAuto(const ImageStats& stats, int renderVersion);

GlobalAdjustments globalAdjustments(const engine::DevelopParams& params);
// True when a global slider, the grain amount or a film look is set (dehaze,
// masks, curves and colour do not count).
bool hasGlobalEdits(const engine::DevelopParams& params);
Features featuresOf(const ImageStats& stats, double iso, double focalLengthMm);

// The sRGB decoding of byte values, built once per process.
// The hue sector of a chroma point (log2 R/G, log2 B/G): 0 within 0.1 of
// neutral, else 1 to 6 by sixths of the angle from -180 degrees.
int secteurChromatique(double cx, double cy);
const std::array<float, 256>& tableLineaire();

}  // namespace vantorel::autoedit
