// The GPU forms of the middle render stages on the OpenCL backend (any
// device, PoCL's CPU device included) next to the CPU backend, on 24 MP:
// each point stage alone, the middle stages (exposure to texture/clarity)
// as a render runs them, and what a residency costs besides its kernels.
// With ARL_TIMING_GPU=1 the counters add the device time of the kernels
// (kernel_ms) and the host waits (wait_ms) from the profile log. Run pinned:
//   ARL_TIMING_GPU=1 taskset -c 0-3 build/bench/arl_bench_engine gpu_stages
// The box-pass building blocks (transpositions, sliding passes) need
// ARL_TIMING_GPU=1: their times are the kernels' device times.
// The middle-stage speed-up on a machine with an OpenCL GPU:
//   build/bench/arl_bench_engine gpu_stages --benchmark_filter=MiddleStages
// (the /1 line against the /0 line).

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_images.h"
#include "engine/compute/compute_backend.h"
#include "engine/compute/gpu_profile.h"
#include "engine/compute/residency.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/stages.h"

namespace banc_gpu_stages {

namespace {

using namespace vantorel;

constexpr int kGpuStagesW = 6000, kGpuStagesH = 4000;

compute::Backend* gpuStagesBackend() {
    static const std::unique_ptr<compute::Backend> b = compute::makeOpenClBackend(true);
    return b.get();
}

compute::Backend* gpuStagesCpu() {
    static const std::unique_ptr<compute::Backend> b = compute::makeCpuBackend();
    return b.get();
}

const engine::ImageF32& gpuStagesImage() {
    static const engine::ImageF32 img = arl_bench::photoLikeImage(kGpuStagesW, kGpuStagesH, {});
    return img;
}

// Installs the backend for one benchmark: everything offloads on the GPU one.
class GpuStagesScope {
public:
    explicit GpuStagesScope(bool gpu) {
        engine::setComputeBackend(gpu ? gpuStagesBackend() : gpuStagesCpu());
        engine::setComputeMinCost(gpu ? 0.0 : 5e7);
        compute::profilGpuReleve(true);
    }
    ~GpuStagesScope() {
        engine::setComputeBackend(nullptr);
        engine::setComputeMinCost(5e7);
    }
};

bool gpuStagesReady(benchmark::State& state, bool gpu) {
    if (gpu && gpuStagesBackend() == nullptr) {
        state.SkipWithError("no OpenCL platform");
        return false;
    }
    state.SetLabel(gpu ? gpuStagesBackend()->name() : "CPU");
    return true;
}

// Kernel and wait milliseconds per iteration from the profile log.
void gpuStagesCounters(benchmark::State& state) {
    if (!compute::profilGpuActif() || state.iterations() == 0) return;
    double kernels = 0.0, waits = 0.0;
    for (const compute::ProfilGpuEnregistrement& e : compute::profilGpuReleve(true)) {
        if (e.ms < 0.0) continue;
        if (!e.etage.empty()) kernels += e.ms;
        else if (e.noyau == "cb_attente_hote") waits += e.ms;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["kernel_ms"] = kernels / n;
    state.counters["wait_ms"] = waits / n;
}

struct GpuStagesPoint {
    const char* name;
    void (*run)(engine::ImageF32&);
};

const engine::DevelopParams& gpuStagesCurves() {
    static const engine::DevelopParams p = [] {
        engine::DevelopParams c;
        c.parametricCurve = {20, 0, -30, 0, 25, 50, 75};
        c.master = {{0, 10}, {128, 150}, {255, 240}};
        c.red = {{0, 0}, {90, 110}, {255, 255}};
        return c;
    }();
    return p;
}

const GpuStagesPoint kGpuStagesPoints[] = {
    {"exposure", [](engine::ImageF32& im) { engine::ops::applyExposure(im, 0.7, false); }},
    {"sigmoid", [](engine::ImageF32& im) { engine::ops::applySigmoid(im, engine::ops::SigmoidSettings{1.8, 0.4}); }},
    {"display_shoulder", [](engine::ImageF32& im) { engine::ops::applyEpauleAffichage(im); }},
    {"curves", [](engine::ImageF32& im) { engine::applyCurves(im, gpuStagesCurves()); }},
    {"display_encoding", [](engine::ImageF32& im) {
         engine::ComputeResidency* r = engine::currentResidency();
         if (r == nullptr || !r->toDisplayStage({4096, engine::tableAffichage()})) engine::linearToDisplay(im);
     }},
};

// args: point stage, backend (0 CPU, 1 OpenCL). One stage on an image that
// stays resident across iterations, flushed each time.
void BM_PointStage24MP(benchmark::State& state) {
    const GpuStagesPoint& stage = kGpuStagesPoints[state.range(0)];
    const bool gpu = state.range(1) == 1;
    if (!gpuStagesReady(state, gpu)) return;
    engine::ImageF32 img = gpuStagesImage();
    GpuStagesScope scope(gpu);
    {
        engine::ComputeResidency r(img.data.data(), img.width, img.height);
        if (gpu && !r.active()) {
            state.SkipWithError("residency refused");
            return;
        }
        stage.run(img);  // warm-up
        r.flush();
        compute::profilGpuReleve(true);
        for (auto _ : state) {
            stage.run(img);
            r.flush();
        }
    }
    gpuStagesCounters(state);
    arl_bench::setMegapixelRate(state, kGpuStagesW, kGpuStagesH);
    state.SetLabel(std::string(stage.name) + " " + (gpu ? gpuStagesBackend()->name() : "CPU"));
}
BENCHMARK(BM_PointStage24MP)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

const engine::DevelopParams& gpuStagesLook() {
    static const engine::DevelopParams p = [] {
        engine::DevelopParams d = gpuStagesCurves();
        d.exposure = 0.6;
        d.contrast = 15;
        d.vibrance = 20;
        d.texture = 10;
        return d;
    }();
    return p;
}

// arg: backend (0 CPU, 1 OpenCL). The render's middle stages on a fresh copy
// of the image each iteration (the copy is not timed).
void BM_MiddleStages24MP(benchmark::State& state) {
    const bool gpu = state.range(0) == 1;
    if (!gpuStagesReady(state, gpu)) return;
    GpuStagesScope scope(gpu);
    const int first = static_cast<int>(engine::Etage::Exposition);
    const int end = static_cast<int>(engine::Etage::TextureClarte) + 1;
    engine::ImageF32 img;
    for (auto _ : state) {
        state.PauseTiming();
        img = gpuStagesImage();
        state.ResumeTiming();
        std::string err;
        engine::ContexteRendu contexte;
        if (!engine::contexteEtages(gpuStagesLook(), engine::PrimairesSortie::Srgb, nullptr, contexte, &err) ||
            !engine::runStages(img, {.contexte = contexte, .firstStage = first, .endStage = end}, &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
    }
    gpuStagesCounters(state);
    arl_bench::setMegapixelRate(state, kGpuStagesW, kGpuStagesH);
}
BENCHMARK(BM_MiddleStages24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What one residency costs on the host besides its kernels: binding the
// image (beginResident), handing it to the device (the first stage), the
// wait that brings it back (flush) and the release (endResident).
void BM_ResidencyOverhead24MP(benchmark::State& state) {
    if (!gpuStagesReady(state, true)) return;
    compute::Backend* b = gpuStagesBackend();
    engine::ImageF32 img = gpuStagesImage();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point z) {
        return std::chrono::duration<double, std::milli>(z - a).count();
    };
    double bind = 0, firstStage = 0, wait = 0, release = 0, device = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        compute::ResidentImage* h = b->beginResident(img.data.data(), img.width, img.height);
        const auto t1 = Clock::now();
        if (h == nullptr) {
            state.SkipWithError("residency refused");
            return;
        }
        // A gain of one: the kernel reads and writes every sample.
        b->exposureStage(h, compute::ExposureStageParams{1.0f, true});
        const auto t2 = Clock::now();
        b->flushResident(h);
        const auto t3 = Clock::now();
        device += b->lastGpuMs();
        b->endResident(h);
        const auto t4 = Clock::now();
        bind += ms(t0, t1);
        firstStage += ms(t1, t2);
        wait += ms(t2, t3);
        release += ms(t3, t4);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bind_ms"] = bind / n;
    state.counters["queue_ms"] = firstStage / n;
    state.counters["wait_ms"] = wait / n;
    state.counters["batch_ms"] = device / n;
    state.counters["release_ms"] = release / n;
    compute::profilGpuReleve(true);
}
BENCHMARK(BM_ResidencyOverhead24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- The box-pass building blocks, device times from the profile log ----

constexpr int kGpuStagesBoxReps = 4;
constexpr int kGpuStagesBoxRadius = 16;

double gpuStagesSum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

bool gpuStagesProfiling(benchmark::State& state) {
    if (!compute::profilGpuActif()) {
        state.SkipWithError("needs ARL_TIMING_GPU=1");
        return false;
    }
    return gpuStagesReady(state, true);
}

// One plane of the photo-like image (its green channel).
const std::vector<float>& gpuStagesPlane() {
    static const std::vector<float> plane = [] {
        const engine::ImageF32& img = gpuStagesImage();
        std::vector<float> p(static_cast<std::size_t>(img.width) * img.height);
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = img.data[3 * i + 1];
        return p;
    }();
    return plane;
}

// Per-kernel mean device times of a run of lists, in the state's counters;
// the iteration time is the device time of one repetition.
class GpuStagesKernelTimes {
public:
    void add(benchmark::State& state, std::initializer_list<std::pair<const char*, const std::vector<double>*>> lists) {
        double round = 0.0;
        for (const auto& [name, list] : lists) {
            Sum& s = sums_[name];
            s.ms += gpuStagesSum(*list);
            s.n += list->size();
            round += gpuStagesSum(*list);
        }
        state.SetIterationTime(round / kGpuStagesBoxReps / 1000.0);
    }
    void report(benchmark::State& state) const {
        for (const auto& [name, s] : sums_)
            if (s.n > 0) state.counters[name + "_ms"] = s.ms / static_cast<double>(s.n);
    }

private:
    struct Sum {
        double ms = 0.0;
        std::size_t n = 0;
    };
    std::map<std::string, Sum> sums_;
};

// arg: mode (0 there and back, 1 whole horizontal pass, 2 there, 3 back).
void BM_TranspositionGpu24MP(benchmark::State& state) {
    if (!gpuStagesProfiling(state)) return;
    const auto mode = static_cast<compute::BancTransposition>(state.range(0));
    GpuStagesKernelTimes times;
    for (auto _ : state) {
        const compute::BancTranspositionResultat r =
            compute::bancTranspositionGpu(kGpuStagesW, kGpuStagesH, kGpuStagesBoxReps, mode, kGpuStagesBoxRadius);
        if (!r.ok) {
            state.SkipWithError("bench failed");
            return;
        }
        times.add(state, {{"T_aller", &r.aller}, {"T_retour", &r.retour}, {"boxVSlideT", &r.passesV}});
    }
    times.report(state);
    arl_bench::setMegapixelRate(state, kGpuStagesW, kGpuStagesH);
}
BENCHMARK(BM_TranspositionGpu24MP)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// arg: segments down the transposed plane. One plane's horizontal pass.
void BM_PassHGpu24MP(benchmark::State& state) {
    if (!gpuStagesProfiling(state)) return;
    const std::vector<float>& in = gpuStagesPlane();
    std::vector<float> out(in.size());
    GpuStagesKernelTimes times;
    for (auto _ : state) {
        const compute::BancPasseHResultat r =
            compute::bancPasseHGpu(in.data(), out.data(), kGpuStagesW, kGpuStagesH, kGpuStagesBoxRadius,
                                   static_cast<int>(state.range(0)), kGpuStagesBoxReps);
        if (!r.ok) {
            state.SkipWithError("bench failed");
            return;
        }
        times.add(state, {{"transpose", &r.transpositions}, {"boxVSlideT", &r.passesV}});
    }
    times.report(state);
    arl_bench::setMegapixelRate(state, kGpuStagesW, kGpuStagesH);
}
BENCHMARK(BM_PassHGpu24MP)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// arg: segments per column. One plane's vertical pass.
void BM_PassVGpu24MP(benchmark::State& state) {
    if (!gpuStagesProfiling(state)) return;
    const std::vector<float>& in = gpuStagesPlane();
    std::vector<float> out(in.size());
    GpuStagesKernelTimes times;
    for (auto _ : state) {
        const compute::BancPasseVResultat r =
            compute::bancPasseVGpu(in.data(), out.data(), kGpuStagesW, kGpuStagesH, kGpuStagesBoxRadius,
                                   kGpuStagesBoxReps, static_cast<int>(state.range(0)));
        if (!r.ok) {
            state.SkipWithError("bench failed");
            return;
        }
        times.add(state, {{"boxVSlideDroit", &r.passesV}});
    }
    times.report(state);
    arl_bench::setMegapixelRate(state, kGpuStagesW, kGpuStagesH);
}
BENCHMARK(BM_PassVGpu24MP)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_gpu_stages
