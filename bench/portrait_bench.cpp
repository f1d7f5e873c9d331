// The portrait analysis beside its models: the task's render of a 24 MP base
// at its analysis size and the plane (a detector double that finds no face,
// so nothing else runs), then analyserPortrait itself on a 2560 px picture
// with two hand-made faces. OpenCV's byte-to-float conversion of the same
// picture is timed beside the plane when it is installed.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/face_models.h"
#include "engine/ops/retouch/portrait_analysis.h"
#include "tests/support/visage_synthetique.h"
#include "ui/develop/tools/portrait/outil_portrait.h"

#ifdef ARL_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace banc_portrait {

namespace {

using namespace vantorel;

class DetecteurFixe final : public ai::DetecteurVisage {
public:
    // Left at 0, the detector succeeds with an empty list; BM_AnalyserPortrait2560 sets it to 1 or
    // 2.
    int visages = 0;
    // Reads only the size of rgb, never its pixels, so detection costs almost nothing in the
    // timings. The list is cleared first because a caller may pass the same vector again; sortie
    // must not be null.
    bool detecter(const ai::PlanF32& rgb, std::vector<ai::Visage>* sortie, std::string*, int) override {
        sortie->clear();
        for (int i = 0; i < visages; ++i) {
            tests::FormeVisage f;
            // Centres sit at 0.3 and 0.7 of the width. At 2560 px that is 768 and 1792, with half
            // width 256: spans of 512 to 1024 and 1536 to 2048. A third face would be centred at
            // 1.1 widths, off the picture.
            f.cx = (0.3f + 0.4f * float(i)) * float(rgb.width);
            f.cy = 0.45f * float(rgb.height);
            f.demiLargeur = 0.1f * float(rgb.width);
            f.demiHauteur = 0.22f * float(rgb.height);
            f.ouverture = 0.2f;
            ai::Visage v = tests::visageSynthetique(f);
            // The box is computed from the same centre and half sizes as the synthetic shape, so
            // the two agree.
            v.gauche = f.cx - f.demiLargeur, v.droite = f.cx + f.demiLargeur;
            v.haut = f.cy - f.demiHauteur, v.bas = f.cy + f.demiHauteur;
            v.score = 0.9f;
            sortie->push_back(v);
        }
        return true;
    }
};

// A smooth linear gradient with some texture, 6000 x 4000.
std::shared_ptr<ImageBuffer> base24mp() {
    auto b = std::make_shared<ImageBuffer>();
    b->width = 6000, b->height = 4000;
    b->pixels.resize(std::size_t(b->width) * b->height * 3);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            uint16_t* p = &b->pixels[(std::size_t(y) * b->width + x) * 3];
            // Each channel stays inside 16 bits: red 8000 to 27999, green 6000 to 23999, blue 4000
            // to 8095. The remainders make the ramps start again, for green at row 3600, where y *
            // 5 reaches 18000.
            p[0] = uint16_t(8000 + (x * 7) % 20000);
            p[1] = uint16_t(6000 + (y * 5) % 18000);
            p[2] = uint16_t(4000 + ((x ^ y) & 4095));
        }
    return b;
}

void BM_TachePortraitSansModeles(benchmark::State& etat) {
    // Static, because the library may call this function several times while choosing an iteration
    // count; the 72 million samples are then filled once, outside the timed loop.
    static const std::shared_ptr<ImageBuffer> base = base24mp();
    TacheAnalysePortrait t;
    t.base = base;
    t.detecteur = std::make_shared<DetecteurFixe>();
    // One token and one phase counter serve all passes, since the same task object is run again
    // each time.
    t.arret = std::make_shared<CancelToken>();
    t.phase = std::make_shared<std::atomic<int>>(0);
    for (auto _ : etat) {
        ResultatAnalysePortrait r = executerAnalysePortrait(t);
        // A task that reports an error marks the benchmark as failed with its message, so a quick
        // failure is not taken for a fast time.
        if (!r.erreur.isEmpty()) etat.SkipWithError(r.erreur.toStdString().c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TachePortraitSansModeles)->Unit(benchmark::kMillisecond)->UseRealTime();

ai::PlanF32 plan2560() {
    ai::PlanF32 p{2560, 1707, 3, {}};
    p.data.resize(std::size_t(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            float* q = &p.data[(std::size_t(y) * p.width + x) * 3];
            // Red varies from 0.75 to about 0.844 and green from 0.55 to 0.59 in short repeating
            // patterns, while blue is constant.
            q[0] = 0.75f + 0.1f * float((x * 13 + y * 7) % 17) / 17.0f;
            q[1] = 0.55f + 0.05f * float((x + y) % 5) / 5.0f;
            q[2] = 0.45f;
        }
    return p;
}

void BM_AnalyserPortrait2560(benchmark::State& etat) {
    static const ai::PlanF32 plan = plan2560();
    DetecteurFixe detecteur;
    detecteur.visages = int(etat.range(0));
    for (auto _ : etat) {
        // Settings, infos and error text are created anew in each pass, so nothing carries over
        // between analyses.
        engine::PortraitSettings sortie;
        engine::ops::InfosAnalysePortrait infos;
        std::string erreur;
        if (!engine::ops::analyserPortrait(plan, detecteur, nullptr, &sortie, &infos, &erreur, nullptr, nullptr))
            etat.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(sortie);
    }
}
BENCHMARK(BM_AnalyserPortrait2560)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plane from the render's bytes, ours and OpenCV's, at 2560 x 1707.
std::vector<uint8_t> octets2560() {
    std::vector<uint8_t> o(std::size_t(2560) * 1707 * 3);
    // The cast keeps the low eight bits: i = 100 gives 3100 >> 3 = 387, stored as 131. Both
    // conversions call this function and so read identical bytes.
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = uint8_t((i * 31) >> 3);
    return o;
}

void BM_PlanDepuisOctets(benchmark::State& etat) {
    static const std::vector<uint8_t> o = octets2560();
    for (auto _ : etat) {
        ai::PlanF32 plan = planDepuisRendu(o.data(), 2560, 1707);
        benchmark::DoNotOptimize(plan.data.data());
    }
}
BENCHMARK(BM_PlanDepuisOctets)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ARL_BENCH_OPENCV
void BM_PlanDepuisOctetsOpenCV(benchmark::State& etat) {
    static const std::vector<uint8_t> o = octets2560();
    // This header wraps the vector's memory without copying it, so o must outlive it. The
    // const_cast is there because the constructor takes a non-const pointer; convertTo only reads
    // the source.
    const cv::Mat source(1707, 2560, CV_8UC3, const_cast<uint8_t*>(o.data()));
    for (auto _ : etat) {
        cv::Mat plan;  // a fresh picture each time, as ours
        // The scale maps byte 255 to 1.0. Allocating the destination is part of the time, since
        // plan starts empty.
        source.convertTo(plan, CV_32FC3, 1.0 / 255.0);
        benchmark::DoNotOptimize(plan.data);
    }
}
BENCHMARK(BM_PlanDepuisOctetsOpenCV)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_portrait
