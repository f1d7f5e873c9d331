// Building the camera-rendering colour tables once per prepared text: the
// residual Lab field and an 84-term exports polynomial with the ray limiter.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/ops/camera/camera_rendering_tables.h"

namespace banc_camera_tables {

namespace {

using nlohmann::json;

json champBench() {
    json delta = json::array();
    // 1521 is 9 × 13 × 13, one triple for each node of the shape below, so the loop bound and the
    // shape must change together. The remainders keep the values small and repeatable: i = 8 gives
    // {-1.0, 0.4, 0.3}.
    for (int i = 0; i < 1521; ++i) delta.push_back({(i % 7) * 0.5 - 1.5, (i % 5) * 0.4 - 0.8, (i % 3) * 0.3 - 0.3});
    return json{{"format", "ardelune-exports-residuel-lab-v1"}, {"model", "X"}, {"shape", {9, 13, 13}},
                {"origin", {0, -96, -96}}, {"step", {12.5, 16, 16}}, {"delta", delta}};
}

json polynomeBench(bool continuation) {
    json powers = json::array(), weights = json::array();
    // Exponents summing to at most 6 give 84 terms. Each pass appends to both arrays, which keeps
    // powers and weights paired by index.
    for (int p = 0; p <= 6; ++p)
        for (int q = 0; p + q <= 6; ++q)
            for (int r = 0; p + q + r <= 6; ++r) {
                powers.push_back({p, q, r});
                // For p = 2, q = 1, r = 0 this is 0.02 × (11 % 9 - 4) / 4 = -0.01.
                const double base = (p + q + r == 1) ? 0.9 : 0.02 * ((p * 3 + q * 5 + r * 7) % 9 - 4) / (1 + p + q + r);
                weights.push_back({p == 1 && q == 0 && r == 0 ? 0.9 : base, q == 1 && p == 0 && r == 0 ? 0.9 : base,
                                   r == 1 && p == 0 && q == 0 ? 0.9 : base});
            }
    return json{{"format", "ardelune-exports-polynome-v1"}, {"powers", powers}, {"weights", weights},
                {"continuationHautesLumieresSaturees", continuation}};
}

void BM_ChampResiduel(benchmark::State& state) {
    // Built ahead of the loop so that only the preparation is timed.
    const json s = champBench();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::ops::preparerChampResiduelExports(s));
}
BENCHMARK(BM_ChampResiduel)->Unit(benchmark::kMillisecond);

void BM_CalibrationExports(benchmark::State& state) {
    // The argument, 0 or 1, becomes the continuation flag in the JSON.
    const json s = polynomeBench(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::ops::preparerCalibrationExports(s, true, true));
}
BENCHMARK(BM_CalibrationExports)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_camera_tables
