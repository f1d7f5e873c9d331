// The live language switch on a 100,000-photo catalogue, offscreen: from the
// call to the restored selection (1,000 photos in 100 runs) and scroll
// position, with the share of the synchronous replacement and of the
// listing; then the same road cut into its steps: capture, old window gone,
// translators, new window built, open catalogue adopted (with the layout),
// list until restored, next to what opening the file again would cost.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell bascule_langue

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/widgets/langue.h"

namespace vantorel {

class LangueTestAccess {
public:
    // The restoration has run once no after-list hook waits any more.
    static bool restauree(const MainWindow& f) { return !prive(f).bibliotheque->rappelApresListe; }
};

}  // namespace vantorel

namespace banc_bascule_langue {

namespace {

using vantorel::LangueTestAccess;
using vantorel::MainWindow;

const QString& catalogueCentMille() {
    static QTemporaryDir dossier;
    static const QString chemin = [] {
        const QString p = dossier.filePath(QStringLiteral("banc.vtcat"));
        std::string erreur;
        if (!vantorel::testsupport::generateCatalog(p.toStdString(), vantorel::testsupport::SyntheticLibrary{}, &erreur))
            qFatal("catalogue: %s", erreur.c_str());
        return p;
    }();
    return chemin;
}

template <class F>
bool attendre(F fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return fini();
}

// A shown window on the catalogue, 1,000 photos selected, scrolled half-way.
std::unique_ptr<MainWindow> fenetrePrete() {
    auto f = std::make_unique<MainWindow>();
    f->resize(1440, 900);
    f->show();
    f->openCatalogPath(catalogueCentMille());
    attendre([&] { return f->modele()->rowCount() > 0 && f->listeur()->enCours() == 0; });
    QItemSelection s;
    for (int i = 0; i < 100; ++i) s.select(f->modele()->index(i * 500), f->modele()->index(i * 500 + 9));
    f->grille()->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    f->grille()->verticalScrollBar()->setValue(f->grille()->verticalScrollBar()->maximum() / 2);
    return f;
}

bool memeEtat(const MainWindow& f, const MainWindow::EtatBascule& avant) {
    const MainWindow::EtatBascule apres = f.etatPourBascule();
    return apres.selection.size() == avant.selection.size() && apres.defilement == avant.defilement;
}

void BM_BasculeLangue(benchmark::State& state) {
    std::unique_ptr<MainWindow> f = fenetrePrete();
    const MainWindow::EtatBascule avant = f->etatPourBascule();
    double synchrone = 0, liste = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        MainWindow::basculerLangue(f, n++ % 2 ? QStringLiteral("fr") : QStringLiteral("en"));
        const double s = t.nsecsElapsed() / 1e6;
        if (!attendre([&] { return LangueTestAccess::restauree(*f); })) {
            state.SkipWithError("the list never came back");
            break;
        }
        const double total = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(total / 1e3);
        synchrone += s;
        liste += total - s;
        if (!memeEtat(*f, avant)) {
            state.SkipWithError("selection or scroll position not restored");
            break;
        }
    }
    state.counters["remplacement_ms"] = synchrone / std::max(n, 1);
    state.counters["liste_ms"] = liste / std::max(n, 1);
    state.counters["selection"] = double(avant.selection.size());
    vantorel::langue::installer(QStringLiteral("fr"));
}
BENCHMARK(BM_BasculeLangue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same road by its public steps, each timed.
void BM_BasculeLangueParEtapes(benchmark::State& state) {
    std::unique_ptr<MainWindow> f = fenetrePrete();
    double capture = 0, fermeture = 0, traduction = 0, construction = 0, ouverture = 0, liste = 0, fichier = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 marque = 0;
        const auto etape = [&](double& cumul) {
            const qint64 maintenant = t.nsecsElapsed();
            cumul += (maintenant - marque) / 1e6;
            marque = maintenant;
        };
        MainWindow::EtatBascule etat = f->etatPourBascule();
        etat.catalogueOuvert = f->catalogue();  // as the switch hands it over
        etape(capture);
        f.reset();
        etape(fermeture);
        vantorel::langue::installer(n++ % 2 ? QStringLiteral("fr") : QStringLiteral("en"));
        etape(traduction);
        f = std::make_unique<MainWindow>();
        etape(construction);
        f->restaurerApresBascule(etat);  // the layout, the catalogue adopted, the list asked
        etat.catalogueOuvert.reset();
        etape(ouverture);
        f->show();
        if (!attendre([&] { return LangueTestAccess::restauree(*f); })) {
            state.SkipWithError("the list never came back");
            break;
        }
        etape(liste);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        // What reading the file again would cost instead (not in the time).
        QElapsedTimer o;
        o.start();
        std::string erreur;
        benchmark::DoNotOptimize(vantorel::Catalog::open(etat.cheminCatalogue.toStdString(), &erreur));
        fichier += o.nsecsElapsed() / 1e6;
    }
    const double d = std::max(n, 1);
    state.counters["capture_ms"] = capture / d;
    state.counters["fermeture_ms"] = fermeture / d;
    state.counters["traduction_ms"] = traduction / d;
    state.counters["construction_ms"] = construction / d;
    state.counters["adoption_ms"] = ouverture / d;
    state.counters["ouverture_fichier_ms"] = fichier / d;
    state.counters["liste_ms"] = liste / d;
    vantorel::langue::installer(QStringLiteral("fr"));
}
BENCHMARK(BM_BasculeLangueParEtapes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "bascule_langue"); }

}  // namespace banc_bascule_langue
