// Landscape analysis around the graph, inference excluded:
// - reduireAuGrandCote of a 6000 x 4000 RGB plane to a long side of 1024,
//   beside cv::resize INTER_AREA on the same plane (OpenCV on one thread and
//   on its default threads) when OpenCV is found, and the floor of one read
//   of the plane;
// - the analysis built from the outputs of 100 queries, all kept, on a
//   256 x 192 mask grid;
// - analyser end to end on the fixture graphs (a 1024 x 683 photo), with
//   the session run reported apart: session_ms, and hors_session_pct, the
//   share of the call that is ours (the three-query graph does almost
//   nothing; the slow one runs a 2 s chain of products).
// Run pinned: taskset -c 2,3 build/bench/arl_bench_ai paysage_onnx

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/analyse_paysage.h"
#include "ai/segmenteur_semantique.h"
#include "tests/support/chemin_construction.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace banc_paysage_onnx {

namespace {

using namespace vantorel;

ai::PlanF32 plan(int w, int h) {
    ai::PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 2654435761u) % 1000) / 999.0f;
    return p;
}

const ai::PlanF32& photo24() {
    static const ai::PlanF32 p = plan(6000, 4000);
    return p;
}

void BM_ReduireAuGrandCote(benchmark::State& state) {
    const ai::PlanF32& p = photo24();
    for (auto _ : state) {
        ai::PlanF32 r = ai::reduireAuGrandCote(p, 1024);
        benchmark::DoNotOptimize(r.data.data());
    }
}
BENCHMARK(BM_ReduireAuGrandCote)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: one read of the plane, every value widened and summed in
// double, on as many threads as the reduction uses here.
void BM_LecturePlan(benchmark::State& state) {
    const ai::PlanF32& p = photo24();
    const int fils = int(state.range(0));
    for (auto _ : state) {
        std::vector<double> sommes(static_cast<std::size_t>(fils));
        std::vector<std::thread> t;
        for (int f = 0; f < fils; ++f)
            t.emplace_back([&, f] {
                const std::size_t a = p.data.size() * f / fils, b = p.data.size() * (f + 1) / fils;
                double s0 = 0, s1 = 0;
                for (std::size_t i = a; i + 1 < b; i += 2) s0 += p.data[i], s1 += p.data[i + 1];
                sommes[std::size_t(f)] = s0 + s1;
            });
        for (std::thread& x : t) x.join();
        benchmark::DoNotOptimize(sommes.data());
    }
}
BENCHMARK(BM_LecturePlan)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef ARL_BENCH_OPENCV
void BM_ResizeAireOpenCv(benchmark::State& state) {
    const ai::PlanF32& p = photo24();
    const cv::Mat source(p.height, p.width, CV_32FC3, const_cast<float*>(p.data.data()));
    const int fils = cv::getNumThreads();
    cv::setNumThreads(int(state.range(0)));
    cv::Mat cible;
    for (auto _ : state) {
        cv::resize(source, cible, cv::Size(1024, 683), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(cible.data);
    }
    cv::setNumThreads(fils);
    state.SetLabel(state.range(0) == 1 ? "opencv, one thread" : "opencv, its threads");
}
BENCHMARK(BM_ResizeAireOpenCv)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

void BM_AnalyseDesSorties(benchmark::State& state) {
    constexpr int Q = 100, wm = 256, hm = 192;
    // Every query kept, cycling through scene and other categories.
    const int categories[] = {187, 184, 193, 119, 178, 155, 148, 192, 159, 154, 197, 128, 1, 3, 62};
    std::vector<float> logits(std::size_t(Q) * 251, -8.0f);
    for (int q = 0; q < Q; ++q) logits[std::size_t(q) * 251 + std::size_t(categories[q % 15])] = 4.0f;
    std::vector<float> masques(std::size_t(Q) * wm * hm);
    for (std::size_t i = 0; i < masques.size(); ++i) masques[i] = float((i * 2654435761u) % 2000) / 100.0f - 10.0f;
    ai::AnalyseSemantique a;
    for (auto _ : state) {
        ai::remplirAnalyseSemantique(logits.data(), masques.data(), Q, wm, hm, 1024, 768, &a);
        benchmark::DoNotOptimize(a.probabilites[0].data());
    }
    state.counters["detections"] = a.nombreDetections;
}
BENCHMARK(BM_AnalyseDesSorties)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AnalyserFixture(benchmark::State& state, const char* nom) {
    const std::string chemin = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX) + "/" + nom;
    ai::poserEmpreintesDeReference({{"detr_resnet50_panoptic.onnx", ai::sha256DuFichier(chemin)}});
    std::string erreur;
    auto segmenteur = ai::SegmenteurSemantique::creerDepuisFichier(chemin, &erreur);
    if (!segmenteur) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const ai::PlanF32 p = plan(1024, 683);
    ai::AnalyseSemantique a;
    double session = 0, total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!segmenteur->analyser(p, &a, nullptr, nullptr, &erreur)) state.SkipWithError(erreur.c_str());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        session += a.dureeMs;
    }
    state.counters["session_ms"] = session / double(state.iterations());
    state.counters["hors_session_ms"] = (total - session) / double(state.iterations());
    state.counters["hors_session_pct"] = total > 0 ? 100.0 * (total - session) / total : 0.0;
}
BENCHMARK_CAPTURE(BM_AnalyserFixture, trois, "paysage_trois.onnx")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_AnalyserFixture, lent, "paysage_lent.onnx")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_paysage_onnx
