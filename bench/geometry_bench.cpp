// The geometry stage on a 6000 x 4000 image: the straighten, keystone and
// full-deformation warps and a quarter turn, with the row pool fixed to the
// argument's participant count (pin with taskset -c 0,1 for two); and the
// interactive helpers: one point mapping and one crop fit.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/compute/row_pool.h"
#include "engine/ops/geometry/geometry.h"

namespace banc_geometry {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// Measures geometry on a large image and two small calculations that need only its size. The four
// warp benchmarks each fill in a Geometry and pass it to geoBenchRun, which installs a row pool,
// copies the shared source outside the timing and warps the copy. The source is generated once and
// stays constant, so each iteration starts from the same pixels.
constexpr int kGeoW = 6000;
constexpr int kGeoH = 4000;

const ImageF32& geoBenchBase() {
    static const ImageF32 img = [] {
        ImageF32 im(kGeoW, kGeoH);
        uint32_t state = 777u;
        for (int y = 0; y < kGeoH; ++y) {
            float* row = im.row(y);
            for (int x = 0; x < 3 * kGeoW; ++x) {
                // Unsigned arithmetic wraps modulo 2^32, and the state carries over from row to
                // row, so rows differ while each run produces the same image.
                state = state * 1664525u + 1013904223u;
                // The shift leaves 24 bits and 16777216 is 2^24, so values lie in [0, 1) and a
                // float holds them exactly.
                row[x] = static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
            }
        }
        return im;
    }();
    return img;
}

void geoBenchRun(benchmark::State& state, const DevelopParams::Geometry& g) {
    // The argument counts participants and the pool receives one less: Arg(2) builds RowPool(1).
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    // Declared after pool, so it is destroyed first and the pool outlives its installation.
    ScopedRowPool scope(pool);
    ImageF32 img;
    for (auto _ : state) {
        state.PauseTiming();
        // applyGeometry works in place; without a new copy the second iteration would warp an
        // already warped image. The copy moves 72 million floats, hence the pause.
        img = geoBenchBase();
        state.ResumeTiming();
        applyGeometry(img, g);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kGeoW) * kGeoH * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_GeometryStraighten(benchmark::State& state) {
    DevelopParams::Geometry g;
    g.angleDeg = 3;
    geoBenchRun(state, g);
}

void BM_GeometryKeystone(benchmark::State& state) {
    DevelopParams::Geometry g;
    g.angleDeg = 3;
    g.perspVert = 20;
    geoBenchRun(state, g);
}

void BM_GeometryFullDeformation(benchmark::State& state) {
    DevelopParams::Geometry g;
    g.angleDeg = 3;
    g.perspVert = 20;
    g.rotation = 1.5;
    g.echelle = 105;
    g.decalageX = 4;
    geoBenchRun(state, g);
}

void BM_GeometryQuarterTurn(benchmark::State& state) {
    DevelopParams::Geometry g;
    g.quarterTurns = 1;
    geoBenchRun(state, g);
}

void BM_GeometryPointMapping(benchmark::State& state) {
    DevelopParams::Geometry g;
    g.angleDeg = 3;
    g.perspVert = 20;
    g.quarterTurns = 1;
    g.cropLeft = 0.1;
    double x = 0.3;
    for (auto _ : state) {
        double ox = 0, oy = 0;
        benchmark::DoNotOptimize(pointRenduDepuisTrame(g, kGeoW, kGeoH, x, 0.4, &ox, &oy));
        benchmark::DoNotOptimize(ox);
        // About 400,000 steps lead from 0.3 to 0.7 before x returns to the start.
        x = x < 0.7 ? x + 1e-6 : 0.3;
    }
}

void BM_GeometryCropFit(benchmark::State& state) {
    DevelopParams::Geometry g;
    g.angleDeg = 7;
    g.perspVert = 15;
    for (auto _ : state) {
        // The fit writes into the struct it is given, so each iteration starts from an unfitted
        // copy.
        DevelopParams::Geometry c = g;
        benchmark::DoNotOptimize(ajusterCadreALImage(&c, kGeoW, kGeoH));
        benchmark::DoNotOptimize(c.cropLeft);
    }
}

}  // namespace

// Process CPU time includes the pool's threads, which the main thread's time would miss;
// wall-clock time drives the iteration count and the rate.
BENCHMARK(BM_GeometryStraighten)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GeometryKeystone)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GeometryFullDeformation)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GeometryQuarterTurn)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GeometryPointMapping)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_GeometryCropFit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

}  // namespace banc_geometry
