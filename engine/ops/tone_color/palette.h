#pragma once
// Palette schemes of the colour grading: the shadows wheel drives the
// midtones and highlights wheels by colour-harmony rules.

#include "engine/model/tone_groups.h"

namespace vantorel::engine {

// Scheme index: 0 none, 1 monochrome, 2 shades, 3 analogous, 4 complementary,
// 5 split complementary, 6 triad, 7 square, 8 compound.
using SchemaPalette = int;

// Hue offsets (degrees) and saturation factors of the two derived wheels.
struct ReglePalette {
    double midtonesHueOffset = 0;
    double midtonesSatFactor = 1;
    double highlightsHueOffset = 0;
    double highlightsSatFactor = 1;
};

// 0 to 8.
bool schemaPaletteValide(int scheme);
// The rule of schemes 1 to 8; the neutral rule (0, 1, 0, 1) otherwise.
ReglePalette reglePalette(SchemaPalette scheme);
// The hue in [0, 360); not finite gives 0.
double teinteNormalisee(double hue);
// Sets hue and sat of the midtones and highlights wheels from the shadows
// wheel (sat limited to 0..100); their lum and the shadows wheel stay.
// Scheme 0 changes nothing; an index outside 0..8 acts as scheme 2.
void appliquerPalette(SchemaPalette scheme, const ColorGradeWheel& shadows, ColorGradeWheel& midtones,
                      ColorGradeWheel& highlights);

}  // namespace vantorel::engine
