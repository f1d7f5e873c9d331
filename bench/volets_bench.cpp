// The library's side panels on the generated library of 100,000 photos, 20,000
// of them edited (three develop-history steps each, the last one recent for
// half of them): one counting pass on its worker (and the former way, one
// history query per edited photo, for comparison), the longest pause of the
// interface thread while the panel counts, the synchronous pass of 3,000
// photos, the sources tree with 2,000 albums (1,500 with a cover), the folder
// load of 10,000 folders and its tree, a keyword assigned to and removed from
// 10,000 photos, 5,000 photos dropped on an album and the keywords of 500
// photos gathered.
//   taskset -c 0,1 build/bench/arl_bench_volets
// ARL_BANC_VOLETS=<folder> keeps the generated catalogues there (made once),
// for bench/volets_sqlite3.sh, which runs the same statements in sqlite3.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/decompte_volet.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/sources_panel.h"

namespace {

namespace ts = vantorel::testsupport;
using vantorel::Catalog;

QString voletsDossier() {
    static QTemporaryDir temporaire;
    const QByteArray garde = qgetenv("ARL_BANC_VOLETS");
    if (!garde.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(garde));
        return QString::fromLocal8Bit(garde);
    }
    return temporaire.path();
}

[[noreturn]] void voletsEchec(const std::string& quoi) {
    std::fprintf(stderr, "banc des volets : %s\n", quoi.c_str());
    std::exit(1);
}

// The generated library plus the develop history of its 20,000 edited photos.
std::shared_ptr<Catalog> voletsBibliotheque() {
    static std::shared_ptr<Catalog> cat = [] {
        const std::string chemin = (voletsDossier() + "/volets-100k.vtcat").toStdString();
        std::string erreur;
        if (!QFileInfo::exists(QString::fromStdString(chemin))) {
            ts::SyntheticLibrary forme;
            forme.developPercent = 20;
            if (!ts::generateCatalog(chemin, forme, &erreur)) voletsEchec(erreur);
            ts::RawDb db(chemin);
            const bool ok =
                db.exec("BEGIN;") &&
                db.exec("INSERT INTO develop_history(photo_id, created_at, params_json) "
                        "SELECT id, strftime('%Y-%m-%dT%H:%M:%S', 'now', '-400 days'), '{}' FROM photos "
                        "WHERE develop_params <> '{}';") &&
                db.exec("INSERT INTO develop_history(photo_id, created_at, params_json) "
                        "SELECT id, strftime('%Y-%m-%dT%H:%M:%S', 'now', '-200 days'), '{}' FROM photos "
                        "WHERE develop_params <> '{}';") &&
                db.exec("INSERT INTO develop_history(photo_id, created_at, params_json) "
                        "SELECT id, strftime('%Y-%m-%dT%H:%M:%S', 'now', CASE WHEN id % 2 = 0 THEN '-3 days' "
                        "ELSE '-90 days' END), '{}' FROM photos WHERE develop_params <> '{}';") &&
                db.exec("COMMIT;");
            if (!ok) voletsEchec("historique");
        }
        std::shared_ptr<Catalog> c = Catalog::open(chemin, &erreur);
        if (!c) voletsEchec(erreur);
        return c;
    }();
    return cat;
}

// 3,000 photos, 600 of them edited.
std::shared_ptr<Catalog> voletsPetite() {
    static std::shared_ptr<Catalog> cat = [] {
        const std::string chemin = (voletsDossier() + "/volets-3000.vtcat").toStdString();
        std::string erreur;
        if (!QFileInfo::exists(QString::fromStdString(chemin))) {
            ts::SyntheticLibrary forme;
            forme.photos = 3000;
            forme.developPercent = 20;
            forme.stacks = 10;
            forme.keywordLinks = 300;
            if (!ts::generateCatalog(chemin, forme, &erreur)) voletsEchec(erreur);
            ts::RawDb db(chemin);
            db.exec("INSERT INTO develop_history(photo_id, created_at, params_json) "
                    "SELECT id, strftime('%Y-%m-%dT%H:%M:%S', 'now', '-3 days'), '{}' FROM photos "
                    "WHERE develop_params <> '{}';");
        }
        std::shared_ptr<Catalog> c = Catalog::open(chemin, &erreur);
        if (!c) voletsEchec(erreur);
        return c;
    }();
    return cat;
}

std::vector<std::int64_t> voletsIds(Catalog& cat, const std::string& sql) {
    ts::RawDb db(cat.catalogPath());
    std::vector<std::int64_t> ids;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return ids;
}

void BM_PasseDeDecompte(benchmark::State& state) {
    auto cat = voletsBibliotheque();
    const QByteArray borne = vantorel::bornePourJours(30);
    vantorel::DecompteVolet v;
    for (auto _ : state) {
        v = vantorel::calculerDecompteVolet(cat.get(), borne);
        benchmark::DoNotOptimize(v.imports);
    }
    state.counters["retouches"] = double(v.retouches.size());
    state.counters["rejetees"] = double(v.rejetees);
}
BENCHMARK(BM_PasseDeDecompte)->Unit(benchmark::kMillisecond)->UseRealTime();

// The former pass: every photo listed, then one history query per edited photo.
void BM_PasseDeDecompteAncienne(benchmark::State& state) {
    auto cat = voletsBibliotheque();
    const std::string borne = vantorel::bornePourJours(30).toStdString();
    for (auto _ : state) {
        std::int64_t rejetees = 0, imports = 0, retouches = 0;
        for (const auto& p : cat->listPhotos(vantorel::PhotoFilter{})) {
            if (p.flag == -1) {
                ++rejetees;
                continue;
            }
            if (!p.imported_at.empty() && p.imported_at.str() >= borne) ++imports;
        }
        vantorel::PhotoFilter editees;
        editees.edited = 1;
        for (const auto& p : cat->listPhotos(editees)) {
            const auto pas = cat->developHistory(p.id, 1);
            if (!pas.empty() && pas[0].created_at >= borne) ++retouches;
        }
        benchmark::DoNotOptimize(rejetees + imports + retouches);
    }
}
BENCHMARK(BM_PasseDeDecompteAncienne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The longest gap between two 1 ms ticks of the interface thread while the
// panel counts the large library on its count thread, result applied.
void BM_PauseInterfacePendantLeDecompte(benchmark::State& state) {
    auto cat = voletsBibliotheque();
    vantorel::SourcesPanel panneau;
    panneau.setCatalog(cat);
    int termines = 0;
    QObject::connect(&panneau, &vantorel::SourcesPanel::decompteTermine, [&] { ++termines; });
    while (termines == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    qint64 pire = 0;
    for (auto _ : state) {
        termines = 0;
        QElapsedTimer montre;
        qint64 precedent = 0;
        qint64 maxi = 0;
        QTimer tic;
        tic.setInterval(1);
        QObject::connect(&tic, &QTimer::timeout, [&] {
            const qint64 t = montre.nsecsElapsed();
            maxi = std::max(maxi, t - precedent);
            precedent = t;
        });
        montre.start();
        tic.start();
        panneau.lancerDecompte();
        while (termines == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tic.stop();
        pire = std::max(pire, maxi);
        state.SetIterationTime(double(montre.nsecsElapsed()) * 1e-9);
    }
    state.counters["pause_max_ms"] = double(pire) * 1e-6;
}
BENCHMARK(BM_PauseInterfacePendantLeDecompte)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DecompteSynchrone3000(benchmark::State& state) {
    vantorel::SourcesPanel panneau;
    panneau.setCatalog(voletsPetite());
    for (auto _ : state) panneau.lancerDecompte();
    state.counters["synchrone"] = panneau.decompteEnCours() ? 0.0 : 1.0;
}
BENCHMARK(BM_DecompteSynchrone3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArbreDeDeuxMilleAlbums(benchmark::State& state) {
    static const std::string chemin = [] {
        const std::string c = (voletsDossier() + "/volets-albums.vtcat").toStdString();
        if (QFileInfo::exists(QString::fromStdString(c))) return c;
        std::string erreur;
        ts::SyntheticLibrary forme;
        forme.photos = 20000;
        if (!ts::generateCatalog(c, forme, &erreur)) voletsEchec(erreur);
        ts::RawDb db(c);
        db.exec("BEGIN;");
        for (int i = 0; i < 2000; ++i) {
            const int parent = i >= 200 && i % 10 == 0 ? (i / 10) + 1 : -1;
            db.exec("INSERT INTO collections(parent_id, name, kind) VALUES(" + std::to_string(parent) + ",'Album " +
                    std::to_string(i) + "'," + (i < 100 ? "2" : "0") + ");");
        }
        db.exec("INSERT INTO collection_photos(collection_id, photo_id) SELECT c.id, p.id FROM collections c "
                "JOIN photos p ON p.id BETWEEN c.id * 5 AND c.id * 5 + 4 WHERE c.kind = 0 AND c.id <= 1600;");
        db.exec("COMMIT;");
        return c;
    }();
    std::shared_ptr<Catalog> cat = Catalog::open(chemin);
    vantorel::SourcesPanel panneau;
    panneau.setCatalog(cat);
    for (auto _ : state) panneau.buildTree();
    state.counters["albums"] = double(cat->listCollections(false).size());
}
BENCHMARK(BM_ArbreDeDeuxMilleAlbums)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& voletsDixMilleDossiers() {
    static const std::string chemin = [] {
        const std::string c = (voletsDossier() + "/volets-dossiers.vtcat").toStdString();
        if (QFileInfo::exists(QString::fromStdString(c))) return c;
        Catalog::open(c);
        ts::RawDb db(c);
        db.exec("BEGIN;");
        for (int i = 0; i < 10000; ++i) {
            const std::string dossier = "/Volumes/Archive/" + std::to_string(2000 + i / 500) + "/" +
                                        std::to_string(1 + (i / 40) % 12) + "/seance-" + std::to_string(i) + "/";
            for (int j = 0; j < 2; ++j)
                db.exec("INSERT INTO photos(file_path, file_name, ext) VALUES('" + dossier + "IMG_" +
                        std::to_string(j) + ".CR3','IMG_" + std::to_string(j) + ".CR3','cr3');");
        }
        db.exec("COMMIT;");
        return c;
    }();
    return chemin;
}

// What the load thread does: the catalogue's folders, then one disk check each.
void BM_ChargementDeDixMilleDossiers(benchmark::State& state) {
    std::shared_ptr<Catalog> cat = Catalog::open(voletsDixMilleDossiers());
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
    std::shared_ptr<Catalog> cat = Catalog::open(voletsDixMilleDossiers());
    vantorel::FoldersPanel::LoadResult resultat;
    resultat.folders = cat->listFolders();
    resultat.missing.assign(resultat.folders.size(), true);
    vantorel::FoldersPanel panneau;
    for (auto _ : state) panneau.rebuildTree(resultat);
}
BENCHMARK(BM_ArbreDeDixMilleDossiers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MotCleSurDixMillePhotos(benchmark::State& state) {
    auto cat = voletsBibliotheque();
    const auto ids = voletsIds(*cat, "SELECT id FROM photos ORDER BY id LIMIT 10000;");
    const bool retrait = state.range(0) == 1;
    for (auto _ : state) {
        if (retrait) {
            state.PauseTiming();
            cat->assignKeywordsBatch(ids, {"Banc/Volets/Essai"});
            state.ResumeTiming();
            if (!cat->unassignKeywordBatch(ids, "Banc/Volets/Essai")) state.SkipWithError("retrait refusé");
        } else {
            if (!cat->assignKeywordsBatch(ids, {"Banc/Volets/Essai"})) state.SkipWithError("ajout refusé");
            state.PauseTiming();
            cat->unassignKeywordBatch(ids, "Banc/Volets/Essai");
            state.ResumeTiming();
        }
    }
    state.SetLabel(retrait ? "retrait" : "ajout");
}
BENCHMARK(BM_MotCleSurDixMillePhotos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DepotDeCinqMillePhotos(benchmark::State& state) {
    auto cat = voletsBibliotheque();
    const auto ids = voletsIds(*cat, "SELECT id FROM photos ORDER BY id DESC LIMIT 5000;");
    const std::int64_t album = cat->createCollection("Banc dépôt", 0, -1, "").value_or(-1);
    ts::RawDb db(cat->catalogPath());
    for (auto _ : state) {
        const auto n = cat->addToCollectionBatch(album, ids);
        if (n != std::int64_t(ids.size())) state.SkipWithError("dépôt incomplet");
        state.PauseTiming();
        db.exec("DELETE FROM collection_photos WHERE collection_id = " + std::to_string(album) + ";");
        state.ResumeTiming();
    }
    cat->deleteCollection(album);
}
BENCHMARK(BM_DepotDeCinqMillePhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MotsClesDeCinqCentsPhotos(benchmark::State& state) {
    auto cat = voletsBibliotheque();
    const auto ids = voletsIds(*cat, "SELECT DISTINCT photo_id FROM photo_keywords ORDER BY photo_id LIMIT 500;");
    const std::vector<qint64> selection(ids.begin(), ids.end());
    std::size_t lignes = 0;
    for (auto _ : state) {
        const auto a = vantorel::KeywordsPanel::aggregateAssigned(cat.get(), selection);
        lignes = a.size();
        benchmark::DoNotOptimize(a.data());
    }
    state.counters["chemins"] = double(lignes);
    state.counters["photos"] = double(selection.size());
}
BENCHMARK(BM_MotsClesDeCinqCentsPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
