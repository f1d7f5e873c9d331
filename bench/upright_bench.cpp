// The upright analyses on a 6000 x 4000 photo-like image (a tilted horizon,
// window-like rectangles, fine noise): segment and horizon detection
// together, and the whole upright analysis. Single-threaded by design.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "engine/ops/geometry/upright.h"

namespace banc_upright {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// Built on the first call and shared by both benchmarks, which fetch it before their loops so that
// its construction is never timed.
const ImageF32& uprightBenchImage() {
    static const ImageF32 img = [] {
        constexpr int W = 6000, H = 4000;
        ImageF32 im(W, H);
        uint32_t state = 4242u;
        const double t = std::tan(1.5 * 3.14159265358979 / 180);
        for (int y = 0; y < H; ++y) {
            float* row = im.row(y);
            for (int x = 0; x < W; ++x) {
                // Unsigned wraparound keeps the sequence defined; with the fixed seed and
                // row-by-row order, each run gets the same image.
                state = state * 1664525u + 1013904223u;
                // The top 24 bits scaled to [0, 1), then to less than 0.03, well under the 0.45
                // step at the horizon.
                const float noise = static_cast<float>(state >> 8) * (1.0f / 16777216.0f) * 0.03f;
                // The edge crosses y = 2600 at x = 3000, and runs from about 2521 at the left to
                // 2679 at the right.
                float v = y > 2600 + t * (x - 3000) ? 0.25f : 0.7f;
                const int bx = x % 600, by = y % 500;
                // Ten columns by five rows of 269 x 279 rectangles; the last row ends at y = 2379,
                // clear of the horizon.
                if (y < 2400 && bx > 150 && bx < 420 && by > 100 && by < 380) v = 0.35f;
                row[3 * x] = v + noise;
                row[3 * x + 1] = v * 0.95f + noise;
                row[3 * x + 2] = v * 0.9f + noise;
            }
        }
        return im;
    }();
    return img;
}

void BM_UprightSegmentsAndHorizon(benchmark::State& state) {
    const ImageF32& im = uprightBenchImage();
    for (auto _ : state) {
        // Both detections run in each iteration, so the reported time is their sum.
        benchmark::DoNotOptimize(detecterHorizon(im));
        benchmark::DoNotOptimize(detecterSegments(im));
    }
}

void BM_UprightAnalysis(benchmark::State& state) {
    const ImageF32& im = uprightBenchImage();
    for (auto _ : state) benchmark::DoNotOptimize(analyserUpright(im));
}

}  // namespace

// Without UseRealTime the iteration count follows the main thread's CPU time, which would miss
// work moved to other threads.
BENCHMARK(BM_UprightSegmentsAndHorizon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UprightAnalysis)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

}  // namespace banc_upright
