#pragma once
// Lateral chromatic aberration measured and corrected on the Bayer mosaic,
// before demosaicing: the magnification of the red and blue images against
// green as a radial polynomial per channel, estimated from the image alone,
// checked for trustworthiness, then the red and blue sites resampled in
// place. Green sites never change. Any thread; runs on the row pool.

#include <cstdint>

#include "engine/decode/raw/bayer/demosaic_menon.h"

namespace vantorel::engine::ops {

struct MosaicView {
    float* data = nullptr;     // modified in place by the correction
    int32_t width = 0;
    int32_t height = 0;
    int64_t stride = 0;        // samples per row; 0: width
    demosaic::BayerPattern pattern = demosaic::RGGB;
};

MosaicView mosaicView(float* data, int width, int height, demosaic::BayerPattern pattern, int64_t stride);

struct LateralCaOptions {
    float clipRed = 1, clipGreen = 1, clipBlue = 1;  // positive, finite
    float centreX = -1, centreY = -1;   // optical centre; negative: the image centre
    int32_t blockSize = 32;             // channel-plane samples, clamped to [8, 256]
    float minBlockContrast = 0.002f;    // least standard deviation of either plane in a block
    float saturationFraction = 0.97f;   // usable below this fraction of a clip level
    float darkFraction = 0.002f;        // usable above this fraction
    int32_t iterations = 4;             // clamped to [1, 16]
    bool prefilter = true;              // smooth the planes used for estimation
    float minShift = 0.1f;              // corner shift (pixels) below which nothing is corrected
    float maxShift = 12;                // largest acceptable corner shift (pixels)
    float maxTangentialRatio = 0.5f;
    float minImprovement = 0.05f;
    float maxHalfDisagreement = 0.35f;  // pixels, between the two checkerboard halves
    int32_t minBlocks = 24;
    float minOuterGradientFraction = 0.1f;
    float regularisation = 0.001f;
    float robustScale = 4;
    int32_t threads = 0;                // most row-pool participants; <= 0: all
};

// Displacement at distance r: radius x s x (k0 + k1 s^2 + k2 s^4), s = r /
// radius, along the radius; a channel is corrected by reading it there.
struct LateralCaModel {
    bool valid = false;
    float centreX = 0, centreY = 0;
    float radius = 1;        // centre to the farthest corner, at least 1
    float red[3] = {0, 0, 0};
    float blue[3] = {0, 0, 0};
};

enum LateralCaFlag : int32_t {
    kCaTooLittleData = 1,
    kCaTooLittleStructure = 2,
    kCaSolveFailed = 4,
    kCaNoImprovement = 8,
    kCaShiftOutOfRange = 16,
    kCaTangential = 32,
    kCaHalvesDisagree = 64,
};

struct LateralCaReport {
    int32_t status = 3;      // 0 model usable (applied by the correcting forms), 1 nothing to correct, 2 refused, 3 invalid input
    bool applied = false;
    LateralCaModel model;
    int32_t flags = 0;       // LateralCaFlag bits, over both channels
    int32_t maxBlocks = 0;
    int32_t blocks[2] = {0, 0};              // red, blue
    float cornerShift[2] = {0, 0};
    float tangential[2] = {0, 0};
    float improvement[2] = {0, 0};
    float halfDisagreement[2] = {0, 0};      // -1 when not finite
};

// Measures; never modifies the mosaic.
LateralCaReport estimateLateralCa(const MosaicView& view, const LateralCaOptions& options);
// Applies a given model (status 2 with flag 16 beyond maxShift, 1 below minShift).
LateralCaReport applyLateralCaModel(const MosaicView& view, const LateralCaModel& model,
                                    const LateralCaOptions& options);
// Estimates, and applies the estimate when its status is 0.
LateralCaReport correctLateralCa(const MosaicView& view, const LateralCaOptions& options);

}  // namespace vantorel::engine::ops
