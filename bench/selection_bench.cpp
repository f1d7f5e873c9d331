// The point-and-box selector around its graphs: the encoder's 1024 x 1024
// stretched input from a 6000 x 4000 plane and the decoder's mask brought
// back to that size, beside OpenCV's bilinear resize of the same planes; and
// the whole tool on the fixture graphs against the sum of its session runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>

#include <unistd.h>

#include "ai/empreintes.h"
#include "ai/runtime/outil_selection.h"
#include "ai/runtime/session.h"
#include "tests/support/chemin_construction.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace banc_selection {

namespace {

using namespace vantorel::ai;

const PlanF32& photo(int w, int h) {
    static std::map<std::pair<int, int>, PlanF32> photos;
    PlanF32& p = photos[{w, h}];
    if (p.data.empty()) {
        p = PlanF32{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
        std::mt19937 alea(3);
        std::uniform_real_distribution<float> u(0, 1);
        for (float& v : p.data) v = u(alea);
    }
    return p;
}

const std::vector<float>& logits() {
    static const std::vector<float> l = [] {
        std::vector<float> v(256 * 256);
        std::mt19937 alea(5);
        std::uniform_real_distribution<float> u(-20, 20);
        for (float& x : v) x = u(alea);
        return v;
    }();
    return l;
}

void BM_SelectionEntree(benchmark::State& state) {
    const PlanF32& p = photo(6000, 4000);
    TensorF32 t;
    for (auto _ : state) {
        entreeEncodeurSelection(p, &t, nullptr);
        benchmark::DoNotOptimize(t.valeurs.data());
    }
}
BENCHMARK(BM_SelectionEntree)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: a fresh mask plane each time, as each decode gives (the kernel's
// zeroed pages included); 1: the plane of the last run reused.
void BM_SelectionMasque(benchmark::State& state) {
    PlanF32 garde;
    for (auto _ : state) {
        PlanF32 neuf;
        PlanF32& m = state.range(0) ? garde : neuf;
        masqueDepuisLogits(logits().data(), 6000, 4000, &m);
        benchmark::DoNotOptimize(m.data.data());
    }
}
BENCHMARK(BM_SelectionMasque)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectionEntreeEtMasque(benchmark::State& state) {
    const PlanF32& p = photo(6000, 4000);
    PlanF32 garde;
    TensorF32 t;
    for (auto _ : state) {
        PlanF32 neuf;
        PlanF32& m = state.range(0) ? garde : neuf;
        entreeEncodeurSelection(p, &t, nullptr);
        masqueDepuisLogits(logits().data(), 6000, 4000, &m);
        benchmark::DoNotOptimize(m.data.data());
    }
}
BENCHMARK(BM_SelectionEntreeEtMasque)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a fresh 24 MP float plane: the kernel's zeroed pages alone.
void BM_PlancherPlanNeuf(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<float> v(std::size_t(6000) * 4000);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_PlancherPlanNeuf)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ARL_BENCH_OPENCV
// OpenCV on the same planes: INTER_LINEAR resizes alone, then with the same
// normalisation, planar split and logistic.
void BM_PairOpenCvResize(benchmark::State& state) {
    // Arg 0: the two resizes into fresh planes; 1: into reused planes; 2:
    // reused, with the same normalisation, planar split and logistic.
    const bool calculs = state.range(0) == 2;
    cv::Mat petitGarde, grandGarde;
    const PlanF32& p = photo(6000, 4000);
    const cv::Mat source(4000, 6000, CV_32FC3, const_cast<float*>(p.data.data()));
    const cv::Mat l(256, 256, CV_32FC1, const_cast<float*>(logits().data()));
    for (auto _ : state) {
        cv::Mat petitNeuf, grandNeuf;
        cv::Mat& petit = state.range(0) ? petitGarde : petitNeuf;
        cv::Mat& grand = state.range(0) ? grandGarde : grandNeuf;
        cv::resize(source, petit, cv::Size(1024, 1024), 0, 0, cv::INTER_LINEAR);
        cv::resize(l, grand, cv::Size(6000, 4000), 0, 0, cv::INTER_LINEAR);
        if (calculs) {
            std::vector<cv::Mat> plans;
            cv::split(petit, plans);
            const double m[3] = {0.485, 0.456, 0.406}, e[3] = {0.229, 0.224, 0.225};
            for (int c = 0; c < 3; ++c) plans[c].convertTo(plans[c], CV_32F, 1 / e[c], -m[c] / e[c]);
            cv::Mat ex;
            cv::exp(-grand, ex);
            cv::Mat s = 1.0 / (1.0 + ex);
            benchmark::DoNotOptimize(s.data);
        }
        benchmark::DoNotOptimize(grand.data);
    }
}
BENCHMARK(BM_PairOpenCvResize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef ARL_BENCH_GRAPHES_ONNX
// The tool on the fixture graphs: encoder then one click, against the same
// two session runs on the same inputs; "hors_sessions" is the tool's share.
void BM_SelectionBoutEnBout(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::filesystem::path racine =
        std::filesystem::temp_directory_path() / ("arl-bench-selection-" + std::to_string(::getpid()));
    const ModelStore store(racine.string());
    std::filesystem::create_directories(std::filesystem::path(store.cheminAmont(3)).parent_path());
    const std::string g = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX);
    std::filesystem::copy_file(g + "/selection_encodeur.onnx", store.cheminAmont(3),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(g + "/selection_decodeur.onnx", store.cheminAmont(4),
                               std::filesystem::copy_options::overwrite_existing);
    poserEmpreintesSelection({sha256DuFichier(store.cheminAmont(3)), sha256DuFichier(store.cheminAmont(4))});
    std::string erreur;
    auto outil = SegmenteurOnnx::creer(store, &erreur);
    auto enc = Session::charger(store.cheminAmont(3), Backend::CoreMl, &erreur, 1, false, false, "ALL");
    auto dec = Session::charger(store.cheminAmont(4), Backend::CoreMl, &erreur, 1, false, false, "ALL");
    if (!outil || !enc || !dec) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const PlanF32& p = photo(w, h);
    const std::vector<PointDeSelection> clic = {{w * 0.5f, h * 0.5f, true, 0}};
    // The sessions' own inputs, built once outside the timing.
    std::vector<TensorF32> entreeEnc(1), sortiesEnc, sortiesDec;
    entreeEncodeurSelection(p, &entreeEnc[0], nullptr);
    enc->executerMulti(entreeEnc, &sortiesEnc, &erreur);
    std::vector<TensorF32> entreesDec = {sortiesEnc[2], sortiesEnc[0], sortiesEnc[1], {{1, 1, 2}, {512, 512}},
                                         {{1, 1}, {1}}, {{1, 1, 256, 256}, std::vector<float>(65536)}, {{1}, {0}}};
    double outilS = 0, sessionsS = 0;
    using horloge = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = horloge::now();
        auto e = outil->encoder(p, &erreur);
        MasqueSelection m;
        outil->segmenter(*e, clic, &m, &erreur);
        auto t1 = horloge::now();
        enc->executerMulti(entreeEnc, &sortiesEnc, &erreur);
        dec->executerMulti(entreesDec, &sortiesDec, &erreur);
        auto t2 = horloge::now();
        outilS += std::chrono::duration<double>(t1 - t0).count();
        sessionsS += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["outil_ms"] = 1e3 * outilS / double(state.iterations());
    state.counters["sessions_ms"] = 1e3 * sessionsS / double(state.iterations());
    state.counters["hors_sessions_pct"] = 100.0 * (outilS - sessionsS) / outilS;
    oublierEmpreintesSelection();
    std::filesystem::remove_all(racine);
}
BENCHMARK(BM_SelectionBoutEnBout)
    ->Args({6000, 4000})
    ->Args({1024, 683})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_selection
