// What the UI thread does with an automatic edit's result before its
// commit: the run's changes carried onto the current settings (three JSON
// texts written, two read back section by section, one settings record
// read), on settings with curves, an HSL mix and a colour grade, and the
// learned style profile read from its file beside the catalogue.
//   taskset -c 0,1 build/bench/arl_bench_auto auto_base

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "auto/edition_auto.h"
#include "engine/model/develop_json.h"

namespace banc_auto_base {

namespace {

using vantorel::engine::DevelopParams;

DevelopParams chargees() {
    DevelopParams p;
    p.exposure = 0.3;
    p.contrast = 12;
    p.highlights = -40;
    p.shadows = 25;
    for (int i = 0; i < 8; ++i) {
        p.hsl[i].hue = i;
        p.hsl[i].sat = -i;
        p.hsl[i].lum = 2 * i;
    }
    for (double x : {0.0, 0.2, 0.45, 0.7, 1.0}) {
        p.master.push_back({x, x * x});
        p.red.push_back({x, x});
    }
    return p;
}

void BM_BaseSurReglagesCourants(benchmark::State& state) {
    const DevelopParams depart = chargees();
    DevelopParams resultat = depart;
    resultat.exposure = 0.9;
    resultat.temperature = 12;
    DevelopParams courants = depart;
    courants.contrast = 30;
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::autoedit::baseSurReglagesCourants(depart, resultat, courants));
}
BENCHMARK(BM_BaseSurReglagesCourants)->Unit(benchmark::kMicrosecond);

void BM_ProfilStyleLu(benchmark::State& state) {
    QTemporaryDir dossier;
    vantorel::autoedit::StyleProfile appris;
    appris.palier = 2;
    for (std::size_t i = 0; i < 12; ++i) appris.medianes[i] = 0.1 * double(i);
    const QString chemin = dossier.filePath("c.vtcat.profil-style.json");
    {
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(vantorel::autoedit::toJson(appris)));
    }
    for (auto _ : state) {
        QFile f(chemin);
        f.open(QIODevice::ReadOnly);
        vantorel::autoedit::StyleProfile p;
        vantorel::autoedit::profileFromJson(f.readAll().toStdString(), &p);
        benchmark::DoNotOptimize(p.palier);
    }
}
BENCHMARK(BM_ProfilStyleLu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_auto_base
