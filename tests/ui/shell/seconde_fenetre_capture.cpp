// Screenshots of the second window on a real X server with two screens:
// the main window over a catalogue, "Seconde fenêtre" checked, then each
// page (grid, detail, comparison) linked and independent. Each picture is
// the second window's screen area; "bureau.png" is the first screen. Xvfb's
// Xinerama shows Qt one screen, two X screens show it two:
//   xvfb-run -a -s "-screen 0 1600x1000x24 -screen 1 1600x1000x24" \
//     build/tests/arl_capture_seconde_fenetre build/demo/demo.vtcat /tmp/captures
#include "tests/support/capture_support.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/seconde_fenetre.h"

namespace {

// Runs the event loop for the given time instead of sleeping, so that timers, paints and results
// posted from other threads are still delivered while the program waits. The 50 ms is the limit of
// one pass, so the wait can end a little late.
void patienter(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Waits until the window has no detail render pending, for 60 s at most. Running out of time is
// not reported: the picture then shows whatever the page holds. The extra half second leaves time
// for the result to be painted.
void attendreDetail(vantorel::SecondeFenetre& f) {
    QElapsedTimer t;
    t.start();
    while (f.detailEnAttente() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    patienter(500);
}

// Takes the pixels from the screen, frame included, not from the widget. The frame's position is
// in desktop coordinates and the grab wants them relative to the screen, so the screen's origin is
// subtracted: a frame at 1640,40 on a screen that starts at 1600,0 is grabbed at 40,40.
bool capturer(vantorel::SecondeFenetre& f, const QString& chemin) {
    QScreen* e = f.ecranCourant();
    const QRect r = f.frameGeometry();
    const QPixmap image = e->grabWindow(0, r.x() - e->geometry().x(), r.y() - e->geometry().y(), r.width(), r.height());
    const bool ok = !image.isNull() && image.save(chemin);
    std::printf("%s %s (%dx%d on %s)\n", ok ? "ecrit" : "ECHEC", qPrintable(chemin), r.width(), r.height(),
                qPrintable(e->name()));
    return ok;
}

void selectionner(QItemSelectionModel* sel, const QList<int>& lignes, int courante) {
    QItemSelection s;
    for (int l : lignes) s.select(sel->model()->index(l, 0), sel->model()->index(l, 0));
    sel->select(s, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection just made; the current row may
    // be any of the selected ones.
    sel->setCurrentIndex(sel->model()->index(courante, 0), QItemSelectionModel::NoUpdate);
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the application and the window, so the folder is removed after both are
    // gone.
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 3, "arl_capture_seconde_fenetre <catalogue> <folder>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    const QDir dossier(QString::fromLocal8Bit(argv[2]));
    for (QScreen* e : QGuiApplication::screens())
        std::printf("ecran %s %d,%d %dx%d\n", qPrintable(e->name()), e->geometry().x(), e->geometry().y(),
                    e->geometry().width(), e->geometry().height());

    vantorel::MainWindow f;
    f.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 40, -40, -40));
    f.show();
    if (!f.openCatalogPath(QString::fromLocal8Bit(argv[1]))) return 1;
    patienter(5000);
    const int n = f.modele()->rowCount();
    // The independent selection further down uses rows 3 to 5, hence six photos.
    if (n < 6) {
        std::fprintf(stderr, "at least 6 photos wanted, %d listed\n", n);
        return 1;
    }
    selectionner(f.grille()->selectionModel(), {0, 1, 2, 3}, 1);

    // The entry is found by its visible text, so a change of that label ends the run with code 1.
    QAction* entree = nullptr;
    for (QAction* a : f.menuBar()->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Seconde fenêtre")) entree = a;
    if (entree == nullptr) return 1;
    entree->setChecked(true);
    vantorel::SecondeFenetre* seconde = f.secondeFenetreOuverte();
    if (seconde == nullptr) return 1;
    patienter(3000);
    bool ok = true;
    const QRect bureau = QGuiApplication::primaryScreen()->virtualGeometry();
    // A failed save clears `ok` and the run goes on: the other pictures are still written, and the
    // exit code tells of the failure at the end.
    ok &= QGuiApplication::primaryScreen()
              ->grabWindow(0, bureau.x(), bureau.y(), bureau.width(), bureau.height())
              .save(dossier.filePath(QStringLiteral("bureau.png")));

    struct Vue {
        vantorel::SecondeFenetre::Mode mode;
        const char* nom;
    };
    const Vue vues[] = {{vantorel::SecondeFenetre::Grille, "grille"},
                        {vantorel::SecondeFenetre::Detail, "detail"},
                        {vantorel::SecondeFenetre::Comparaison, "comparaison"}};
    for (const Vue& v : vues) {
        seconde->setMode(v.mode);
        attendreDetail(*seconde);
        patienter(v.mode == vantorel::SecondeFenetre::Grille ? 1500 : 4000);
        ok &= capturer(*seconde, dossier.filePath(QStringLiteral("liee-%1.png").arg(QLatin1String(v.nom))));
    }
    // Independent: its own selection; the main window keeps rows 0 to 3.
    seconde->setLiaison(vantorel::SecondeFenetre::Independante);
    // Shares just row 3 with the main selection and has another current row, so the independent
    // pictures can be told from the linked ones.
    selectionner(seconde->grille()->selectionModel(), {3, 4, 5}, 5);
    for (const Vue& v : vues) {
        seconde->setMode(v.mode);
        attendreDetail(*seconde);
        patienter(v.mode == vantorel::SecondeFenetre::Grille ? 1500 : 4000);
        ok &= capturer(*seconde, dossier.filePath(QStringLiteral("independante-%1.png").arg(QLatin1String(v.nom))));
    }
    std::printf("main window current row %d, second window current row %d\n", f.grille()->currentIndex().row(),
                seconde->ligneCourante());
    entree->setChecked(false);
    return ok ? 0 : 1;
}
