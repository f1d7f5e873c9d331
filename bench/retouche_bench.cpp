// Retouching passes on a 6000 x 4000 picture with the row pool fixed to two
// participants (pin with taskset -c 0,1): the box blur at a small and a
// large radius, the attenuated detail, dust detection, 100 heal spots of
// radius 24 px, one membrane spot of radius 0.02 W, one resynthesis spot of
// radius 60 px, and portrait retouching with every amount on a 1500 x 1500
// face box, the relief, the landscape pass and the display accent. Each heal iteration restores the picture first (not timed).

#include <algorithm>
#include <benchmark/benchmark.h>

#include <cmath>

#include <cstdint>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/ops/effects/accent.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/retouch/heal.h"
#include "engine/ops/retouch/portrait.h"
#include "engine/ops/effects/paysage.h"
#include "engine/ops/retouch/poussieres.h"
#include "engine/ops/detail/relief.h"

namespace banc_retouche {

namespace {

using namespace vantorel;
using namespace vantorel::engine;
using namespace vantorel::engine::ops;

constexpr int kRetW = 6000;
constexpr int kRetH = 4000;

const ImageF32& retoucheBase() {
    static const ImageF32 img = [] {
        ImageF32 im(kRetW, kRetH);
        uint32_t s = 7u;
        for (int y = 0; y < kRetH; ++y) {
            float* row = im.row(y);
            for (int x = 0; x < kRetW; ++x) {
                s = s * 1664525u + 1013904223u;
                const float grain = 0.02f * float(s >> 8) * (1.0f / 16777216.0f);
                const float v = 0.3f + 0.4f * float(x) / kRetW + grain;
                row[3 * x] = v;
                row[3 * x + 1] = 0.9f * v;
                row[3 * x + 2] = 0.8f * v;
            }
        }
        return im;
    }();
    return img;
}

std::vector<float> retouchePlan() { return planLuminance(retoucheBase()); }

void BM_FlouBoite(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    std::vector<float> p = retouchePlan();
    for (auto _ : state) {
        flouBoite(p, kRetW, kRetH, int(state.range(0)));
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_FlouBoite)->Arg(5)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetailAttenue(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    const std::vector<float> p = retouchePlan();
    for (auto _ : state) {
        auto d = detailAttenue(p, kRetW, kRetH, rayonRelief(kRetW), 0.0016f, nullptr);
        benchmark::DoNotOptimize(d.data());
    }
}
BENCHMARK(BM_DetailAttenue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetecterPoussieres(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    const ImageF32& base = retoucheBase();
    ImageBuffer img;
    img.width = kRetW;
    img.height = kRetH;
    img.pixels.resize(std::size_t(kRetW) * kRetH * 3);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint16_t(base.data[i] * 65535.f);
    for (auto _ : state) {
        auto r = detecterPoussieres(img, nullptr);
        benchmark::DoNotOptimize(r.data());
    }
}
BENCHMARK(BM_DetecterPoussieres)->Unit(benchmark::kMillisecond)->UseRealTime();

HealSpot retoucheSpot(int mode, double cx, double cy, double radiusPx, uint32_t seed = 0) {
    HealSpot s;
    s.mode = mode;
    s.cx = cx;
    s.cy = cy;
    s.radius = radiusPx / kRetW;
    s.dx = 3 * radiusPx / kRetW;
    s.dy = 0;
    s.render = 2;
    s.seed = seed;
    return s;
}

void soigner(benchmark::State& state, const std::vector<HealSpot>& spots) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    ImageF32 img = retoucheBase();
    for (auto _ : state) {
        state.PauseTiming();
        img = retoucheBase();
        state.ResumeTiming();
        applyHeal(img, spots, nullptr);
        benchmark::DoNotOptimize(img.data.data());
    }
}

void BM_Heal100Spots(benchmark::State& state) {
    std::vector<HealSpot> spots;
    for (int i = 0; i < 100; ++i) spots.push_back(retoucheSpot(1, 0.05 + 0.08 * (i % 10), 0.05 + 0.09 * (i / 10), 24));
    soigner(state, spots);
}
BENCHMARK(BM_Heal100Spots)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HealMembraneLarge(benchmark::State& state) {
    soigner(state, {retoucheSpot(1, 0.4, 0.5, 0.02 * kRetW)});
}
BENCHMARK(BM_HealMembraneLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HealResynthesis60(benchmark::State& state) { soigner(state, {retoucheSpot(2, 0.5, 0.5, 60, 3)}); }
BENCHMARK(BM_HealResynthesis60)->Unit(benchmark::kMillisecond)->UseRealTime();

// A clone stroke of 2,000 points sweeping the picture, radius 12 px: each
// pixel measures the segments near it only.
void BM_HealLongStroke2000(benchmark::State& state) {
    HealSpot s = retoucheSpot(0, 0.5, 0.5, 12);
    for (int i = 0; i < 2000; ++i) s.stroke.push_back({0.05 + 0.9 * i / 2000.0, 0.5 + 0.3 * std::sin(i * 0.01)});
    soigner(state, {s});
}
BENCHMARK(BM_HealLongStroke2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortraitAllAmounts(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    PortraitSettings p;
    p.visages = 1;
    p.lissage = p.brillance = p.eclairer = p.blancYeux = p.iris = p.dents = p.cernes = p.yeuxRouges = 60;
    p.boite = {0.375, 0.3125, 0.625, 0.6875};  // 1500 x 1500
    p.echelle = 0.3;
    RasterMaskData m;
    m.width = m.height = 256;
    m.weights.assign(256 * 256, 200);
    p.peau = p.visage = p.blancs = p.masqueIris = p.masqueDents = p.masqueCernes = m;
    ImageF32 img = retoucheBase();
    for (auto _ : state) {
        state.PauseTiming();
        img = retoucheBase();
        state.ResumeTiming();
        appliquerPortrait(img, p, nullptr);
        benchmark::DoNotOptimize(img.data.data());
    }
}
BENCHMARK(BM_PortraitAllAmounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Relief(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    ReliefSettings r;
    r.force = 60;
    ImageF32 img = retoucheBase();
    for (auto _ : state) {
        appliquerRelief(img, r, RasterMaskData{}, nullptr);
        benchmark::DoNotOptimize(img.data.data());
    }
}
BENCHMARK(BM_Relief)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaysageVegetation(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    PaysageSettings p;
    p.vegetation = 60;
    p.ciel = 40;
    p.heureDoree = 30;
    p.masqueVegetation.width = p.masqueVegetation.height = 256;
    p.masqueVegetation.weights.assign(256 * 256, 180);
    p.masqueCiel = p.masqueVegetation;
    // Each pass on the same picture: repeated passes keep changing it (the
    // golden hour scales it every time), and the time with it. One untimed
    // pass first maps the working planes that the timed passes reuse, as
    // every render after the first does.
    const ImageF32 base = retoucheBase();
    ImageF32 img = base;
    appliquerPaysage(img, p, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(base.data.begin(), base.data.end(), img.data.begin());
        state.ResumeTiming();
        appliquerPaysage(img, p, nullptr);
        benchmark::DoNotOptimize(img.data.data());
    }
}
BENCHMARK(BM_PaysageVegetation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AccentAffichage(benchmark::State& state) {
    RowPool pool(1);
    ScopedRowPool scope(pool);
    AccentSettings a;
    a.intensite = 60;
    a.analyse = true;
    a.exposition = 0.4;
    ImageF32 img = retoucheBase();
    for (auto _ : state) {
        state.PauseTiming();
        img = retoucheBase();
        state.ResumeTiming();
        appliquerAccentAffichage(img, a, 0.0, RasterMaskData{}, RasterMaskData{}, nullptr);
        benchmark::DoNotOptimize(img.data.data());
    }
}
BENCHMARK(BM_AccentAffichage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_retouche
