// The masks drawn from a landscape analysis at its 1024-pixel size: the
// people mask of two instances, and the guided refinement at full strength.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/masques_semantiques.h"

namespace banc_ai_masques {

namespace {

using namespace vantorel::ai;

// A 1024 x 683 analysis on a 256 x 171 grid: sky, vegetation, two people.
AnalyseSemantique analyse() {
    AnalyseSemantique a;
    a.largeur = 1024, a.hauteur = 683, a.largeurMasques = 256, a.hauteurMasques = 171;
    const std::size_t n = std::size_t(256) * 171;
    for (auto& p : a.probabilites) p.assign(n, 0.0f);
    const int cats[] = {187, 184, 1, 1};
    for (int i = 0; i < 4; ++i) {
        std::vector<float> l(n);
        for (int y = 0; y < 171; ++y)
            for (int x = 0; x < 256; ++x) {
                const double d = i == 0 ? 60 - y : i == 1 ? y - 120 : 30 - std::hypot(x - (i == 2 ? 80 : 170), y - 100);
                l[std::size_t(y) * 256 + x] = float(std::clamp(d, -12.0, 12.0));
            }
        a.instances.push_back({cats[i], 0.9f + 0.02f * i});
        a.logitsInstances.push_back(std::move(l));
    }
    return a;
}

void BM_MasqueDeCategoriesPersonnes(benchmark::State& state) {
    const AnalyseSemantique a = analyse();
    MasqueSemantique m;
    for (auto _ : state) {
        masqueDeCategories(a, {1}, &m, {});
        benchmark::DoNotOptimize(m.masque.data.data());
    }
}
BENCHMARK(BM_MasqueDeCategoriesPersonnes)->Unit(benchmark::kMillisecond);

void BM_AffinerMasqueSemantique100(benchmark::State& state) {
    const AnalyseSemantique a = analyse();
    MasqueSemantique m;
    masqueDeCategories(a, {1}, &m, {});
    PlanF32 image{1024, 683, 3, std::vector<float>(std::size_t(1024) * 683 * 3)};
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = float((i * 2654435761u) % 1000) / 1000.0f;
    for (auto _ : state) {
        PlanF32 copie = m.masque;
        affinerMasqueSemantique(image, &copie, 100, nullptr);
        benchmark::DoNotOptimize(copie.data.data());
    }
}
BENCHMARK(BM_AffinerMasqueSemantique100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_ai_masques
