// The first steps of a drag at a rung of the preview ladder used for the
// first time on a 24 MP DNG (ARL_DNG_24MP, from make-dng): the rung's
// reduced base made from the half-size base, then its first render into an
// empty cache, then the second render of the next step. Argument: the rung's
// long side. Counters: wall per part and whole-process CPU of the first
// render; with ARL_TIMING=1 the engine prints each stage's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render_cache.h"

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

void BM_EchelonFroid(benchmark::State& state) {
    const char* dng = std::getenv("ARL_DNG_24MP");
    if (dng == nullptr || *dng == '\0') {
        state.SkipWithError("ARL_DNG_24MP is not set");
        return;
    }
    std::string erreur;
    std::optional<ImageBuffer> demi = loadLinearForDevelop(dng, true, &erreur, DecodeOptions::Auto, false, nullptr);
    if (!demi) {
        state.SkipWithError(("decode failed: " + erreur).c_str());
        return;
    }
    PhotoRecord photo;
    photo.file_path = dng;
    photo.file_name = "synth24.dng";
    photo.develop_params = "{}";
    engine::DevelopParams p = engine::dragPreviewParams(reglagesEffectifsVierges(photo, nullptr).params);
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

BENCHMARK(BM_EchelonFroid)->Arg(1961)->Arg(1440)->Arg(1080)->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
