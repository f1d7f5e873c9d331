#pragma once
// Parameter records of the GPU forms of the render operations. Units and
// ranges are those the mirrored CPU operation computes from the settings.
// The eight bands of the mixers are centred at 0, 30, 60, 120, 180, 240, 285
// and 315 degrees (red, orange, yellow, green, aqua, blue, purple, magenta).

#include <cstdint>

namespace vantorel::compute {

// Colour noise, luminance noise and sharpening of the detail operation.
struct DetailStageParams {
    float chromaStrength = 0;
    int32_t chromaRadius = 0;
    float lumaStrength = 0;
    int32_t lumaRadius = 0;
    float lumaT2 = 0;  // squared threshold
    float sharpenAmount = 0;
    int32_t sharpenRadius = 0;
    float sharpenT2 = 0;  // squared threshold
};

// Texture and clarity.
struct PresenceStageParams {
    float textureGain = 0;
    int32_t textureRadius = 0;
    float clarityGain = 0;
    int32_t clarityRadius = 0;
};

struct HslMixStageParams {
    float hue[8] = {};
    float sat[8] = {};
    float lum[8] = {};
};

struct SatVibStageParams {
    float vib = 0;
    float satGain = 0;
};

struct BwMixStageParams {
    float adj[8] = {};
    bool flat = false;  // all weights zero: plain luminance
};

struct ExposureStageParams {
    float gain = 1;  // linear factor
    bool pureGain = false;
};

// The tone stage, all models.
struct ToneStageParams {
    float contrast = 0;
    float highlights = 0;
    float shadows = 0;
    float blackPoint = 0;
    float whitePoint = 0;
    float shadowSplit = 0;
    float highlightSplit = 0;
    bool modelV4 = false;
    bool shoulderV5 = false;
    bool shoulderV6 = false;
    float shoulderKnee = 0;
    float shoulderMax = 0;
    bool modelV7 = false;
    float v7GenouOmbres = 0;
    float v7GenouHautes = 0;
    float v7CHautes = 0;
    float v7COmbres = 0;
    float v7Pivot = 0;
    float v7Cw = 0;
    float v7Cb = 0;
    float v7InvHaut = 0;
    float v7InvBas = 0;
    float v7PartLineaire = 0;
};

struct SigmoidStageParams {
    float contrast = 0;
    float expo = 0;  // exponent
    float midGrey = 0;
};

// Display shoulder.
struct EpauleStageParams {
    float knee = 0;
    float plage = 0;  // range
};

// Curves stage; a null table is not applied.
struct CurvesStageParams {
    int32_t lutSize = 0;
    const float* parametric = nullptr;
    const float* master = nullptr;
    const float* red = nullptr;
    const float* green = nullptr;
    const float* blue = nullptr;
};

// Linear values to the display encoding through the transfer table.
struct DisplayStageParams {
    int32_t lutSize = 0;
    const float* lut = nullptr;
};

}  // namespace vantorel::compute
