#pragma once
// Reading raster masks (engine/model/raster_mask.h) at image positions: the
// bilinear sampler of a byte plane and of a mask with its rustines, softened
// caches and hardening curve, and how two mask weights combine.

#include <cstdint>
#include <vector>

#include "engine/model/raster_mask.h"

namespace vantorel::engine::ops {

// Bilinear sample in [0, 1] of a byte plane at normalised (x, y) (0 the
// outer edge of the first byte, 1 that of the last), edges repeated; 0 for
// a null plane or a size <= 0. Any thread.
float samplePlan8(const uint8_t* data, int width, int height, float x, float y);

// The mask's value in [0, 1] at normalised (x, y): the largest of the valid
// rustines covering the point (x0 <= x < x1, y0 <= y < y1) when any does,
// else the main grid (0 when invalid). A bord above 0 samples the softened
// caches when rasterMaskFlouPret holds (the raw bytes otherwise); below 0
// hardens with a logistic contrast curve (a per-thread table). Reads only:
// any number of threads may sample one mask at once.
float sampleRasterMask(const RasterMaskData& mask, float x, float y);

// sampleRasterMask with its per-mask decisions (which bytes, which
// hardening curve) taken once, for loops sampling one mask many times. The
// mask must outlive it and stay unchanged. Same values as sampleRasterMask.
class RasterEchantillonneur {
public:
    explicit RasterEchantillonneur(const RasterMaskData& mask);
    float operator()(float x, float y) const;
    // out[j] = (*this)((float(x0 + j) + 0.5f) / float(width), y) for j in
    // [0, n): the pixel centres of part of a row of a width-wide image, the
    // row's share of the work done once. Each thread keeps the horizontal
    // steps of its last row pieces, so that the rows that follow between the
    // same two grid rows only blend them.
    void ligne(int x0, int n, int width, float y, float* out) const;

private:
    void grilleLigne(int x0, int n, int width, float y, float* out) const;

    const RasterMaskData* mask_;
    std::uint64_t numero_;  // unique to this sampler: the key of its kept pieces
    bool grille_ = false;
    bool flous_ = false;
    bool simple_ = false;  // no rustines, no curve: the main grid's bytes
    const float* table_ = nullptr;
    std::vector<float> contraste_;
};

// How two mask weights combine.
enum class RasterCombineOp : int32_t { Union = 0, Subtract = 1, Intersect = 2 };

// a and b clamped to [0, 1]; union max(a, b), subtract a (1 - b), intersect
// a b, any other value a; the result in [0, 1].
float combineMaskWeight(float a, float b, RasterCombineOp op);

}  // namespace vantorel::engine::ops
