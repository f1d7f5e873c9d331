#pragma once
// Internal to the compute folder and its tests: the parameter blocks that the
// OpenCL backend passes by value to its kernels (byte layouts shared with the
// kernel source), and the switches of its horizontal box pass.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/compute/compute_backend.h"

namespace vantorel::compute {

// Blurs and neighbourhood kernels.
struct KP {
    uint32_t w = 0;
    uint32_t h = 0;
    int32_t radius = 0;
    float s = 0;
    float t2 = 0;
    float g2 = 0;
    uint32_t seg = 0;
};

// Colour mixers; band arrays in the order of the stage records.
struct MixKP {
    uint32_t w = 0;
    uint32_t h = 0;
    uint32_t flat = 0;
    float vib = 0;
    float satGain = 0;
    float hue[8] = {};
    float sat[8] = {};
    float lum[8] = {};
    float adj[8] = {};
};

// Tonal stages; a stage leaves the fields it does not set at these values.
// flags: tone model bits (1 version 4, 2 shoulder 5, 4 shoulder 6, 8 version
// 7), pure gain for exposure, tables present for curves.
struct TonalKP {
    uint32_t w = 0;
    uint32_t h = 0;
    uint32_t flags = 0;
    uint32_t lutSize = 0;
    float gain = 1;
    float contrast = 0;
    float highlights = 0;
    float shadows = 0;
    float blackPoint = 0;
    float whitePoint = 1;
    float shadowSplit = 0.25f;
    float highlightSplit = 0.75f;
    float expo = 1;
    float midGrey = 0.18f;
    float plage = 0.15f;
    float shoulderKnee = 0.5f;
    float shoulderMax = 0.25f;
    float v7GenouOmbres = 0.35f;
    float v7GenouHautes = 0.35f;
    float v7CHautes = 0;
    float v7COmbres = 0;
    float v7Pivot = 0.25f;
    float v7Cw = 0;
    float v7Cb = 0;
    float v7InvHaut = 4.0f / 3.0f;
    float v7InvBas = 4;
    float v7PartLineaire = 0.5f;
};

static_assert(sizeof(KP) == 28 && std::is_standard_layout_v<KP> && offsetof(KP, seg) == 24);
static_assert(sizeof(MixKP) == 148 && std::is_standard_layout_v<MixKP> && offsetof(MixKP, hue) == 20 &&
              offsetof(MixKP, adj) == 116);
static_assert(sizeof(TonalKP) == 108 && std::is_standard_layout_v<TonalKP> && offsetof(TonalKP, gain) == 16 &&
              offsetof(TonalKP, v7PartLineaire) == 104);

// The tone record as the tone kernel reads it.
TonalKP toneBlock(const ToneStageParams& p, uint32_t w, uint32_t h);

// How the horizontal box pass runs: by transposition (vertical pass on the
// transposed plane, `segments` per column, 0 meaning by width) or directly;
// `transpose` is the transposition variant 0 to 3.
struct OclHorizontalPass {
    bool byTransposition = true;
    int segments = 0;
    int transpose = 2;
};

// The pass from the values of ARL_GPU5_PASSE_H (anything but exactly "0"
// keeps the transposition), ARL_GPU5_SEGMENTS (an integer 1 to 64, else by
// width) and ARL_P3_TRANSPOSE (0 to 3, else 2); null means unset.
OclHorizontalPass oclHorizontalPassFrom(const char* passeH, const char* segments, const char* transpose);
// Segments of a pass over rows `width` pixels long: the explicit count, else
// 1 below 1024, width / 1024 below 4096, then 4.
int oclSegmentCount(const OclHorizontalPass& pass, int width);

// Replaces the horizontal pass of an OpenCL backend (tests and benches);
// false for any other backend. Not while the backend is in use.
bool oclSetHorizontalPass(Backend* backend, const OclHorizontalPass& pass);

// The kernel library's source text.
const char* openClKernelSource();

}  // namespace vantorel::compute
