#pragma once
// Value types of a render's result and colour set-up.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/compute/image_f32.h"

namespace vantorel::engine {

// The bytes of a render, in blocks of the engine's cache of large blocks.
using OctetsRendu = std::vector<uint8_t, PageAlignedAllocator<uint8_t>>;

// A render's result, returned by value. width == height == 0 with no bytes
// and no error: nothing rendered (invalid source, or cancelled). An error
// text (French) never comes with pixels.
struct RenderOutput {
    int32_t width = 0;
    int32_t height = 0;
    OctetsRendu rgb;  // width * height * 3 bytes, R, G, B, rows top to bottom
    std::string error;
};

// Output primaries of a render; every value other than Srgb is a wide gamut.
enum class PrimairesSortie : int32_t { Srgb = 0, DisplayP3 = 1, AdobeRgb = 2, ProPhoto = 3 };

// Luminance weights of a working space: Y = r R + g G + b B.
struct LumaCoeffs {
    float r;
    float g;
    float b;
};

inline constexpr LumaCoeffs kLumaRec709{0.2126f, 0.7152f, 0.0722f};  // couleur::kLumaR, G, B
inline constexpr LumaCoeffs kLumaRec2020{0.2627f, 0.6780f, 0.0593f};

}  // namespace vantorel::engine
