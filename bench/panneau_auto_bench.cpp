// The Auto panel's hot paths on a 10,000-photo catalogue: the state refresh
// at rest, the recount after a 10,000-photo selection change, the kept count
// of a 10,000-photo review after one flag change (followed, beside the
// per-call reread of every photo it replaces), filling a page from the
// settings, the construction to the first painted frame and a mode switch
// repainted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace banc_panneau_auto {

namespace {

using namespace vantorel;

// The fixture is filled in the constructor, and a failure to generate or open the catalogue leaves
// the pointer null and ids empty instead of throwing, so main tests the pointer before any
// benchmark runs. The folder is declared first because members are destroyed in reverse order: the
// catalogue pointer is released before its folder goes.
struct Catalogue10000 {
    testsupport::TempDir dossier;
    std::shared_ptr<Catalog> catalogue;
    QList<qint64> ids;

    Catalogue10000() {
        testsupport::SyntheticLibrary forme;
        forme.photos = 10000;
        forme.keywordLinks = 0;
        forme.stacks = 0;
        const std::string chemin = dossier.file("banc.vtcat");
        std::string erreur;
        if (!testsupport::generateCatalog(chemin, forme, &erreur)) return;
        catalogue = Catalog::open(chemin, &erreur);
        if (!catalogue) return;
        for (const PhotoRecord& r : catalogue->listPhotos(PhotoFilter())) ids << r.id;
    }
};

// Built on the first call and shared by the whole run, so flags written by one benchmark are still
// there for the next.
Catalogue10000& catalogue10000() {
    static Catalogue10000 c;
    return c;
}

// The selection callback captures this, so a Contexte must stay in place and outlive its panel;
// each benchmark declares it before the panel for that reason.
struct Contexte {
    QList<qint64> selection;
    ContextePanneauAuto fabriquer() {
        ContextePanneauAuto c;
        c.catalogue = [] { return catalogue10000().catalogue.get(); };
        c.selection = [this] { return selection; };
        return c;
    }
};

void BM_MajEtatAuRepos(benchmark::State& state) {
    Contexte c;
    c.selection = catalogue10000().ids.mid(0, 12);
    PanneauAuto p(c.fabriquer(), nullptr);
    for (auto _ : state) p.majEtat();
}
BENCHMARK(BM_MajEtatAuRepos)->Unit(benchmark::kMicrosecond);

void BM_MajCompteSelection10000(benchmark::State& state) {
    Contexte c;
    PanneauAuto p(c.fabriquer(), nullptr);
    const QList<qint64>& tous = catalogue10000().ids;
    int i = 0;
    for (auto _ : state) {
        // Alternates between all the ids and all but the first, so no two successive recounts see
        // the same selection. The 9,999-id copy made by mid(1) falls inside the timed step.
        c.selection = (i++ % 2 == 0) ? tous : tous.mid(1);
        p.majCompte();
    }
    // 9,999 is the smaller of the two selections, so the check holds whichever one the last
    // iteration left.
    if (p.nombreDansLaPortee() < 9999) state.SkipWithError("selection not counted");
}
BENCHMARK(BM_MajCompteSelection10000)->Unit(benchmark::kMicrosecond);

void BM_RetenuesRevue10000UnDrapeauSuivi(benchmark::State& state) {
    Catalogue10000& cat = catalogue10000();
    CompteRetenues compte;
    // The full read happens once, outside the loop; each timed step then passes only the one
    // changed id.
    compte.recharger(cat.catalogue.get(), cat.ids);
    int i = 0;
    for (auto _ : state) {
        const qint64 id = cat.ids[i++ % cat.ids.size()];
        state.PauseTiming();
        // The catalogue write is kept out of the timing. i has already advanced here: ids[0] is
        // written with i = 1 and gets flag 0, ids[1] with i = 2 and gets flag 1.
        cat.catalogue->setFlag(id, (i % 2 == 0) ? 1 : 0);
        state.ResumeTiming();
        compte.drapeauxChanges(cat.catalogue.get(), {id});
    }
}
BENCHMARK(BM_RetenuesRevue10000UnDrapeauSuivi)->Unit(benchmark::kMicrosecond);

// The reread of every photo of the review on each refresh.
void BM_RetenuesRevue10000Relues(benchmark::State& state) {
    Catalogue10000& cat = catalogue10000();
    CompteRetenues compte;
    for (auto _ : state) compte.recharger(cat.catalogue.get(), cat.ids);
}
BENCHMARK(BM_RetenuesRevue10000Relues)->Unit(benchmark::kMillisecond);

void BM_RemplirPage(benchmark::State& state) {
    Contexte c;
    PanneauAuto p(c.fabriquer(), nullptr);
    const int mode = int(state.range(0));
    for (auto _ : state) p.lireReglagesDansLaPage(mode);
}
BENCHMARK(BM_RemplirPage)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The construction alone, nothing shown (the first panel pays the program's
// one-time costs before the timed ones).
void BM_ConstructionSeule(benchmark::State& state) {
    Contexte c;
    { PanneauAuto premier(c.fabriquer(), nullptr); }
    for (auto _ : state) {
        PanneauAuto p(c.fabriquer(), nullptr);
        benchmark::DoNotOptimize(&p);
        state.PauseTiming();
        // No event loop runs here, so pending deleteLater objects would pile up from one iteration
        // to the next; they are flushed off the clock. The panel itself is destroyed after timing
        // resumes, so its destructor is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructionSeule)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ConstructionPremiereImage(benchmark::State& state) {
    Contexte c;
    for (auto _ : state) {
        PanneauAuto p(c.fabriquer(), nullptr);
        p.resize(360, 900);
        p.show();
        // grab() lays out and paints the panel synchronously, so the first image needs no event
        // loop.
        benchmark::DoNotOptimize(p.grab());
        state.PauseTiming();
        p.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructionPremiereImage)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BasculeDeMode(benchmark::State& state) {
    Contexte c;
    PanneauAuto p(c.fabriquer(), nullptr);
    p.resize(360, 900);
    p.show();
    // Pays for the first layout and paint before the loop.
    p.grab();
    const bool peindre = state.range(0) != 0;
    int m = 0;
    for (auto _ : state) {
        // Goes 1, 2, 0, 1 and so on, so every step asks for a different mode from the last.
        p.choisirMode(++m % 3);
        if (peindre) benchmark::DoNotOptimize(p.grab());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
// 0: the switch alone; 1: repainted.
BENCHMARK(BM_BasculeDeMode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    // Qt gets only the program name, leaving the benchmark flags in argv for
    // benchmark::Initialize. QApplication keeps references to qargc and qargv, so both must
    // outlive it.
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneBanc"));
    // This first call builds the catalogue, which keeps its generation out of every measurement.
    if (!catalogue10000().catalogue) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_panneau_auto
