// The colour and tone tools' work off the interface thread: the defects map
// of a 2560 x 1707 display image (at two widths, to show that its cost per
// pixel does not depend on the blur radius) and the image estimate of the
// temperature anchor over a 24 MP 16-bit base; the revealed components over
// the map (a noisy map at threshold 0, and a map bright everywhere, which is
// one component); the white-balance eyedropper measured through a
// camera-matched rendering (the renders of its small patch).
#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/model/image_buffer.h"
#include "engine/render/balance_par_rendu.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"

namespace banc_outils_couleur {

namespace {

QImage affichee(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) ligne[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    return image;
}

void CarteDefauts(benchmark::State& state) {
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    const QImage image = affichee(w, h);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::carteDefauts(image, 50));
    state.counters["ns_par_pixel"] =
        benchmark::Counter(double(w) * h, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(CarteDefauts)->Args({2560, 1707})->Args({600, 400})->Args({2400, 1600})->Unit(benchmark::kMillisecond);

void ComposantesDefauts(benchmark::State& state) {
    QImage carte(2560, 1707, QImage::Format_RGB32);
    if (state.range(0) == 0)
        carte = vantorel::carteDefauts(affichee(2560, 1707), 0);
    else
        carte.fill(qRgb(255, 255, 255));
    size_t n = 0;
    for (auto _ : state) n = vantorel::composantesDefauts(carte).size();
    state.counters["composantes"] = double(n);
}
BENCHMARK(ComposantesDefauts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void AncreImage(benchmark::State& state) {
    vantorel::ImageBuffer base;
    base.width = 6000;
    base.height = 4000;
    base.pixels.resize(size_t(base.width) * base.height * 3);
    for (size_t i = 0; i < base.pixels.size(); ++i) base.pixels[i] = uint16_t((i * 2654435761u) >> 16);
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::ancreDepuisImage(base));
}
BENCHMARK(AncreImage)->Unit(benchmark::kMillisecond);

void PipetteParRendu(benchmark::State& state) {
    nlohmann::json knots = nlohmann::json::array();
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 16.0, 0.98 * std::pow(i / 32.0, 0.8)});
    vantorel::engine::DevelopParams p;
    p.renderVersion = 13;
    p.cameraProfile.boitierTramevoile =
        nlohmann::json{{"version", 13},
                       {"model", "BANC-RENDU"},
                       {"matrix", {{1.1, -0.05, -0.05}, {0.02, 0.95, 0.03}, {0, -0.08, 1.08}}},
                       {"entree", {{0.9, 0.1, 0}, {0.05, 0.9, 0.05}, {0, 0.1, 0.9}}},
                       {"tone", {{"knots", knots}}},
                       {"gainRouge", 1.05},
                       {"gainBleu", 0.95},
                       {"equilibreRouges", 0.3}}
            .dump();
    const double chaude[3] = {0.30, 0.20, 0.12};
    int rendus = 0;
    for (auto _ : state) {
        const auto b = vantorel::engine::whiteBalanceThroughRender(chaude, vantorel::ImageBuffer::LinearSRGB, p);
        rendus = b.rendus;
        benchmark::DoNotOptimize(b.sliders.temperature);
    }
    state.counters["rendus"] = rendus;
}
BENCHMARK(PipetteParRendu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_outils_couleur
