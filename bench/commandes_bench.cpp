// Commands benchmarks over a registry of 400 commands (396 actions in ten
// menus and the four speed-edit commands): loading the stored overrides,
// one shortcut change (which rewrites the registry's keys of the settings
// group and writes the file), building the palette over the commands and the
// 20 develop settings, filtering it per typed key, speed edit's application
// filter outside a drag, and a workspace layout to and from its stored blob.
// Offscreen platform, settings in a temporary INI store.

#include <benchmark/benchmark.h>

#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/speed_edit.h"
#include "ui/shell/commands/workspace_manager.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace banc_commandes {

namespace {

// 396 actions with shortcuts Ctrl+<letter or digit> combined with the four
// modifier sets, registered under "menuN.commande-M", then speed edit.
struct CommandesBench {
    std::vector<std::unique_ptr<QAction>> actions;
    vantorel::CommandRegistry registre;
    QList<QAction*> liste;
    CommandesBench() {
        const QString touches = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        const QString prefixes[] = {QStringLiteral("Ctrl+"), QStringLiteral("Ctrl+Shift+"), QStringLiteral("Ctrl+Alt+"),
                                    QStringLiteral("Ctrl+Alt+Shift+")};
        for (int i = 0; i < 396; ++i) {
            auto a = std::make_unique<QAction>(QStringLiteral("Commande numéro %1 du menu %2…").arg(i).arg(i % 10));
            if (i < 144) a->setShortcut(QKeySequence(prefixes[i / 36] + touches.at(i % 36)));
            registre.registerAction(QStringLiteral("menu%1.commande-%2").arg(i % 10).arg(i), QStringLiteral("Menu"),
                                    a.get());
            liste.append(a.get());
            actions.push_back(std::move(a));
        }
        vantorel::registerDefaultSpeedEdits(registre);
    }
};

// A hundred overrides stored, plus keys of the preferences page.
void stockerSurchargesBench() {
    QSettings s;
    s.remove(QStringLiteral("raccourcis"));
    for (int i = 0; i < 100; ++i) s.setValue(QStringLiteral("raccourcis/menu%1.commande-%2").arg(i % 10).arg(i), "F" + QString::number(i % 12 + 1));
    for (int i = 0; i < 50; ++i) s.setValue(QStringLiteral("raccourcis/actionPreferences%1").arg(i), "Ctrl+F" + QString::number(i % 12 + 1));
}

void BM_ChargerSurcharges(benchmark::State& state) {
    stockerSurchargesBench();
    CommandesBench c;
    for (auto _ : state) c.registre.loadOverrides();
    state.counters["surcharges"] = c.registre.overrideCount();
}
BENCHMARK(BM_ChargerSurcharges)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChangerRaccourci(benchmark::State& state) {
    stockerSurchargesBench();
    CommandesBench c;
    c.registre.loadOverrides();
    int tour = 0;
    for (auto _ : state) {
        const bool ok = c.registre.setShortcut(QStringLiteral("menu7.commande-387"),
                                               QKeySequence((tour++ & 1) ? QStringLiteral("Ctrl+F11") : QStringLiteral("Ctrl+F10")));
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ChangerRaccourci)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConstruirePalette(benchmark::State& state) {
    CommandesBench c;
    for (auto _ : state) {
        vantorel::CommandPalette palette(c.liste, &c.registre);
        palette.ajouterEntrees(vantorel::CommandPalette::entriesReglages());
        benchmark::DoNotOptimize(palette.visibleLabels().size());
    }
}
BENCHMARK(BM_ConstruirePalette)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typed key: the text grows to "commande 1" then starts again, so that
// the filter goes from every row down to a few.
void BM_FiltrerParTouche(benchmark::State& state) {
    CommandesBench c;
    vantorel::CommandPalette palette(c.liste, &c.registre);
    palette.ajouterEntrees(vantorel::CommandPalette::entriesReglages());
    const QString texte = QStringLiteral("commande 1");
    int n = 0;
    for (auto _ : state) {
        palette.refilter(texte.left(n % (texte.size() + 1)));
        ++n;
    }
}
BENCHMARK(BM_FiltrerParTouche)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The filter outside a drag: a mouse move, a paint request and a plain key
// that is not a speed-edit key, each as the application would hand them on.
void BM_FiltreEditionRapide(benchmark::State& state) {
    CommandesBench c;
    QWidget fenetre;
    vantorel::SpeedEdit vitesse(&c.registre, &fenetre);
    vitesse.setActiveContextPredicate([] { return true; });
    QMouseEvent mouvement(QEvent::MouseMove, QPointF(5, 5), QPointF(105, 105), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
    QEvent peinture(QEvent::UpdateRequest);
    QKeyEvent touche(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QEvent* evenements[] = {&mouvement, &peinture, &touche};
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(vitesse.eventFilter(&fenetre, evenements[i++ % 3]));
}
BENCHMARK(BM_FiltreEditionRapide)->Unit(benchmark::kNanosecond);

vantorel::WorkspaceLayout dispositionBench() {
    vantorel::WorkspaceLayout l;
    l.sidebar = false;
    l.infos = true;
    l.density = QStringLiteral("confortable");
    l.thumb = 180;
    l.sizes = {260, 1400, 320};
    l.geometry = QByteArray(66, '\x5a');  // the size of a saved window geometry
    return l;
}

void BM_SerialiserDisposition(benchmark::State& state) {
    const vantorel::WorkspaceLayout l = dispositionBench();
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::WorkspaceManager::serialize(l));
}
BENCHMARK(BM_SerialiserDisposition)->Unit(benchmark::kMicrosecond);

void BM_DeserialiserDisposition(benchmark::State& state) {
    const QByteArray blob = vantorel::WorkspaceManager::serialize(dispositionBench());
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::WorkspaceManager::deserialize(blob).thumb);
}
BENCHMARK(BM_DeserialiserDisposition)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dossier;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossier.path()));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
    int qargc = 1;
    char* qargv[] = {argv[0], nullptr};
    QApplication app(qargc, qargv);
    app.setOrganizationName("ArdeluneBench");
    app.setApplicationName("commandes");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_commandes
