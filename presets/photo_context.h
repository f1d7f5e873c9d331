#pragma once
// The facts of one photo that relative foreign settings need: the camera's
// as-shot white (temperature anchor and tint), orientation, camera and lens,
// shape, and whether the settings belong to this very photo. Pure functions;
// any thread.

#include <cstdint>
#include <string>

#include "engine/ops/camera/wb_anchors.h"

namespace vantorel::presets {

struct PhotoContext {
    engine::wb::TemperatureAnchor anchor;  // as-shot anchor; not valid when unknown
    bool hasTint = false;                  // tint holds a measured value
    double tint = 0;                       // as-shot tint on the Camera Raw scale (lightroomTintFromXy)
    std::int32_t orientation = 1;          // EXIF orientation 1..8
    // EXIF orientation of the local masks' stored coordinates; 0 when not
    // set, the orientation then serving for the masks too.
    std::int32_t maskOrientation = 0;
    std::string make;
    std::string model;
    std::string lens;
    double focalLength = 0;  // mm, 0 when unknown
    double aperture = 0;     // f-number, 0 when unknown
    double aspectRatio = 0;  // displayed width over height (orientations 5..8 swap), 0 when unknown
    bool forPhoto = false;   // the settings belong to this photo: photo-dependent masks may be kept
    bool proprietaryRaw = false;  // a camera raw file other than DNG
};

// From the camera colour data: camToSrgb maps camera RGB to linear sRGB;
// asShot and daylight are the camera's white-balance multipliers (R, G, B).
// Fills anchor, and when it is valid hasTint, tint, make and model; the rest
// keeps its defaults. Never fails: unusable data gives an invalid anchor.
PhotoContext photoContextFromCamera(const double (&camToSrgb)[3][3], const double (&asShot)[3],
                                    const double (&daylight)[3], const std::string& make, const std::string& model);

// The Camera Raw tint of the CIE 1931 chromaticity (x, y): 3000 times its
// distance from the Planckian locus in the CIE 1960 (u, v) diagram (Krystek's
// approximation of the locus, searched in mireds from 15000 K to 1000 K),
// positive on or above the locus. 0 for a degenerate chromaticity.
double lightroomTintFromXy(double x, double y);

}  // namespace vantorel::presets
