// The engine's part of a drag step alone: the reduced preview of a 24 MP
// DNG (ARL_DNG_24MP, from make-dng) rendered with the settings the catalogue
// gives an unedited photo, resumed from the cache as each step of an
// "Exposition" drag resumes it. Arguments: the preview's long side (the
// ladder's rungs for a 2560-pixel view) and a pause before each render in
// milliseconds (the first frame of a gesture after a rest: the pool's
// threads asleep). Counters: wall and whole-process CPU per render; with
// ARL_TIMING=1 the engine prints each stage's time. BM_EchelonFroid: the
// first steps at a rung used for the first time, its reduced base made from
// the half-size base, its first render into an empty cache, then the next
// step's render (argument: the rung's long side).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/catalog.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render_cache.h"

namespace banc_apercu_geste {

namespace {

using namespace vantorel;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double murMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double centile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The half-size base of ARL_DNG_24MP and the settings a drag of an unedited
// photo renders; false (the benchmark skipped) without them.
bool preparerDrag(benchmark::State& state, std::optional<ImageBuffer>& demi, engine::DevelopParams& p) {
    const char* dng = std::getenv("ARL_DNG_24MP");
    if (dng == nullptr || *dng == '\0') {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return false;
    }
    std::string erreur;
    demi = loadLinearForDevelop(dng, true, &erreur, DecodeOptions::Auto, false, nullptr);
    if (!demi) {
        state.SkipWithError(("decode failed: " + erreur).c_str());
        return false;
    }
    PhotoRecord photo;
    photo.file_path = dng;
    photo.file_name = "synth24.dng";
    photo.develop_params = "{}";
    p = engine::dragPreviewParams(reglagesEffectifsVierges(photo, nullptr).params);
    return true;
}

void BM_ApercuReduitReprisDuCache(benchmark::State& state) {
    std::optional<ImageBuffer> demi;
    engine::DevelopParams p;
    if (!preparerDrag(state, demi, p)) return;
    const ImageBuffer base = engine::reduireAuGrandCote(*demi, int(state.range(0)));
    engine::RenderCache cache;
    // The first render fills the cache, as the first step of a drag does.
    if (!engine::renderCached(base, p, cache, 1, nullptr, 0.0f, nullptr, nullptr).error.empty()) {
        state.SkipWithError("render refused");
        return;
    }
    std::vector<double> mur, cpu;
    for (auto _ : state) {
        if (state.range(1) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(state.range(1)));
        p.exposure += 0.01;
        const double c0 = cpuMs(), m0 = murMs();
        const engine::RenderOutput o = engine::renderCached(base, p, cache, 1, nullptr, 0.0f, nullptr, nullptr);
        mur.push_back(murMs() - m0);
        cpu.push_back(cpuMs() - c0);
        benchmark::DoNotOptimize(o.rgb.data());
    }
    state.counters["largeur"] = base.width;
    state.counters["hauteur"] = base.height;
    state.counters["mur_p50_ms"] = centile(mur, 0.5);
    state.counters["mur_p95_ms"] = centile(mur, 0.95);
    state.counters["cpu_p50_ms"] = centile(cpu, 0.5);
    state.counters["reprises"] = double(cache.succes);
}

void BM_EchelonFroid(benchmark::State& state) {
    std::optional<ImageBuffer> demi;
    engine::DevelopParams p;
    if (!preparerDrag(state, demi, p)) return;
    const int cote = int(state.range(0));
    std::vector<double> reduction, premier, second, cpu;
    for (auto _ : state) {
        p.exposure += 0.01;
        const double c0 = cpuMs(), m0 = murMs();
        const ImageBuffer base = engine::reduireAuGrandCote(*demi, cote);
        const double m1 = murMs();
        engine::RenderCache cache;
        const engine::RenderOutput o = engine::renderCached(base, p, cache, 1, nullptr, 0.0f, nullptr, nullptr);
        const double m2 = murMs();
        cpu.push_back(cpuMs() - c0);
        p.exposure += 0.01;
        const engine::RenderOutput o2 = engine::renderCached(base, p, cache, 1, nullptr, 0.0f, nullptr, nullptr);
        const double m3 = murMs();
        if (!o.error.empty() || !o2.error.empty()) {
            state.SkipWithError("render refused");
            return;
        }
        reduction.push_back(m1 - m0);
        premier.push_back(m2 - m1);
        second.push_back(m3 - m2);
        benchmark::DoNotOptimize(o.rgb.data());
        benchmark::DoNotOptimize(o2.rgb.data());
    }
    state.counters["reduction_p50_ms"] = centile(reduction, 0.5);
    state.counters["premier_p50_ms"] = centile(premier, 0.5);
    state.counters["premier_p95_ms"] = centile(premier, 0.95);
    state.counters["second_p50_ms"] = centile(second, 0.5);
    state.counters["cpu_premier_p50_ms"] = centile(cpu, 0.5);
}

}  // namespace

BENCHMARK(BM_ApercuReduitReprisDuCache)
    ->Args({1961, 0})
    ->Args({1440, 0})
    ->Args({1080, 0})
    ->Args({1961, 300})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EchelonFroid)->Arg(1961)->Arg(1440)->Arg(1080)->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

}  // namespace banc_apercu_geste
