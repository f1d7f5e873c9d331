#pragma once
// Negative film conversion: a scanned film negative turned into a linear
// positive through the film family's gammas, with three colour trims.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/model/geometry_groups.h"

namespace vantorel::engine::ops {

// A built-in film family: gammas per channel and the positive value given to
// a pixel equal to the film base.
struct NegativeFilmPreset {
    const char* id;     // stored identifier; null ends the table
    const char* label;  // UTF-8 text shown in the develop panel
    double gammaR;
    double gammaG;
    double gammaB;
    double scale;
};

// The first entry of the built-in table: "generique", "portra", "gold", "nb",
// then an entry whose id is null. Static storage; any thread.
const NegativeFilmPreset* negativeFilmPresets();

// The entry of "portra", "gold" or "nb"; every other text (empty included)
// gives the generic entry. Any thread.
const NegativeFilmPreset& negativeFilmPreset(const std::string& id);

// One pixel (three floats) converted: colour per channel, black and white
// (mode 2) through the luma; the base's components are floored at 1e-4, the
// result lies in [0, 8 x trim]. Trims -100..100 (clamped; not finite counts
// as 0). Pure; any thread.
void negativePixel(const NegativeConversion& conv, const NegativeFilmPreset& preset, const float* in, float* out);

// Every pixel through negativePixel with the preset of conv.filmType. Mode 0,
// or a base component not finite or not > 0: nothing happens (bit for bit).
// Any thread.
void applyNegativeFilm(ImageF32& image, const NegativeConversion& conv);

// The film base estimated from a 16-bit interleaved RGB image (rows
// contiguous): on a grid of about 256 x 256 samples (a step of width / 256
// from 512 pixels up, else every pixel; the same vertically), the 99th
// percentile of each channel as a fraction of full scale, floored at 1e-4.
// Red, green, blue; nothing for an image under 8 pixels either way or a null
// buffer. Pure; any thread.
std::optional<std::array<double, 3>> estimerBaseFilm(int largeur, int hauteur, const std::uint16_t* rgb);

}  // namespace vantorel::engine::ops
