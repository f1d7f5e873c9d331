// Screenshot of the main window on a real X server: the window over a
// catalogue in an appearance mode ("classique", "nuit", "gris", "jour",
// "verre"), the grid page alone or with the filter or search pop-up or the
// command palette open, or the people view. The screen is grabbed, so pop-up
// windows show.
//   arl_capture_fenetre <catalogue> <mode> <grille|filtre|recherche|palette|personnes> <png>
#include "tests/support/capture_support.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/widgets/modes_apparence.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 5, "arl_capture_fenetre <catalogue> <mode> <grille|filtre|recherche|palette|personnes> <png>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    vantorel::theme::enregistrerModeApparence(vantorel::theme::modeDepuisNom(QString::fromLocal8Bit(argv[2])));
    vantorel::MainWindow f;
    f.setGeometry(0, 0, 1400, 900);
    f.appliquerApparence();
    f.show();
    if (!f.openCatalogPath(QString::fromLocal8Bit(argv[1]))) return 1;
    QElapsedTimer t;
    t.start();
    // Thumbnails arrive in the background.
    while (t.elapsed() < 4000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString quoi = QString::fromLocal8Bit(argv[3]);
    if (quoi == QLatin1String("filtre")) f.espaceBibliotheque().showFilterPopup();
    if (quoi == QLatin1String("recherche")) f.ouvrirRecherche();
    if (quoi == QLatin1String("personnes"))
        if (auto* sources = f.findChild<vantorel::SourcesPanel*>()) sources->choisirEntree(QStringLiteral("personnes"));
    if (quoi == QLatin1String("palette")) {
        // The palette is modal: grabbed from inside its own loop.
        bool ecrite = false;
        QTimer::singleShot(1200, &f, [&] {
            ecrite = f.screen()->grabWindow(0, 0, 0, 1400, 900).save(QString::fromLocal8Bit(argv[4]));
            if (QWidget* palette = QApplication::activeModalWidget()) palette->close();
        });
        f.menus().openCommandPalette();
        return ecrite ? 0 : 1;
    }
    t.restart();
    while (t.elapsed() < 1200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QPixmap image = f.screen()->grabWindow(0, 0, 0, 1400, 900);
    return image.save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}
