// The library model's hot paths: the justified layout of 100,000 ratios, the
// decoration role of 80 visible cells whose thumbnails are cached and whose
// develop texts are 10 KB, and the brightening curve on one core.
// Offscreen platform; the loader is a recording stand-in (nothing decoded).
//   taskset -c 0,1 build/bench/arl_bench_ui_library bibliotheque_modele

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <random>
#include <vector>

#include "engine/preview/faithful_preview.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/library/chargeur_enregistreur.h"
#include "ui/library/justify.h"
#include "ui/library/library_model.h"
#include "ui/library/renfort.h"

namespace banc_bibliotheque_modele {

namespace {

std::vector<double> ratiosAuHasard(int n) {
    std::mt19937 alea(3);
    std::uniform_real_distribution<double> r(0.5, 2.2);
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) x = r(alea);
    return v;
}

void BM_LayoutJustified100k(benchmark::State& state) {
    const std::vector<double> ratios = ratiosAuHasard(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(vantorel::justify::layoutJustified(ratios, 2560, 4, 200, 120, 320));
}
BENCHMARK(BM_LayoutJustified100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayoutSquare100k(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::justify::layoutSquare(100000, 2560, 4, 200));
}
BENCHMARK(BM_LayoutSquare100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// 80 cells on screen, each with its thumbnail cached at the current tier.
void BM_Decoration80CellulesEnCache(benchmark::State& state) {
    arl_vignettes::ChargeurEnregistreur chargeur;
    vantorel::LibraryModel modele(&chargeur);
    std::vector<vantorel::PhotoRecord> lignes(80);
    const QImage vignette = [] {
        QImage i(360, 240, QImage::Format_RGB32);
        i.fill(Qt::darkGray);
        return i;
    }();
    for (int i = 0; i < 80; ++i) {
        lignes[size_t(i)].id = i + 1;
        lignes[size_t(i)].file_path = "/photos/p" + std::to_string(i) + ".cr3";
        lignes[size_t(i)].develop_params = vantorel::testsupport::syntheticDevelopText(uint32_t(i), 10000, false);
    }
    const std::vector<vantorel::PhotoRecord> copie = lignes;
    modele.setRows({}, std::move(lignes));
    for (const auto& r : copie)
        modele.recevoirVignette(r.id, vignette, vantorel::empreinteReglages(r.develop_params, nullptr), 360);
    size_t octets = 0;
    for (const auto& r : copie) octets += r.develop_params.size();
    for (auto _ : state)
        for (int i = 0; i < 80; ++i) benchmark::DoNotOptimize(modele.data(modele.index(i), Qt::DecorationRole));
    if (!chargeur.demandes.empty()) state.SkipWithError("a cached cell asked the loader");
    state.counters["octets_reglages_moyens"] = double(octets) / 80.0;
}
BENCHMARK(BM_Decoration80CellulesEnCache)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One core: megapixels per second in items_per_second, on a thumbnail of the
// largest tier (1152 x 768) and on a 12 MP picture (whose new pixels cost
// page faults besides the curve).
void BM_AppliquerCourbe(benchmark::State& state) {
    QImage image(int(state.range(0)), int(state.range(1)), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) l[x] = qRgb(x & 255, y & 255, (x + y) & 255);
    }
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::renfort::appliquerCourbe(image));
    state.SetItemsProcessed(int64_t(state.iterations()) * image.width() * image.height());
}
BENCHMARK(BM_AppliquerCourbe)->Args({1152, 768})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_bibliotheque_modele
