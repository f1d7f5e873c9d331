// The film-base estimate of a negative on a 6000 x 4000 16-bit image, as the
// negative mode switch runs it on the photo's base image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/ops/tone_color/negative_film.h"

namespace banc_base_film {

namespace {

void BM_EstimationBaseFilm(benchmark::State& state) {
    const int w = 6000, h = 4000;
    std::vector<std::uint16_t> px(std::size_t(w) * h * 3);
    std::uint32_t graine = 12345;
    for (auto& v : px) v = std::uint16_t((graine = graine * 1664525u + 1013904223u) >> 16);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::engine::ops::estimerBaseFilm(w, h, px.data()));
}

}  // namespace

BENCHMARK(BM_EstimationBaseFilm)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

}  // namespace banc_base_film
