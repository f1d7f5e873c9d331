// The local masks on a 6000 x 4000 image, with the row pool fixed to the
// argument's participant count (pin with taskset -c 0,1 for two): a radial
// mask on the single pass, the same with edge and feather at a small and at
// the largest radius, and a raster mask with a softened edge; the softening of a raster mask; and a hit of
// the depth-map cache. The CPU column is the whole process: on a loaded
// machine, half of it estimates the wall time on two free cores.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/decode/carte_flou.h"
#include "engine/ops/masks/local_masks.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "engine/model/raster_mask.h"

namespace banc_local_masks {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::ops;

constexpr int kMasquesW = 6000;
constexpr int kMasquesH = 4000;

const ImageF32& masquesBenchBase() {
    static const ImageF32 img = [] {
        ImageF32 im(kMasquesW, kMasquesH);
        uint32_t state = 99u;
        for (int y = 0; y < kMasquesH; ++y) {
            float* row = im.row(y);
            for (int x = 0; x < 3 * kMasquesW; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = 0.1f + 0.8f * static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
            }
        }
        return im;
    }();
    return img;
}

void masquesBenchRun(benchmark::State& state, const LocalMask& mask) {
    RowPool pool(static_cast<int>(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    ImageF32 img = masquesBenchBase();
    const std::vector<LocalMask> masks{mask};
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(masquesBenchBase().data.begin(), masquesBenchBase().data.end(), img.data.begin());
        state.ResumeTiming();
        applyLocalMasks(img, masks, nullptr, nullptr);
        benchmark::DoNotOptimize(img.data.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kMasquesW) * kMasquesH * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

LocalMask masquesRadial() {
    LocalMask m;
    m.type = LocalMask::Type::Radial;
    m.rx = 0.35;
    m.ry = 0.4;
    m.adjust.exposure = 0.5;
    m.adjust.contrast = 15;
    return m;
}

void BM_MasksRadialSinglePass(benchmark::State& state) { masquesBenchRun(state, masquesRadial()); }

// Edge and feather both at the given radius in pixels (the shorter side is
// 4000: 100 % of either is 160 px).
void BM_MasksRadialEdgeFeather(benchmark::State& state) {
    LocalMask m = masquesRadial();
    const double percent = double(state.range(1)) / (0.04 * kMasquesH) * 100.0;
    m.edgeAmount = percent;
    m.featherRadius = percent;
    masquesBenchRun(state, m);
}

void BM_MasksRasterBord30(benchmark::State& state) {
    LocalMask m;
    m.type = LocalMask::Type::Raster;
    m.adjust.exposure = 0.5;
    RasterMaskData& r = m.raster;
    r.width = 1500;
    r.height = 1000;
    r.weights.resize(std::size_t(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            r.weights[std::size_t(y) * r.width + x] = ((x / 150 + y / 100) & 1) ? 255 : 0;
    r.bord = 30;
    rasterMaskPreparerBord(&r);
    masquesBenchRun(state, m);
}

// Softening alone of a 6000 x 4000 subject mask (a disc and a band with
// hard edges) at the bord given in tenths: 48 gives sigma 5.76, 250 sigma 30.
void BM_RasterSoften(benchmark::State& state) {
    RasterMaskData r;
    r.width = kMasquesW;
    r.height = kMasquesH;
    r.weights.resize(std::size_t(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const double u = x - 2600.0, v = y - 2100.0;
            r.weights[std::size_t(y) * r.width + x] = (u * u + v * v < 1500.0 * 1500.0 || y > 3500) ? 255 : 0;
        }
    r.bord = double(state.range(0)) / 10.0;
    for (auto _ : state) {
        rasterMaskPreparerBord(&r);
        benchmark::DoNotOptimize(r.weightsFlous.data());
    }
}

// The row sampler over a 6000 x 4000 picture in pieces of 256 pixels, one
// thread, of a 256 x 256 grid: plain (0), hardened (1), and hardened with a
// rustine over a quarter of the picture (2).
void BM_RasterRowSampler(benchmark::State& state) {
    RasterMaskData r;
    r.width = r.height = 256;
    r.weights.resize(256 * 256);
    for (std::size_t i = 0; i < r.weights.size(); ++i) r.weights[i] = uint8_t((i * 37 + i / 256 * 11) % 256);
    if (state.range(0) >= 1) r.bord = -50;
    if (state.range(0) == 2) {
        RasterRustine p;
        p.rect = {0.25, 0.25, 0.75, 0.75};
        p.width = p.height = 128;
        p.weights.assign(128 * 128, 200);
        rasterMaskAjouterRustine(&r, p);
    }
    const RasterEchantillonneur e(r);
    std::vector<float> out(256);
    for (auto _ : state) {
        for (int y = 0; y < kMasquesH; ++y) {
            const float v = (float(y) + 0.5f) / float(kMasquesH);
            for (int x0 = 0; x0 < kMasquesW; x0 += 256) {
                e.ligne(x0, std::min(256, kMasquesW - x0), kMasquesW, v, out.data());
                benchmark::DoNotOptimize(out.data());
            }
        }
    }
}

// A brush mask of 2,000 painted dabs of 0.02 of the width spread over the
// picture: each pixel takes the dabs that reach it only.
void BM_MasksBrush2000Dabs(benchmark::State& state) {
    LocalMask m;
    m.type = LocalMask::Type::Brush;
    m.adjust.exposure = 0.5;
    for (int i = 0; i < 2000; ++i) {
        LocalMask::BrushDab d;
        d.x = (i % 50) / 50.0;
        d.y = (i / 50) / 40.0;
        d.radius = 0.02;
        d.flow = 0.6;
        m.dabs.push_back(d);
    }
    masquesBenchRun(state, m);
}

void BM_DepthMapCacheHit(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / ("arl-bench-depth-" + std::to_string(::getpid()));
    {
        // A 1 x 1 8-bit grey PNG.
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a, 0x7e, 0x9b, 0x55, 0x00,
            0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81,
            0x77, 0xcd, 0x72, 0xb6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    }
    if (!chargerCarteFlou(path.string())) state.SkipWithError("map not loaded");
    for (auto _ : state) benchmark::DoNotOptimize(chargerCarteFlou(path.string()));
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_MasksRadialSinglePass)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MasksRadialEdgeFeather)->Args({2, 5})->Args({2, 160})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MasksRasterBord30)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RasterSoften)->Arg(48)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterRowSampler)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MasksBrush2000Dabs)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DepthMapCacheHit)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

}  // namespace banc_local_masks
