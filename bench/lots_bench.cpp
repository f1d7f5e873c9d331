// Selection batches through the main window over a WAL catalogue whose
// photos carry 3 KB develop texts: pasting three setting groups onto 10,000
// selected photos (photos per second, and the longest the window's event
// loop was held, read as the lateness of a 10 ms timer), and the legacy-heal
// count of 5,000 selected photos that the Photo menu asks for as it opens
// (the first count after a listing reads the texts the listing left in the
// file; later ones find them in memory).
//   taskset -c 0,1 build/bench/arl_bench_ui_shell lots
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <random>

#include "auto/reglages_lot.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_lots.h"

namespace banc_lots {

namespace {

using namespace vantorel;

QApplication& lotsBenchApplication() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        static int argc = 1;
        static char nom[] = "arl_bench_lots";
        static char* argv[] = {nom, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// An ordinary edit of about 3 KB: tones, presence, HSL, grading and point
// curves; one photo in ten also has two legacy heal spots.
std::string lotsBenchTexte(std::mt19937& rng, bool retouches) {
    auto u = [&] { return double(rng() % 20001) / 10000.0 - 1.0; };
    engine::DevelopParams p;
    p.exposure = u();
    p.contrast = 30 * u();
    p.highlights = -40 * u();
    p.shadows = 40 * u();
    p.clarity = 20 * u();
    p.vibrance = 15 * u();
    p.temperature = 10 * u();
    for (auto& b : p.hsl) b.hue = 10 * u();
    for (auto* courbe : {&p.master, &p.red, &p.green, &p.blue})
        for (int i = 0; i <= 16; ++i) courbe->push_back({i * 15.9375, std::clamp(i * 15.9375 + 8 * u(), 0.0, 255.0)});
    if (retouches)
        for (int r : {0, 1}) {
            engine::HealSpot h;
            h.cx = 0.5 + 0.4 * u();
            h.render = r;
            p.heals.push_back(h);
        }
    return engine::toJson(p);
}

// A WAL catalogue of n photos with their texts, written in one transaction.
QString lotsBenchCatalogue(QTemporaryDir& dossier, int n) {
    const QString chemin = dossier.filePath(QStringLiteral("lots%1.vtcat").arg(n));
    std::string erreur;
    {
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        if (!c) return {};
        if (!c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 5),
                               &erreur)
                 .ok)
            return {};
    }
    testsupport::RawDb brut(chemin.toStdString());
    std::mt19937 rng(17);
    brut.exec("BEGIN;");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(brut.get(), "UPDATE photos SET develop_params=?1 WHERE id=?2;", -1, &st, nullptr);
    for (int id = 1; id <= n; ++id) {
        const std::string t = lotsBenchTexte(rng, id % 10 == 0);
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, id);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    brut.exec("COMMIT;");
    return chemin;
}

// Runs the event loop until pret answers true or ms have passed.
bool lotsBenchAttendre(const std::function<bool()>& pret, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pret()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct LotsBenchFenetre {
    MainWindow f;
    bool pret = false;
    explicit LotsBenchFenetre(const QString& chemin, int n) {
        f.resize(1200, 800);
        f.show();
        if (chemin.isEmpty() || !f.openCatalogPath(chemin)) return;
        pret = lotsBenchAttendre([&] { return f.modele()->rowCount() == n; }, 60000);
        QItemSelectionModel* sel = f.grille()->selectionModel();
        sel->select(QItemSelection(f.modele()->index(0), f.modele()->index(n - 1)), QItemSelectionModel::Select);
    }
};

void BM_CollerTroisGroupesSur10000(benchmark::State& state) {
    lotsBenchApplication();
    // Argument 1: the catalogue in memory (/dev/shm), without the disk's syncs.
    QTemporaryDir dossier(state.range(0) == 1 ? QStringLiteral("/dev/shm/lotsXXXXXX") : QString());
    const int n = 10000;
    const QString chemin = lotsBenchCatalogue(dossier, n);
    for (auto _ : state) {
        state.PauseTiming();
        LotsBenchFenetre w(chemin, n);
        if (!w.pret) {
            state.SkipWithError("catalogue or grid not ready");
            break;
        }
        engine::DevelopParams source;
        source.temperature = 12;
        source.exposure = 0.7;
        source.clarity = 25;
        const unsigned masque = engine::GroupeBalanceBlancs | engine::GroupeTons | engine::GroupePresence;
        state.ResumeTiming();

        // The window's event loop is held at most as long as a 10 ms timer is late.
        QElapsedTimer horloge;
        qint64 dernier = 0, retardMax = 0, retardPendant = 0;
        QTimer battement;
        battement.setTimerType(Qt::PreciseTimer);
        battement.setInterval(10);
        QObject::connect(&battement, &QTimer::timeout, [&] {
            const qint64 t = horloge.elapsed();
            retardMax = std::max(retardMax, t - dernier - 10);
            dernier = t;
        });
        horloge.start();
        battement.start();
        QElapsedTimer depart;
        depart.start();
        std::vector<lot::Element> elements = w.f.espaceLots().elementsDeLaSelection();
        const qint64 selectionMs = depart.elapsed();
        size_t ecrites = 0;
        w.f.espaceLots().lancerLotDeveloppement(
            QStringLiteral("Coller les réglages"), QStringLiteral("Réglages collés"), std::move(elements),
            [source, masque](const std::string& j) { return calculCollage(source, masque, j); },
            [&](const lot::Bilan& b) {
                ecrites = b.ids.size();
                retardPendant = retardMax;
                w.f.espaceLots().finDeLotDeveloppement(b.ids);
            },
            true, false);
        lotsBenchAttendre([&] { return !w.f.lotEnCours(); }, 600000);
        const double secondes = double(depart.nsecsElapsed()) / 1e9;
        battement.stop();
        state.PauseTiming();
        if (ecrites != size_t(n)) state.SkipWithError("not every photo was written");
        state.counters["photos_par_s"] = double(ecrites) / secondes;
        state.counters["retard_max_ms"] = double(retardMax);
        state.counters["selection_ms"] = double(selectionMs);
        state.counters["retard_pendant_ms"] = double(retardPendant);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CollerTroisGroupesSur10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ModernizeHealsLot5000(benchmark::State& state) {
    lotsBenchApplication();
    QTemporaryDir dossier;
    const int n = 5000;
    LotsBenchFenetre w(lotsBenchCatalogue(dossier, n), n);
    if (!w.pret) {
        state.SkipWithError("catalogue or grid not ready");
        return;
    }
    // The menu opens a second after the selection was made (argument 1), or
    // at once, before the texts the listing owes were read (argument 0).
    if (state.range(0) == 1) {
        QElapsedTimer attente;
        attente.start();
        lotsBenchAttendre([&] { return attente.elapsed() > 1000; }, 2000);
    }
    QElapsedTimer premier;
    premier.start();
    MainWindow::RetouchesHeritees c = w.f.espaceLots().modernizeHealsLot();
    state.counters["premier_ms"] = double(premier.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        c = w.f.espaceLots().modernizeHealsLot();
        benchmark::DoNotOptimize(c.retouches);
    }
    if (c.photos != 500 || c.retouches != 1000) state.SkipWithError("unexpected legacy count");
}
BENCHMARK(BM_ModernizeHealsLot5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The batch writer alone on its thread's side, without the window.
void BM_ExecuterCollage10000(benchmark::State& state) {
    QTemporaryDir dossier(state.range(0) == 1 ? QStringLiteral("/dev/shm/lotsXXXXXX") : QString());
    const int n = 10000;
    const QString chemin = lotsBenchCatalogue(dossier, n);
    for (auto _ : state) {
        state.PauseTiming();
        auto c = Catalog::open(chemin.toStdString());
        std::vector<lot::Element> elements;
        for (const PhotoRecord& r : c->listPhotos(PhotoFilter())) elements.push_back({r.id, r.develop_params});
        engine::DevelopParams source;
        source.exposure = 0.7;
        const unsigned masque = engine::GroupeBalanceBlancs | engine::GroupeTons | engine::GroupePresence;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const lot::Bilan b = lot::executer(
            *c, elements, [&](const std::string& j) { return calculCollage(source, masque, j); }, "Réglages collés",
            {}, {}, {});
        state.counters["photos_par_s"] = double(b.ids.size()) / (double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ExecuterCollage10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_lots
