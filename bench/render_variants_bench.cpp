// The render's variants: a cached render resumed at the grain stage next to
// its full render, gesture previews and their reductions, zoom tiles, the
// HDR render next to the plain one, and the neural stages' input hashing.
// The argument is the row pool's participant count (caller + workers); pin
// the process (taskset -c 0,1) to match it to cores.

#include <benchmark/benchmark.h>

#include "engine/compute/row_pool.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"
#include "engine/render/render_hdr.h"
#include "engine/render/zoom_tiles.h"

namespace banc_render_variants {

namespace {

using namespace vantorel;
using namespace vantorel::engine;

ImageBuffer variantesSource(int w, int h) {
    ImageBuffer b;
    b.width = w;
    b.height = h;
    b.pixels.resize(std::size_t(w) * h * 3);
    // A diagonal ramp, offset by 4001 per channel, plus a fine texture from x * y. Values run from
    // 3000 to at most 49999 + 3000 + 1023 = 54022, so the cast never wraps. At x = 10, y = 20, c =
    // 1: 370 + 220 + 4001 = 4591, plus 3000, plus 200, gives 7791.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                b.pixels[(std::size_t(y) * w + x) * 3 + c] =
                    uint16_t(((x * 37 + y * 11 + c * 4001) % 50000) + 3000 + ((x * y) & 1023));
    return b;
}

// Built once, on the first call. Benchmarks that call it ahead of their loop do so to keep this
// construction out of the timing.
const ImageBuffer& variantes24() {
    static const ImageBuffer s = variantesSource(6000, 4000);
    return s;
}
// About 4.4 MP, against 24 MP for the large source.
const ImageBuffer& variantesApercu() {
    static const ImageBuffer s = variantesSource(2560, 1707);
    return s;
}

// Typical settings of an edit.
DevelopParams variantesReglages(int rv = 11) {
    DevelopParams p;
    // 11 unless the caller says otherwise; the two tile benchmarks pass 7.
    p.renderVersion = rv;
    p.exposure = 0.4;
    p.contrast = 15;
    p.highlights = -40;
    p.shadows = 30;
    p.whites = 5;
    p.blacks = -5;
    p.vibrance = 15;
    p.hsl[2].sat = 10;
    // The ends stay at 0 and 255 while the middle goes from 128 to 140, so the curve is not the
    // identity.
    p.master = {{0, 0}, {128, 140}, {255, 255}};
    p.grain.amount = 10;
    return p;
}

// Takes the participant count from the argument, less one for the caller. It does not build a
// source image. The scope is declared after the pool so that it is released first.
struct VariantesPool {
    explicit VariantesPool(benchmark::State& state) : pool(int(state.range(0)) - 1), scope(pool) {}
    RowPool pool;
    ScopedRowPool scope;
};

void BM_RenderPreviewFull(benchmark::State& state) {
    VariantesPool pool(state);
    const DevelopParams p = variantesReglages();
    for (auto _ : state)
        benchmark::DoNotOptimize(render(variantesApercu(), p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr));
}

void BM_RenderCachedResumedAtGrain(benchmark::State& state) {
    VariantesPool pool(state);
    DevelopParams p = variantesReglages();
    RenderCache cache;
    // Fills the cache before timing, with the same source, key and settings as the loop except for
    // the grain.
    renderCached(variantesApercu(), p, cache, 1, nullptr, 0, nullptr, nullptr);
    int i = 0;
    for (auto _ : state) {
        // Alternates 11, 10, 11 and so on. The priming call used 10, so each pass differs from the
        // one before it in the grain amount and in nothing else, which leaves the earlier stages
        // reusable.
        p.grain.amount = 10 + (++i % 2);
        benchmark::DoNotOptimize(renderCached(variantesApercu(), p, cache, 1, nullptr, 0, nullptr, nullptr));
    }
    // A raw total over the whole run, priming call included. It grows with the iteration count and
    // is not a rate.
    state.counters["hits"] = double(cache.succes);
}

void BM_GesturePreview1920(benchmark::State& state) {
    VariantesPool pool(state);
    // The reduction and the drag settings are prepared once, so the loop times the render of the
    // reduced base and not the making of it.
    const ImageBuffer base = reduireAuGrandCote(variantes24(), 1920);
    const DevelopParams p = dragPreviewParams(variantesReglages());
    for (auto _ : state)
        benchmark::DoNotOptimize(render(base, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr));
}

void BM_DownscaleHalf24MP(benchmark::State& state) {
    VariantesPool pool(state);
    // The result is ignored: this call builds the source before the clock starts.
    variantes24();
    for (auto _ : state) benchmark::DoNotOptimize(downscaleHalf(variantes24()));
}

void BM_ReduireAuGrandCote1000(benchmark::State& state) {
    VariantesPool pool(state);
    variantes24();
    for (auto _ : state) benchmark::DoNotOptimize(reduireAuGrandCote(variantes24(), 1000));
}

void BM_ContexteTuile24MP(benchmark::State& state) {
    VariantesPool pool(state);
    const DevelopParams p = variantesReglages(7);
    for (auto _ : state) {
        // A new cache for each pass, so the context is computed again instead of being found from
        // the previous pass.
        CacheContexteTuile cache;
        benchmark::DoNotOptimize(contexteTuile(variantes24(), p, 0, 1, cache, nullptr));
    }
}

void BM_Tile1024WithCachedContext(benchmark::State& state) {
    VariantesPool pool(state);
    const DevelopParams p = variantesReglages(7);
    CacheContexteTuile ctxCache;
    // Computed once from the whole image and reused by every pass; its cost belongs to
    // BM_ContexteTuile24MP.
    const ContexteTuile ctx = contexteTuile(variantes24(), p, 0, 1, ctxCache, nullptr);
    // The crop spans x from 2000 to 3024 and y from 1500 to 2524, well inside the 6000 x 4000
    // source.
    const ImageBuffer tile = cropBuffer(variantes24(), 2000, 1500, 1024, 1024);
    for (auto _ : state) {
        // Starts empty on each pass, so the tile's own stages are rendered in full while ctx is
        // reused.
        RenderCache cache;
        benchmark::DoNotOptimize(renderTuile(tile, p, ctx, cache, 1, nullptr, 0, nullptr, nullptr));
    }
}

void BM_Render24MP(benchmark::State& state) {
    VariantesPool pool(state);
    const DevelopParams p = variantesReglages();
    variantes24();
    for (auto _ : state)
        benchmark::DoNotOptimize(render(variantes24(), p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr));
}

// Same source, settings and pool size as BM_Render24MP, so the two times can be compared directly.
// Keep them in step when changing either one.
void BM_RenderHdr24MP(benchmark::State& state) {
    VariantesPool pool(state);
    const DevelopParams p = variantesReglages();
    variantes24();
    for (auto _ : state)
        benchmark::DoNotOptimize(renderHdr(variantes24(), p, 2, nullptr, 0, PrimairesSortie::Srgb, false));
}

// Installs no pool and is registered without an argument, so state.range(0) must not be read here.
// The float conversion is done before the loop and left out of the timing.
void BM_NeuralInputHash24MP(benchmark::State& state) {
    ImageF32 img = toFloat(variantes24(), DevelopParams{});
    for (auto _ : state) benchmark::DoNotOptimize(ops::empreintesNeurales(img));
}

}  // namespace

// Arg(2) means the caller plus one worker. Wall time is needed to count the worker's share.
BENCHMARK(BM_RenderPreviewFull)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCachedResumedAtGrain)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GesturePreview1920)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownscaleHalf24MP)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduireAuGrandCote1000)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ContexteTuile24MP)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tile1024WithCachedContext)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render24MP)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderHdr24MP)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NeuralInputHash24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

}  // namespace banc_render_variants
