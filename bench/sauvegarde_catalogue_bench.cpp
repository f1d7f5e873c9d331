// The catalogue's dated copy as the window makes it during a session
// (SauvegardeCatalogue::lancer, its worker at low processor and disk priority,
// then its outcome on the interface thread), on a catalogue of about 1 GB made
// here once: 100,000 photos with 2 KB develop texts, 5 % with brush masks, and
// rounds of 2 KB history steps until the file holds 1 GB. Timed beside it, on
// the same file: the same copy on a plain thread without the priority drop
// (its connection's opening, as the worker opens it, and the copy apart), the closing's copy
// (sauvegarderMaintenant on the window's open connection), and Debian's
// sqlite3 shell ".backup". The interface's own connection (Catalog::open, as
// the window opens it) lists the library (listPhotos with the default filter)
// while idle and while a copy runs, with and without the priority drop; p50
// and p99 as counters. Targets: the copy at most 1.25x the shell's time, the
// listing's p99 during the copy at most 2x its idle p99.
//   taskset -c 10,11 build/bench/arl_bench_upkeep sauvegarde_catalogue

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "upkeep/sauvegarde_catalogue.h"

namespace banc_sauvegarde_catalogue {

namespace {

using vantorel::Catalog;
using vantorel::PhotoFilter;
using vantorel::SauvegardeCatalogue;
namespace ts = vantorel::testsupport;
using Horloge = std::chrono::steady_clock;

constexpr std::uintmax_t kOctetsVises = 1000ull * 1000ull * 1000ull;

struct Catalogue1Go {
    ts::TempDir dir;
    std::string path = dir.file("Studio-1go.vtcat");
    double megaoctets = 0;
    int photos = 0;
    int toursHistorique = 0;
    Catalogue1Go() {
        std::string erreur;
        ts::SyntheticLibrary forme;
        forme.photos = 100000;
        forme.developPercent = 100;
        forme.developBytes = 2048;
        forme.maskPercent = 5;
        if (!ts::generateCatalog(path, forme, &erreur)) echec("generation", erreur);
        // History steps of 2 KB on every photo, one transaction per round.
        while (std::filesystem::file_size(path) < kOctetsVises && toursHistorique < 20) {
            std::unique_ptr<Catalog> cat = Catalog::open(path, &erreur);
            if (!cat) echec("ouverture", erreur);
            std::vector<Catalog::DevelopHistoryWrite> ecritures;
            for (const vantorel::PhotoRecord& r : cat->listPhotos(PhotoFilter{})) {
                Catalog::DevelopHistoryWrite ecriture;
                ecriture.photoId = r.id;
                ecriture.expectedJson = r.develop_params.str();
                ecriture.json = ts::syntheticDevelopText(std::uint32_t(r.id) * 131u + std::uint32_t(toursHistorique), 2048,
                                                  false);
                ecritures.push_back(std::move(ecriture));
            }
            photos = int(ecritures.size());
            cat->setDevelopParamsWithHistoryBatch(ecritures, "Reglages");
            cat.reset();  // closing folds the write-ahead log into the file
            ++toursHistorique;
        }
        megaoctets = double(std::filesystem::file_size(path)) / 1e6;
    }
    [[noreturn]] static void echec(const char* quoi, const std::string& erreur) {
        std::fprintf(stderr, "%s impossible : %s\n", quoi, erreur.c_str());
        std::exit(1);
    }
    QString dossierCopies() const { return QString::fromStdString(dir.file("backups")); }
};

Catalogue1Go& catalogue() {
    static Catalogue1Go c;
    return c;
}

void viderCopies(const Catalogue1Go& c) { QDir(c.dossierCopies()).removeRecursively(); }

void retirer(const std::string& path) {
    std::error_code ec;
    for (const char* suffixe : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffixe, ec);
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

double millisecondes(Horloge::time_point a, Horloge::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The interface's listing on its own connection, in ms.
double tempsListe(Catalog& interface) {
    const auto t0 = Horloge::now();
    const std::vector<vantorel::PhotoRecord> lignes = interface.listPhotos(PhotoFilter{});
    benchmark::DoNotOptimize(lignes.data());
    return millisecondes(t0, Horloge::now());
}

// Runs a copy through the service as the session's tour does (lancer, then
// the outcome recorded on this thread). Without `pendant` the event loop waits
// for etatChange; with it, `pendant` runs on this thread between events while
// the copy has not ended.
SauvegardeCatalogue::Resultat copieParLeService(SauvegardeCatalogue& service, const std::string& path,
                                                const std::function<void()>& pendant = {}) {
    SauvegardeCatalogue::Resultat fin;
    QEventLoop boucle;
    QObject::connect(&service, &SauvegardeCatalogue::etatChange, &boucle,
                     [&](const SauvegardeCatalogue::Resultat& r) {
                         fin = r;
                         boucle.quit();
                     });
    if (!service.lancer(SauvegardeCatalogue::Manuelle, QString::fromStdString(path))) return fin;
    if (!pendant) {
        if (service.enCours()) boucle.exec();
        return fin;
    }
    while (service.enCours()) {
        pendant();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return fin;
}

// The idle listing's p99, kept for the ratio of the loaded one.
double gP99Repos = 0;

// The interface's connection, opened as the window opens it; null (the
// benchmark skipped) when it cannot be.
std::unique_ptr<Catalog> ouvrirInterface(benchmark::State& state, const Catalogue1Go& c) {
    std::string erreur;
    std::unique_ptr<Catalog> interface = Catalog::open(c.path, &erreur);
    if (!interface) state.SkipWithError(erreur.c_str());
    return interface;
}

// One copy per iteration by `copier`; the copies left are removed outside
// the timing. Adds the throughput counter.
void mesurerCopies(benchmark::State& state, const Catalogue1Go& c,
                   const std::function<SauvegardeCatalogue::Resultat()>& copier) {
    for (auto _ : state) {
        const SauvegardeCatalogue::Resultat r = copier();
        if (!r.reussie) {
            state.SkipWithError(r.message.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        viderCopies(c);
        state.ResumeTiming();
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(c.megaoctets * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The worker's copy (its opening, then SauvegardeCatalogue::executer) on a
// plain thread at normal priority; `pendant` runs on this thread until the
// copy has ended. The opening's and the copy's times are appended.
SauvegardeCatalogue::Resultat copieSurUnFil(const Catalogue1Go& c, std::vector<double>* ouvertures,
                                            std::vector<double>* copies, const std::function<void()>& pendant = {}) {
    SauvegardeCatalogue::Resultat r;
    std::atomic<bool> finie{false};
    std::thread fil([&] {
        const auto t0 = Horloge::now();
        QString erreur;
        const std::shared_ptr<Catalog> connexion =
            SauvegardeCatalogue::ouvrirPourCopie(QString::fromStdString(c.path), &erreur);
        const auto t1 = Horloge::now();
        if (connexion)
            r = SauvegardeCatalogue::executer(*connexion, SauvegardeCatalogue::Manuelle, QDateTime::currentDateTime());
        else
            r.message = erreur;
        if (ouvertures) ouvertures->push_back(millisecondes(t0, t1));
        if (copies) copies->push_back(millisecondes(t1, Horloge::now()));
        finie.store(true, std::memory_order_release);
    });
    if (pendant)
        while (!finie.load(std::memory_order_acquire)) pendant();
    fil.join();
    return r;
}

// The listing's counters of a loaded run, beside the idle p99.
void noterListes(benchmark::State& state, const std::vector<double>& ms) {
    const double p99 = quantile(ms, 0.99);
    state.counters["lists"] = double(ms.size());
    state.counters["list_p50_ms"] = quantile(ms, 0.5);
    state.counters["list_p99_ms"] = p99;
    if (gP99Repos > 0) state.counters["p99_vs_idle"] = p99 / gP99Repos;
}

void BM_ListeRepos1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    const std::unique_ptr<Catalog> interface = ouvrirInterface(state, c);
    if (!interface) return;
    tempsListe(*interface);  // warm
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(tempsListe(*interface));
    gP99Repos = quantile(ms, 0.99);
    state.counters["photos"] = double(c.photos);
    state.counters["file_MB"] = c.megaoctets;
    state.counters["history_rounds"] = double(c.toursHistorique);
    state.counters["list_p50_ms"] = quantile(ms, 0.5);
    state.counters["list_p99_ms"] = gP99Repos;
}
BENCHMARK(BM_ListeRepos1Go)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The service's copy, the interface thread idle but turning its events.
void BM_SauvegardeService1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    SauvegardeCatalogue service;
    mesurerCopies(state, c, [&] { return copieParLeService(service, c.path); });
}
BENCHMARK(BM_SauvegardeService1Go)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same copy (SauvegardeCatalogue::executer on a connection of its own) on a
// plain thread at normal priority: what the priority drop costs. The opening
// of the connection (SauvegardeCatalogue::ouvrirPourCopie, the worker's) and
// the copy are also timed apart.
void BM_SauvegardeSansBaisse1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    std::vector<double> ouvertures, copies;
    mesurerCopies(state, c, [&] { return copieSurUnFil(c, &ouvertures, &copies); });
    state.counters["open_ms"] = quantile(ouvertures, 0.5);
    state.counters["copy_ms"] = quantile(copies, 0.5);
}
BENCHMARK(BM_SauvegardeSansBaisse1Go)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The closing's copy: sauvegarderMaintenant on the window's own connection,
// already open, on this thread.
void BM_SauvegarderMaintenant1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    const std::unique_ptr<Catalog> fenetre = ouvrirInterface(state, c);
    if (!fenetre) return;
    SauvegardeCatalogue service;
    mesurerCopies(state, c, [&] {
        service.attendre();
        return service.sauvegarderMaintenant(SauvegardeCatalogue::Fermeture, *fenetre);
    });
}
BENCHMARK(BM_SauvegarderMaintenant1Go)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Debian's sqlite3 shell on the same file, process start included.
void BM_Sqlite3ShellBackup1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    const std::string dest = c.dir.file("copie-shell.vtcat");
    const std::string commande = "sqlite3 '" + c.path + "' \".backup '" + dest + "'\"";
    for (auto _ : state) {
        if (std::system(commande.c_str()) != 0) {
            state.SkipWithError("sqlite3 .backup en echec");
            break;
        }
        state.PauseTiming();
        retirer(dest);
        state.ResumeTiming();
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(c.megaoctets * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sqlite3ShellBackup1Go)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The service's copy while the interface lists the library again and again:
// the listing's times during the copies, pooled over the iterations.
void BM_ListePendantSauvegarde1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    const std::unique_ptr<Catalog> interface = ouvrirInterface(state, c);
    if (!interface) return;
    tempsListe(*interface);
    SauvegardeCatalogue service;
    std::vector<double> ms;
    mesurerCopies(state, c, [&] {
        return copieParLeService(service, c.path, [&] { ms.push_back(tempsListe(*interface)); });
    });
    noterListes(state, ms);
}
BENCHMARK(BM_ListePendantSauvegarde1Go)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same listing while the copy runs on a plain thread at normal priority
// (as in BM_SauvegardeSansBaisse1Go): what the priority drop gives the
// interface and costs the copy under load.
void BM_ListePendantCopieSansBaisse1Go(benchmark::State& state) {
    Catalogue1Go& c = catalogue();
    const std::unique_ptr<Catalog> interface = ouvrirInterface(state, c);
    if (!interface) return;
    tempsListe(*interface);
    std::vector<double> ms, ouvertures, copies;
    mesurerCopies(state, c, [&] {
        return copieSurUnFil(c, &ouvertures, &copies, [&] { ms.push_back(tempsListe(*interface)); });
    });
    std::vector<double> totales(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) totales[i] = ouvertures[i] + copies[i];
    state.counters["copy_ms"] = quantile(totales, 0.5);
    noterListes(state, ms);
}
BENCHMARK(BM_ListePendantCopieSansBaisse1Go)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The service records its outcomes in the settings: a folder of the bench's own.
    const std::string reglages = catalogue().dir.file("reglages");
    std::filesystem::create_directories(reglages);
    ::setenv("XDG_CONFIG_HOME", reglages.c_str(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("arl-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("sauvegarde-catalogue"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_sauvegarde_catalogue
