// The per-pixel tone and colour operations on 6000 x 4000 images. The
// argument is the participant count of the row pool (caller + workers); pin
// the process (taskset -c 0,1) to match it to cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "bench/bench_images.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/render/render.h"

namespace banc_point_ops {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// The image and the megapixel rate both take their size from these constants, so they change
// together.
constexpr int kW = 6000;
constexpr int kH = 4000;

// A photo-like image: smooth colour gradients with fine noise, mostly in
// [0, 1] with some highlights above 1.
const ImageF32& benchBase() {
    // Built on the first call and shared by the benchmarks. It must stay unchanged: operations
    // that write in place work on a copy.
    static const ImageF32 img = arl_bench::photoLikeImage(kW, kH, {});
    return img;
}

// The pool is built and the image copied before timing starts.
struct BenchRun {
    // The calling thread takes part in the work, so the pool gets one worker fewer than the
    // argument: 1 gives no worker, 8 gives seven.
    explicit BenchRun(benchmark::State& state) : pool(static_cast<int>(state.range(0)) - 1), scope(pool) {
        img = benchBase();
    }
    // The operations overwrite their input, so without this copy the second iteration would expose
    // an image already exposed. The copy goes into storage allocated by the constructor and is not
    // timed.
    void reset(benchmark::State& state) {
        state.PauseTiming();
        std::copy(benchBase().data.begin(), benchBase().data.end(), img.data.begin());
        state.ResumeTiming();
    }
    // The order of declaration counts: scope is built from pool, so pool must come first, and it
    // is destroyed last, once scope is gone.
    RowPool pool;
    ScopedRowPool scope;
    ImageF32 img;
};

void setMegapixels(benchmark::State& state) { arl_bench::setMegapixelRate(state, kW, kH); }

// Common frame of the in-place operations: one BenchRun for the whole benchmark, fresh pixels
// before each pass, and only op inside the timing. It reads state.range(0) through BenchRun, so
// whatever uses it must be registered with an Arg.
template <class Op>
void runOp(benchmark::State& state, const Op& op) {
    BenchRun run(state);
    for (auto _ : state) {
        run.reset(state);
        op(run.img);
        // Makes the compiler treat the pixels as read by someone, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    setMegapixels(state);
}

void BM_ExposurePure(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyExposure(im, 0.7, true); });
}
// Same amount as the pure case; only the flag differs, so the gap between the two times is due to
// the path it selects.
void BM_ExposureShoulder(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyExposure(im, 0.7, false); });
}

// An S-shaped curve with fixed ends: 64 goes down to 50, while 128 and 192 rise to 140 and 210. No
// version of it reduces to the identity.
DevelopParams masterCurve() {
    DevelopParams p;
    p.master = {{0, 0}, {64, 50}, {128, 140}, {192, 210}, {255, 255}};
    return p;
}
void BM_CurvesMaster(benchmark::State& state) {
    // The parameters are built once outside the loop, but applyCurves receives them whole, so any
    // preparation it does from them is timed at each pass.
    const DevelopParams p = masterCurve();
    runOp(state, [&](ImageF32& im) { applyCurves(im, p); });
}
void BM_CurvesParametricMaster(benchmark::State& state) {
    DevelopParams p = masterCurve();
    p.parametricCurve.darks = 20;
    p.parametricCurve.highlights = -15;
    runOp(state, [&](ImageF32& im) { applyCurves(im, p); });
}
void BM_CurvesChannels(benchmark::State& state) {
    DevelopParams p;
    p.red = {{0, 0}, {128, 135}, {255, 255}};
    p.blue = {{0, 5}, {255, 250}};
    runOp(state, [&](ImageF32& im) { applyCurves(im, p); });
}
// Reuses the values of the three benchmarks above, so its time can be compared with theirs.
void BM_CurvesAllFive(benchmark::State& state) {
    DevelopParams p = masterCurve();
    p.parametricCurve.darks = 20;
    p.parametricCurve.highlights = -15;
    p.red = {{0, 0}, {128, 135}, {255, 255}};
    p.blue = {{0, 5}, {255, 250}};
    runOp(state, [&](ImageF32& im) { applyCurves(im, p); });
}

ToneSettings typicalTone(int rv) {
    ToneSettings t;
    t.contrast = 20;
    t.highlights = -40;
    t.shadows = 30;
    t.whites = 10;
    t.blacks = -10;
    // The first three flags accumulate while the last needs an exact match: 3 sets none, 4 sets
    // modelV4 alone, 6 sets modelV4, shoulderV5 and shoulderV6, and 7 sets all four. A value of 8
    // would leave modelV7 off.
    t.modelV4 = rv > 3;
    t.shoulderV5 = rv > 4;
    t.shoulderV6 = rv > 5;
    t.modelV7 = rv == 7;
    return t;
}
void BM_ToneLegacy(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyTone(im, typicalTone(3)); });
}
void BM_ToneV4(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyTone(im, typicalTone(4)); });
}
void BM_ToneV6(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyTone(im, typicalTone(6)); });
}
void BM_ToneV7(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyTone(im, typicalTone(7)); });
}
void BM_ToneV7Knees(benchmark::State& state) {
    // The knees are only computed from the image, which stays as it is, so the shared base is used
    // directly without copy or reset.
    const ImageF32& img = benchBase();
    for (auto _ : state) benchmark::DoNotOptimize(toneV7Genoux(img));
}

void BM_WhiteBalanceGains(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyWhiteBalance(im, 25, -10); });
}
// Same two settings as the gains version, so the times compare the two methods.
void BM_WhiteBalanceCat16(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyWhiteBalanceCat16(im, 25, -10); });
}
void BM_AutoWhiteBalance(benchmark::State& state) {
    const ImageF32& img = benchBase();
    for (auto _ : state) benchmark::DoNotOptimize(autoWhiteBalance(img));
}

void BM_HslMixer(benchmark::State& state) {
    // The braces zero all eight bands; three of them then get a setting, with values of both
    // signs.
    std::array<HslBand, 8> bands{};
    bands[0] = {10, -20, 5};
    bands[2] = {-15, 10, 0};
    bands[5] = {0, 25, -10};
    runOp(state, [&](ImageF32& im) { applyHslMixer(im, bands); });
}
void BM_BwMix(benchmark::State& state) {
    const std::array<double, 8> w{20, 10, -10, 0, 15, -30, 0, 5};
    runOp(state, [&](ImageF32& im) { applyBwMix(im, w); });
}
void BM_Vibrance(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyVibranceSaturation(im, 30, 10); });
}
// The mixer and the vibrance in one pass, as the typical edit has them.
void BM_HslMixerVibrance(benchmark::State& state) {
    std::array<HslBand, 8> bands{};
    bands[0] = {4, 10, -5};
    bands[5] = {-8, 15, 6};
    runOp(state, [&](ImageF32& im) { applyHslMixerVibrance(im, bands, 12, 0); });
}
void BM_Sigmoid(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applySigmoid(im, SigmoidSettings{1.5, 0.2}); });
}
void BM_Epaule(benchmark::State& state) {
    runOp(state, [](ImageF32& im) { applyEpauleAffichage(im); });
}

// A whole render of a 16-bit source with everyday settings of the point
// stages (render version 7: CAT16 white balance, pure exposure, the
// version-7 tone with its knees, curves, HSL, vibrance, display shoulder).
void BM_FullRenderTypical(benchmark::State& state) {
    static const vantorel::ImageBuffer src = [] {
        vantorel::ImageBuffer b;
        b.width = kW;
        b.height = kH;
        b.pixels.resize(benchBase().data.size());
        for (std::size_t i = 0; i < b.pixels.size(); ++i)
            b.pixels[i] = static_cast<uint16_t>(std::min(benchBase().data[i], 1.0f) * 0.7f * 65535.0f);
        return b;
    }();
    DevelopParams p;
    p.renderVersion = 7;
    p.temperature = 20;
    p.tint = -5;
    p.exposure = 0.5;
    p.contrast = 15;
    p.highlights = -40;
    p.shadows = 30;
    p.whites = 10;
    p.blacks = -5;
    p.master = {{0, 0}, {64, 56}, {192, 200}, {255, 255}};
    p.hsl[0] = {5, 10, 0};
    p.hsl[4] = {0, -15, 5};
    p.vibrance = 20;
    // The pool is set up by hand here because render takes a constant source and returns its own
    // output; there is no working image to restore between passes.
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    for (auto _ : state) {
        // The output is created and released inside the loop, so both are part of the time.
        RenderOutput out = render(src, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        benchmark::DoNotOptimize(out.rgb.data());
    }
    setMegapixels(state);
}

// Runs each function with 1, 2 and 8 participants. Wall clock is needed because the default CPU
// time covers the calling thread and would miss the workers.
#define POINT_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()
POINT_BENCH(BM_ExposurePure);
POINT_BENCH(BM_ExposureShoulder);
POINT_BENCH(BM_CurvesMaster);
POINT_BENCH(BM_CurvesParametricMaster);
POINT_BENCH(BM_CurvesChannels);
POINT_BENCH(BM_CurvesAllFive);
POINT_BENCH(BM_ToneLegacy);
POINT_BENCH(BM_ToneV4);
POINT_BENCH(BM_ToneV6);
POINT_BENCH(BM_ToneV7);
POINT_BENCH(BM_WhiteBalanceGains);
POINT_BENCH(BM_WhiteBalanceCat16);
POINT_BENCH(BM_HslMixer);
POINT_BENCH(BM_BwMix);
POINT_BENCH(BM_Vibrance);
POINT_BENCH(BM_HslMixerVibrance);
POINT_BENCH(BM_Sigmoid);
POINT_BENCH(BM_Epaule);
POINT_BENCH(BM_FullRenderTypical);
// This benchmark and the next never read state.range(0) and install no pool of their own, so they
// are registered without an Arg.
BENCHMARK(BM_ToneV7Knees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoWhiteBalance)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_point_ops
