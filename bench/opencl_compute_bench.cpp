// The OpenCL backend (any device, PoCL's CPU device included) next to the
// CPU backend: backend creation with its kernel build, and whole renders with
// the middle stages resident. Run pinned, e.g.
//   taskset -c 0-3 build/bench/arl_bench_engine opencl_compute --benchmark_min_time=2
// On a machine with an OpenCL GPU the same command measures the GPU.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "engine/compute/compute_backend.h"
#include "engine/render/render.h"

namespace banc_opencl_compute {

namespace {

using namespace vantorel;

compute::Backend* oclBenchBackend() {
    static const std::unique_ptr<compute::Backend> b = compute::makeOpenClBackend(true);
    return b.get();
}

ImageBuffer oclBenchSource(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(0, 65535);
    for (auto& v : src.pixels) v = static_cast<uint16_t>(dist(rng));
    return src;
}

engine::DevelopParams oclBenchParams() {
    engine::DevelopParams p;
    // A typical edit: tone, colour, curves, detail and presence.
    p.exposure = 0.6;
    p.contrast = 15;
    p.highlights = -30;
    p.shadows = 25;
    p.vibrance = 20;
    p.texture = 10;
    p.clarity = 15;
    p.detail.sharpenAmount = 40;
    p.detail.luminanceNoise = 20;
    p.detail.colorNoise = 25;
    p.master = {{0, 10}, {128, 150}, {255, 240}};
    p.red = {{0, 0}, {90, 110}, {255, 255}};
    return p;
}

// Context, program build (the driver's cache may serve later builds) and kernels.
void BM_OpenClBackendCreation(benchmark::State& state) {
    for (auto _ : state) {
        auto b = compute::makeOpenClBackend(true);
        if (!b) {
            state.SkipWithError("no OpenCL platform");
            return;
        }
        benchmark::DoNotOptimize(b.get());
    }
}
BENCHMARK(BM_OpenClBackendCreation)->Unit(benchmark::kMillisecond)->Iterations(3);

// arg 0: CPU backend; 1: OpenCL. 24 MP by default.
void BM_Render24MP(benchmark::State& state) {
    const bool gpu = state.range(0) == 1;
    if (gpu && oclBenchBackend() == nullptr) {
        state.SkipWithError("no OpenCL platform");
        return;
    }
    static const ImageBuffer src = oclBenchSource(6000, 4000);
    const engine::DevelopParams p = oclBenchParams();
    static const std::unique_ptr<compute::Backend> cpu = compute::makeCpuBackend();
    engine::setComputeBackend(gpu ? oclBenchBackend() : cpu.get());
    engine::setComputeMinCost(gpu ? 0.0 : 5e7);
    for (auto _ : state) {
        auto out = engine::render(src, p, nullptr, 0.0f, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        benchmark::DoNotOptimize(out.rgb.data());
    }
    engine::setComputeBackend(nullptr);
    engine::setComputeMinCost(5e7);
    state.SetLabel(gpu ? oclBenchBackend()->name() : "CPU");
}
BENCHMARK(BM_Render24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_opencl_compute
