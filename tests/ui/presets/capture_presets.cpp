// The preset tree with a chosen preset and its intensity row, and the
// Lightroom preset import dialog on a folder of presets, saved as PNG in
// each appearance: capture_presets <xmp folder> <out folder>.

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "presets/classics_installer.h"
#include "presets/preset_store.h"
#include "ui/presets/arbre_repliable.h"
#include "ui/presets/preset_import_dialog.h"
#include "ui/presets/preset_panel.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/theme.h"

using namespace vantorel;

int main(int argc, char** argv) {
    QTemporaryDir donnees;
    // Must be set before storeDir() is first asked for, so that the presets go to the temporary
    // folder and not to the user's. The folder is declared before the application, so it is
    // removed after it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, donnees.path());
    classics::installer(PresetPanel::storeDir());
    presets::LightroomPreset perso;
    perso.name = "Portrait doux";
    perso.params.exposure = 0.2;
    // Saved in the same folder as the installed classics, so the tree shows a personal preset
    // beside them.
    presets::PresetStore(PresetPanel::storeDir().toStdString()).save(perso);
    // Stored before the panels are built, so that one group appears folded in the picture.
    QSettings().setValue(QStringLiteral("presets/groupesReplies"), QStringList{QStringLiteral("Noir et blanc")});

    const QString sortie = QString::fromLocal8Bit(argv[2]);
    int code = 0;
    for (const int th : {0, 1}) {
        theme::poserTheme(th);
        app.setPalette(theme::paletteDuTheme());
        app.setStyleSheet(theme::feuilleStyleApplication(1));
        const QString nom = th == 0 ? QStringLiteral("classique") : QStringLiteral("studio");

        QScrollArea zone;
        auto* panneau = new PresetPanel;
        zone.setWidget(panneau);
        zone.setWidgetResizable(true);
        zone.resize(300, 560);
        zone.setStyleSheet(QStringLiteral("QScrollArea{background:%1;border:none;}").arg(theme::detail::gJetons.panel.name()));
        zone.show();
        // The search is recursive because presets sit below their group, not at the top level of
        // the tree.
        const auto trouves =
            panneau->arbreWidget()->findItems(QStringLiteral("Lumière douce"), Qt::MatchExactly | Qt::MatchRecursive);
        if (!trouves.isEmpty()) {
            panneau->arbreWidget()->setCurrentItem(trouves.first());
            // setCurrentItem() moves the selection without emitting itemClicked, so the signal is
            // sent by hand to make the panel react as it does to a real click.
            emit panneau->arbreWidget()->itemClicked(trouves.first(), 0);
        }
        // Lets the pending layout and style events run, so the grab shows the settled panel.
        QApplication::processEvents();
        if (!zone.grab().save(sortie + QStringLiteral("/arbre-%1.png").arg(nom))) code = 1;

        // Built inside the loop so that it takes the style of the current appearance.
        PresetImportDialog dialogue(PresetPanel::storeDir());
        dialogue.scanFolder(QString::fromLocal8Bit(argv[1]));
        dialogue.show();
        QApplication::processEvents();
        if (!dialogue.grab().save(sortie + QStringLiteral("/import-%1.png").arg(nom))) code = 1;
    }
    return code;
}
