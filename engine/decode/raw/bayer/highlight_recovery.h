#pragma once
// Reconstruction of clipped highlights in camera RGB: a clipped channel is
// predicted from the unclipped channels of the same pixel through linear
// relations learned per tile from nearby unclipped pixels; pixels whose three
// channels clipped may take the colour of their neighbourhood. Values are
// only ever raised. Any thread; runs on the row pool.

#include <cstdint>

#include "engine/compute/image_f32.h"

namespace vantorel::engine::ops {

// Non-owning view of three float channels.
struct RgbView {
    float* r = nullptr;
    float* g = nullptr;
    float* b = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int64_t pixelStride = 1;  // floats from one pixel to the next (1 planar, 3 interleaved)
    int64_t rowStride = 0;    // floats from one row to the next; 0: width x pixelStride
};

RgbView planarView(float* r, float* g, float* b, int width, int height, long rowStride);
// Over an interleaved image; all three pointers null when it has no data.
RgbView interleavedView(ImageF32& image);

struct HighlightRecoveryOptions {
    float clip[3] = {1.0f, 1.0f, 1.0f};  // clip level of R, G, B: finite, above 0
    float maskFraction = 0.98f;          // a channel is clipped at >= clip x this
    float detectFraction = 0.995f;       // nothing is done unless a channel's maximum reaches clip x this
    float statsFraction = 0.98f;         // learning pixels stay below clip x min(maskFraction, this)
    int32_t tileSize = 16;               // learning tiles and processing bands; clamped to [4, 4096]
    int32_t fillBlockSize = 8;           // colour blocks of the fill; clamped to [2, 4096]
    float ridge = 0.03f;                 // lambda = ridge x clip^2 of the predicting channel
    float maxSlope = 8.0f;               // slopes clamped to [0, maxSlope]
    float capFactor = 4.0f;              // a rebuilt value never exceeds clip x this
    float minWeight = 64.0f;             // least learning weight of a tile's neighbourhood
    bool fillFullyClipped = true;
    int32_t threads = 0;                 // most row-pool participants; below 1: all
};

struct HighlightRecoveryResult {
    int32_t status = 2;    // 0 done, 1 nothing to rebuild, 2 invalid view or options
    bool changed = false;  // at least one sample was raised
    int64_t flagged = 0;   // pixels with a clipped channel (partial + full)
    int64_t partial = 0;   // one or two channels clipped
    int64_t full = 0;      // three channels clipped
    int32_t channels = 0;  // union of the clip codes (bit 0 R, 1 G, 2 B)
};

// Modifies the samples in place. Throws std::bad_alloc or std::system_error
// (a thread that cannot start) after every started thread has been joined;
// samples already raised keep their new values.
HighlightRecoveryResult recoverHighlights(const RgbView& view, const HighlightRecoveryOptions& options);

}  // namespace vantorel::engine::ops
