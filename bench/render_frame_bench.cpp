// The memory-bound passes of the render frame and a full neutral render on
// 6000 x 4000 images. The argument is the participant count of the row pool
// (caller + workers); pin the process (taskset -c 0,1) to match it to cores.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "engine/compute/row_pool.h"
#include "engine/color/output_primaries.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"

namespace banc_render_frame {

namespace {

using namespace vantorel;
using namespace vantorel::engine;

constexpr int kW = 6000;
constexpr int kH = 4000;

// Fills 72,000,000 samples (6000 x 4000 x 3) with a fixed multiplicative hash of the index, so
// every run works on the same noisy values. The cast keeps bits 16 to 31 of the product: index 0
// gives 0, index 1 gives 40503, and index 2 gives 81006, which wraps to 15470.
ImageBuffer construireBenchSource() {
    ImageBuffer b;
    b.width = kW;
    b.height = kH;
    b.pixels.resize(static_cast<std::size_t>(kW) * kH * 3);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
    return b;
}

// A plain function rather than a lambda, which GCC would first try to run at compile time.
const ImageBuffer& benchSource() {
    // Filled on the first call, then shared by the benchmarks for the rest of the process. They
    // must leave it unmodified, hence the const reference.
    static const ImageBuffer src = construireBenchSource();
    return src;
}

DevelopParams benchParams() {
    DevelopParams p;
    p.renderVersion = 2;
    return p;
}

// Built before timing starts.
struct BenchPool {
    // The argument counts the calling thread, so the pool gets one worker fewer: Arg(2) starts 1
    // and Arg(8) starts 7.
    explicit BenchPool(benchmark::State& state)
        : pool(static_cast<int>(state.range(0)) - 1), scope(pool) {
        // Called for its effect: the first BenchPool pays for filling the source here, outside the
        // timed loop.
        benchSource();
    }
    // Must stay declared before scope: members are built in this order and destroyed in reverse,
    // so the scope never refers to a dead pool.
    RowPool pool;
    ScopedRowPool scope;
};

// Call it after the loop, when the iteration count is final. A pass counts as 24 MP and the rate
// divides by elapsed time: 10 passes in 0.5 s report 480 MP/s.
void setMegapixels(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kW) * kH / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_ToFloat(benchmark::State& state) {
    BenchPool pool(state);
    DevelopParams p;  // version 1: the conversion alone
    for (auto _ : state) {
        ImageF32 img = toFloat(benchSource(), p);
        benchmark::DoNotOptimize(img.data.data());
    }
    setMegapixels(state);
}

void BM_Rec2020Conversion(benchmark::State& state) {
    BenchPool pool(state);
    ImageF32 img = toFloat(benchSource(), DevelopParams{});
    for (auto _ : state) {
        rec2020VersSrgbEcretageDoux(img);
        benchmark::ClobberMemory();
    }
    setMegapixels(state);
}

void BM_DisplayEncoding(benchmark::State& state) {
    BenchPool pool(state);
    const ImageF32 base = toFloat(benchSource(), DevelopParams{});
    ImageF32 img = base;
    for (auto _ : state) {
        // The encoding overwrites img, so the linear values are put back before each pass;
        // otherwise the next pass would encode already encoded values. The copy is kept out of the
        // timing.
        state.PauseTiming();
        std::copy(base.data.begin(), base.data.end(), img.data.begin());
        state.ResumeTiming();
        linearToDisplay(img);
        benchmark::ClobberMemory();
    }
    setMegapixels(state);
}

void BM_Quantize(benchmark::State& state) {
    BenchPool pool(state);
    const ImageF32 img = toFloat(benchSource(), DevelopParams{});
    for (auto _ : state) {
        RenderOutput out = quantize(img);
        benchmark::DoNotOptimize(out.rgb.data());
    }
    setMegapixels(state);
}

void BM_NeutralRender(benchmark::State& state) {
    BenchPool pool(state);
    const DevelopParams p = benchParams();
    for (auto _ : state) {
        RenderOutput out = render(benchSource(), p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        benchmark::DoNotOptimize(out.rgb.data());
    }
    setMegapixels(state);
}

// The body does nothing, so what remains is the cost of handing 4000 rows to the pool and waiting
// for them. The std::function is built once outside the loop, and no megapixel rate is set because
// no pixel is touched.
void BM_EmptyDispatch(benchmark::State& state) {
    BenchPool pool(state);
    const std::function<void(int, int)> body = [](int, int) {};
    for (auto _ : state) parallelForRows(kH, body);
}

// Wall time is used because the default CPU time covers the calling thread alone and would miss
// the work done by the pool's workers.
BENCHMARK(BM_ToFloat)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rec2020Conversion)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayEncoding)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Quantize)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NeutralRender)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmptyDispatch)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_render_frame
