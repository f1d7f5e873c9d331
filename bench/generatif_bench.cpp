// The generative fill's own work around the models, with the build's fill
// graphs (tests/data/onnx/generatif_*.onnx):
// - BM_PasGeneratif: a 20-step tile fill; surcout_pas_ms is the loop's time
//   per step outside the denoiser's runs (building the batch, guidance,
//   the DDIM update, the finite check);
// - BM_Lanczos/512 and /1024: 3-channel Lanczos-3 from 512 to 1024 pixels
//   and back, beside OpenCV's cv::resize INTER_LANCZOS4 (the peer) when it
//   is found.
// Run pinned: taskset -c 0,1 build/bench/arl_bench_ai generatif

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "ai/runtime/outil_generatif.h"
#include "tests/support/chemin_construction.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace banc_generatif {

namespace {

using namespace vantorel;

const std::string kGraphes = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX);

ai::PlanF32 plan(int cote, int canaux) {
    ai::PlanF32 p{cote, cote, canaux, std::vector<float>(std::size_t(cote) * cote * canaux)};
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 2654435761u) % 1000) / 1000.0f;
    return p;
}

void BM_PasGeneratif(benchmark::State& state) {
    const ai::CheminsGeneratif c{kGraphes + "/generatif_encodeur.onnx", kGraphes + "/generatif_denoiseur.onnx",
                                 kGraphes + "/generatif_decodeur.onnx"};
    ai::ParametresGeneratif p;
    p.cpuSeulement = true;
    const ai::PlanF32 pave = plan(512, 3);
    ai::PlanF32 masque{512, 512, 1, std::vector<float>(512 * 512, 0.0f)};
    for (int y = 150; y < 350; ++y)
        for (int x = 100; x < 400; ++x) masque.data[std::size_t(y) * 512 + x] = 1.0f;
    ai::PlanF32 sortie;
    std::string e;
    double hors = 0, denoiseur = 0;
    int pas = 0;
    for (auto _ : state) {
        ai::RelevePhasesGeneratif r;
        if (!ai::remplirPaveAvecModeles(c, p, pave, masque, &sortie, &e, nullptr, &r)) {
            state.SkipWithError(e.c_str());
            return;
        }
        double runs = 0;
        for (double ms : r.msParPas) runs += ms;
        hors += r.debruitage * 1000.0 - runs;
        denoiseur += runs;
        pas += r.pasExecutes;
    }
    state.counters["surcout_pas_ms"] = hors / pas;
    state.counters["denoiseur_pas_ms"] = denoiseur / pas;
}
BENCHMARK(BM_PasGeneratif)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Lanczos(benchmark::State& state) {
    const int de = int(state.range(0)), vers = de == 512 ? 1024 : 512;
    const ai::PlanF32 source = plan(de, 3);
    ai::PlanF32 dest;
    for (auto _ : state) {
        ai::reechantillonnerLanczos(source, vers, vers, &dest);
        benchmark::DoNotOptimize(dest.data.data());
    }
}
BENCHMARK(BM_Lanczos)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

#ifdef ARL_BENCH_OPENCV
void BM_LanczosOpenCv(benchmark::State& state) {
    const int de = int(state.range(0)), vers = de == 512 ? 1024 : 512;
    ai::PlanF32 source = plan(de, 3);
    const cv::Mat s(de, de, CV_32FC3, source.data.data());
    cv::Mat d;
    for (auto _ : state) {
        cv::resize(s, d, cv::Size(vers, vers), 0, 0, cv::INTER_LANCZOS4);
        benchmark::DoNotOptimize(d.data);
    }
}
BENCHMARK(BM_LanczosOpenCv)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_generatif
