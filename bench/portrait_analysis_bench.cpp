// Portrait analysis of a 1500 x 1500 preview with one or two hand-made
// faces: region masks, stored masks and blemish detection (no model runs).

#include <benchmark/benchmark.h>

#include "ai/face_regions.h"
#include "engine/ops/retouch/portrait_analysis.h"
#include "tests/support/visage_synthetique.h"

namespace banc_portrait_analysis {

namespace {

using namespace vantorel;

ai::PlanF32 imagePeauBanc(int w, int h) {
    ai::PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < p.data.size(); i += 3) {
        // The product is cut to its low 32 bits and the shift keeps the top ten of those, so g
        // runs from 0 to 1023 and grain from -0.002 to just under 0.002. No random state is
        // involved: each call gives the same picture, with the same grain on the three channels of
        // a pixel.
        const uint32_t g = uint32_t(i * 2654435761u) >> 22;
        const float grain = 0.004f * (float(g) / 1024.f - 0.5f);
        p.data[i] = 0.8f + grain, p.data[i + 1] = 0.6f + grain, p.data[i + 2] = 0.5f + grain;
    }
    return p;
}

std::vector<ai::Visage> visagesBanc(int n) {
    std::vector<ai::Visage> v;
    for (int i = 0; i < n; ++i) {
        tests::FormeVisage f;
        // Two faces are centred at x = 400 and 1100 with half width 280, so they span 120 to 680
        // and 820 to 1380 without touching. A third would be centred at 1800, outside the 1500 px
        // picture.
        f.cx = n == 1 ? 750.f : 400.f + 700.f * float(i);
        f.cy = 800;
        f.demiLargeur = n == 1 ? 420 : 280;
        f.demiHauteur = n == 1 ? 560 : 380;
        v.push_back(tests::visageSynthetique(f));
    }
    return v;
}

void BM_RegionsPortrait(benchmark::State& state) {
    const ai::PlanF32 image = imagePeauBanc(1500, 1500);
    const std::vector<ai::Visage> faces = visagesBanc(int(state.range(0)));
    for (auto _ : state) {
        // Fresh settings on each pass, so no run starts from the previous one's result.
        engine::PortraitSettings p;
        const bool ok = engine::ops::regionsPortrait(image, faces, nullptr, &p, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_RegionsPortrait)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MasqueDeRegionOvale(benchmark::State& state) {
    const std::vector<ai::Visage> faces = visagesBanc(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(ai::masqueDeRegion(faces[0], ai::RegionVisage::OvaleVisage, 1500, 1500));
}
BENCHMARK(BM_MasqueDeRegionOvale)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

}  // namespace banc_portrait_analysis
