// The catalogue commands' hot spots: refilling the recent-catalogues menu
// from ten existing entries (two missing ones skipped, the open catalogue
// checked), and merging a session of 2,000 photos into a new master, the
// catalogue store's merge alone and the whole command's work around it.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell catalogue_commandes
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/shell/main_window.h"

namespace banc_catalogue_commandes {

namespace {

QTemporaryDir& benchDossier() {
    static QTemporaryDir d;
    return d;
}

void BM_RebuildRecentsMenu(benchmark::State& state) {
    QTemporaryDir& d = benchDossier();
    QStringList recents;
    for (int i = 0; i < 12; ++i) {
        const QString chemin = d.filePath(QStringLiteral("r%1.vtcat").arg(i));
        if (i % 6 != 5) {
            QFile f(chemin);
            f.open(QIODevice::WriteOnly);
        }
        recents << chemin;
    }
    vantorel::MainWindow fenetre;
    fenetre.openCatalogPath(recents.first());
    QSettings().setValue(QStringLiteral("catalog/recents"), recents);
    QMenu* menu = fenetre.menuCataloguesRecents();
    for (auto _ : state) {
        fenetre.rebuildRecentsMenu();
        benchmark::DoNotOptimize(menu->actions().size());
    }
}
BENCHMARK(BM_RebuildRecentsMenu)->Unit(benchmark::kMicrosecond);

// A session of 2,000 photos merged into a fresh master each iteration.
void BM_MergeSession2000(benchmark::State& state) {
    QTemporaryDir& d = benchDossier();
    std::string erreur, cheminSession;
    static std::unique_ptr<vantorel::Catalog> session;
    if (!session) {
        session = vantorel::Catalog::createSession(d.path().toStdString(), "Banc", &erreur, &cheminSession);
        if (!session) {
            state.SkipWithError(erreur.c_str());
            return;
        }
        const auto lignes =
            vantorel::testsupport::syntheticPhotoRecords(2000, 0, d.path().toStdString() + "/Banc/Capture", 11);
        if (!session->addPhotosBatch(lignes, &erreur).ok) {
            state.SkipWithError(erreur.c_str());
            return;
        }
    }
    // Argument 0: the store's merge alone; 1: with the master's opening and
    // closing, as the command does them.
    const bool commande = state.range(0) == 1;
    static int n = 0;
    for (auto _ : state) {
        if (!commande) state.PauseTiming();
        const std::string maitre = d.filePath(QStringLiteral("maitre%1.vtcat").arg(n++)).toStdString();
        auto cible = vantorel::Catalog::open(maitre, &erreur);
        if (!commande) state.ResumeTiming();
        const vantorel::SessionMergeReport r = session->mergeInto(*cible, &erreur);
        if (!r.committed || r.imported != 2000) state.SkipWithError("merge did not take the 2,000 photos");
        if (!commande) state.PauseTiming();
        cible.reset();
        if (!commande) state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeSession2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("ArdeluneBench"));
    application.setApplicationName(QStringLiteral("catalogue"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_catalogue_commandes
