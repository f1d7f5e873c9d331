// The window's Auto mode over the automatic-editing service double,
// offscreen: the Auto menu refreshed with 60 presets in six groups (the
// first call builds it), and the end of an auto-mode batch of 50 photos in a
// catalogue of 100,000 photos on disk, read as the longest event the window
// dispatched while the batch ran and ended (its report closes itself), and
// as the end handler's own time until the report is built. The
// whole catalogue's listing that the report needs is timed apart: the
// worker's thread reads it, not the window.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell auto_mode

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/auto_mode_doubles.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_mode_auto.h"
#include "ui/shell/services.h"
#include "ui/shell/source_liste.h"

namespace banc_auto_mode {

namespace {

using vantorel::MainWindow;

arlbench::ApplicationChronometree* gAppAuto = nullptr;

template <class F>
void attendre(F fini, int ms = 120000) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

const QString& catalogue(int n) {
    static QTemporaryDir dossier;
    static QString chemin;
    if (!chemin.isEmpty()) return chemin;
    chemin = dossier.filePath(QStringLiteral("auto.vtcat"));
    std::string erreur;
    auto c = vantorel::Catalog::open(chemin.toStdString(), &erreur);
    if (!c) qFatal("catalogue: %s", erreur.c_str());
    for (int debut = 0; debut < n; debut += 10000) {
        const auto r = c->addPhotosBatch(
            vantorel::testsupport::syntheticPhotoRecords(10000, debut, dossier.path().toStdString() + "/p", 5),
            &erreur);
        if (!r.ok) qFatal("photos: %s", erreur.c_str());
    }
    return chemin;
}

struct Fenetre {
    std::shared_ptr<vantorel::auto_doubles::ServiceDouble> service =
        std::make_shared<vantorel::auto_doubles::ServiceDouble>();
    MainWindow f{[this] {
        vantorel::Services s;
        s.autoEdition = service;
        return s;
    }()};
    explicit Fenetre(int n) {
        f.resize(1440, 900);
        f.show();
        f.openCatalogPath(catalogue(n));
        attendre([&] { return f.modele()->rowCount() > 0 && f.listeur()->enCours() == 0; });
        f.grille()->selectionModel()->select(QItemSelection(f.modele()->index(0), f.modele()->index(49)),
                                             QItemSelectionModel::ClearAndSelect);
    }
};

void BM_MenuAuto60Presets(benchmark::State& state) {
    Fenetre o(100000);
    const QString groupes[] = {QStringLiteral("couleur"), QStringLiteral("nb"), QStringLiteral("Looks"),
                               QString(), QStringLiteral("film"), QStringLiteral("portrait")};
    for (int i = 0; i < 60; ++i)
        o.service->presets.append({groupes[i % 6], QStringLiteral("Preset %1").arg(i)});
    QElapsedTimer t;
    t.start();
    o.f.espaceModeAuto().menuAuto();
    state.counters["construction_ms"] = t.nsecsElapsed() / 1e6;
    for (auto _ : state) benchmark::DoNotOptimize(o.f.espaceModeAuto().menuAuto());
}
BENCHMARK(BM_MenuAuto60Presets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_FinLotModeAuto100000(benchmark::State& state) {
    Fenetre o(100000);
    std::vector<int64_t> ids;
    for (int i = 0; i < 50; ++i) ids.push_back(o.f.modele()->recordAt(i)->id);
    o.service->journal->signales = {ids[3], ids[7]};
    double pire = 0, fin = 0;
    // The end handler is the event that builds the report.
    o.service->journal->auRapport = [&fin] { fin = std::max(fin, gAppAuto->debutEvenement.nsecsElapsed() / 1e6); };
    for (auto _ : state) {
        gAppAuto->plusLong = 0;
        o.f.espaceModeAuto().lancerLotModeAuto(ids, QString(), true, QStringLiteral("red"), false, nullptr);
        attendre([&] { return !o.f.modeAutoEnCours(); });
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        pire = std::max(pire, gAppAuto->plusLong);
        if (qEnvironmentVariableIsSet("ARL_BENCH_DETAIL"))
            std::fprintf(stderr, "pire evenement %.1f ms : %s\n", gAppAuto->plusLong, qPrintable(gAppAuto->pire));
    }
    state.counters["pire_evenement_ms"] = pire;
    // The end's own interface time, until its report shows.
    state.counters["fin_ms"] = fin;
    QElapsedTimer t;
    t.start();
    const size_t n = o.f.catalogue()->listPhotos(vantorel::PhotoFilter()).size();
    state.counters["liste_complete_ms"] = t.nsecsElapsed() / 1e6;
    state.counters["photos"] = double(n);
}
BENCHMARK(BM_FinLotModeAuto100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(
        argc, argv, "auto", [](arlbench::ApplicationChronometree& a) {
        gAppAuto = &a;
    });
}

}  // namespace banc_auto_mode
