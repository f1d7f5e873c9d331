// The AI masks of the develop view: one depth plane cut from a 1024 x 683
// map, a memory-pressure poll of the kernel's files and its parse, the
// stored raster of a 1024 x 683 class mask, and the 1024-px picture the
// click selection encodes (the photo developed in the mask frame).
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <cmath>
#include <vector>

#include "ai/masques_semantiques.h"
#include "engine/model/image_buffer.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/pression_memoire.h"

namespace banc_masques_ia {

namespace {

std::vector<float> carte(int w, int h) {
    std::vector<float> v(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[std::size_t(y) * w + x] = float((x * 37 + y * 11) % 1000) / 999.f;
    return v;
}

void PlanDeProfondeur(benchmark::State& state) {
    const std::vector<float> v = carte(1024, 683);
    for (auto _ : state) {
        auto r = vantorel::rasterPlanProfondeur(v.data(), 1024, 683, int(state.range(0)));
        benchmark::DoNotOptimize(r.weights.data());
    }
}
BENCHMARK(PlanDeProfondeur)->Arg(1)->Unit(benchmark::kMillisecond);

void SondePressionMemoire(benchmark::State& state) {
    vantorel::SourcePressionMemoire source;
    for (auto _ : state) source.sonder();
    benchmark::DoNotOptimize(source.niveau());
}
BENCHMARK(SondePressionMemoire)->Unit(benchmark::kMicrosecond);

void DelimitationClasse(benchmark::State& state) {
    vantorel::ai::MasqueSemantique m;
    m.present = true;
    m.masque = {1024, 683, 1, std::vector<float>(1024 * 683)};
    for (int y = 0; y < 683; ++y)
        for (int x = 0; x < 1024; ++x)
            m.masque.data[std::size_t(y) * 1024 + x] = std::clamp(float(400 + 80 * std::sin(x / 60.0) - y) / 6.f + 0.5f, 0.f, 1.f);
    for (auto _ : state) {
        auto r = vantorel::delimitationMasqueSemantique(m);
        benchmark::DoNotOptimize(r.weights.data());
    }
}
BENCHMARK(DelimitationClasse)->Unit(benchmark::kMillisecond);

void ImageDeSelection(benchmark::State& state) {
    // A 24 MP base as the render scheduler keeps it (linear light).
    vantorel::ImageBuffer base;
    base.width = 6000, base.height = 4000;
    base.pixels.resize(std::size_t(base.width) * base.height * 3);
    for (std::size_t i = 0; i < base.pixels.size(); ++i) base.pixels[i] = uint16_t((i * 2654435761u) >> 20);
    vantorel::engine::DevelopParams p;
    p.exposure = 0.3;
    p.geometry.quarterTurns = 1;
    for (auto _ : state) {
        auto plan = vantorel::planAnalyseMasques(base, p, 100, 1024, true);
        benchmark::DoNotOptimize(plan.data.data());
    }
}
BENCHMARK(ImageDeSelection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "masques_ia"); }

}  // namespace banc_masques_ia
