// Reduction of a half-size RAW base to the rungs of the gesture ladder, as a
// gesture's first step at a new rung makes it: fresh process memory each
// time, the row pool's two participants.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/render/gesture_preview.h"

namespace vantorel::banc_reduction_geste {
namespace {

ImageBuffer baseDemiTaille() {
    ImageBuffer b;
    b.width = 3000;
    b.height = 2000;
    b.channels = 3;
    b.colorState = ImageBuffer::LinearRec2020;
    b.pixels.resize(std::size_t(b.width) * b.height * 3);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = uint16_t((i * 7919 + (i / 13) * 31) % 65536);
    return b;
}

void BM_ReductionVersUnEchelon(benchmark::State& state) {
    static const ImageBuffer base = baseDemiTaille();
    for (auto _ : state) {
        ImageBuffer r = engine::reduireAuGrandCote(base, int(state.range(0)));
        benchmark::DoNotOptimize(r.pixels.data());
    }
}

BENCHMARK(BM_ReductionVersUnEchelon)->Arg(1961)->Arg(1440)->Arg(1080)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::banc_reduction_geste

BENCHMARK_MAIN();
