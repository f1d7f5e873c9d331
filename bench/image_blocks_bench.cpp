// A 24 MP working image taken and released in a loop: its block reused from
// the cache of freed blocks (cleared, or as left for a copy's target),
// against a fresh mapping each time (cache capped at 0), with the pages
// written once as a stage would. The argument is the row pool's participant
// count. Pin the cores on a shared machine:
//   taskset -c 0,1 build/bench/arl_bench_engine image_blocks

#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/compute/block_cache.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"

namespace banc_image_blocks {

namespace {

using namespace vantorel::engine;

void ecrire(ImageF32& im) {
    parallelForRows(im.height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* r = im.row(y);
            for (int x = 0; x < im.width * 3; ++x) r[x] = 0.5f;
        }
    });
}

template <bool Zeros>
void mesurer(benchmark::State& state, std::size_t plafond) {
    RowPool pool(int(state.range(0)) - 1);
    const ScopedRowPool portee(pool);
    plafonnerBlocsGardes(plafond);
    for (auto _ : state) {
        ImageF32 im = Zeros ? ImageF32(6000, 4000) : ImageF32::sansZeros(6000, 4000);
        ecrire(im);
        benchmark::DoNotOptimize(im.data.data());
    }
    plafonnerBlocsGardes(std::size_t{1} << 30);
}

void BM_ImageReprise(benchmark::State& state) { mesurer<true>(state, std::size_t{1} << 30); }
void BM_ImageRepriseSansZeros(benchmark::State& state) { mesurer<false>(state, std::size_t{1} << 30); }
void BM_ImageNeuve(benchmark::State& state) { mesurer<true>(state, 0); }

BENCHMARK(BM_ImageReprise)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageRepriseSansZeros)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageNeuve)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_image_blocks
