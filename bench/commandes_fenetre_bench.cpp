// The main window's command paths, offscreen: construction next to the
// command registration it ends with (every menu entry and window action into
// a fresh registry, the speed-edit commands included), the start-up
// "raccourcis/" pass over every action, the palette's list and the
// preferences' list, and a shortcut from key press to its action's handler.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell commandes_fenetre

#include <benchmark/benchmark.h>

#include "bench/banc_fenetre.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ui/shell/commands/command_registry.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/main_window_p.h"

namespace vantorel {

class CommandesTestAccess {
public:
    static void registreNeuf(MainWindow& f) { prive(f).commandRegistry = new CommandRegistry(&f); }
};

}  // namespace vantorel

namespace banc_commandes_fenetre {

namespace {

using vantorel::CommandesTestAccess;
using vantorel::MainWindow;

void BM_ConstructionFenetre(benchmark::State& state) {
    for (auto _ : state) {
        auto* f = new MainWindow;
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConstructionFenetre)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_EnregistrementCommandes(benchmark::State& state) {
    MainWindow f;
    int commandes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CommandesTestAccess::registreNeuf(f);
        state.ResumeTiming();
        f.menus().registerBuiltinCommands();
        state.PauseTiming();
        commandes = int(f.registreCommandes()->commands().size());
        state.ResumeTiming();
    }
    state.counters["commandes"] = commandes;
}
BENCHMARK(BM_EnregistrementCommandes)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

void BM_RaccourcisPersonnalises(benchmark::State& state) {
    MainWindow f;
    QSettings().setValue(QStringLiteral("raccourcis/Pivoter à droite"), QStringLiteral("Ctrl+R"));
    for (auto _ : state) f.menus().appliquerRaccourcisPersonnalises();
    QSettings().remove(QStringLiteral("raccourcis"));
}
BENCHMARK(BM_RaccourcisPersonnalises)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

void BM_ListesPaletteEtPreferences(benchmark::State& state) {
    MainWindow f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.menus().collectCommands());
        benchmark::DoNotOptimize(f.menus().actionsRaccourcis());
    }
}
BENCHMARK(BM_ListesPaletteEtPreferences)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

// From the key press to the action's handler, through the speed-edit filter
// and the window's shortcut map.
void BM_RaccourciJusquALAction(benchmark::State& state) {
    MainWindow f;
    auto* cible = new QAction(QStringLiteral("Cible"), &f);
    cible->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    f.addAction(cible);
    int recus = 0;
    QObject::connect(cible, &QAction::triggered, &f, [&] { ++recus; });
    f.show();
    QApplication::setActiveWindow(&f);
    if (!QTest::qWaitForWindowActive(&f)) state.SkipWithError("fenetre inactive");
    for (auto _ : state) QTest::keyClick(&f, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    if (recus != int(state.iterations())) state.SkipWithError("raccourci perdu");
}
BENCHMARK(BM_RaccourciJusquALAction)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return arlbench::executerBancFenetre(argc, argv, "commandes"); }

}  // namespace banc_commandes_fenetre
