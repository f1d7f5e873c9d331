// The matting tool's own work around its graph, on a 4000 x 3000 photo:
// - the graph's 1024 x 1024 stretched, normalised planar input from the photo
//   plus the logit output turned into a matte at the photo's size
//   (BM_EntreeEtMatte/4000) and at the working size 2048 x 1536 the tool
//   keeps (BM_EntreeEtMatte/2048), beside OpenCV doing the same on the same
//   planes (cv::resize INTER_LINEAR, per-channel normalisation and split,
//   cv::exp for the logistic) when the build found it;
// - the whole run on the threshold test graph (BM_DetourerSeuil): counters
//   inference_ms (the session run), hors_inference_ms and its share of the
//   run, reduction_ms and affinage_ms (the reduction to 2048 and the guided
//   refinement the run performs, timed alone on the same planes).
// Run pinned: taskset -c 0,1 build/bench/arl_bench_ai detourage_onnx

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "ai/detoureur.h"
#include "ai/runtime/outil_detourage.h"
#include "ai/segmenteur_semantique.h"
#include "tests/support/chemin_construction.h"

namespace banc_detourage_onnx {

namespace {

using namespace vantorel;
using Horloge = std::chrono::steady_clock;

const std::string kGraphes = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX);

ai::PlanF32 photo(int w, int h) {
    ai::PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool sujet = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 9;
            float* c = p.data.data() + (std::size_t(y) * w + x) * 3;
            const float bruit = float((x * 7 + y * 13) % 17) / 170.0f;
            c[0] = (sujet ? 0.8f : 0.2f) + bruit, c[1] = (sujet ? 0.7f : 0.25f) + bruit, c[2] = sujet ? 0.6f : 0.3f;
        }
    return p;
}

// Logits the size of the graph's output: the threshold of the input's mean.
std::vector<float> logits(const std::vector<float>& entree, int S) {
    const std::size_t n = std::size_t(S) * S;
    std::vector<float> l(n);
    for (std::size_t i = 0; i < n; ++i) l[i] = 10.0f * (entree[i] + entree[n + i] + entree[2 * n + i]);
    return l;
}

void BM_EntreeEtMatte(benchmark::State& state) {
    const int large = int(state.range(0)), haut = large * 3 / 4;
    const ai::PlanF32 p = photo(4000, 3000);
    const ai::ContratDetourage c;
    const std::vector<float> sortie = logits(ai::entreeDetourage(p, c), c.tailleEntree);
    double entreeS = 0, matteS = 0;
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        std::vector<float> e = ai::entreeDetourage(p, c);
        const auto t1 = Horloge::now();
        ai::PlanF32 m = ai::matteALaTaille(sortie.data(), c.tailleEntree, large, haut, false);
        const auto t2 = Horloge::now();
        benchmark::DoNotOptimize(e.data());
        benchmark::DoNotOptimize(m.data.data());
        entreeS += std::chrono::duration<double>(t1 - t0).count();
        matteS += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["entree_ms"] = benchmark::Counter(entreeS * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["matte_ms"] = benchmark::Counter(matteS * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EntreeEtMatte)->Arg(4000)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ARL_BENCH_OPENCV
void BM_EntreeEtMatteOpenCv(benchmark::State& state) {
    cv::setNumThreads(1);
    const int large = int(state.range(0)), haut = large * 3 / 4;
    const ai::PlanF32 p = photo(4000, 3000);
    const ai::ContratDetourage c;
    const int S = c.tailleEntree;
    const cv::Mat image(p.height, p.width, CV_32FC3, const_cast<float*>(p.data.data()));
    const std::vector<float> sortie = logits(ai::entreeDetourage(p, c), S);
    const cv::Mat brute(S, S, CV_32FC1, const_cast<float*>(sortie.data()));
    std::vector<float> planaire(std::size_t(3) * S * S);
    double entreeS = 0, matteS = 0;
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        cv::Mat carre;
        cv::resize(image, carre, cv::Size(S, S), 0, 0, cv::INTER_LINEAR);
        std::vector<cv::Mat> plans;
        for (int k = 0; k < 3; ++k)
            plans.emplace_back(S, S, CV_32FC1, planaire.data() + std::size_t(k) * S * S);
        cv::split(carre, plans);
        for (int k = 0; k < 3; ++k) plans[std::size_t(k)].convertTo(plans[std::size_t(k)], CV_32F, 1.0 / c.ecartType[k],
                                                                    -c.moyenne[k] / c.ecartType[k]);
        const auto t1 = Horloge::now();
        cv::Mat e, prob, m;
        cv::exp(-brute, e);
        cv::divide(1.0, 1.0 + e, prob);
        cv::resize(prob, m, cv::Size(large, haut), 0, 0, cv::INTER_LINEAR);
        const auto t2 = Horloge::now();
        benchmark::DoNotOptimize(planaire.data());
        benchmark::DoNotOptimize(m.data);
        entreeS += std::chrono::duration<double>(t1 - t0).count();
        matteS += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["entree_ms"] = benchmark::Counter(entreeS * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["matte_ms"] = benchmark::Counter(matteS * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EntreeEtMatteOpenCv)->Arg(4000)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_DetourerSeuil(benchmark::State& state) {
    std::string erreur;
    auto outil = ai::DetoureurOnnx::chargerSansEmpreinte(kGraphes + "/detourage_seuil_1024.onnx", ai::Backend::Cpu,
                                                         &erreur);
    if (!outil) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const ai::PlanF32 p = photo(4000, 3000);
    ai::MasqueDetourage m;
    outil->detourer(p, &m, nullptr, nullptr, &erreur);  // warm-up
    double totalS = 0, inferenceMs = 0;
    for (auto _ : state) {
        const auto t0 = Horloge::now();
        if (!outil->detourer(p, &m, nullptr, nullptr, &erreur)) {
            state.SkipWithError(erreur.c_str());
            return;
        }
        totalS += std::chrono::duration<double>(Horloge::now() - t0).count();
        inferenceMs += m.dureeMs;
    }
    // The run's own mandated steps, alone on the same planes.
    const auto r0 = Horloge::now();
    const ai::PlanF32 travail = ai::reduireAuGrandCote(p, 2048);
    const auto r1 = Horloge::now();
    ai::PlanF32 matte = m.plan;
    for (float& v : matte.data) v = v > 0.5f ? 0.9f : 0.1f;
    const auto a0 = Horloge::now();
    ai::affinerBordsGuide(travail, &matte, 8, 0.001f, nullptr);
    const auto a1 = Horloge::now();
    const double n = double(state.iterations());
    state.counters["inference_ms"] = inferenceMs / n;
    state.counters["hors_inference_ms"] = (totalS * 1e3 - inferenceMs) / n;
    state.counters["hors_inference_pct"] = 100.0 * (totalS * 1e3 - inferenceMs) / (totalS * 1e3);
    state.counters["reduction_ms"] = std::chrono::duration<double, std::milli>(r1 - r0).count();
    state.counters["affinage_ms"] = std::chrono::duration<double, std::milli>(a1 - a0).count();
}
BENCHMARK(BM_DetourerSeuil)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_detourage_onnx
