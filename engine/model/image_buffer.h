#pragma once
// The decoded source image and what a caller asks of the RAW decoder.

#include <cstdint>
#include <vector>

namespace vantorel {

// A decoded photo: 16-bit samples, interleaved R, G, B, rows top to bottom,
// already in display orientation. pixels.size() == width * height * channels.
struct ImageBuffer {
    enum ColorState : int32_t {
        LinearSRGB = 0,    // linear light, sRGB primaries, D65
        DisplaySRGB = 1,   // sRGB primaries with the sRGB transfer curve
        LinearRec2020 = 2  // linear light, Rec.2020 primaries, D65
    };

    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 3;
    std::vector<uint16_t> pixels;
    ColorState colorState = LinearSRGB;

    bool operator==(const ImageBuffer&) const = default;
};

// Plain aggregate: every caller sets every field.
struct DecodeOptions {
    enum Demosaic : int32_t {
        Auto = 0,
        Linear = 1,
        Vng = 2,
        Ppg = 3,
        Ahd = 4,
        Dcb = 5,
        Dht = 6,
        Aahd = 7,
        Menon = 8
    };
    enum Primaries : int32_t { SRGB = 0, Rec2020 = 1 };

    bool halfSize = false;
    bool useCameraWb = true;
    Demosaic demosaic = Auto;
    Primaries primaries = SRGB;
    bool highlightRecovery = true;  // own Bayer path only
    bool lateralCa = false;         // own Bayer path only

    bool operator==(const DecodeOptions&) const = default;
};

}  // namespace vantorel
