// The motion deblur's road over 1500 x 1000 with the build's NAFNet-shaped
// graph (tests/data/onnx/deflou_nafnet.onnx), on the graph and parameters
// the runner serves here (the installed graph on the processor):
// - BM_DeflouTuile: restaurerAvecModele as executerDeflou calls it, with its
//   phases: inference_s (the summed session runs) and surcout_pct (what the
//   rest of the run, loading excluded, adds to them), with the cutting,
//   blending, input and output conversions in milliseconds per run;
// - BM_DeflouExecuteur: the whole runner call, counters included.
// Run pinned: taskset -c 0,1 build/bench/arl_bench_ai deflou

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <string>

#include "ai/runtime/outil_deflou.h"
#include "ai/runtime/restauration.h"
#include "tests/support/chemin_construction.h"

namespace banc_deflou {

namespace {

using namespace vantorel;

const std::string kGraphe = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX) + "/deflou_nafnet.onnx";

ai::PlanF32 image() {
    ai::PlanF32 p{1500, 1000, 3, std::vector<float>(1500 * 1000 * 3)};
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1500; ++x)
            for (int c = 0; c < 3; ++c)
                p.data[(std::size_t(y) * 1500 + x) * 3 + c] =
                    0.5f + 0.3f * std::sin(0.02f * float(x + 5 * c)) * std::cos(0.013f * float(y));
    return p;
}

void BM_DeflouTuile(benchmark::State& state) {
    ::setenv("ARL_MODELE_DEFLOU", kGraphe.c_str(), 1);
    const ai::ModelStore store("");
    ai::ParametresRestauration p;
    const std::string servi = ai::cheminModeleDeflouServi(store, &p);
    const ai::PlanF32 source = image();
    ai::PlanF32 sortie;
    std::string e;
    ai::RelevePhasesRestauration chaud;
    if (!ai::restaurerAvecModele(servi, p, source, &sortie, &e, nullptr, &chaud)) {
        state.SkipWithError(e.c_str());
        return;
    }
    double inference = 0, surcout = 0, decoupe = 0, assemblage = 0, entree = 0, sortieT = 0;
    for (auto _ : state) {
        ai::RelevePhasesRestauration r;
        const auto t = std::chrono::steady_clock::now();
        ai::restaurerAvecModele(servi, p, source, &sortie, &e, nullptr, &r);
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        inference += r.inference;
        surcout += total - r.chargement - r.inference;
        decoupe += r.decoupe;
        assemblage += r.assemblage;
        entree += r.preparationEntree;
        sortieT += r.conversionSortie;
        state.counters["tuiles"] = r.tuiles;
    }
    state.counters["inference_s"] = inference / double(state.iterations());
    state.counters["surcout_pct"] = 100.0 * surcout / inference;
    const double n = 1000.0 / double(state.iterations());
    state.counters["decoupe_ms"] = decoupe * n;
    state.counters["assemblage_ms"] = assemblage * n;
    state.counters["entree_ms"] = entree * n;
    state.counters["sortie_ms"] = sortieT * n;
}
BENCHMARK(BM_DeflouTuile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeflouExecuteur(benchmark::State& state) {
    ::setenv("ARL_MODELE_DEFLOU", kGraphe.c_str(), 1);
    const ai::ModelStore store("");
    const ai::PlanF32 source = image();
    ai::PlanF32 sortie;
    std::string e;
    for (auto _ : state)
        if (!ai::executerDeflou(store, source, &sortie, &e, nullptr)) state.SkipWithError(e.c_str());
}
BENCHMARK(BM_DeflouExecuteur)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_deflou
