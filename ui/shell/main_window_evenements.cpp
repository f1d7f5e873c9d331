// The window's reactions to window-system events: closing while an import
// runs, showing and resizing, state changes, LUT files dropped on the window,
// and the appearance timing hook.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/options_fenetre.h"

#include "platform/fenetre_native.h"
#include "ui/shell/service_simulations.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <atomic>
#include <cstdio>

namespace vantorel {


// All or nothing: one remote URL, one folder or one file with another suffix empties the whole
// result, so a mixed drop is refused rather than imported in part. The suffix is what follows the
// last dot, compared without case, so "look.v2.CUBE" is accepted.
QStringList MainWindow::lutsCubeDeposees(const QMimeData* donnees) {
    if (donnees == nullptr || !donnees->hasUrls()) return {};
    QStringList chemins;
    for (const QUrl& url : donnees->urls()) {
        if (!url.isLocalFile()) return {};
        const QFileInfo info(url.toLocalFile());
        if (!info.isFile() || info.suffix().compare(QLatin1String("cube"), Qt::CaseInsensitive) != 0) return {};
        chemins << info.absoluteFilePath();
    }
    return chemins;
}

// Common end of the file dialog and of the drop. An empty list, as a cancelled dialog returns,
// stops here without touching the status line.
void MainWindow::importerLutsCube(const QStringList& fichiers) {
    if (fichiers.isEmpty()) return;
    ServiceSimulations* service = d->services.simulations.get();
    if (service == nullptr) return;
    const ResultatImportLuts resultat = service->importerPresetsEtLooks(fichiers);
    // The cache is invalidated when at least one LUT went in; a batch that brought none leaves it
    // warm. The summary is shown in both cases.
    if (resultat.lutsImportees > 0) service->invalidateEngineCache();
    d->etat->updateStatus(resultat.bilan);
}

void MainWindow::choisirLutsCube() {
    const QStringList fichiers = QFileDialog::getOpenFileNames(this, tr("Importer une LUT .cube"), QDir::homePath(),
                                                               tr("LUT .cube (*.cube)"));
    importerLutsCube(fichiers);
}

// Accepting the enter event is what makes Qt send the later drop, so the same test decides here
// and in dropEvent. Without the simulations service the drag goes to the base class.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (d->services.simulations != nullptr && !lutsCubeDeposees(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList luts = d->services.simulations != nullptr ? lutsCubeDeposees(event->mimeData()) : QStringList();
    if (luts.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    importerLutsCube(luts);
}

// Closing has two accepted paths, idle and confirmed stop, and both save the geometry before the
// base class handles the event. A refused close saves nothing.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!importEnCours()) {
        memoriserGeometrie();
        QMainWindow::closeEvent(event);
        return;
    }
    QMessageBox boite(this);
    boite.setIcon(QMessageBox::NoIcon);
    boite.setText(tr("Un import est en cours"));
    boite.setInformativeText(tr("Quitter l'arrête. Les photos déjà copiées, vérifiées et cataloguées sont gardées."));
    QPushButton* continuer = boite.addButton(tr("Continuer l'import"), QMessageBox::RejectRole);
    QPushButton* arreter = boite.addButton(tr("Arrêter et quitter"), QMessageBox::AcceptRole);
    // Enter keeps the import running, and so does Escape, because the sole button with RejectRole
    // becomes the escape button. The test below then treats everything but an explicit stop as a
    // refusal.
    boite.setDefaultButton(continuer);
    boite.exec();
    if (boite.clickedButton() != arreter) {
        event->ignore();
        return;
    }
    // finFilImport reads this flag when the thread ends: it empties the queue there, where the
    // next waiting run would otherwise be started.
    d->imports->viderFileImports = true;
    // The flag is set directly across threads. A queued call would wait for the worker's event
    // loop, which is busy for as long as run() lasts.
    if (d->imports->travailleurImport != nullptr)
        d->imports->travailleurImport->annulationDemandee.store(true);
    d->imports->importAnnule = true;
    memoriserGeometrie();
    QMainWindow::closeEvent(event);
}

void MainWindow::quitter() {
    // A second window would keep the program alive after this one.
    if (close()) QCoreApplication::quit();
}

void MainWindow::memoriserGeometrie() {
    QSettings().setValue(QString::fromLatin1(kCleGeometrie), saveGeometry());
}

void MainWindow::restaurerGeometrie() {
    const QByteArray geometrie = QSettings().value(QString::fromLatin1(kCleGeometrie)).toByteArray();
    // A rejected or missing geometry leaves the default size.
    if (!geometrie.isEmpty()) restoreGeometry(geometrie);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The native work waits for the next turn of the event loop, after the show event has been
    // handled. The window handle is tested inside the callback because it is needed then, not now.
    QTimer::singleShot(0, this, [this] {
        if (windowHandle() != nullptr) reglages::integrerBarreTitre(windowHandle());
        if (d->coquille.centralWidget_ != nullptr) d->coquille.centralWidget_->setAutoFillBackground(true);
        if (windowHandle() != nullptr) verre::poserMatiereFenetre(windowHandle(), false);
    });
    static std::atomic<bool> mesureLancee{false};
    // A window can be shown many times, but the exchange lets one series start per process.
    // Testing n first leaves the flag untouched when the option is off.
    if (const int n = optionsFenetre().mesuresTheme; n > 0 && !mesureLancee.exchange(true))
        QTimer::singleShot(4000, Qt::CoarseTimer, this, [this, n] {
            for (int i = 1; i <= n; ++i) mesurerBasculeTheme(i);
        });
}

// Each call flips the appearance, so a series alternates: from mode 2, three runs go to 0, 1 and
// 0. The three times are cumulative from the same start, not separate durations.
void MainWindow::mesurerBasculeTheme(int numero) {
    QElapsedTimer horloge;
    horloge.start();
    // Light is "jour" (mode 0); every other mode counts as dark.
    const bool versClair = theme::lireModeApparence() != 0;
    theme::enregistrerModeApparence(versClair ? 0 : 1);
    appliquerApparence();
    const qint64 application = horloge.elapsed();
    // repaint() paints at once, where update() would merely schedule it, so the second reading
    // includes the painting.
    repaint();
    const qint64 affichage = horloge.elapsed();
    // Events must keep flowing here, since the pending appearance work is finished through them.
    // Each pass is given up to 50 ms before the condition is read again.
    while (theme::detail::apparenceEnAttente())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 caches = horloge.elapsed();
    std::fprintf(stderr,
                 "[ARL_MESURE_THEME] bascule %d vers %s : application %lld ms, premier affichage %lld ms, widgets "
                 "cachés à jour %lld ms\n",
                 numero, versClair ? "clair" : "sombre", static_cast<long long>(application),
                 static_cast<long long>(affichage), static_cast<long long>(caches));
    std::fflush(stderr);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    QTimer::singleShot(0, this, [this] {
        if (windowHandle() != nullptr) reglages::integrerBarreTitre(windowHandle());
    });
    if (d->etat->statusBubble != nullptr && d->etat->statusBubble->isVisible()) d->etat->positionnerBulleEtat();
    if (d->etat->statusDiscret != nullptr && d->etat->statusDiscret->isVisible()) d->etat->positionnerEtatDiscret();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() != QEvent::WindowStateChange) {
        QMainWindow::changeEvent(event);
        return;
    }
    if (d->menus->pleinEcranAction != nullptr) {
        // setChecked would otherwise emit the action's signals and could trigger another
        // full-screen switch while this one is being reported.
        const QSignalBlocker bloque(d->menus->pleinEcranAction);
        d->menus->pleinEcranAction->setChecked(isFullScreen());
    }
    QMainWindow::changeEvent(event);
    actualiserReserveTitre();
    if (!reglages::diagnosticFenetreActif()) return;
    QWidget* barre = nullptr;
    // The visible retouch toolbar wins over the spaces bar. With neither, the position and margin
    // read 0 and the size reads -1x-1, the value of a default QSize.
    if (d->coquille.retoucheToolbar != nullptr && d->coquille.retoucheToolbar->isVisible())
        barre = d->coquille.retoucheToolbar;
    else if (d->coquille.barreEspaces != nullptr)
        barre = d->coquille.barreEspaces;
    QPoint pos;
    QSize taille;
    int marge = 0;
    if (barre != nullptr) {
        pos = barre->mapTo(this, QPoint(0, 0));
        taille = barre->size();
        if (barre->layout() != nullptr) marge = barre->layout()->contentsMargins().left();
    }
    // QString reads %10 as marker ten, not as %1 followed by a zero, so the arguments must stay in
    // this order.
    const QString ligne = QStringLiteral("qt_plein_ecran=%1 qt_fenetre=(%2,%3 %4x%5) barre_haut=(%6,%7 %8x%9) marge_gauche=%10")
                              .arg(isFullScreen() ? 1 : 0)
                              .arg(x())
                              .arg(y())
                              .arg(width())
                              .arg(height())
                              .arg(pos.x())
                              .arg(pos.y())
                              .arg(taille.width())
                              .arg(taille.height())
                              .arg(marge);
    reglages::journalFenetre(windowHandle(), "Qt, changement d'etat", ligne.toUtf8().constData());
}

}  // namespace vantorel
