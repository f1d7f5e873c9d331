#pragma once
// Temperature anchors: the Kelvin value that the relative temperature
// slider's zero stands for, from the camera's white or the image's mean
// colour, and the conversions between slider positions and Kelvins
// (100 slider units are 90 mireds; positive values mean higher Kelvin).
// Every function is pure; any thread.

#include <string_view>

namespace vantorel::engine::wb {

struct TemperatureAnchor {
    double kelvins = 0;      // temperature of the slider's zero
    bool estimated = false;  // estimated from the image, not read from the camera
    bool valid = false;
};

// camToSrgb: camera RGB to linear sRGB; asShot, daylight: the camera's
// channel multipliers (R, G, B). Not valid without usable information.
TemperatureAnchor anchorFromCameraWhite(double const (*camToSrgb)[3], double const* asShot, double const* daylight,
                                        std::string_view maker, std::string_view model);
// Temperature of a linear colour in sRGB primaries, or Rec.2020 with rec2020.
TemperatureAnchor anchorFromNeutralMeans(double r, double g, double b, bool rec2020);

// Per-camera correction in mireds added to the camera-derived temperature;
// 0 for a camera without one.
double anchorOffsetMireds(std::string_view maker, std::string_view model);
int anchorOffsetCount();

// Slider -250..250 and Kelvins 1500..50000; all give 0 for an unusable anchor.
double kelvinsForSlider(const TemperatureAnchor& anchor, double slider);
double sliderForKelvins(const TemperatureAnchor& anchor, double kelvins);
double kelvinsMinForAnchor(const TemperatureAnchor& anchor);
double kelvinsMaxForAnchor(const TemperatureAnchor& anchor);

}  // namespace vantorel::engine::wb
