// Screens of the command palette filtered on "dehaze", the shortcut editor
// refusing a conflicting key, and the speed-edit overlay during a drag, as
// PNG files in the folder given on the command line. Run under a real X
// server (Xvfb) so that the warning box appears on the screen grab.

#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"
#include "ui/shell/commands/speed_edit.h"
#include "ui/shell/widgets/langue.h"
#include "ui/shell/widgets/style_demarrage.h"

#include <QApplication>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

// Waits in a local event loop, so that windows go on painting and timers go on firing; a plain
// sleep would freeze both.
void attendre(int ms) {
    QEventLoop boucle;
    QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
    boucle.exec();
}

bool enregistrer(const QImage& image, const QString& chemin) {
    // A null image counts as a failure without trying to write it.
    const bool ok = !image.isNull() && image.save(chemin, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "ecrit" : "ECHEC", qPrintable(chemin));
    return ok;
}

// A stand-in for the develop view: a photo-like gradient under the overlay.
class Vue : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient ciel(0, 0, 0, height());
        ciel.setColorAt(0, QColor(70, 110, 160));
        ciel.setColorAt(0.6, QColor(210, 170, 120));
        ciel.setColorAt(1, QColor(60, 50, 40));
        p.fillRect(rect(), ciel);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage : arl_capture_commandes <dossier>\n");
        return 2;
    }
    const QDir dossier(QString::fromLocal8Bit(argv[1]));
    vantorel::langue::installer(QStringLiteral("fr"));
    vantorel::theme::appliquerStyleApplication(&app, 1, false);
    bool ok = true;

    {
        // The caller owns the demo window. It is destroyed at the end of the block, so it cannot
        // appear in the screen grab made for the next picture.
        std::unique_ptr<vantorel::CommandPalette> palette(vantorel::CommandPalette::demo());
        palette->show();
        attendre(400);
        // &= does not short-circuit, so a failed picture is remembered and the following ones are
        // still made.
        ok &= enregistrer(palette->grab().toImage(), dossier.filePath("palette-dehaze.png"));
    }
    {
        std::unique_ptr<vantorel::ShortcutEditorDialog> editeur(vantorel::ShortcutEditorDialog::demo());
        editeur->move(40, 40);
        editeur->show();
        auto* liste = editeur->findChild<QTreeWidget*>();
        for (int i = 0; i < liste->topLevelItemCount(); ++i) {
            // Rows are matched by their French label, which relies on the language installed
            // above.
            if (liste->topLevelItem(i)->text(0) == QStringLiteral("Mode Grille")) liste->setCurrentItem(liste->topLevelItem(i));
        }
        editeur->findChild<QKeySequenceEdit*>()->setKeySequence(QKeySequence(QStringLiteral("Ctrl+N")));
        attendre(300);
        // Armed before assignCurrent(), because the conflict box is modal and that call does not
        // return until the box is closed. The timer fires inside the box's own loop, takes the
        // picture and closes it.
        QTimer::singleShot(600, [&] {
            if (auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The box is a separate window, so grabbing the editor alone would not include it;
                // the whole screen is taken instead.
                ok &= enregistrer(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                  dossier.filePath("raccourcis-conflit.png"));
                boite->accept();
            } else {
                // No box after the delay means that the conflict was not reported, and the program
                // then ends with 1.
                ok = false;
            }
        });
        editeur->assignCurrent();
    }
    {
        Vue vue;
        vue.resize(1000, 640);
        vantorel::CommandRegistry registre;
        vantorel::registerDefaultSpeedEdits(registre);
        // Declared after the view and the registry it points to, so it is destroyed before them.
        vantorel::SpeedEdit vitesse(&registre, &vue);
        vitesse.setActiveContextPredicate([] { return true; });
        vue.show();
        attendre(300);
        // The drag begins at 200 and moves to 270, a shift of 70. The picture is taken before
        // endDrag(), while the overlay still shows the changed value.
        vitesse.keyPressed(QKeySequence(Qt::Key_E), false, 200);
        vitesse.mouseMovedTo(270);
        attendre(300);
        ok &= enregistrer(vue.grab().toImage(), dossier.filePath("edition-rapide.png"));
        vitesse.endDrag(false);
    }
    return ok ? 0 : 1;
}
