// Develop text round trips: the default record and a heavy one (40 local
// masks with 2048x1365 rasters, 300 stroked heal spots, 2 generative fills of
// 1024x1024), through toJson and fromJson on one thread.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <random>

#include "engine/model/develop_json.h"

namespace banc_develop_json {

namespace {

using vantorel::engine::DevelopParams;

// Fills an ellipse of half-axes 0.25 w and 0.3 h. Its centre moves with the seed, from 0.30 w at
// seed 0 to 0.69 w at seed 39, so the 40 masks of heavyRecord all differ; seed 40 would repeat
// seed 0.
vantorel::engine::ops::RasterMaskData paintedMask(int w, int h, int seed) {
    vantorel::engine::ops::RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights.resize(size_t(w) * h);
    const double cx = w * (0.3 + 0.01 * (seed % 40)), cy = h * 0.5;
    const double rx = w * 0.25, ry = h * 0.3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Solid inside, a soft edge a few percent wide, empty outside.
            const double t = std::clamp((1.0 - d) / 0.08, 0.0, 1.0);
            m.weights[size_t(y) * w + x] = uint8_t(std::lround(t * 255));
        }
    // Read only while a record is being built: changing the variable once the static records exist
    // has no effect. Text that is not a number gives 0, not 12.
    m.bord = std::getenv("ARL_BENCH_BORD") ? std::atof(std::getenv("ARL_BENCH_BORD")) : 12;
    return m;
}

DevelopParams heavyRecord() {
    DevelopParams p;
    p.renderVersion = 13;
    p.exposure = 0.35;
    p.master = {{0, 0}, {64, 58}, {192, 200}, {255, 255}};
    for (int i = 0; i < 40; ++i) {
        vantorel::engine::LocalMask mask;
        mask.type = vantorel::engine::LocalMask::Type::Raster;
        mask.name = "Masque " + std::to_string(i + 1);
        mask.raster = paintedMask(2048, 1365, i);
        mask.adjust.exposure = 0.1 * (i % 7);
        p.masks.push_back(std::move(mask));
    }
    // The fixed seed gives every call the same record, so the write, read and round-trip figures
    // bear on the same data. The fills below draw from this generator too: changing the number of
    // spots changes their pixels.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        vantorel::engine::HealSpot s;
        s.cx = u(rng);
        s.cy = u(rng);
        s.radius = 0.01;
        for (int k = 0; k < 20; ++k) s.stroke.push_back({s.cx + 0.001 * k, s.cy + 0.0005 * k});
        p.heals.push_back(std::move(s));
    }
    for (int i = 0; i < 2; ++i) {
        DevelopParams::GenFill g;
        g.side = 1024;
        g.px.resize(size_t(1024) * 1024 * 3);
        // Keeps the low byte of each draw: noise, with no flat areas that would make the pixels
        // easier to encode than a real picture.
        for (auto& b : g.px) b = uint8_t(rng());
        g.wx = 0.2 + 0.3 * i;
        g.wy = 0.3;
        g.ws = 0.1;
        g.model = "remplissage";
        p.genFills.push_back(std::move(g));
    }
    return p;
}

void roundTrip(benchmark::State& state, const DevelopParams& p) {
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = vantorel::engine::toJson(p);
        // A new record each pass, so nothing left from the previous parse can hide a field that
        // was not read.
        DevelopParams back;
        std::string error;
        if (!vantorel::engine::fromJson(text, &back, &error)) state.SkipWithError(error.c_str());
        bytes = text.size();
        benchmark::DoNotOptimize(back);
    }
    state.counters["text_bytes"] = double(bytes);
    // The peak belongs to the whole process and never falls, so a benchmark also reports what
    // earlier ones reached. Linux gives it in KiB, hence the division by 1024.
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    state.counters["peak_rss_MB"] = double(r.ru_maxrss) / 1024.0;
}

void BM_RoundTripDefault(benchmark::State& state) { roundTrip(state, DevelopParams()); }
BENCHMARK(BM_RoundTripDefault)->Unit(benchmark::kMicrosecond);

void BM_RoundTripHeavy(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the record is built once, before the timed loop.
    static const DevelopParams heavy = heavyRecord();
    roundTrip(state, heavy);
}
BENCHMARK(BM_RoundTripHeavy)->Unit(benchmark::kMillisecond);

void BM_WriteHeavy(benchmark::State& state) {
    static const DevelopParams heavy = heavyRecord();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::toJson(heavy));
}
BENCHMARK(BM_WriteHeavy)->Unit(benchmark::kMillisecond);

void BM_ReadHeavy(benchmark::State& state) {
    // Only the text outlives this line; the record it came from is freed before timing starts.
    static const std::string text = vantorel::engine::toJson(heavyRecord());
    for (auto _ : state) {
        DevelopParams back;
        vantorel::engine::fromJson(text, &back, nullptr);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_ReadHeavy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_develop_json
