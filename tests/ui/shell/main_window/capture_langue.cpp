// Screenshots of the main window before and after a live switch to English,
// on a real X server: the window over a catalogue in French with two photos
// selected, then the switch asked as the preferences ask it, and the rebuilt
// window once its list, selection and thumbnails are back.
//   arl_capture_langue <catalogue> <avant.png> <apres.png>
#include "tests/support/capture_support.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/widgets/langue.h"
#include "ui/shell/widgets/modes_apparence.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

template <class F>
bool attendre(F fini, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return fini();
}

bool capturer(vantorel::MainWindow& f, const char* png) {
    return f.screen()->grabWindow(0, 0, 0, 1400, 900).save(QString::fromLocal8Bit(png));
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 4, "arl_capture_langue <catalogue> <avant.png> <apres.png>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    vantorel::langue::installer(QStringLiteral("fr"));
    vantorel::theme::enregistrerModeApparence(vantorel::theme::modeDepuisNom(QStringLiteral("nuit")));
    auto f = std::make_unique<vantorel::MainWindow>();
    f->setGeometry(0, 0, 1400, 900);
    f->appliquerApparence();
    f->show();
    if (!f->openCatalogPath(QString::fromLocal8Bit(argv[1]))) return 1;
    if (!attendre([&] { return f->modele()->rowCount() > 0; }, 10000)) return 1;
    QItemSelectionModel* choix = f->grille()->selectionModel();
    const int n = f->modele()->rowCount();
    for (int l : {1, 3})
        if (l < n) choix->select(f->modele()->index(l), QItemSelectionModel::Select);
    choix->setCurrentIndex(f->modele()->index(std::min(3, n - 1)), QItemSelectionModel::NoUpdate);
    attendre([] { return false; }, 4000);  // thumbnails arrive in the background
    if (!capturer(*f, argv[2])) return 1;

    vantorel::MainWindow::brancherBasculeLangue(&f);
    QPointer<vantorel::MainWindow> ancienne(f.get());
    f->demanderLangue(QStringLiteral("en"));
    if (!attendre([&] { return ancienne.isNull() && f && f->isVisible(); }, 10000)) {
        std::fprintf(stderr, "the window was not replaced\n");
        return 1;
    }
    attendre([] { return false; }, 4000);
    const bool ecrite = capturer(*f, argv[3]);
    vantorel::MainWindow::brancherBasculeLangue(nullptr);
    return ecrite ? 0 : 1;
}
