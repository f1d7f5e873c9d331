// The neighbourhood and zone operations (box passes, detail, texture and
// clarity, capture sharpening, defringe, dehaze, calibration, grading) on
// 6000 x 4000 images, and a full render with typical settings of their
// stages next to the neutral render. The argument is the participant count
// of the row pool (caller + workers); pin the process (taskset -c 0,1) to
// match it to cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/bench_images.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/tone_color/calibration.h"
#include "engine/ops/detail/capture_sharpen.h"
#include "engine/ops/tone_color/color_grading.h"
#include "engine/ops/detail/defringe.h"
#include "engine/ops/tone_color/dehaze.h"
#include "engine/ops/detail/detail.h"
#include "engine/ops/detail/texture_clarity.h"
#include "engine/render/render.h"

namespace banc_zone_ops {

namespace {

using namespace vantorel;
using namespace vantorel::engine;
using namespace vantorel::engine::ops;

constexpr int kW = 6000;
constexpr int kH = 4000;

// A display-range photo-like image: smooth gradients, fine noise, a few
// hard edges.
const ImageF32& zoneBase() {
    static const ImageF32 img = arl_bench::photoLikeImage(kW, kH,
                                                          {.noise = 0.04f,
                                                           .ceiling = 1.0f,
                                                           .redX = 0.8f,
                                                           .greenX = 0.3f,
                                                           .blueBase = 0.9f,
                                                           .blueY = 0.7f,
                                                           .edge = 0.15f});
    return img;
}

struct ZoneRun {
    explicit ZoneRun(benchmark::State& state) : pool(static_cast<int>(state.range(0)) - 1), scope(pool) {
        img = zoneBase();
    }
    void reset(benchmark::State& state) {
        state.PauseTiming();
        std::copy(zoneBase().data.begin(), zoneBase().data.end(), img.data.begin());
        state.ResumeTiming();
    }
    RowPool pool;
    ScopedRowPool scope;
    ImageF32 img;
};

void zoneMegapixels(benchmark::State& state) { arl_bench::setMegapixelRate(state, kW, kH); }

// One untimed call first: it maps the working planes that the timed calls
// reuse, as every render after the first does.
template <class Op>
void zoneRunOp(benchmark::State& state, const Op& op) {
    ZoneRun run(state);
    op(run.img);
    for (auto _ : state) {
        run.reset(state);
        op(run.img);
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

// Args: participants, radius.
void BM_BoxBlur(benchmark::State& state) {
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    std::vector<float> plane(static_cast<std::size_t>(kW) * kH), tmp, out;
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = zoneBase().data[3 * i + 1];
    const int r = static_cast<int>(state.range(1));
    boxBlurH(plane, tmp, kW, kH, r);  // sizes the planes before timing
    boxBlurV(tmp, out, kW, kH, r);
    for (auto _ : state) {
        boxBlurH(plane, tmp, kW, kH, r);
        boxBlurV(tmp, out, kW, kH, r);
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

long zoneStatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Peak memory above the resident set before the call, from VmHWM after the
// peak has been reset through clear_refs.
void zoneResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

void BM_Detail(benchmark::State& state) {
    DevelopParams::Detail d;
    d.sharpenAmount = 60;
    d.luminanceNoise = 30;
    d.colorNoise = 40;
    ZoneRun run(state);
    // The first call of the process maps its planes: its peak above the
    // resident set is the memory the operation needs.
    static double peakMb = -1;
    if (peakMb < 0) {
        zoneResetPeak();
        const long before = zoneStatusKb("VmRSS:");
        applyDetail(run.img, d);
        peakMb = static_cast<double>(zoneStatusKb("VmHWM:") - before) / 1024.0;
    } else {
        applyDetail(run.img, d);
    }
    for (auto _ : state) {
        run.reset(state);
        applyDetail(run.img, d);
        benchmark::ClobberMemory();
    }
    state.counters["peak_MB"] = peakMb;
    zoneMegapixels(state);
}

void BM_TextureClarity(benchmark::State& state) {
    zoneRunOp(state, [](ImageF32& im) { applyTextureClarity(im, 40, 30); });
}

void BM_CaptureSharpen(benchmark::State& state) {
    zoneRunOp(state, [](ImageF32& im) { applyCaptureSharpen(im, {50, 1}, kLumaRec2020, true); });
}

void BM_Defringe(benchmark::State& state) {
    zoneRunOp(state, [](ImageF32& im) { applyDefringe(im, {60, 300}); });
}

void BM_Calibration(benchmark::State& state) {
    Calibration c;
    c.shadowTint = 10, c.redHue = 20, c.redSaturation = 15, c.greenHue = -10, c.blueSaturation = -20;
    zoneRunOp(state, [&](ImageF32& im) { applyCalibration(im, c); });
}

void BM_GradingSplitToning(benchmark::State& state) {
    ColorGrading g;
    g.shadows = {220, 30, -10}, g.midtones = {40, 15, 5}, g.highlights = {50, 25, 0}, g.global = {0, 5, 0};
    const SplitToning t{45, 20, 210, 25, 10};
    zoneRunOp(state, [&](ImageF32& im) { applyColorGradingAndSplitToning(im, g, t); });
}

// Every iteration changes a sampled pixel, so the veil estimate is computed.
// Like every dehaze benchmark, one untimed call first maps the working
// planes.
void BM_DehazeGlobalFirst(benchmark::State& state) {
    ZoneRun run(state);
    applyDehaze(run.img, 35, kLumaRec2020, true, true, true);
    float salt = 0.0f;
    for (auto _ : state) {
        run.reset(state);
        run.img.data[0] = 0.25f + (salt += 1e-6f);
        applyDehaze(run.img, 35, kLumaRec2020, true, true, true);
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

// The same picture each time: the cached veil, the pixel pass only.
void BM_DehazeGlobalSecond(benchmark::State& state) {
    ZoneRun run(state);
    applyDehaze(run.img, 35, kLumaRec2020, true, true, true);
    for (auto _ : state) {
        run.reset(state);
        applyDehaze(run.img, 35, kLumaRec2020, true, true, true);
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

void BM_DehazeLocal(benchmark::State& state) {
    ZoneRun run(state);
    applyDehazeLocal(run.img, 35, true, 0.0f, 0);
    float salt = 0.0f;
    for (auto _ : state) {
        run.reset(state);
        run.img.data[0] = 0.25f + (salt += 1e-6f);
        applyDehazeLocal(run.img, 35, true, 0.0f, 0);
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

// The veil estimate alone: arg 1 is 0 for a new picture each time (computed),
// 1 for the same picture (cache hit).
void BM_DehazeVeilEstimate(benchmark::State& state) {
    ZoneRun run(state);
    float salt = 0.0f;
    for (auto _ : state) {
        if (state.range(1) == 0) run.img.data[0] = 0.25f + (salt += 1e-6f);
        benchmark::DoNotOptimize(estimateDehazeVeil(run.img, true));
    }
    zoneMegapixels(state);
}

// The same picture each time: the cached air light; the dark channel is
// blurred on every call.
void BM_DehazeLocalSecond(benchmark::State& state) {
    ZoneRun run(state);
    applyDehazeLocal(run.img, 35, true, 0.0f, 0);
    for (auto _ : state) {
        run.reset(state);
        applyDehazeLocal(run.img, 35, true, 0.0f, 0);
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

// The dark-channel blur of the local form alone; arg 1 is sigma.
void BM_DarkChannelBlur(benchmark::State& state) {
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    std::vector<float> plane(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = zoneBase().data[3 * i + 2];
    PlanF32 work(plane.begin(), plane.end());
    ops::detail::flouGaussienPlan(work, kW, kH, static_cast<float>(state.range(1)));  // warms the plane pool
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(plane.begin(), plane.end(), work.begin());
        state.ResumeTiming();
        ops::detail::flouGaussienPlan(work, kW, kH, static_cast<float>(state.range(1)));
        benchmark::ClobberMemory();
    }
    zoneMegapixels(state);
}

const ImageBuffer& zoneSource() {
    static const ImageBuffer src = [] {
        ImageBuffer b;
        b.width = kW;
        b.height = kH;
        b.pixels.resize(static_cast<std::size_t>(kW) * kH * 3);
        const ImageF32& f = zoneBase();
        for (std::size_t i = 0; i < b.pixels.size(); ++i)
            b.pixels[i] = static_cast<uint16_t>(f.data[i] * f.data[i] * 65535.0f);  // roughly linear light
        return b;
    }();
    return src;
}

// Arg 1: 0 neutral settings, 1 typical settings of the stages above.
void BM_Render(benchmark::State& state) {
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    zoneSource();
    DevelopParams p;
    p.renderVersion = 9;
    if (state.range(1) != 0) {
        p.captureSharpen.amount = 40;
        p.dehaze = 15;
        p.detail.sharpenAmount = 40;
        p.detail.luminanceNoise = 15;
        p.detail.colorNoise = 25;
        p.defringe.amount = 50;
        p.redHue = 5, p.shadowTint = 5;
        p.colorGrading.shadows = {220, 15, 0};
        p.colorGrading.highlights = {45, 10, 0};
        p.texture = 20;
        p.clarity = 15;
    }
    render(zoneSource(), p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);  // maps the planes
    for (auto _ : state) {
        RenderOutput out = render(zoneSource(), p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
        benchmark::DoNotOptimize(out.rgb.data());
    }
    zoneMegapixels(state);
}

BENCHMARK(BM_BoxBlur)->ArgsProduct({{1, 2}, {2, 29, 144}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Detail)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureClarity)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureSharpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Defringe)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Calibration)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GradingSplitToning)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DehazeGlobalFirst)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DehazeGlobalSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DehazeLocal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DarkChannelBlur)->ArgsProduct({{1, 2}, {5, 120}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DehazeLocalSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DehazeVeilEstimate)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_zone_ops
