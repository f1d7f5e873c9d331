#pragma once
// Profile, look and creative-effect setting groups of the develop record.
// Slider values are in the develop panel's units; the record never clamps
// them except where a member says so. Plain values: any thread may read a copy.

#include <array>
#include <string>

namespace vantorel::engine {

// Camera profile: the camera-matched rendering, a DCP file, the decoder's
// colour matrix and white-balance multipliers.
struct CameraProfile {
    // Camera-matched rendering description: a JSON object held as its compact
    // JSON text, made and checked by the camera-rendering subsystem. Empty: none.
    std::string boitierTramevoile;
    // Path of a DCP camera profile file chosen by the user; empty: none.
    std::string dcp;
    // Camera colour to sRGB, the nine entries in stored order; all 0 = none.
    std::array<double, 9> camToSrgb{};
    // White-balance multipliers, red, green, blue.
    std::array<double, 3> wbMul{1, 1, 1};
    double baselineExposure = 0;   // EV, -4..4 (clamped on reading)
    double compensationBlanc = 0;  // white compensation, -2..0 (clamped on reading)
    bool operator==(const CameraProfile&) const = default;
};

// Grain, all 0..100: amount 0 = none; tonal concentrates the grain in the
// midtones; chroma colours it (0 = luminance grain only).
struct Grain {
    double amount = 0;
    double size = 25;
    double frequency = 50;
    double tonal = 0;
    double chroma = 0;
    bool operator==(const Grain&) const = default;
};

// Post-crop vignette: amount -100..100 (0 = none), midpoint and feather
// 0..100, roundness -100..100, highlightContrast 0..100.
struct PostCropVignette {
    double amount = 0;
    double midpoint = 50;
    double feather = 50;
    double roundness = 0;
    double highlightContrast = 0;
    bool operator==(const PostCropVignette&) const = default;
};

// Film simulation: the identifier of the 3D colour table to apply (empty =
// none) and its strength in percent.
struct FilmSimulation {
    std::string clut;
    double strength = 100;
    bool operator==(const FilmSimulation&) const = default;
};

// Halation: amount (0 = none) and threshold.
struct Halation {
    double amount = 0;
    double threshold = 20;
    bool operator==(const Halation&) const = default;
};

// Diffusion: amount (0 = none) and threshold.
struct Diffusion {
    double amount = 0;
    double threshold = 30;
    bool operator==(const Diffusion&) const = default;
};

}  // namespace vantorel::engine
