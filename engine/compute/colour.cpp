#include "engine/compute/colour.h"

#include <array>

namespace vantorel::engine {

const uint8_t* tableSrgb8DepuisLineaire16() {
    static const std::array<uint8_t, 65536> kTable = [] {
        std::array<uint8_t, 65536> t{};
        for (int v = 0; v < 65536; ++v) t[size_t(v)] = uint8_t(int(couleur::encodeSrgb(v / 65535.0) * 255.0 + 0.5));
        return t;
    }();
    return kTable.data();
}

void rgbToHsl(const float* rgb, float* hsl) { couleur::rgbToHsl(rgb, hsl); }

void hslToRgb(const float* hsl, float* rgb) { couleur::hslToRgb(hsl, rgb); }

}  // namespace vantorel::engine
