#pragma once
// The camera calibration step on lanes of pixels, for applyCalibration:
// four pixels a step at the sse level, eight at avx2, lane for lane the
// operations of its one-pixel step, so the same bits (exp2 runs per lane,
// through the library, on the lanes the shadow tint changes).

#include <cstddef>

namespace vantorel::engine {

struct CalibrationVoies {
    float hR = 0, hG = 0, hB = 0;  // hue shifts in degrees, weighted by the R, G, B shares
    float sR = 0, sG = 0, sB = 0;  // saturation scales, weighted the same way
    float t = 0;                   // shadow tint, -1..1
    bool primaires = false;        // some hue or saturation shift is set
    bool teinte = false;           // t != 0
};

// The whole groups of the first `pixels` interleaved RGB pixels at px, in
// place; gives how many pixels were done (none at the scalaire level).
std::size_t calibrationVoies(float* px, std::size_t pixels, const CalibrationVoies& c);

}  // namespace vantorel::engine
