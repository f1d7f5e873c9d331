#include "engine/compute/colour.h"

namespace vantorel::engine {

void rgbToHsl(const float* rgb, float* hsl) { couleur::rgbToHsl(rgb, hsl); }

void hslToRgb(const float* hsl, float* rgb) { couleur::hslToRgb(hsl, rgb); }

}  // namespace vantorel::engine
