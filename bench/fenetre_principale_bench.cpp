// The main window's user roads, offscreen: construction; openCatalogPath of a
// 100,000-photo catalogue to the listed, painted grid; the program started
// with --catalog on it to its shown window (a --snapshot run, so the figure
// holds the picture's saving too); a list delivery restoring 20,000 selected
// photos; rechargerGrilleEnGardantEtat with 50,000 selected in 500 runs, next
// to the bare reload (after 100 ratings and one import written since the
// previous one; and, apart, one that reads every row: the model's rows
// edited in place since) and to the window's reload (a stack folded, say)
// through the background listing after the same writes, with its longest
// event on the interface thread;
// targetRows of a select-all of 100,000; an appearance
// change of the whole window (the change itself, the longest event dispatched
// afterwards, and everything until the queue is idle).
//   taskset -c 0,1 build/bench/arl_bench_ui_shell fenetre_principale

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

class MainWindowTestAccess {
public:
    static void livrer(MainWindow& f, const SourceListe::Lignes& lignes) {
        f.espaceBibliotheque().surListePrete(prive(f).sourceListe->generation(), f.espaceBibliotheque().baseFilter(), lignes);
    }
    static void relister(MainWindow& f) { f.espaceBibliotheque().relisterBibliotheque(); }
};

}  // namespace vantorel

namespace banc_fenetre_principale {

namespace {

using vantorel::MainWindow;

arlbench::ApplicationChronometree* gApp = nullptr;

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

// Runs the event loop until `fini` holds (at most 60 s), asleep between
// events as the window's own loop is: spinning would take one of the cores
// from the background work it waits for. The timer only bounds the wait
// should the state change without an event.
template <class F>
void attendre(F fini) {
    QElapsedTimer t;
    t.start();
    QTimer reveil;
    reveil.start(50);
    while (!fini() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A shown window listing the 100,000-photo catalogue.
struct FenetreOuverte {
    MainWindow f;
    FenetreOuverte() {
        f.resize(1440, 900);
        f.show();
        f.openCatalogPath(catalogueCentMille());
        attendre([&] { return f.modele()->rowCount() > 0 && f.listeur()->enCours() == 0; });
    }
    void selectionner(int runs, int longueur, int pas) {
        QItemSelection s;
        for (int i = 0; i < runs; ++i)
            s.select(f.modele()->index(i * pas), f.modele()->index(i * pas + longueur - 1));
        f.grille()->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    }
};

void BM_ConstructionFenetre(benchmark::State& state) {
    for (auto _ : state) {
        auto* f = new MainWindow;
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructionFenetre)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_OuvrirCatalogueJusquaGrillePeinte(benchmark::State& state) {
    catalogueCentMille();
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = new MainWindow;
        f->resize(1440, 900);
        f->show();
        QCoreApplication::processEvents();
        QImage ecran(f->grille()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("openCatalogPath", [&] { f->openCatalogPath(catalogueCentMille()); });
        attendre([&] { return f->modele()->rowCount() > 0 && f->listeur()->enCours() == 0; });
        blocage.appel("render", [&] { f->grille()->viewport()->render(&ecran); });
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
    blocage.publier(state, "BM_OuvrirCatalogueJusquaGrillePeinte");
}
BENCHMARK(BM_OuvrirCatalogueJusquaGrillePeinte)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ProgrammeAvecCatalogue(benchmark::State& state) {
    const QString programme = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/ardelune-studio");
    QTemporaryDir sortie;
    for (auto _ : state) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("0"));
        p.setProcessEnvironment(env);
        p.start(programme, {QStringLiteral("--catalog"), catalogueCentMille(), QStringLiteral("--snapshot"),
                            sortie.filePath(QStringLiteral("f.png"))});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("the program did not end well");
            break;
        }
    }
}
BENCHMARK(BM_ProgrammeAvecCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LivraisonRestaurant20000Selectionnees(benchmark::State& state) {
    FenetreOuverte o;
    auto lignes = std::make_shared<std::vector<vantorel::PhotoRecord>>(o.f.catalogue()->listPhotos(o.f.espaceBibliotheque().baseFilter()));
    const vantorel::SourceListe::Lignes partage = lignes;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        o.selectionner(20000, 1, 5);
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("surListePrete", [&] { vantorel::MainWindowTestAccess::livrer(o.f, partage); });
    }
    blocage.publier(state, "BM_LivraisonRestaurant20000Selectionnees");
    state.counters["selection"] = double(o.f.grille()->selectionModel()->selectedIndexes().size());
}
BENCHMARK(BM_LivraisonRestaurant20000Selectionnees)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Writes between two reloads: the rating of 100 photos spread over the
// library, and one photo imported.
void ecrireEntreDeuxRechargements(FenetreOuverte& o, int tour) {
    const std::shared_ptr<vantorel::Catalog> catalogue = o.f.catalogue();
    std::vector<std::int64_t> ids;
    const int n = o.f.modele()->rowCount();
    for (int i = 0; i < 100; ++i) ids.push_back(o.f.modele()->recordAt((i * 997 + tour) % n)->id);
    if (!catalogue->setRatingOfPhotos(ids, tour % 5 + 1)) qFatal("notes non ecrites");
    vantorel::PhotoRecord r;
    r.file_path = "/banc/ajouts/photo-" + std::to_string(tour) + ".dng";
    r.file_name = "photo-" + std::to_string(tour) + ".dng";
    r.ext = "dng";
    if (!catalogue->addPhoto(r)) qFatal("photo non ajoutee");
}

void BM_RechargementSeul(benchmark::State& state) {
    FenetreOuverte o;
    o.f.modele()->reload();
    arlbench::BlocageRoute blocage;
    int tour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ecrireEntreDeuxRechargements(o, tour++);
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("reload", [&] { o.f.modele()->reload(); });
    }
    blocage.publier(state, "BM_RechargementSeul");
    state.counters["lignes"] = double(o.f.modele()->rowCount());
}
BENCHMARK(BM_RechargementSeul)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The reload that reads every row: a row edited in the model since the last
// one leaves no earlier listing to take records from.
void BM_RechargementCompletSeul(benchmark::State& state) {
    FenetreOuverte o;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        o.f.modele()->modifierLigne(0, [](vantorel::PhotoRecord&) {});
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("reload", [&] { o.f.modele()->reload(); });
    }
    blocage.publier(state, "BM_RechargementCompletSeul");
}
BENCHMARK(BM_RechargementCompletSeul)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RechargementParLeListeur(benchmark::State& state) {
    FenetreOuverte o;
    // The opening's listing may come without a mark to build on: one reload
    // first, as the window's later reloads follow one.
    vantorel::MainWindowTestAccess::relister(o.f);
    attendre([&] { return o.f.listeur()->enCours() == 0; });
    int tour = 0;
    double pire = 0, appel = 0;
    std::string quoi;
    for (auto _ : state) {
        state.PauseTiming();
        ecrireEntreDeuxRechargements(o, tour++);
        o.selectionner(1, 20, 0);
        QCoreApplication::processEvents();
        gApp->plusLong = 0;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        vantorel::MainWindowTestAccess::relister(o.f);
        appel = std::max(appel, t.nsecsElapsed() / 1e6);
        attendre([&] { return o.f.listeur()->enCours() == 0; });
        state.PauseTiming();
        if (gApp->plusLong > pire) {
            pire = gApp->plusLong;
            quoi = gApp->pire.toStdString();
        }
        state.ResumeTiming();
    }
    state.SetLabel(quoi);
    state.counters["appel_ms"] = appel;
    state.counters["pire_evenement_ms"] = pire;
    state.counters["selection"] = double(o.f.grille()->selectionModel()->selectedIndexes().size());
}
BENCHMARK(BM_RechargementParLeListeur)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RechargerEnGardant50000En500Plages(benchmark::State& state) {
    FenetreOuverte o;
    arlbench::BlocageRoute blocage;
    for (auto _ : state) {
        state.PauseTiming();
        o.selectionner(500, 100, 200);
        state.ResumeTiming();
        blocage.debut();
        blocage.appel("rechargerGrilleEnGardantEtat", [&] { o.f.espaceBibliotheque().rechargerGrilleEnGardantEtat(); });
    }
    blocage.publier(state, "BM_RechargerEnGardant50000En500Plages");
    state.counters["selection"] = double(o.f.grille()->selectionModel()->selectedIndexes().size());
}
BENCHMARK(BM_RechargerEnGardant50000En500Plages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CiblesToutSelectionne(benchmark::State& state) {
    FenetreOuverte o;
    o.selectionner(1, o.f.modele()->rowCount(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(o.f.espaceBibliotheque().targetRows());
}
BENCHMARK(BM_CiblesToutSelectionne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ChangementApparence(benchmark::State& state) {
    FenetreOuverte o;
    const char* cles[] = {"gris", "noir", "blanc", "verre"};
    double pirePasse = 0, pireTotal = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        gApp->plusLong = 0;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        o.f.choisirFondVolet(QString::fromLatin1(cles[n++ % 4]));
        state.PauseTiming();
        gApp->plusLong = 0;
        // Every deferred pass, until the queue stays empty.
        for (int calme = 0; calme < 3;) {
            const double avant = gApp->plusLong;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            calme = gApp->plusLong == avant ? calme + 1 : 0;
        }
        pirePasse = std::max(pirePasse, gApp->plusLong);
        pireTotal = std::max(pireTotal, t.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    state.counters["pire_passe_differee_ms"] = pirePasse;
    state.counters["pire_total_ms"] = pireTotal;
}
BENCHMARK(BM_ChangementApparence)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(
        argc, argv, "fenetre", [](arlbench::ApplicationChronometree& a) {
        gApp = &a;
    });
}

}  // namespace banc_fenetre_principale
