#pragma once
// The RGB/HSL pair that the colour operations share. Reentrant.

namespace vantorel::engine {

// Reads three floats; writes hue in degrees (0 <= h < 360 for finite input),
// saturation and lightness clamped to [0, 1].
void rgbToHsl(const float* rgb, float* hsl);

// Reads hue in degrees (any value, wrapped), saturation and lightness (each
// clamped to [0, 1] before use); writes three floats in [0, 1].
void hslToRgb(const float* hsl, float* rgb);

}  // namespace vantorel::engine
