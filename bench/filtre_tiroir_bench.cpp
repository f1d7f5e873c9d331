// The filter drawer on the generated 100,000-photo library (TMPDIR):
// requestList to listReady for the whole library, with the longest pause of
// the interface thread meanwhile (a 1 ms timer); a burst of 50 requests in
// 100 ms to the last answer; each missing-value count; the suggestions read
// on focus; the catalogue attached to the library model until the grid's
// first painted frame; a filter change (five stars) until the grid repainted.
// Targets: 220 ms, 16 ms of pause, 20 ms per count, 50 ms for camera, lens
// and extension suggestions and 100 ms for keyword paths, 300 ms to the first
// frame, 100 ms for the filter change.
//   taskset -c 0,1 build/bench/arl_bench_ui_library filtre_tiroir

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/application_chronometree.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/library/chargeur_enregistreur.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/justified_grid_view.h"

namespace banc_filtre_tiroir {

namespace {

using vantorel::Catalog;
using vantorel::FilterDrawer;
using vantorel::PhotoFilter;
using vantorel::PhotoRecord;
namespace fs = std::filesystem;

// Owns the temporary folder and the one open catalogue that the benchmarks share. Either step
// failing ends the program, so a built object has a usable catalogue.
struct TiroirBibliotheque {
    fs::path dir;
    std::shared_ptr<Catalog> cat;
    TiroirBibliotheque() {
        std::string pattern = (fs::temp_directory_path() / "arl-bench-tiroir-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer; afterwards pattern
        // holds the real path.
        if (!::mkdtemp(pattern.data())) std::exit(1);
        dir = pattern;
        const std::string path = (dir / "bibliotheque-100k.vtcat").string();
        std::string error;
        if (!vantorel::testsupport::generateCatalog(path, vantorel::testsupport::SyntheticLibrary{}, &error) ||
            !(cat = std::shared_ptr<Catalog>(Catalog::open(path, &error)))) {
            std::fprintf(stderr, "generation impossible : %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~TiroirBibliotheque() {
        // The catalogue is let go before its folder is deleted. It closes here only if no drawer
        // or model still shares it, which holds because those are locals of the benchmarks.
        cat.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on first use. main calls it before the benchmarks start, which keeps the generation out of
// the first timed loop.
TiroirBibliotheque& bibliotheque() {
    static TiroirBibliotheque b;
    return b;
}

// Runs the event loop until the drawer answers `generation`; the longest
// gap between two ticks of a 1 ms timer goes to *pause.
std::size_t attendreReponse(FilterDrawer& d, quint64 generation, double* pause) {
    QEventLoop boucle;
    std::size_t lignes = 0;
    // The loop is the receiver, so the handler cannot outlive it and touch these locals. Answers
    // to other generations are ignored, as when earlier requests of a burst still report.
    auto c = QObject::connect(&d, &FilterDrawer::listReady, &boucle,
                              [&](quint64 g, const PhotoFilter&, std::shared_ptr<const std::vector<PhotoRecord>> p) {
                                  if (g != generation) return;
                                  lignes = p->size();
                                  boucle.quit();
                              });
    QElapsedTimer horloge;
    horloge.start();
    qint64 precedent = horloge.nsecsElapsed();
    QTimer tic;
    tic.setInterval(1);
    QObject::connect(&tic, &QTimer::timeout, [&] {
        const qint64 t = horloge.nsecsElapsed();
        // Timer ticks run on this thread, so a blocked thread shows as a wide gap: ticks at 3 ms
        // and 20 ms give 17. The maximum builds up over successive calls, since *pause is not
        // reset here.
        if (pause) *pause = std::max(*pause, double(t - precedent) / 1e6);
        precedent = t;
    });
    tic.start();
    // With nothing in flight the answer has already been delivered and no signal would end the
    // loop. The function then returns 0 rows, not the size of that earlier answer.
    if (d.listInFlight()) boucle.exec();
    QObject::disconnect(c);
    return lignes;
}

void BM_RequestListToListReady(benchmark::State& state) {
    FilterDrawer d;
    d.setCatalog(bibliotheque().cat);
    double pause = 0;
    std::size_t lignes = 0;
    for (auto _ : state) lignes = attendreReponse(d, d.requestList(PhotoFilter{}), &pause);
    // Checked once, on the last iteration's count. A zero from an answer that arrived before the
    // wait began also ends up here.
    if (lignes != 100000) state.SkipWithError("nombre de photos inattendu");
    state.counters["ui_pause_max_ms"] = pause;
}
BENCHMARK(BM_RequestListToListReady)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Rafale50Demandes(benchmark::State& state) {
    FilterDrawer d;
    d.setCatalog(bibliotheque().cat);
    double pause = 0;
    int reponses = 0;
    QObject::connect(&d, &FilterDrawer::listReady, [&reponses] { ++reponses; });
    for (auto _ : state) {
        quint64 derniere = 0;
        QElapsedTimer h;
        h.start();
        // Request i is followed by event processing until 2 x (i + 1) ms after the start, so the
        // 50th slot ends at 100 ms. The deadlines count from the start of the burst, so one slow
        // request does not push back all the others.
        for (int i = 0; i < 50; ++i) {
            PhotoFilter f;
            f.sortKey = i % 4;
            derniere = d.requestList(f);
            while (h.elapsed() < 2 * (i + 1)) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        // The last answer may already have come during the final 2 ms slot; the returned row count
        // is therefore not used.
        attendreReponse(d, derniere, &pause);
    }
    // Counts every answer, whatever its generation: 50 would mean that each request was answered,
    // 1 that only one per burst was.
    state.counters["reponses_par_rafale"] = double(reponses) / double(state.iterations());
    state.counters["ui_pause_max_ms"] = pause;
}
BENCHMARK(BM_Rafale50Demandes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CountWithoutValue(benchmark::State& state) {
    const auto champ = Catalog::FilterField(state.range(0));
    PhotoFilter f;
    f.lenses = {"none"};
    f.focalLenRange.min = 10;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        blocage.appel("countWithoutValue", [&] { benchmark::DoNotOptimize(bibliotheque().cat->countWithoutValue(f, champ)); });
    }
    blocage.publier(state, "BM_CountWithoutValue");
}
// DenseRange includes both ends: eight runs, one for each field number from 0 to 7, cast to the
// enumeration in the benchmark.
BENCHMARK(BM_CountWithoutValue)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SuggestionsAuFocus(benchmark::State& state) {
    const auto champ = Catalog::SuggestionField(state.range(0));
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        blocage.appel("suggestions", [&] { benchmark::DoNotOptimize(bibliotheque().cat->suggestions(champ, 200)); });
    }
    blocage.publier(state, "BM_SuggestionsAuFocus");
}
BENCHMARK(BM_SuggestionsAuFocus)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The order of the members matters: modele takes the address of chargeur, and destruction runs
// backwards, so the view goes before the model and the model before its loader.
struct TiroirGrille {
    arl_vignettes::ChargeurEnregistreur chargeur;
    vantorel::LibraryModel modele{&chargeur};
    vantorel::JustifiedGridView vue;
    QImage ecran;
    TiroirGrille() {
        vue.resize(2560, 1440);
        vue.setModel(&modele);
        vue.show();
        // Lets the show and resize events run first, so the viewport has its final size when the
        // image is allocated to match it.
        QCoreApplication::processEvents();
        ecran = QImage(vue.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Renders at once into the image instead of waiting for a paint event, so the painting falls
    // inside the caller's timing.
    void peindre() { vue.viewport()->render(&ecran); }
};

void BM_CatalogueJusquaPremiereImage(benchmark::State& state) {
    TiroirGrille g;
    for (auto _ : state) {
        g.modele.setCatalog(bibliotheque().cat);
        g.peindre();
        state.PauseTiming();
        // Detaches the catalogue off the clock, so each iteration starts from a model without one.
        g.modele.setCatalog(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueJusquaPremiereImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ChangementFiltreCinqEtoiles(benchmark::State& state) {
    TiroirGrille g;
    FilterDrawer d;
    d.setCatalog(bibliotheque().cat);
    // Connected before the handler in attendreReponse, and slots run in connection order: the grid
    // is filled and painted before the loop is told to quit, so the timed wait includes the
    // repaint. g is declared before d and so outlives this connection.
    QObject::connect(&d, &FilterDrawer::listReady,
                     [&g](quint64, const PhotoFilter& f, std::shared_ptr<const std::vector<PhotoRecord>> p) {
                         g.modele.setRows(f, p);  // read in place, as the window does
                         g.peindre();
                     });
    // Lists and paints the whole library once, untimed, so the loop measures a change on a filled
    // grid and not the first display.
    attendreReponse(d, d.requestList(PhotoFilter{}), nullptr);
    std::size_t lignes = 0;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        blocage.debut();
        FilterDrawer::Filter f;
        f.rating = state.iterations() % 2 ? 5 : 4;
        blocage.appel("setFilter", [&] { d.setFilter(f); });
        quint64 generation = 0;
        blocage.appel("requestList", [&] { generation = d.requestList(PhotoFilter{}); });
        lignes = attendreReponse(d, generation, nullptr);
        blocage.fin();
    }
    blocage.publier(state, "BM_ChangementFiltreCinqEtoiles");
    state.counters["rows"] = double(lignes);
}
BENCHMARK(BM_ChangementFiltreCinqEtoiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when the application object is built, so the default must be set
    // before it. A value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    arlbench::ApplicationChronometree application(argc, argv);
    bibliotheque();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_filtre_tiroir
