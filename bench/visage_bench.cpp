// The face detector's work around its graphs, beside OpenCV where it does
// the same resampling, and the real BlazeFace front graph:
// - the letterbox with area resampling of a 6000 x 4000 RGB plane into the
//   128 x 128 input, beside cv::resize INTER_AREA of the same plane to
//   128 x 85 (the letterbox's image part);
// - the floor of that letterbox: one read of the plane;
// - the 256 x 256 mesh crop (4 x 4 samples per pixel, turned) from that plane,
//   beside cv::warpAffine to 1024 x 1024 then cv::resize INTER_AREA to 256;
//   crops of 1500, 1000 and 300 pixels, and of 64 from a small plane, whose
//   footprint stays in the first cache: the sampling's own cost;
// - the floor of the 1500-pixel crop: its footprint read once, row by row;
// - one run of the BlazeFace front graph behind its two-Concat wrapper, one
//   thread;
// - detecter end to end with that graph and the fixture mesh on an analysed
//   preview, with session_pct: the summed session runs' share of its time
//   (outil_pct is the rest).
// OpenCV runs on one thread, as the detector does.
// Run pinned: taskset -c 0,1 build/bench/arl_bench_ai visage

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

#include "ai/runtime/outil_visage.h"
#include "ai/runtime/session.h"
#include "tests/support/chemin_construction.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace banc_visage {

namespace {

using namespace vantorel;

const std::string kGraphes = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX);

const ai::PlanF32& plan(int w, int h) {
    static ai::PlanF32 p;
    if (p.width != w || p.height != h) {
        p = ai::PlanF32{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    p.data[(std::size_t(y) * w + x) * 3 + k] =
                        0.5f + 0.4f * std::sin(0.01f * float(x) + 0.013f * float(y) + float(k));
    }
    return p;
}

void BM_LetterboxVisage(benchmark::State& state) {
    const ai::PlanF32& p = plan(6000, 4000);
    ai::TensorF32 t;
    for (auto _ : state) {
        ai::entreeDetecteurVisage(p, &t);
        benchmark::DoNotOptimize(t.valeurs.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size() * sizeof(float)));
}
BENCHMARK(BM_LetterboxVisage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the letterbox: reading the plane once, summed.
void BM_LecturePlan(benchmark::State& state) {
    const ai::PlanF32& p = plan(6000, 4000);
    for (auto _ : state) {
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const float* d = p.data.data();
        for (std::size_t i = 0; i + 4 <= p.data.size(); i += 4) {
            s0 += d[i];
            s1 += d[i + 1];
            s2 += d[i + 2];
            s3 += d[i + 3];
        }
        benchmark::DoNotOptimize(s0 + s1 + s2 + s3);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size() * sizeof(float)));
}
BENCHMARK(BM_LecturePlan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropMaillage(benchmark::State& state) {
    const int w = int(state.range(0));
    const ai::PlanF32& p = plan(w, w * 2 / 3);
    ai::TensorF32 t;
    for (auto _ : state) {
        ai::entreeMaillageVisage(p, float(w) / 2, float(w) / 3, float(state.range(1)), 0.3f, &t);
        benchmark::DoNotOptimize(t.valeurs.data());
    }
}
BENCHMARK(BM_CropMaillage)->Args({6000, 1500})->Args({6000, 1000})->Args({6000, 300})->Args({600, 300})->Args({600, 64})->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the crop: its footprint in the image (the turned square of
// BM_CropMaillage/6000/1500) read once, image row by image row, summed.
void BM_LectureEmpriseMaillage(benchmark::State& state) {
    const int w = 6000, h = 4000;
    const ai::PlanF32& p = plan(w, h);
    const double cx = w / 2.0, cy = h / 3.0, L = 1500, a = 0.3;
    const double c = std::cos(a), s = std::sin(a);
    double px[4], py[4];
    const double u[4] = {-0.5, 0.5, 0.5, -0.5}, v[4] = {-0.5, -0.5, 0.5, 0.5};
    for (int i = 0; i < 4; ++i) {
        px[i] = cx + L * (u[i] * c - v[i] * s);
        py[i] = cy + L * (u[i] * s + v[i] * c);
    }
    // Each image row's span inside the square.
    std::vector<std::pair<int, int>> spans;
    std::vector<int> rangees;
    for (int y = 0; y < h; ++y) {
        double xa = 1e30, xb = -1e30;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            if ((py[i] - y) * (py[j] - y) <= 0 && py[i] != py[j]) {
                const double x = px[i] + (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]);
                xa = std::min(xa, x);
                xb = std::max(xb, x);
            }
        }
        if (xa > xb) continue;
        rangees.push_back(y);
        spans.emplace_back(std::max(0, int(xa)), std::min(w, int(xb) + 2));
    }
    std::size_t octets = 0;
    for (const auto& [x0, x1] : spans) octets += std::size_t(x1 - x0) * 12;
    typedef float F4 __attribute__((vector_size(16)));
    for (auto _ : state) {
        // Four sums of four lanes: the adds do not hold the reads back.
        F4 s0{}, s1{}, s2{}, s3{};
        float reste = 0;
        for (std::size_t r = 0; r < rangees.size(); ++r) {
            const float* d = p.data.data() + std::size_t(rangees[r]) * w * 3;
            int i = spans[r].first * 3;
            const int fin = spans[r].second * 3;
            for (; i + 16 <= fin; i += 16) {
                F4 a, b, c4, e;
                std::memcpy(&a, d + i, 16);
                std::memcpy(&b, d + i + 4, 16);
                std::memcpy(&c4, d + i + 8, 16);
                std::memcpy(&e, d + i + 12, 16);
                s0 += a;
                s1 += b;
                s2 += c4;
                s3 += e;
            }
            for (; i < fin; ++i) reste += d[i];
        }
        const F4 t = s0 + s1 + s2 + s3;
        benchmark::DoNotOptimize(t[0] + t[1] + t[2] + t[3] + reste);
    }
    state.counters["Mo"] = double(octets) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(octets));
}
BENCHMARK(BM_LectureEmpriseMaillage)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ARL_BENCH_OPENCV
void BM_OpenCvInterArea(benchmark::State& state) {
    cv::setNumThreads(1);
    const ai::PlanF32& p = plan(6000, 4000);
    const cv::Mat source(p.height, p.width, CV_32FC3, const_cast<float*>(p.data.data()));
    cv::Mat sortie;
    for (auto _ : state) {
        cv::resize(source, sortie, cv::Size(128, 85), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(sortie.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data.size() * sizeof(float)));
}
BENCHMARK(BM_OpenCvInterArea)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvCropMaillage(benchmark::State& state) {
    cv::setNumThreads(1);
    const ai::PlanF32& p = plan(6000, 4000);
    const cv::Mat source(p.height, p.width, CV_32FC3, const_cast<float*>(p.data.data()));
    // Crop pixel (u, v) of 1024 reads image centre + 1500 R(0.3) ((u + 0.5) / 1024 - 0.5, ...).
    const double c = std::cos(0.3), s = std::sin(0.3), k = 1500.0 / 1024.0;
    const double m[6] = {k * c, -k * s, 0, k * s, k * c, 0};
    cv::Mat inverse(2, 3, CV_64F);
    for (int i = 0; i < 6; ++i) inverse.at<double>(i / 3, i % 3) = m[i];
    inverse.at<double>(0, 2) = 3000.0 - 0.5 + (m[0] + m[1]) * (0.5 - 512.0);
    inverse.at<double>(1, 2) = 2000.0 - 0.5 + (m[3] + m[4]) * (0.5 - 512.0);
    cv::Mat grand, sortie;
    for (auto _ : state) {
        cv::warpAffine(source, grand, inverse, cv::Size(1024, 1024), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar());
        cv::resize(grand, sortie, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(sortie.data);
    }
}
BENCHMARK(BM_OpenCvCropMaillage)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_BlazeFaceFront(benchmark::State& state) {
    std::string erreur;
    auto s = ai::Session::charger(kGraphes + "/blazeface_front_896.onnx", ai::Backend::Cpu, &erreur, 1);
    if (!s) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    std::vector<ai::TensorF32> entrees(1), sorties;
    ai::entreeDetecteurVisage(plan(1024, 683), &entrees[0]);
    for (auto _ : state)
        if (!s->executerMulti(entrees, &sorties, &erreur)) state.SkipWithError(erreur.c_str());
}
BENCHMARK(BM_BlazeFaceFront)->Unit(benchmark::kMillisecond)->UseRealTime();

// detecter against the same session runs made directly: the BlazeFace
// graph, then the mesh once per face found (the fixture detector finds one).
void BM_DetecterBoutEnBout(benchmark::State& state) {
    const bool fixe = state.range(0) == 1;
    const int cote = int(state.range(1));
    const std::string detecteur = kGraphes + (fixe ? "/visage_detecteur.onnx" : "/blazeface_front_896.onnx");
    const std::string maillage = kGraphes + "/visage_maillage.onnx";
    std::string erreur;
    auto d = ai::DetecteurVisageOnnx::depuisGraphes(detecteur, maillage, &erreur);
    auto sd = ai::Session::charger(detecteur, ai::Backend::Cpu, &erreur, 1);
    auto sm = ai::Session::charger(maillage, ai::Backend::Cpu, &erreur, 1);
    if (!d || !sd || !sm) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const ai::PlanF32& p = plan(cote, cote * 2 / 3);
    std::vector<ai::TensorF32> ed(1), em(1), sorties;
    ai::entreeDetecteurVisage(p, &ed[0]);
    std::vector<ai::Visage> v;
    d->detecter(p, &v, &erreur, 4);
    const std::size_t visages = v.size();
    if (visages > 0) ai::entreeMaillageVisage(p, v[0].centreX, v[0].centreY, v[0].cote, v[0].angle, &em[0]);
    double outil = 0, sessions = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        d->detecter(p, &v, &erreur, 4);
        const auto t1 = std::chrono::steady_clock::now();
        sd->executerMulti(ed, &sorties, &erreur);
        for (std::size_t k = 0; k < visages; ++k) sm->executerMulti(em, &sorties, &erreur);
        const auto t2 = std::chrono::steady_clock::now();
        outil += std::chrono::duration<double>(t1 - t0).count();
        sessions += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["visages"] = double(visages);
    state.counters["session_pct"] = 100.0 * sessions / outil;
    state.counters["outil_pct"] = 100.0 * (outil - sessions) / outil;
}
BENCHMARK(BM_DetecterBoutEnBout)
    ->ArgsProduct({{0, 1}, {128, 1024, 2048, 6000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_visage
