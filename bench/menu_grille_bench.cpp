// The grid's context menu built on 1,000 selected photos of a 100,000-photo
// catalogue, each with a 3 KB develop text, as the window builds it at a
// right-click, offscreen; and the filmstrip's read of 1,000 ids.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell menu_grille
#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include <memory>

namespace banc_menu_grille {

namespace {

using vantorel::Catalog;
using vantorel::MainWindow;
using vantorel::PhotoRecord;
namespace ts = vantorel::testsupport;

constexpr int kChoisies = 1000;

// The benchmark library, its first 1,000 listed photos given a 3 KB develop
// text each, open in a window whose grid selects them.
struct Banc {
    QTemporaryDir dossier;
    std::string chemin = dossier.filePath(QStringLiteral("bibliotheque-100k.vtcat")).toStdString();
    std::unique_ptr<MainWindow> fenetre;
    std::vector<qint64> ids;  // the selected photos, in grid order

    Banc() {
        std::string erreur;
        if (!ts::generateCatalog(chemin, ts::SyntheticLibrary{}, &erreur)) {
            std::fprintf(stderr, "generation impossible : %s\n", erreur.c_str());
            std::exit(1);
        }
        fenetre = std::make_unique<MainWindow>();
        fenetre->resize(1400, 900);
        if (!fenetre->openCatalogPath(QString::fromStdString(chemin))) std::exit(1);
        attendreListe(kChoisies + 1);
        for (int l = 0; l < kChoisies; ++l) ids.push_back(fenetre->modele()->recordAt(l)->id);
        {
            ts::RawDb db(chemin);
            db.exec("BEGIN;");
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::string texte = ts::syntheticDevelopText(std::uint32_t(i + 11), 3000, false);
                std::string sql = "UPDATE photos SET develop_params='" + texte + "' WHERE id=" + std::to_string(ids[i]);
                db.exec(sql);
            }
            db.exec("COMMIT;");
        }
    }
    void attendreListe(int lignes) {
        QElapsedTimer t;
        t.start();
        while (fenetre->modele()->rowCount() < lignes && t.elapsed() < 120000) QApplication::processEvents();
    }
    // Lists again (the texts become owed again) and selects the photos.
    void relister() {
        fenetre->modele()->reload();
        choisir();
    }
    void choisir() {
        QItemSelection selection(fenetre->modele()->index(0), fenetre->modele()->index(kChoisies - 1));
        fenetre->grille()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
};

Banc& banc() {
    static Banc b;
    return b;
}

// What a right-click does: the selection read, the menu built and shown.
// Argument 0: the develop texts are still owed by the listing (a right-click
// right after the selection); 1: they were read already; 2: owed, 300 ms
// after the selection (the window's own read of them not run). The state
// alone is timed apart (etat_ms).
void BM_MenuGrilleOuverture(benchmark::State& state) {
    Banc& b = banc();
    const bool lus = state.range(0) == 1;
    double etatMs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        b.relister();
        if (lus)
            for (const PhotoRecord& r : b.fenetre->espaceBibliotheque().selectedRecords()) benchmark::DoNotOptimize(r.develop_params.str());
        if (state.range(0) == 2) QThread::msleep(300);
        state.ResumeTiming();
        const QList<PhotoRecord> photos = b.fenetre->espaceBibliotheque().selectedRecords();
        std::unique_ptr<QMenu> menu(b.fenetre->espaceBibliotheque().construireMenuGrille(photos, false));
        menu->popup(QPoint(200, 200));
        menu->hide();
        state.PauseTiming();
        t.start();
        const MainWindow::EtatMenuGrille etat = b.fenetre->espaceBibliotheque().etatMenuGrille(photos);
        etatMs += t.nsecsElapsed() / 1e6;
        if (etat.nombre != kChoisies) state.SkipWithError("sélection incomplète");
        state.ResumeTiming();
    }
    state.counters["etat_ms"] = etatMs / double(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_MenuGrilleOuverture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

// For comparison: the 1,000 owed texts read one by one, as a per-photo scan
// of the selection would read them.
void BM_TextesLusUnParUn(benchmark::State& state) {
    Banc& b = banc();
    for (auto _ : state) {
        state.PauseTiming();
        b.relister();
        const QList<PhotoRecord> photos = b.fenetre->espaceBibliotheque().selectedRecords();
        state.ResumeTiming();
        std::size_t octets = 0;
        for (const PhotoRecord& r : photos) octets += r.develop_params.str().size();
        benchmark::DoNotOptimize(octets);
    }
}
BENCHMARK(BM_TextesLusUnParUn)->Unit(benchmark::kMillisecond)->Iterations(10);

// The filmstrip's 1,000 ids read as records: one query (0) or one per id (1).
void BM_LectureIdsFilmstrip(benchmark::State& state) {
    Banc& b = banc();
    const std::shared_ptr<Catalog>& catalogue = b.fenetre->catalogue();
    const std::vector<std::int64_t> ids(b.ids.begin(), b.ids.end());
    for (auto _ : state) {
        std::size_t n = 0;
        if (state.range(0) == 0) {
            n = catalogue->photosByIds(ids).size();
        } else {
            for (std::int64_t id : ids) n += catalogue->photoById(id).has_value();
        }
        if (n != ids.size()) state.SkipWithError("photos manquantes");
    }
}
BENCHMARK(BM_LectureIdsFilmstrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "menu-grille"); }

}  // namespace banc_menu_grille
