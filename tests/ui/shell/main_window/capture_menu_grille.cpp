// Screenshot of the grid's context menu opened on three stacked photos: a
// copy of the catalogue gets an unfolded stack of its first three listed
// photos, which are selected; the window and the open menu go into one PNG.
//   arl_capture_menu_grille <catalogue> <image.png>
#include "catalog/catalog.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Keeps the event loop turning while it waits, so thumbnails and repaints go on. It is also called
// from inside the timer callback in main, while the menu is open.
void capturePatienter(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: arl_capture_menu_grille <catalogue> <image.png>\n");
        return 2;
    }
    // The offscreen platform is only a default: a value already set wins. It has to be in place
    // before QApplication is built, which picks its platform then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    const QString copie = reglages.filePath(QStringLiteral("capture.vtcat"));
    // The stack made below is written to the catalogue, so the work is done on a copy and the
    // given file keeps its contents.
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), copie)) return 1;
    const QString image = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(QFileInfo(image).absolutePath());

    vantorel::MainWindow f;
    f.setGeometry(0, 0, 1400, 900);
    f.show();
    if (!f.openCatalogPath(copie)) return 1;
    capturePatienter(2500);
    if (f.modele()->rowCount() < 3) {
        std::fprintf(stderr, "capture : il faut au moins trois photos\n");
        return 1;
    }
    std::vector<std::int64_t> ids;
    // Ids are kept rather than rows, because reload() may move the photos; each row is looked up
    // again from its id afterwards.
    for (int l = 0; l < 3; ++l) ids.push_back(f.modele()->recordAt(l)->id);
    const auto pile = f.catalogue()->createStack(ids);
    if (!pile || !f.catalogue()->setStackCollapsed(*pile, false)) return 1;
    f.modele()->reload();
    QItemSelectionModel* sel = f.grille()->selectionModel();
    for (std::int64_t id : ids) sel->select(f.modele()->index(f.modele()->rowForId(id)), QItemSelectionModel::Select);
    capturePatienter(2500);  // thumbnails

    bool ok = false;
    // Armed before showGridContextMenu(), which holds control while the menu is open. If no menu
    // is up when it fires, ok stays false and the exit code is 1.
    QTimer::singleShot(300, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        capturePatienter(300);
        QPixmap ecran = f.grab();
        QPainter p(&ecran);
        // A pop-up is a window of its own, so f.grab() does not contain it and it is painted on
        // top. With the window's origin at (100, 50) on screen, a menu at (600, 450) lands at
        // (500, 400) in the picture.
        p.drawPixmap(f.mapFromGlobal(menu->pos()), menu->grab());
        p.end();
        ok = ecran.save(image);
        menu->close();
    });
    const QRect cellule = f.grille()->visualRect(f.modele()->index(f.modele()->rowForId(ids[1])));
    f.espaceBibliotheque().showGridContextMenu(cellule.center(), nullptr);
    if (!ok) std::fprintf(stderr, "capture : image non écrite : %s\n", qPrintable(image));
    return ok ? 0 : 1;
}
