// The per-photo fit on a full 96 × 96 proxy: sensor cells of a colourful
// scene rendered to "JPEG" cells through a saturating matrix and a strong
// tone, as preparation runs it (one core).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "engine/ops/camera/camera_fit.h"
#include "engine/ops/camera/camera_tone_eval.h"

namespace banc_camera_fit {

namespace {

using namespace vantorel::engine::ops;

ModeleBoitier modeleBench() {
    ModeleBoitier m;
    m.matrix = {1.45, -0.35, -0.10, -0.17, 1.17, 0.0, -0.05, -0.40, 1.45};
    for (int k = 0; k < 32; ++k) {
        const double x = 0.001 * std::exp2(10.0 * k / 31.0);
        const double p = std::pow(x, 0.7);
        m.tone.noeuds[static_cast<std::size_t>(k)] = {x, 0.95 * p / (p + std::pow(0.12, 0.7))};
    }
    m.valid = true;
    return m;
}

// Smooth colour fields with patches, lit from 0.2 % to 60 % grey; a corner
// of clipped sky. sansLien: the JPEG cells are unrelated to the sensor, so
// every attempt runs and fails.
ProxyBoitier proxyBench(bool sansLien) {
    const ModeleBoitier vrai = modeleBench();
    ProxyBoitier p;
    p.nx = 96;
    p.ny = 96;
    std::uint64_t etat = 12345;
    auto alea = [&] {
        etat = etat * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(etat >> 11) * (1.0 / 9007199254740992.0);
    };
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const double l = 0.002 * std::pow(300.0, (x + 0.5 * y) / 143.0);
            const int patch = (x / 12) + 8 * (y / 12);
            const double h = patch * 0.7;
            Rvb s{1 + 0.5 * std::sin(h), 1 + 0.5 * std::sin(h + 2.1), 1 + 0.5 * std::sin(h + 4.2)};
            const double ys = 0.2627 * s[0] + 0.678 * s[1] + 0.0593 * s[2];
            for (double& c : s) c = c * l / ys * (1 + 0.01 * (alea() - 0.5));
            const bool ciel = x > 84 && y < 10;
            if (ciel) s = {1.2, 1.2, 1.2};
            Rvb j = rendreModeleBoitier(vrai, s);
            if (sansLien) j = {alea() * 0.9 + 0.01, alea() * 0.9 + 0.01, alea() * 0.9 + 0.01};
            p.capteur.push_back(s);
            p.jpeg.push_back(j);
            p.sature.push_back(ciel ? 1 : 0);
            if (std::max({j[0], j[1], j[2]}) - std::min({j[0], j[1], j[2]}) < 0.002) ++p.monochromes;
        }
    return p;
}

void BM_SequenceJpeg(benchmark::State& state) {
    const ProxyBoitier p = proxyBench(state.range(0) != 0);
    ModeleBoitier repli;
    repli.tone = tonBoitierParDefaut();
    repli.valid = true;
    for (auto _ : state) benchmark::DoNotOptimize(ajusterSequenceJpeg(p, nullptr, repli, 16));
}
BENCHMARK(BM_SequenceJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AjusterRenduJpeg(benchmark::State& state) {
    const ProxyBoitier p = proxyBench(false);
    for (auto _ : state) benchmark::DoNotOptimize(ajusterRenduJpeg(p, nullptr, false, 0, false, false));
}
BENCHMARK(BM_AjusterRenduJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

}  // namespace banc_camera_fit
