// Selection keys and settings copy, offscreen, on a catalogue of 2,000
// photos whose develop texts weigh about 3 KB: a rating key and a flag key
// on 1,000 selected photos until the grid has taken the change (the flag
// lists again); the automatic synchronisation of a commit to 500 selected
// photos (how long the call holds the window, then the longest event while
// its batch runs); the copy dialog built and shown.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell cles_copie

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "bench/application_chronometree.h"
#include "bench/banc_fenetre.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/copie_reglages_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/source_liste.h"

namespace banc_cles_copie {

namespace {

using vantorel::MainWindow;

// Borrowed from main's callback, never owned. BM_SynchronisationAuto500 uses it without a null
// check, so it must be set before that benchmark runs.
arlbench::ApplicationChronometree* gAppCles = nullptr;

// A develop text of about 3 KB: curves, colour bands and heal spots.
std::string texteTroisKo(int graine) {
    vantorel::engine::DevelopParams p;
    // The seed makes the photos differ: seed 7 gives exposure 0.07, temperature 7 and curve points
    // lifted by 2.
    p.exposure = 0.01 * graine;
    p.temperature = graine % 40;
    // Inputs run from 0 to 234 and outputs lie at most 4 above them, so the curve keeps rising.
    for (int i = 0; i < 40; ++i) p.master.push_back({double(i * 6), double(i * 6 + (graine % 5))});
    for (int i = 0; i < 8; ++i) p.hsl[size_t(i)].hue = i + graine % 3;
    for (int i = 0; i < 12; ++i) {
        vantorel::engine::HealSpot h;
        h.cx = 0.05 * i + 0.01;
        h.cy = 0.03 * i + 0.01;
        p.heals.push_back(h);
    }
    return vantorel::engine::toJson(p);
}

// Builds the catalogue on the first call and returns the same path afterwards. The folder is
// declared before the path because the initialiser uses it, and the catalogue object is gone
// before a window opens the file.
const QString& catalogueCles() {
    static QTemporaryDir dossier;
    static const QString chemin = [] {
        const QString p = dossier.filePath(QStringLiteral("cles.vtcat"));
        std::string erreur;
        auto c = vantorel::Catalog::open(p.toStdString(), &erreur);
        if (!c) qFatal("catalogue: %s", erreur.c_str());
        const auto r = c->addPhotosBatch(
            vantorel::testsupport::syntheticPhotoRecords(2000, 0, dossier.path().toStdString() + "/p", 11), &erreur);
        if (!r.ok) qFatal("photos: %s", erreur.c_str());
        for (size_t i = 0; i < r.items.size(); ++i) c->setDevelopParams(r.items[i].id, texteTroisKo(int(i)));
        return p;
    }();
    return chemin;
}

// Runs the event loop in slices of about 5 ms until fini() holds. After 60 seconds it returns all
// the same, without telling the caller, so a stalled operation shows as a very long time.
template <class F>
void attendreCles(F fini) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Three passes, so that work queued by the handlers of one pass can still run in the next. It
// waits for no condition, unlike attendreCles.
void calmer() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct FenetreCles {
    MainWindow f;
    FenetreCles() {
        f.resize(1440, 900);
        f.show();
        f.openCatalogPath(catalogueCles());
        // Both tests are needed: no list in progress is also true before listing has begun, and
        // rows alone do not show that it has ended.
        attendreCles([&] { return f.modele()->rowCount() > 0 && f.listeur()->enCours() == 0; });
    }
    // Selects rows 0 to n - 1 as a single range and replaces the earlier selection. n must lie
    // between 1 and the row count, or the last index is invalid.
    void selectionner(int n) {
        f.grille()->selectionModel()->select(
            QItemSelection(f.modele()->index(0), f.modele()->index(n - 1)), QItemSelectionModel::ClearAndSelect);
    }
};

void BM_ToucheNoteSur1000Selectionnees(benchmark::State& state) {
    FenetreCles o;
    o.selectionner(1000);
    int n = 0;
    double appel = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The rating cycles through 1 to 5, so each key differs from the one before and never asks
        // for the value just set.
        o.f.espaceBibliotheque().appliquerNote(1 + n++ % 5, true);
        appel += t.nsecsElapsed() / 1e6;
        // repaint() paints at once, where update() would only queue it, so the drawing falls
        // inside the iteration.
        o.f.grille()->viewport()->repaint();
        calmer();
    }
    state.counters["appel_ms"] = appel / double(state.iterations());
}
BENCHMARK(BM_ToucheNoteSur1000Selectionnees)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ToucheDrapeauSur1000Selectionnees(benchmark::State& state) {
    FenetreCles o;
    o.selectionner(1000);
    int n = 0;
    double appel = 0, liste = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Alternates 1 and 0, so that every pass changes the flag again.
        o.f.espaceBibliotheque().setFlagOnSelection(n++ % 2 == 0 ? 1 : 0);
        appel += t.nsecsElapsed() / 1e6;
        attendreCles([&] { return o.f.listeur()->enCours() == 0; });
        // The timer is not restarted after the call, so liste_ms contains appel_ms.
        liste += t.nsecsElapsed() / 1e6;
        o.f.grille()->viewport()->repaint();
        calmer();
    }
    // The call itself, and until the grid has its new list.
    state.counters["appel_ms"] = appel / double(state.iterations());
    state.counters["liste_ms"] = liste / double(state.iterations());
}
BENCHMARK(BM_ToucheDrapeauSur1000Selectionnees)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SynchronisationAuto500(benchmark::State& state) {
    FenetreCles o;
    QSettings().setValue(QStringLiteral("developpement/syncAuto"), true);
    o.selectionner(500);
    // Row 0 belongs to the selection, so the committed photo is one of the 500 and 499 others
    // remain.
    const qint64 id = o.f.modele()->recordAt(0)->id;
    vantorel::engine::DevelopParams avant;
    vantorel::engine::fromCatalogJson(o.f.catalogue()->photoById(id)->develop_params.str(), &avant, nullptr);
    double pireAppel = 0, pireEvenement = 0, pireTotal = 0;
    int n = 0;
    for (auto _ : state) {
        vantorel::engine::DevelopParams apres = avant;
        apres.exposure = 0.1 * (++n);
        // The new settings are stored first, because the call below receives only the id and the
        // settings from before the commit.
        o.f.catalogue()->setDevelopParams(id, vantorel::engine::toJson(apres));
        calmer();
        // Cleared after the pending events have run, so that the longest event comes from the call
        // and its batch, not from the preparation.
        gAppCles->plusLong = 0;
        QElapsedTimer t;
        t.start();
        o.f.espaceDeveloppement().apresValidationDeveloppement(id, avant, false);
        pireAppel = std::max(pireAppel, t.nsecsElapsed() / 1e6);
        attendreCles([&] { return !o.f.lotEnCours(); });
        calmer();
        pireTotal = std::max(pireTotal, t.nsecsElapsed() / 1e6);
        // Compared before pireEvenement is updated, so a line is printed only when an iteration
        // sets a new worst.
        if (gAppCles->plusLong > pireEvenement && qEnvironmentVariableIsSet("ARL_BENCH_DETAIL"))
            std::fprintf(stderr, "pire evenement %.1f ms : %s\n", gAppCles->plusLong,
                         qPrintable(gAppCles->pire));
        pireEvenement = std::max(pireEvenement, gAppCles->plusLong);
        // The next iteration must start from what the catalogue now holds.
        avant = apres;
    }
    // These three are the worst values over the iterations, unlike the averages of the two key
    // benchmarks.
    state.counters["appel_ms"] = pireAppel;
    state.counters["pire_evenement_ms"] = pireEvenement;
    state.counters["total_ms"] = pireTotal;
}
BENCHMARK(BM_SynchronisationAuto500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OuvertureDialogueCopie(benchmark::State& state) {
    for (auto _ : state) {
        // Only hide() is left out of the time: the dialog is destroyed at the end of the loop
        // body, after timing has resumed.
        vantorel::CopieReglagesDialog d(QStringLiteral("IMG_0001.CR3"), [] { return 0u; }, 3967);
        d.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        d.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OuvertureDialogueCopie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

// The callback hands over the timing application, whose plusLong and pire the synchronisation
// benchmark reads.
int main(int argc, char** argv) {
    return arlbench::executerBancFenetre<arlbench::ApplicationChronometree>(
        argc, argv, "cles", [](arlbench::ApplicationChronometree& a) {
        gAppCles = &a;
    });
}

}  // namespace banc_cles_copie
