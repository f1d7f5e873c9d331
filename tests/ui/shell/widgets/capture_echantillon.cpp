// Shows the sample panel styled like the program at start (theme from an
// appearance mode, density) and writes a screenshot of the whole screen with
// the panel, an open menu and a tooltip.
//   arl_capture_echantillon <jour|nuit|gris|verre|classique> <compact|normale|confortable> <out.png>

#include "tests/ui/shell/widgets/panneau_echantillon.h"

#include "platform/apparence_systeme.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage : %s <mode> <densite> <sortie.png>\n", argv[0]);
        return 2;
    }
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    QApplication app(argc, argv);
    app.setOrganizationName("ArdeluneEchantillon");
    app.setApplicationName("capture");
    const QString mode = QString::fromLocal8Bit(argv[1]);
    QSettings().setValue("interface/densite", QString::fromLocal8Bit(argv[2]));
    const QString sortie = QString::fromLocal8Bit(argv[3]);

    // The start-up choice: a run-only mode, as with --theme.
    vantorel::theme::mac::releverSysteme();
    int theme = 1;
    if (mode == "classique") {
        theme = 0;
    } else {
        vantorel::theme::detail::gModeSession = vantorel::theme::modeDepuisNom(mode);
        theme = vantorel::theme::themeDuMode(vantorel::theme::detail::gModeSession);
    }
    vantorel::theme::appliquerStyleApplication(&app, theme, false);

    QWidget fenetre;
    fenetre.setWindowTitle("Ardelune Studio");
    auto* v = new QVBoxLayout(&fenetre);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(arl_echantillon::construirePanneau());
    fenetre.setGeometry(20, 20, 860, 700);
    fenetre.show();
    fenetre.activateWindow();

    // The server's pointer away from the window: only the samples hover.
    QCursor::setPos(app.primaryScreen()->geometry().bottomRight());
    QMenu* menu = arl_echantillon::construireMenu(&fenetre);
    QTimer::singleShot(300, &app, [&] {
        arl_echantillon::montrerSurvols(&fenetre);
        if (auto* focus = fenetre.findChild<QPushButton*>("focusEchantillon")) focus->setFocus(Qt::TabFocusReason);
        menu->popup(QPoint(900, 40));
        menu->setActiveAction(menu->actions().at(1));
    });
    QTimer::singleShot(700, &app, [&] {
        QToolTip::showText(QPoint(900, 330), "Info-bulle : exporter les photos choisies");
    });
    QTimer::singleShot(1300, &app, [&] {
        arl_echantillon::montrerSurvols(&fenetre);
        app.processEvents();
        const QPixmap image = app.primaryScreen()->grabWindow(0);
        const bool ok = image.save(sortie, "PNG");
        std::fprintf(stderr, "%s %s\n", ok ? "capture" : "echec de l'ecriture de", qPrintable(sortie));
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
