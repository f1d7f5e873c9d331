// Depth estimation around the graph, inference excluded:
// - normaliserDisparite at the input size of a 4:3 photo, 686 x 518;
// - estimer end to end on the fixture graphs (a 1024 x 768 photo), with the
//   session run reported apart: session_ms, and hors_session_pct, the share
//   of the call that is ours (the ramp graph does almost nothing; the slow
//   one runs a 2 s chain of products).
// Run pinned: taskset -c 2,3 build/bench/arl_bench_ai profondeur_onnx

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "ai/empreintes.h"
#include "ai/estimateur_profondeur.h"
#include "ai/model_catalogue.h"
#include "tests/support/chemin_construction.h"

namespace banc_profondeur_onnx {

namespace {

using namespace vantorel;

void BM_NormaliserDisparite(benchmark::State& state) {
    constexpr int w = 686, h = 518;
    std::vector<float> d(std::size_t(w) * h);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = float((i * 2654435761u) % 100000) / 1000.0f;
    ai::MesureProfondeur m;
    for (auto _ : state) {
        ai::CarteProfondeur c = ai::normaliserDisparite(d.data(), w, h, &m);
        benchmark::DoNotOptimize(c.valeurs.data());
    }
}
BENCHMARK(BM_NormaliserDisparite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EstimerFixture(benchmark::State& state, const char* nom) {
    const std::string chemin = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX) + "/" + nom;
    ai::poserEmpreintesDeReference({{"depth_anything_v2_small.onnx", ai::sha256DuFichier(chemin)}});
    std::string erreur;
    auto estimateur = ai::EstimateurProfondeur::creerDepuisFichier(chemin, &erreur);
    if (!estimateur) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    ai::PlanF32 p{1024, 768, 3, std::vector<float>(1024 * 768 * 3)};
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float(i % 1024) / 1023.0f;
    ai::CarteProfondeur carte;
    ai::MesureProfondeur mesure;
    double session = 0, total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!estimateur->estimer(p, &carte, &mesure, nullptr, nullptr, &erreur)) state.SkipWithError(erreur.c_str());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        session += mesure.dureeMs;
    }
    state.counters["session_ms"] = session / double(state.iterations());
    state.counters["hors_session_ms"] = (total - session) / double(state.iterations());
    state.counters["hors_session_pct"] = total > 0 ? 100.0 * (total - session) / total : 0.0;
}
BENCHMARK_CAPTURE(BM_EstimerFixture, rampe, "profondeur_rampe.onnx")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_EstimerFixture, lente, "profondeur_lente.onnx")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_profondeur_onnx
