// Screenshots of the window's menus on a real X server: each menu of the bar
// opened, then each of its sub-menus opened beside it, and the "Bien
// démarrer" box, one PNG each in the output folder.
//   arl_capture_menus <catalogue> <folder>
#include "tests/support/capture_support.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void capturePatienter(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Turns a menu text into an ASCII file name. Decomposition splits an accented letter into its base
// letter and a mark, and the mark is dropped without leaving a dash; other characters become one
// dash between words, never a leading or trailing one. "&Édition" gives "edition" and "Bien
// démarrer…" gives "bien-demarrer".
QString captureNom(const QString& texte) {
    QString nom;
    for (const QChar c : texte.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            nom += c.toLower();
        else if (!nom.isEmpty() && !nom.endsWith(QLatin1Char('-')) && c.category() != QChar::Mark_NonSpacing)
            nom += QLatin1Char('-');
    while (nom.endsWith(QLatin1Char('-'))) nom.chop(1);
    return nom;
}

// The wait lets a menu that has just been opened be painted. The area is larger than the 1400 x
// 900 window, so sub-menus that stick out of it are kept.
bool captureEcran(vantorel::MainWindow& f, const QString& chemin) {
    capturePatienter(400);
    return f.screen()->grabWindow(0, 0, 0, 1600, 1000).save(chemin);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 3, "arl_capture_menus <catalogue> <folder>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    const QDir sortie(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(sortie.path());
    vantorel::MainWindow f;
    f.setGeometry(0, 0, 1400, 900);
    f.show();
    if (!f.openCatalogPath(QString::fromLocal8Bit(argv[1]))) return 1;
    capturePatienter(3000);
    // Three photos selected, so that the counts in the texts show.
    f.grille()->selectionModel()->select(
        QItemSelection(f.modele()->index(0, 0), f.modele()->index(std::min(2, f.modele()->rowCount() - 1), 0)),
        QItemSelectionModel::Select);

    bool ok = true;
    for (QAction* titre : f.menuBar()->actions()) {
        QMenu* menu = titre->menu();
        if (menu == nullptr) continue;
        const QString base = captureNom(titre->text());
        // Opens the menu without blocking, so the loop goes on while it is shown.
        f.menuBar()->setActiveAction(titre);
        // ok comes last in the test so that the capture still runs after an earlier failure; one
        // failure is enough to keep ok false.
        ok = captureEcran(f, sortie.filePath(base + QStringLiteral(".png"))) && ok;
        for (QAction* a : menu->actions()) {
            if (a->menu() == nullptr) continue;
            const QRect place = menu->actionGeometry(a);
            // Puts the sub-menu at the top right corner of its entry. An entry 200 wide starting
            // at (0, 44) gives the point (199, 44), then mapped to the screen. popup() returns at
            // once, where exec() would wait for a choice.
            a->menu()->popup(menu->mapToGlobal(QPoint(place.right(), place.top())));
            ok = captureEcran(f, sortie.filePath(base + QLatin1Char('-') + captureNom(a->text()) +
                                                 QStringLiteral(".png"))) &&
                 ok;
            // Hidden before the next one opens, so that each picture shows a single sub-menu.
            a->menu()->hide();
        }
        menu->hide();
        capturePatienter(200);
    }

    // The "Bien démarrer" box is modal: grabbed from inside its own loop.
    QAction* bienDemarrer = nullptr;
    for (QAction* titre : f.menuBar()->actions())
        if (titre->menu() != nullptr)
            for (QAction* a : titre->menu()->actions())
                if (a->text().startsWith(QStringLiteral("Bien d"))) bienDemarrer = a;
    if (bienDemarrer == nullptr) return 1;
    bool ecrite = false;
    // Must be armed before trigger(), which returns only when the box is closed. ecrite is
    // therefore set by the time it is read below.
    QTimer::singleShot(800, &f, [&] {
        ecrite = captureEcran(f, sortie.filePath(QStringLiteral("bien-demarrer.png")));
        if (QWidget* boite = QApplication::activeModalWidget()) boite->close();
    });
    bienDemarrer->trigger();
    return ok && ecrite ? 0 : 1;
}
