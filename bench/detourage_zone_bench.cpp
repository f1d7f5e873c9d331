// The cut-out's matte work on a 2048 x 1365 matte: restriction to a
// designated zone (summed-area box, any radius) and the boundary raster.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/vue/reglages_analyse.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/tools/detourage/tache_detourage.h"

namespace banc_detourage_zone {

namespace {

using namespace vantorel;

ai::PlanF32 matte() {
    ai::PlanF32 p{2048, 1365, 1, std::vector<float>(std::size_t(2048) * 1365)};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = 500 - std::hypot(x - 1024.0, y - 682.0);
            p.data[std::size_t(y) * p.width + x] = float(std::clamp(0.5 + d / 8, 0.0, 1.0));
        }
    return p;
}

void BM_MatteDansLaZone(benchmark::State& state) {
    const ai::PlanF32 m = matte();
    engine::ops::RasterMaskData z;
    z.width = 512, z.height = 341;
    z.weights.assign(std::size_t(512) * 341, 0);
    for (int y = 60; y < 280; ++y)
        for (int x = 120; x < 400; ++x) z.weights[std::size_t(y) * 512 + x] = 255;
    for (auto _ : state) {
        ai::PlanF32 r = matteDansLaZone(m, z);
        benchmark::DoNotOptimize(r.data.data());
    }
}
BENCHMARK(BM_MatteDansLaZone)->Unit(benchmark::kMillisecond);

void BM_DelimitationPlanMasque(benchmark::State& state) {
    const ai::PlanF32 m = matte();
    for (auto _ : state) {
        auto r = delimitationPlanMasque(m);
        benchmark::DoNotOptimize(r.weights.data());
    }
}
BENCHMARK(BM_DelimitationPlanMasque)->Unit(benchmark::kMillisecond);

// The band measure at each work size the boundary raster may try.
void BM_ElargissementBande(benchmark::State& state) {
    const ai::PlanF32 m = matte();
    double b = 0;
    for (auto _ : state) {
        b = engine::ops::rasterMaskElargissementBande(m.data.data(), m.width, m.height, int(state.range(0)), 1.0f / 255.0f);
        benchmark::DoNotOptimize(b);
    }
    state.counters["elargissement"] = b;
}
BENCHMARK(BM_ElargissementBande)->Arg(256)->Arg(384)->Arg(512)->Arg(768)->Arg(1024)->Unit(benchmark::kMillisecond);

// A matting double that answers at once with a centred ellipse.
class DetoureurImmediat : public ai::Detoureur {
public:
    bool detourer(const ai::PlanF32& image, ai::MasqueDetourage* m, const ai::ArretDetourage*, std::atomic<int>*,
                  std::string*) override {
        *m = ai::MasqueDetourage{};
        m->plan = ai::PlanF32{image.width, image.height, 1, std::vector<float>(std::size_t(image.width) * image.height)};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                m->plan.data[std::size_t(y) * image.width + x] =
                    std::hypot((x - image.width / 2.0) / image.width, (y - image.height / 2.0) / image.height) < 0.3;
        m->partSujet = ai::partAuDessusDeMoitie(m->plan);
        return true;
    }
};

// The cut-out task of a 12 MP photo with a model that answers at once: the
// render at 2048 pixels, the matte and its raster mask.
void BM_TacheDetourage12Mp(benchmark::State& state) {
    TacheDetourage t;
    t.detoureur = std::make_shared<DetoureurImmediat>();
    t.base = std::make_shared<ImageBuffer>();
    t.base->width = 4000, t.base->height = 3000;
    t.base->pixels.resize(std::size_t(4000) * 3000 * 3);
    for (std::size_t i = 0; i < t.base->pixels.size(); ++i) t.base->pixels[i] = uint16_t((i * 40503u) & 0xffff);
    for (auto _ : state) {
        DetourageResult r = executerDetourage(t);
        benchmark::DoNotOptimize(r.masque.weights.data());
    }
}
BENCHMARK(BM_TacheDetourage12Mp)->Unit(benchmark::kMillisecond)->Iterations(5);

// The cut-out's render alone: a 24 MP base reduced to 2048 pixels and
// developed with the analysis settings.
void BM_RenduDetourage2048(benchmark::State& state) {
    ImageBuffer base;
    base.width = 6000, base.height = 4000;
    base.pixels.resize(std::size_t(6000) * 4000 * 3);
    for (std::size_t i = 0; i < base.pixels.size(); ++i) base.pixels[i] = uint16_t((i * 40503u) & 0xffff);
    engine::DevelopParams p;
    p.exposure = 0.4;
    p.geometry.angleDeg = 3;
    const engine::DevelopParams analyse = ai::vue::reglagesPourAnalyse(p);
    for (auto _ : state) {
        const ImageBuffer reduite = engine::makeDragPreviewBase(base, 2048);
        const auto rendu =
            engine::render(reduite, analyse, nullptr, 100, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
        benchmark::DoNotOptimize(rendu.rgb.data());
    }
}
BENCHMARK(BM_RenduDetourage2048)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_detourage_zone
