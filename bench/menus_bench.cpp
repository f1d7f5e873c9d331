// The window's menus, offscreen: building the five menus and folding them
// into their sub-menus, and opening each menu and sub-menu (its opening
// handlers, layout and first paint) with 5,000 selected photos whose develop
// texts are about 3 KB each.
//   taskset -c 0,1 build/bench/arl_bench_ui_shell menus

#include <benchmark/benchmark.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/source_liste.h"

namespace vantorel {

// Gives the benchmark a way to the menu controller held in the window's private part, which
// prive() returns. The rebuild mutates a live window, so it runs between openings of its menus and
// not during one.
class MenusTestAccess {
public:
    // Drops the menu bar's menus and builds them again.
    static void reconstruire(MainWindow& f) {
        ControleurMenus& menus = *prive(f).menus;
        // Deleting a QMenu also takes its own action off the bar. Clearing the bar alone would
        // only detach the menus, and they would pile up from one pass to the next.
        for (QMenu* m :
             {menus.menuFichier, menus.menuAffichage, menus.menuPhoto, menus.menuMetadonnees, menus.menuAide})
            delete m;
        delete menus.densityGroup;
        menus.actionsFusion.clear();  // they went with the Photo menu
        // Drops whatever actions the bar still holds, so that construireMenus() starts from an
        // empty bar.
        f.menuBar()->clear();
        f.menus().construireMenus();
    }
};

}  // namespace vantorel

namespace banc_menus {

namespace {

using vantorel::MainWindow;

void BM_ConstruireEtRegrouperMenus(benchmark::State& state) {
    // This window has no catalogue open, and its constructor's menus are the first ones dropped.
    // Each timed pass covers the deletion of the old menus as well as the build.
    MainWindow f;
    int entrees = 0;
    for (auto _ : state) {
        vantorel::MenusTestAccess::reconstruire(f);
        state.PauseTiming();
        entrees = 0;
        // Counts the direct entries of the bar's menus, not those inside sub-menus. Each action of
        // the bar must own a menu here, as the pointer is used without a test.
        for (QAction* a : f.menuBar()->actions()) entrees += int(a->menu()->actions().size());
        state.ResumeTiming();
    }
    state.counters["entrees"] = entrees;
}
BENCHMARK(BM_ConstruireEtRegrouperMenus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// One window over 5,000 photos, all selected, kept for every opening.
MainWindow& fenetreSelection() {
    static QTemporaryDir dossier;
    // Held by a plain pointer and never deleted, so no widget is destroyed after main's
    // QApplication has gone.
    static MainWindow* f = [] {
        vantorel::testsupport::SyntheticLibrary forme;
        forme.photos = 5000;
        forme.folders = 10;
        forme.developPercent = 100;
        forme.maskPercent = 0;
        forme.developBytes = 3000;
        forme.keywordLinks = 0;
        forme.stacks = 0;
        const std::string chemin = dossier.filePath(QStringLiteral("menus.vtcat")).toStdString();
        std::string erreur;
        if (!vantorel::testsupport::generateCatalog(chemin, forme, &erreur)) qFatal("%s", erreur.c_str());
        auto* fenetre = new MainWindow;
        fenetre->show();
        if (!fenetre->openCatalogPath(QString::fromStdString(chemin))) qFatal("catalogue refused");
        // Both conditions matter: the selection below needs row 4999 to exist, and a listing still
        // under way would disturb the timings. Events must be processed for the rows to arrive.
        while (fenetre->modele()->rowCount() < 5000 || fenetre->listeur()->enCours() != 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QItemSelectionModel* sel = fenetre->grille()->selectionModel();
        sel->select(QItemSelection(fenetre->modele()->index(0, 0), fenetre->modele()->index(4999, 0)),
                    QItemSelectionModel::Select);
        return fenetre;
    }();
    return *f;
}

void ouvrirMenu(benchmark::State& state, QStringList chemin) {
    MainWindow& f = fenetreSelection();
    QMenu* menu = nullptr;
    QList<QAction*> niveau = f.menuBar()->actions();
    // Walks down one level per text, for instance the bar, then a menu, then its sub-menu. With
    // two entries of the same text the last one wins.
    for (const QString& texte : chemin) {
        menu = nullptr;
        for (QAction* a : niveau)
            if (a->text() == texte && a->menu() != nullptr) menu = a->menu();
        if (menu == nullptr) {
            state.SkipWithError("menu not found");
            return;
        }
        niveau = menu->actions();
    }
    for (auto _ : state) {
        menu->popup(QPoint(40, 40));
        // popup() only shows the menu; this call makes the paint happen inside the timed part.
        QCoreApplication::processEvents();  // layout and first paint
        state.PauseTiming();
        // Closed and drained off the clock, so that the next popup() starts from a hidden menu.
        menu->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Should read 5000; another figure means the openings were timed on a different selection.
    state.counters["selection"] = double(f.espaceBibliotheque().selectedRecords().size());
}

// Every menu and sub-menu of the bar, depth first.
void enregistrerOuvertures(QMenu* menu, QStringList chemin) {
    const QString nom = QStringLiteral("BM_Ouvrir/") + chemin.join(QLatin1Char('/'));
    benchmark::RegisterBenchmark(nom.toUtf8().constData(), ouvrirMenu, chemin)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(20);
    // Only sub-menus present at registration get a benchmark; ones created later by an opening
    // handler do not.
    for (QAction* a : menu->actions())
        if (a->menu() != nullptr) enregistrerOuvertures(a->menu(), chemin + QStringList{a->text()});
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform on construction. A value already set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    // setPath() acts on one format only, so the default format has to be the same for a plain
    // QSettings() to land in the temporary folder and leave the user's settings alone.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication application(argc, argv);
    application.setOrganizationName(QStringLiteral("ArdeluneBench"));
    application.setApplicationName(QStringLiteral("menus"));
    // Written before the first MainWindow exists, and after the organization and application names
    // that a plain QSettings() relies on.
    QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    // The window has to exist before registration, since the benchmark names come from its real
    // menus.
    MainWindow& f = fenetreSelection();
    for (QAction* a : f.menuBar()->actions())
        if (a->menu() != nullptr) enregistrerOuvertures(a->menu(), {a->text()});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace banc_menus
