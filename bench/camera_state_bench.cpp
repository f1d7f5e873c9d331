// Preparing a camera-rendering text (a 72×5×5 hue/saturation table, an
// 84-term exports polynomial, a residual field, channel gains and a fine
// calibration): first preparation, cached lookup, and a dosed copy that
// changes only the residual finishing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/compute/row_pool.h"
#include "engine/ops/camera/camera_rendering_state.h"
#include "engine/ops/camera/camera_rendering_validation.h"
#include "engine/ops/camera/fine_calibration.h"

namespace banc_camera_state {

namespace {

using nlohmann::json;
using vantorel::engine::CameraProfile;
namespace ops = vantorel::engine::ops;

// The profile's text; salt makes the calibration sections new.
std::string texteBench(int salt) {
    json knots = json::array();
    for (int i = 1; i <= 32; ++i) {
        const double x = std::pow(i / 32.0, 2.2) * 1.5;
        knots.push_back({x, 0.97 * x / (x + 0.18)});
    }
    json data = json::array();
    for (int v = 0; v < 5; ++v)
        for (int h = 0; h < 72; ++h)
            for (int s = 0; s < 5; ++s)
                data.push_back({2.5 * std::sin(h * 0.0872664626 + v) + 0.013 * s, 1.0 + 0.021 * std::cos(h * 0.17 + s),
                                1.0 - 0.0137 * v * std::sin(h * 0.05)});
    json powers = json::array(), weights = json::array();
    for (int p = 0; p <= 6; ++p)
        for (int q = 0; p + q <= 6; ++q)
            for (int r = 0; p + q + r <= 6; ++r) {
                powers.push_back({p, q, r});
                const double base = 0.02 * ((p * 3 + q * 5 + r * 7) % 9 - 4) / (1 + p + q + r);
                weights.push_back({p == 1 && q + r == 0 ? 0.9 : base, q == 1 && p + r == 0 ? 0.9 : base,
                                   r == 1 && p + q == 0 ? 0.9 : base});
            }
    weights[0][0] = 1e-9 * salt;
    json delta = json::array();
    for (int i = 0; i < 1521; ++i)
        delta.push_back({(i % 7) * 0.5 - 1.5 + 1e-9 * salt, (i % 5) * 0.4 - 0.8, (i % 3) * 0.3 - 0.3});
    ops::EtalonnageFinBoitier fin;
    fin.ombresTeinte = 4;
    fin.primaires[0] = {3, -5};
    fin.plages[1] = {-6, 8, 2};
    const json texte = {
        {"version", 13},
        {"model", "ILCE-7CR"},
        {"matrix", {{0.71, 0.21, 0.08}, {0.04, 0.91, 0.05}, {0.01, 0.09, 0.9}}},
        {"entree", {{1.9, -0.8, -0.1}, {-0.2, 1.5, -0.3}, {0.05, -0.45, 1.4}}},
        {"tone", {{"knots", knots}, {"chroma", {1, 1.02, 1.04, 1.03, 1.0, 0.97, 0.94, 0.9}}}},
        {"hue_sat", {{"hue_divisions", 72}, {"sat_divisions", 5}, {"val_divisions", 5}, {"data", data}}},
        {"calibrationExports",
         {{"format", "ardelune-exports-polynome-v1"}, {"powers", powers}, {"weights", weights}}},
        {"correctionResiduelleExports",
         {{"format", "ardelune-exports-residuel-lab-v1"}, {"model", "ILCE-7CR"}, {"shape", {9, 13, 13}},
          {"origin", {0, -96, -96}}, {"step", {12.5, 16, 16}}, {"delta", delta}}},
        {"gainRouge", 1.04},
        {"gainVert", 1.0},
        {"gainBleu", 0.97},
        {"equilibreRouges", 0.22},
        {"equilibreVerts", 0.4},
        {ops::kCleEtalonnageFin, ops::ecrireEtalonnageFin(fin)},
    };
    return texte.dump();
}

CameraProfile profilBench(int salt) {
    CameraProfile p;
    p.boitierTramevoile = texteBench(salt);
    return p;
}

// range(0): threads that build the tables.
void BM_PremierePreparation(benchmark::State& state) {
    vantorel::engine::RowPool pool(static_cast<int>(state.range(0)) - 1);
    vantorel::engine::ScopedRowPool scope(pool);
    static int salt = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const CameraProfile p = profilBench(++salt);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ops::etatRenduBoitier(p));
    }
}
BENCHMARK(BM_PremierePreparation)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lookup of a cached text; with range(0) other cached texts that share all
// but their last bytes (the worst case for the ordered cache).
void BM_LectureEnCache(benchmark::State& state) {
    CameraProfile p = profilBench(1);
    if (!ops::doserSoupconBoitier(&p, 3, 21, 0)) state.SkipWithError("profil refusé");
    for (int i = 0; i < state.range(0); ++i) {
        CameraProfile autre = p;
        ops::doserSoupconBoitier(&autre, 3, 21, 0.001 * (i + 1));
    }
    (void)ops::etatRenduBoitier(p);
    for (auto _ : state) benchmark::DoNotOptimize(ops::etatRenduBoitier(p));
    state.counters["octets"] = static_cast<double>(p.boitierTramevoile.size());
}
BENCHMARK(BM_LectureEnCache)->Arg(0)->Arg(127)->Unit(benchmark::kMicrosecond);

// A copy with new residual finishing: parsed, re-serialised and prepared,
// its calibration tables shared with the original.
void BM_CopieDosee(benchmark::State& state) {
    const CameraProfile p = profilBench(2);
    (void)ops::etatRenduBoitier(p);
    int n = 0;
    for (auto _ : state) {
        CameraProfile copie = p;
        ++n;
        if (!ops::doserSoupconBoitier(&copie, std::fmod(n * 0.37, 200.0) - 100.0, 21, n * 1e-7))
            state.SkipWithError("dosage refusé");
        benchmark::DoNotOptimize(copie);
    }
}
BENCHMARK(BM_CopieDosee)->Unit(benchmark::kMillisecond)->UseRealTime();

// A text of about 1 MB not yet cached (new finishing, a large key the
// preparation does not read), its calibration sections already built.
void BM_ManqueTexte1Mo(benchmark::State& state) {
    const CameraProfile p = profilBench(3);
    (void)ops::etatRenduBoitier(p);
    json base = json::parse(p.boitierTramevoile);
    base["remplissage"] = std::string(1 << 20, 'x');
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base["saturation"] = ++n * 1e-6;
        CameraProfile copie;
        copie.boitierTramevoile = base.dump();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ops::chargerEtatBoitier(copie));
    }
    state.counters["octets"] = static_cast<double>(base.dump().size());
}
BENCHMARK(BM_ManqueTexte1Mo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_camera_state
