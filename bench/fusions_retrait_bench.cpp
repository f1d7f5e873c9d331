// Removal of ten photos from a 100,000-photo catalogue with their proxies
// (virtual copies found through their masters, or, for comparison, through a
// listing of the whole catalogue), and the import of a merged DNG stacked
// with three sources, as the window runs them, offscreen.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell fusions_retrait
#include <benchmark/benchmark.h>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "catalog/catalog.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/source_liste.h"

#include <filesystem>
#include <unordered_set>

namespace banc_fusions_retrait {

namespace {

using vantorel::Catalog;
namespace ts = vantorel::testsupport;

// The benchmark library, with a virtual copy of every tenth of its first
// 2,000 photos and a proxy file for each of those 2,000 and their copies.
struct Bibliotheque {
    QTemporaryDir dossier;
    std::string chemin = dossier.filePath(QStringLiteral("bibliotheque-100k.vtcat")).toStdString();
    std::shared_ptr<Catalog> catalogue;
    std::vector<std::int64_t> ids;  // masters, in id order
    Bibliotheque() {
        std::string erreur;
        if (!ts::generateCatalog(chemin, ts::SyntheticLibrary{}, &erreur) || !(catalogue = Catalog::open(chemin, &erreur))) {
            std::fprintf(stderr, "generation impossible : %s\n", erreur.c_str());
            std::exit(1);
        }
        for (std::int64_t id = 1; ids.size() < 2000; ++id)
            if (catalogue->photoById(id)) ids.push_back(id);
        vantorel::proxy::MagasinProxys magasin(vantorel::proxy::dossierPourCatalogue(chemin));
        std::filesystem::create_directories(magasin.dossier);
        vantorel::ImageBuffer im;
        im.width = im.height = 8;
        im.pixels.assign(8 * 8 * 3, 500);
        auto proxy = [&](std::int64_t id) {
            vantorel::proxy::EnteteProxy e;
            e.versionRecette = 1;
            e.photoId = id;
            e.empreinte = "00112233445566778899";
            e.construitLe = "2026-01-01T00:00:00Z";
            vantorel::proxy::ecrireProxy(magasin.cheminProxy(id, e.empreinte), e, im, nullptr);
        };
        for (std::size_t i = 0; i < ids.size(); ++i) {
            proxy(ids[i]);
            if (i % 10 == 0)
                if (auto copie = catalogue->createVirtualCopy(ids[i])) proxy(*copie);
        }
    }
};

Bibliotheque& bibliotheque() {
    static Bibliotheque b;
    return b;
}

// Argument 0: the copies of the selected masters asked for; 1: the whole
// catalogue listed to find them.
void BM_RetraitDixPhotos(benchmark::State& state) {
    Bibliotheque& b = bibliotheque();
    const bool listerTout = state.range(0) == 1;
    auto magasin = vantorel::proxy::magasinPourCatalogue(b.chemin);
    static std::size_t suivant = 0;
    double copiesMs = 0, catalogueMs = 0, proxysMs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        if (suivant + 10 > b.ids.size()) {
            state.SkipWithError("plus de photos à retirer");
            break;
        }
        const std::vector<qint64> choisis(b.ids.begin() + std::ptrdiff_t(suivant), b.ids.begin() + std::ptrdiff_t(suivant + 10));
        suivant += 10;
        std::vector<qint64> proxys;
        t.start();
        if (!listerTout) {
            proxys = vantorel::ControleurSorties::proxysARetirer(*b.catalogue, choisis);
        } else {
            proxys = choisis;
            const std::unordered_set<qint64> pris(choisis.begin(), choisis.end());
            for (const vantorel::PhotoRecord& r : b.catalogue->listPhotos(vantorel::PhotoFilter()))
                if (r.master_id >= 0 && pris.count(r.master_id) && !pris.count(r.id)) proxys.push_back(r.id);
        }
        copiesMs += t.nsecsElapsed() / 1e6;
        t.start();
        std::string erreur;
        const auto retirees = b.catalogue->removeFromCatalog(std::vector<std::int64_t>(choisis.begin(), choisis.end()), &erreur);
        if (retirees < 10) state.SkipWithError(erreur.c_str());
        catalogueMs += t.nsecsElapsed() / 1e6;
        t.start();
        magasin->retirer(std::vector<long long>(proxys.begin(), proxys.end()));
        proxysMs += t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(proxys.size());
    }
    const double n = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["copies_ms"] = copiesMs / n;
    state.counters["catalogue_ms"] = catalogueMs / n;
    state.counters["proxys_ms"] = proxysMs / n;
}
BENCHMARK(BM_RetraitDixPhotos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// importMergedDng on the open 100,000-photo catalogue of a window: a new
// merged file each time, stacked with three sources. The call hands the file
// reading and the catalogue writes to the pool; the time counted is the
// interface's: the call plus the longest event until the import's end
// handler has run (fin_ms), the list asked for again arriving apart
// (liste_ms, the model's reset of 100,000 rows).
void BM_ImportMergedDng(benchmark::State& state) {
    Bibliotheque& b = bibliotheque();
    auto* app = static_cast<arlbench::ApplicationChronometree*>(QCoreApplication::instance());
    vantorel::MainWindow fenetre;
    if (!fenetre.openCatalogPath(QString::fromStdString(b.chemin))) {
        state.SkipWithError("ouverture impossible");
        return;
    }
    QList<vantorel::PhotoRecord> sources;
    for (std::size_t i = b.ids.size() - 300; sources.size() < 3; ++i)
        if (auto r = b.catalogue->photoById(b.ids[i])) sources << *r;
    int n = 0;
    double appelMs = 0, finMs = 0, listeMs = 0, pireFin = 0;
    QSignalSpy listes(fenetre.listeur(), &vantorel::SourceListe::listReady);
    QElapsedTimer t;
    for (auto _ : state) {
        // The listing of the library (the opening's, then the previous
        // import's) ends first: it holds the catalogue, as it would between
        // two merges of the user.
        while (listes.isEmpty()) listes.wait(10000);
        listes.clear();
        const QString chemin = b.dossier.filePath(QStringLiteral("fusion-%1-HDR.dng").arg(n++));
        QFile sortie(chemin);
        sortie.open(QIODevice::WriteOnly);
        sortie.write("pas un DNG lisible");
        sortie.close();
        t.start();
        fenetre.sorties().importMergedDng(chemin, sources);
        const double appel = t.nsecsElapsed() / 1e6;
        app->plusLong = 0;
        while (!fenetre.tachesEnCours().isEmpty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const double fin = app->plusLong;
        app->plusLong = 0;
        while (listes.isEmpty()) listes.wait(10000);
        listeMs += app->plusLong;
        appelMs += appel;
        finMs += fin;
        pireFin = std::max(pireFin, appel + fin);
        state.SetIterationTime((appel + fin) / 1000.0);
    }
    const double k = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["appel_ms"] = appelMs / k;
    state.counters["fin_ms"] = finMs / k;
    state.counters["pire_ms"] = pireFin;
    state.counters["liste_ms"] = listeMs / k;
}
BENCHMARK(BM_ImportMergedDng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The two catalogue writes of that import alone, each one transaction.
void BM_AjoutEtPileSeuls(benchmark::State& state) {
    Bibliotheque& b = bibliotheque();
    std::vector<std::int64_t> sources(b.ids.end() - 200, b.ids.end() - 197);
    double ajoutMs = 0, pileMs = 0;
    QElapsedTimer t;
    int n = 0;
    for (auto _ : state) {
        vantorel::PhotoRecord r;
        r.file_path = b.dossier.filePath(QStringLiteral("seul-%1.dng").arg(n++)).toStdString();
        r.file_name = "seul.dng";
        r.ext = "dng";
        t.start();
        const auto id = b.catalogue->addPhoto(r);
        ajoutMs += t.nsecsElapsed() / 1e6;
        t.start();
        std::vector<std::int64_t> pile{*id};
        pile.insert(pile.end(), sources.begin(), sources.end());
        b.catalogue->createStack(pile);
        pileMs += t.nsecsElapsed() / 1e6;
    }
    const double k = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["ajout_ms"] = ajoutMs / k;
    state.counters["pile_ms"] = pileMs / k;
}
BENCHMARK(BM_AjoutEtPileSeuls)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(argc, argv, "fusions");
}

}  // namespace banc_fusions_retrait
