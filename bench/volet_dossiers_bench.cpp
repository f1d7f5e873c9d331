// The library's folder panel on a catalogue of 10,000 folders (two photos
// each, none on this disk, so every one is marked missing): the load thread's
// work (the catalogue's folders, then one disk check each), the tree rebuilt
// from a load's folders alone (items built and inserted on one thread), the
// interface thread's rebuild once the load prepared the items, and a refresh
// until the new tree stands. Target: the interface thread's rebuild at most
// 50 ms.
//   taskset -c 0,1 build/bench/arl_bench_ui_library volet_dossiers

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/views/folders_panel.h"

namespace banc_volet_dossiers {

namespace {

namespace ts = vantorel::testsupport;
using vantorel::Catalog;
using vantorel::FoldersPanel;

const std::string& dixMilleDossiers() {
    static QTemporaryDir dossier;
    static const std::string chemin = [] {
        const std::string c = (dossier.path() + "/volet-dossiers.vtcat").toStdString();
        std::string erreur;
        if (!Catalog::open(c, &erreur)) {
            std::fprintf(stderr, "catalogue : %s\n", erreur.c_str());
            std::exit(1);
        }
        ts::RawDb db(c);
        db.exec("BEGIN;");
        for (int i = 0; i < 10000; ++i) {
            const std::string d = "/Volumes/Archive/" + std::to_string(2000 + i / 500) + "/" +
                                  std::to_string(1 + (i / 40) % 12) + "/seance-" + std::to_string(i) + "/";
            for (int j = 0; j < 2; ++j)
                db.exec("INSERT INTO photos(file_path, file_name, ext) VALUES('" + d + "IMG_" + std::to_string(j) +
                        ".CR3','IMG_" + std::to_string(j) + ".CR3','cr3');");
        }
        db.exec("COMMIT;");
        return c;
    }();
    return chemin;
}

void BM_ChargementDeDixMilleDossiers(benchmark::State& state) {
    std::shared_ptr<Catalog> cat = Catalog::open(dixMilleDossiers());
    std::size_t n = 0;
    for (auto _ : state) {
        const auto dossiers = cat->listFolders();
        std::vector<bool> manquants;
        manquants.reserve(dossiers.size());
        for (const auto& d : dossiers)
            manquants.push_back(!QFileInfo::exists(QString::fromStdString(cat->toResolvedPath(d.dir_path))));
        n = dossiers.size();
        benchmark::DoNotOptimize(manquants.size());
    }
    state.counters["dossiers"] = double(n);
}
BENCHMARK(BM_ChargementDeDixMilleDossiers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArbreDeDixMilleDossiers(benchmark::State& state) {
    std::shared_ptr<Catalog> cat = Catalog::open(dixMilleDossiers());
    FoldersPanel::LoadResult resultat;
    resultat.folders = cat->listFolders();
    resultat.missing.assign(resultat.folders.size(), true);
    FoldersPanel panneau;
    for (auto _ : state) panneau.rebuildTree(resultat);
    state.counters["elements"] = double(panneau.arbre()->topLevelItemCount());
}
BENCHMARK(BM_ArbreDeDixMilleDossiers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The interface thread's part once the load thread prepared the items.
void BM_ArbrePrepareDeDixMilleDossiers(benchmark::State& state) {
    std::shared_ptr<Catalog> cat = Catalog::open(dixMilleDossiers());
    FoldersPanel::LoadResult resultat;
    resultat.folders = cat->listFolders();
    resultat.missing.assign(resultat.folders.size(), true);
    FoldersPanel panneau;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        FoldersPanel::preparerArbre(resultat);
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("rebuildTree", [&] { panneau.rebuildTree(resultat); });
    }
    blocage.publier(state, "BM_ArbrePrepareDeDixMilleDossiers");
    state.counters["elements"] = double(panneau.arbre()->topLevelItemCount());
}
BENCHMARK(BM_ArbrePrepareDeDixMilleDossiers)->Unit(benchmark::kMillisecond)->UseRealTime();

// refresh() to the rebuilt tree, the load on its thread.
void BM_RelectureJusquALArbre(benchmark::State& state) {
    std::shared_ptr<Catalog> cat = Catalog::open(dixMilleDossiers());
    FoldersPanel panneau;
    panneau.setCatalog(cat);
    auto attendre = [&] {
        QElapsedTimer t;
        t.start();
        while (panneau.chargementEnCours() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    attendre();
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        blocage.appel("refresh", [&] { panneau.refresh(); });
        attendre();
        blocage.fin();
    }
    blocage.publier(state, "BM_RelectureJusquALArbre");
    if (panneau.dossiersIntrouvables().size() != 10000) state.SkipWithError("dossiers inattendus");
}
BENCHMARK(BM_RelectureJusquALArbre)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(argc, argv, "volet_dossiers"); }

}  // namespace banc_volet_dossiers
