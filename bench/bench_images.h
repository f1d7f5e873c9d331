#pragma once
// Shared by the engine benchmarks: photo-like test images and the MP/s counter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "engine/compute/image_f32.h"

namespace arl_bench {

// Smooth colour gradients with fine noise, capped at `ceiling`, and an
// optional checkerboard of hard edges (squares of 500 px raised by `edge`).
struct PhotoLike {
    float noise = 0.1f;      // amplitude of the uniform noise
    float ceiling = 1.15f;   // highest value of a channel
    float redX = 1.1f;       // red = redX * x
    float greenY = 0.5f;     // green = greenY * y + greenX * x
    float greenX = 0.4f;
    float blueBase = 1.0f;   // blue = blueBase - blueY * y
    float blueY = 0.9f;
    float edge = 0.0f;
};

inline vantorel::engine::ImageF32 photoLikeImage(int w, int h, const PhotoLike& p) {
    vantorel::engine::ImageF32 im(w, h);
    uint32_t state = 12345u;
    for (int y = 0; y < h; ++y) {
        float* row = im.row(y);
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(state >> 8) * (1.0f / 16777216.0f) * p.noise;
            const float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
            const float edge = ((x / 500) + (y / 500)) % 2 == 0 ? p.edge : 0.0f;
            row[3 * x] = std::min(p.ceiling, fx * p.redX + noise + edge);
            row[3 * x + 1] = std::min(p.ceiling, p.greenY * fy + p.greenX * fx + noise + edge);
            row[3 * x + 2] = std::min(p.ceiling, p.blueBase - fy * p.blueY + noise * 0.5f + edge);
        }
    }
    return im;
}

// Megapixels processed per second over the run, for a w x h image per iteration.
inline void setMegapixelRate(benchmark::State& state, int w, int h) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

}  // namespace arl_bench
