/*
 * Derives the midtones and highlights wheels from the shadows wheel by picking a table row for the
 * scheme, then adding its hue offsets and multiplying by its saturation factors, with hues wrapped
 * and saturations limited before and after.
 */
#include "engine/ops/tone_color/palette.h"

#include <algorithm>
#include <cmath>

namespace vantorel::engine {

namespace {

constexpr ReglePalette kPaletteRegles[] = {
    {0, 0.6, 0, 0.35},    // monochrome
    {0, 1, 0, 1},         // shades
    {30, 0.8, 60, 0.8},   // analogous
    {0, 0.3, 180, 1},     // complementary
    {150, 0.8, 210, 1},   // split complementary
    {120, 0.8, 240, 0.8}, // triad
    {90, 0.8, 180, 1},    // square
    {30, 0.7, 180, 1},    // compound
};

// Negative, infinite or NaN gives 0; at most 100.
double paletteSaturation(double s) {
    if (!std::isfinite(s) || s < 0.0) return 0.0;
    return std::min(s, 100.0);
}

}  // namespace

// The unsigned cast turns negative indexes into large values, so one comparison covers both ends.
bool schemaPaletteValide(int scheme) { return static_cast<unsigned>(scheme) <= 8u; }

ReglePalette reglePalette(SchemaPalette scheme) {
    if (scheme >= 1 && scheme <= 8) return kPaletteRegles[scheme - 1];
    return {};
}

double teinteNormalisee(double hue) {
    if (!std::isfinite(hue)) return 0.0;
    // fmod keeps the sign, so -30 becomes 330; a tiny negative hue rounds to 360 once 360 is
    // added, hence the last test.
    double h = std::fmod(hue, 360.0);
    if (h < 0.0) h += 360.0;
    return h >= 360.0 ? 0.0 : h;
}

void appliquerPalette(SchemaPalette scheme, const ColorGradeWheel& shadows, ColorGradeWheel& midtones,
                      ColorGradeWheel& highlights) {
    if (scheme == 0) return;
    const ReglePalette r = reglePalette(schemaPaletteValide(scheme) ? scheme : 2);
    const double h = teinteNormalisee(shadows.hue);
    const double s = paletteSaturation(shadows.sat);
    // Split complementary from hue 200 and saturation 50: midtones get 350 and 40, highlights get
    // 410 wrapped to 50, and 50.
    midtones.hue = teinteNormalisee(h + r.midtonesHueOffset);
    midtones.sat = paletteSaturation(r.midtonesSatFactor * s);
    highlights.hue = teinteNormalisee(h + r.highlightsHueOffset);
    highlights.sat = paletteSaturation(r.highlightsSatFactor * s);
}

}  // namespace vantorel::engine
