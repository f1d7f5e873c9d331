// The look and finishing operations on 6000 x 4000 display-range images, and
// the 3D LUT codecs on 65-point tables. The argument of the pixel benches is
// the participant count of the row pool (caller + workers); pin the process
// (taskset -c 0,1) to match it to cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "bench/bench_images.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/effects/film_sim.h"
#include "engine/ops/effects/grain.h"
#include "engine/decode/lut_files.h"
#include "engine/ops/effects/match_look.h"
#include "engine/ops/tone_color/negative_film.h"
#include "engine/ops/effects/post_crop_vignette.h"
#include "engine/ops/tone_color/targeted_color.h"

namespace banc_looks {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

// Both sides are shared by the source image, the megapixel rate and the seed of the absolute
// grain, so all of them follow a change made here. One pass covers 24 million pixels.
constexpr int kW = 6000;
constexpr int kH = 4000;

// A photo-like display image: smooth colour gradients with fine noise in [0, 1].
const ImageF32& looksBase() {
    // Built on the first call and kept for the whole process. It is the untouched source that
    // looksRun copies from, so no operation may write to it.
    static const ImageF32 img = arl_bench::photoLikeImage(kW, kH, {.noise = 0.08f, .ceiling = 1.0f, .redX = 0.9f});
    return img;
}

template <class Op>
void looksRun(benchmark::State& state, const Op& op) {
    // The argument counts the calling thread, hence the subtraction: 1 gives a pool without
    // workers, 2 gives one worker beside the caller. The pool is declared before its scope object,
    // so it is destroyed after it.
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    ImageF32 img = looksBase();
    for (auto _ : state) {
        state.PauseTiming();
        // The operations work in place, so without this fresh copy the second iteration would
        // process the output of the first. The copy reuses the buffer allocated before the loop
        // and stays outside the timed part.
        std::copy(looksBase().data.begin(), looksBase().data.end(), img.data.begin());
        state.ResumeTiming();
        op(img);
        benchmark::ClobberMemory();
    }
    arl_bench::setMegapixelRate(state, kW, kH);
}

// A 65-point table with a film-like twist of every channel.
Clut3D construireLooksTable65() {
    Clut3D c;
    c.size = 65;
    for (int b = 0; b < 65; ++b)
        for (int g = 0; g < 65; ++g)
            for (int r = 0; r < 65; ++r) {
                // Red varies fastest, so entry (r, g, b) starts at float ((b * 65 + g) * 65 + r) *
                // 3. White maps to 0.98, 0.95, 0.95 and black to zero, so no value leaves [0, 1].
                const float R = r / 64.0f, G = g / 64.0f, B = b / 64.0f;
                c.values.push_back(std::pow(R, 0.9f) * 0.95f + 0.03f * B);
                c.values.push_back(G * G * (3 - 2 * G) * 0.9f + 0.05f * R);
                c.values.push_back(std::sqrt(B) * 0.85f + 0.1f * G);
            }
    return c;
}

// A plain function rather than a lambda, which GCC would first try to run at compile time.
const Clut3D& looksTable65() {
    static const Clut3D t = construireLooksTable65();
    return t;
}

void BM_FilmSim65(benchmark::State& state) {
    looksRun(state, [](ImageF32& im) { applyFilmSim(im, {"film", 100}, &looksTable65()); });
}

void BM_ParseCube65(benchmark::State& state) {
    // The writer makes the text before the loop, so only the parsing is timed.
    const std::string text = ecrireCubeLut(looksTable65());
    for (auto _ : state) benchmark::DoNotOptimize(parseCubeLut(text, nullptr).values.data());
}

void BM_Parse3dl65(benchmark::State& state) {
    static const std::string text = [] {
        std::string s;
        // Input grid of 65 integers on one line: i = 1 gives 15, i = 2 gives 31 and i = 64 gives
        // exactly 1023.
        for (int i = 0; i < 65; ++i) s += std::to_string(i * 1023 / 64) + (i < 64 ? " " : "\n");
        const Clut3D& t = looksTable65();
        // Here blue varies fastest, the reverse of the table's memory order, so the position is
        // computed instead of walked: one step of blue moves 65 * 65 * 3 = 12,675 floats, one step
        // of red only 3.
        for (int r = 0; r < 65; ++r)
            for (int g = 0; g < 65; ++g)
                for (int b = 0; b < 65; ++b) {
                    const float* v = t.values.data() + ((b * 65 + g) * 65 + r) * 3;
                    // Adding 0.5 before the cast rounds to nearest, which is right because the
                    // values are never negative: 0.98 becomes 4013.
                    for (int c = 0; c < 3; ++c)
                        s += std::to_string(static_cast<int>(v[c] * 4095.0f + 0.5f)) + (c < 2 ? " " : "\n");
                }
        return s;
    }();
    for (auto _ : state) benchmark::DoNotOptimize(parse3dlLut(text, nullptr).values.data());
}

void BM_WriteCube65(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ecrireCubeLut(looksTable65()).data());
}

void BM_GrainRelativeColour(benchmark::State& state) {
    looksRun(state, [](ImageF32& im) { applyGrain(im, {35, 30, 50, 20, 40}, kGrainSeedRelative, true); });
}

void BM_GrainAbsolute(benchmark::State& state) {
    looksRun(state, [](ImageF32& im) { applyGrain(im, {35, 30, 50, 20, 0}, grainSeedAbsolute(kW, kH), false); });
}

void BM_TargetedColour3(benchmark::State& state) {
    std::vector<TargetedColor> list(3);
    list[0].refR = 0.8, list[0].refG = 0.45, list[0].refB = 0.35, list[0].hueShift = 10, list[0].satShift = -20;
    list[1].refR = 0.3, list[1].refG = 0.5, list[1].refB = 0.9, list[1].lumShift = -30;
    list[2].refR = 0.4, list[2].refG = 0.7, list[2].refB = 0.3, list[2].skin = true, list[2].uniHue = 50;
    looksRun(state, [&](ImageF32& im) { applyTargetedColor(im, list, -1); });
}

void BM_MatchLook(benchmark::State& state) {
    MatchLook m;
    m.enabled = true;
    m.strength = 80;
    m.srcMean = {55, 4, -6}, m.srcStd = {22, 9, 14}, m.refMean = {48, 8, 3}, m.refStd = {26, 12, 10};
    looksRun(state, [&](ImageF32& im) { applyMatchLook(im, m); });
}

void BM_NegativeFilm(benchmark::State& state) {
    NegativeConversion n;
    n.mode = 1, n.baseR = 0.85, n.baseG = 0.55, n.baseB = 0.35, n.filmType = "portra", n.trimYellow = 10;
    looksRun(state, [&](ImageF32& im) { applyNegativeFilm(im, n); });
}

void BM_Vignette(benchmark::State& state) {
    looksRun(state, [](ImageF32& im) { applyPostCropVignette(im, {-40, 50, 50, 0, 20}); });
}

void BM_VignetteRectangular(benchmark::State& state) {
    // Same values as BM_Vignette except the fourth, -60 instead of 0, so the gap between the two
    // timings is the cost of that setting.
    looksRun(state, [](ImageF32& im) { applyPostCropVignette(im, {-40, 50, 50, -60, 20}); });
}

// Wall time is needed because the default CPU time covers the main thread alone and would leave
// out the work of the pool's workers.
#define LOOKS_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
LOOKS_BENCH(BM_FilmSim65);
LOOKS_BENCH(BM_GrainRelativeColour);
LOOKS_BENCH(BM_GrainAbsolute);
LOOKS_BENCH(BM_TargetedColour3);
LOOKS_BENCH(BM_MatchLook);
LOOKS_BENCH(BM_NegativeFilm);
LOOKS_BENCH(BM_Vignette);
LOOKS_BENCH(BM_VignetteRectangular);
BENCHMARK(BM_ParseCube65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse3dl65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCube65)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_looks
