// Screenshots on a real X server of Fichier › Extensions over the program's
// plug-in host, listing the plug-ins of ARL_PLUGINS_DIR, and of the status
// line after an export's last step called the checked ones on one file.
//   ARL_PLUGINS_DIR=<folder> arl_capture_extensions <catalogue|-> <dialog.png> <status.png> <exported file>
#include "tests/support/capture_support.h"
#include "catalog/catalog.h"
#include "ui/shell/hote_extensions_plugins.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/services.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QTemporaryDir reglages;
    if (!arl_capture::preparer(argc, 5, "arl_capture_extensions <catalogue> <dialog.png> <status.png> <exported file>", reglages)) return 2;
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("ArdeluneCapture"));
    vantorel::Services services;
    services.hoteExtensions = vantorel::creerHoteExtensionsPlugins;
    vantorel::MainWindow f(services);
    f.setGeometry(0, 0, 1400, 900);
    f.show();
    // "-": a new empty catalogue in a temporary folder.
    QString catalogue = QString::fromLocal8Bit(argv[1]);
    if (catalogue == QLatin1String("-")) {
        catalogue = reglages.filePath(QStringLiteral("capture.vtcat"));
        std::string erreur;
        if (!vantorel::Catalog::open(catalogue.toStdString(), &erreur)) return 1;
    }
    if (!f.openCatalogPath(catalogue)) return 1;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The dialog is modal: grabbed from inside its loop, every plug-in
    // checked, then applied.
    bool dialogue = false;
    QTimer::singleShot(800, &f, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (d == nullptr) return;
        dialogue = d->grab().save(QString::fromLocal8Bit(argv[2]));
        if (auto* liste = d->findChild<QListWidget*>(QStringLiteral("extensionsListe")))
            for (int i = 0; i < liste->count(); ++i)
                if (liste->item(i)->flags() & Qt::ItemIsEnabled) liste->item(i)->setCheckState(Qt::Checked);
        if (auto* b = d->findChild<QDialogButtonBox*>()) b->button(QDialogButtonBox::Ok)->click();
    });
    f.espaceSynchro().openPluginsDialog();
    f.sorties().runExportPostPlugins({QString::fromLocal8Bit(argv[4])});
    const auto etat = [&] {
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral("Extensions export"))) return true;
        return false;
    };
    t.restart();
    while (!etat() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    const bool barre = f.screen()->grabWindow(0, 0, 0, 1400, 900).save(QString::fromLocal8Bit(argv[3]));
    return dialogue && barre && etat() ? 0 : 1;
}
