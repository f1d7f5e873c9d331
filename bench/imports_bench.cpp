// Import runs on a 100,000-photo catalogue, offscreen: the interface time of
// one committed batch while the grid synchronisation waits for its interval
// (the folders panel refreshed at most once a second is timed apart), and one
// grid synchronisation after a batch of 100 new photos. The interval between
// synchronisations is four times the last one's cost, so they take at most
// a fifth of an import's wall time.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell imports

#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/folders_panel.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/source_liste.h"
#include "ui/tasks/fil_ouvrier.h"

namespace vantorel {

// Reaches the run state the way the window's tests do.
class ImportsTestAccess {
public:
    // A worker thread made but never started stands for the run.
    static void simulerRun(MainWindow& f) {
        prive(f).imports->filImport = std::make_unique<taches::FilOuvrier>(new QObject);
        prive(f).imports->chronoGrilleImport.start();
        prive(f).imports->intervalleGrilleImportMs = 1 << 30;  // the synchronisation stays deferred
        prive(f).imports->chronoDossiersImport.start();
    }
    static void finRun(MainWindow& f) { prive(f).imports->filImport = nullptr; }
    static FoldersPanel* dossiers(MainWindow& f) { return prive(f).bibliotheque->foldersPanel; }
    // The flags seen when an analysis of `ids` started.
    static void triLance(MainWindow& f, const QList<qint64>& ids) {
        prive(f).imports->catalogueTriImport = QString::fromStdString(f.catalogue()->catalogPath());
        prive(f).imports->drapeauxAvantTri.clear();
        for (qint64 id : ids) prive(f).imports->drapeauxAvantTri.insert(id, f.catalogue()->photoById(id)->flag);
    }
};

}  // namespace vantorel

namespace banc_imports {

namespace {

using vantorel::ImportsTestAccess;
using vantorel::MainWindow;

const QString& catalogueImports() {
    static QTemporaryDir dossier;
    static const QString chemin = [] {
        const QString p = dossier.filePath(QStringLiteral("imports.vtcat"));
        std::string erreur;
        if (!vantorel::testsupport::generateCatalog(p.toStdString(), vantorel::testsupport::SyntheticLibrary{}, &erreur))
            qFatal("catalogue: %s", erreur.c_str());
        return p;
    }();
    return chemin;
}

template <class F>
void attendre(F fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct FenetreImports {
    MainWindow f;
    FenetreImports() {
        f.resize(1440, 900);
        f.show();
        f.openCatalogPath(catalogueImports());
        attendre([&] { return f.modele()->rowCount() > 0 && f.listeur()->enCours() == 0; });
    }
    ~FenetreImports() { ImportsTestAccess::finRun(f); }
    void ajouter(int n, int premier) {
        std::string e;
        f.catalogue()->addPhotosBatch(vantorel::testsupport::syntheticPhotoRecords(n, premier, "/import/bench", 9), &e);
    }
};

void BM_LotImportHorsSynchronisation(benchmark::State& state) {
    FenetreImports o;
    ImportsTestAccess::simulerRun(o.f);
    int premier = 0;
    for (auto _ : state) {
        state.PauseTiming();
        o.ajouter(100, 200000 + premier);
        premier += 100;
        state.ResumeTiming();
        o.f.espaceImports().onImportBatchCommitted(100);
    }
}
BENCHMARK(BM_LotImportHorsSynchronisation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_VoletDossiersPendantImport(benchmark::State& state) {
    FenetreImports o;
    for (auto _ : state) ImportsTestAccess::dossiers(o.f)->refresh();
}
BENCHMARK(BM_VoletDossiersPendantImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SynchronisationGrilleApres100(benchmark::State& state) {
    FenetreImports o;
    int premier = 0;
    for (auto _ : state) {
        state.PauseTiming();
        o.ajouter(100, 300000 + premier);
        premier += 100;
        state.ResumeTiming();
        o.f.modele()->syncWithCatalog();
    }
}
BENCHMARK(BM_SynchronisationGrilleApres100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The end of an assisted sorting on 1,000 new photos of the 100,000: half
// picked, half rejected, written where the flags were left alone.
void BM_PropositionsTri1000(benchmark::State& state) {
    FenetreImports o;
    QList<qint64> ids;
    for (int l = 0; l < 1000; ++l) ids << o.f.modele()->recordAt(l)->id;
    const QList<qint64> retenus = ids.mid(0, 500), rejetes = ids.mid(500);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::int64_t> tous(ids.begin(), ids.end());
        o.f.catalogue()->setFlagOfPhotos(tous, 0);
        ImportsTestAccess::triLance(o.f, ids);
        state.ResumeTiming();
        o.f.espaceImports().onImportTriTermine(500, 500, 0, retenus, rejetes);
    }
}
BENCHMARK(BM_PropositionsTri1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A drop of 100 ".cube" files tested before it is accepted.
void BM_LutsDeposees100(benchmark::State& state) {
    static QTemporaryDir dossier;
    QList<QUrl> urls;
    for (int i = 0; i < 100; ++i) {
        QFile f(dossier.filePath(QStringLiteral("lut%1.cube").arg(i)));
        f.open(QIODevice::WriteOnly);
        urls << QUrl::fromLocalFile(f.fileName());
    }
    QMimeData donnees;
    donnees.setUrls(urls);
    for (auto _ : state) benchmark::DoNotOptimize(MainWindow::lutsCubeDeposees(&donnees).size());
}
BENCHMARK(BM_LutsDeposees100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "imports"); }

}  // namespace banc_imports
