// The preset tree of the develop view: a rebuild from a store of 1,000
// presets (the first one reads every file, later ones find them unchanged;
// a shown panel, with its layout pass),
// and the time from a row entered to the preview signal (offscreen).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "presets/preset_store.h"
#include "ui/presets/arbre_repliable.h"
#include "ui/presets/preset_panel.h"

namespace banc_preset_tree {

using namespace vantorel;

namespace {

QTemporaryDir& donnees() {
    static QTemporaryDir dossier;
    return dossier;
}

void remplirMagasin() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    const presets::PresetStore magasin(PresetPanel::storeDir().toStdString());
    const char* groupes[] = {"", "Portrait", "Paysage", "Noir et blanc", "Voyage"};
    for (int i = 0; i < 1000; ++i) {
        presets::LightroomPreset p;
        p.group = groupes[i % 5];
        p.name = "Preset " + std::to_string((i * 7919) % 1000) + (i % 3 == 0 ? " é" : "");
        p.params.exposure = 0.001 * i;
        p.params.contrast = i % 40;
        p.report.mapped = {"Exposure2012", "Contrast2012"};
        magasin.save(p);
    }
}

void BM_PremierChargement1000(benchmark::State& state) {
    remplirMagasin();
    for (auto _ : state) {
        PresetPanel panneau;
        benchmark::DoNotOptimize(panneau.presetsAffiches().size());
    }
}
BENCHMARK(BM_PremierChargement1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Reload1000(benchmark::State& state) {
    remplirMagasin();
    PresetPanel panneau;
    panneau.resize(300, 600);
    panneau.show();
    QApplication::processEvents();
    for (auto _ : state) {
        panneau.reload();
        // The layout pass that follows, as a shown column has it.
        QApplication::processEvents();
    }
    state.counters["presets"] = double(panneau.presetsAffiches().size());
}
BENCHMARK(BM_Reload1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurvolVersApercu(benchmark::State& state) {
    remplirMagasin();
    PresetPanel panneau;
    double expo = 0;
    QObject::connect(&panneau, &PresetPanel::presetHovered, &panneau,
                     [&expo](const engine::DevelopParams& p) { expo += p.exposure; });
    ArbreRepliable* arbre = panneau.arbreWidget();
    QTreeWidgetItem* groupe = arbre->topLevelItem(0);
    int i = 0;
    for (auto _ : state) {
        emit arbre->itemEntered(groupe->child(i++ % groupe->childCount()), 0);
    }
    benchmark::DoNotOptimize(expo);
}
BENCHMARK(BM_SurvolVersApercu)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", QFile::encodeName(donnees().path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_preset_tree
