// The catalogue commands of the Fichier menu: new, open and recent
// catalogues, the interactive repair and the payload cleanup; the start-up
// catalogue and the synchronous steps the job stack shows.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/fichier_identite.h"
#include "ui/shell/progression_annulable.h"
#include "ui/shell/dossiers_surveilles.h"
#include "ui/shell/dossiers_surveilles_dialog.h"
#include "ui/shell/surveillance_dossiers.h"

#include "catalog/backup_records.h"
#include "catalog/catalog.h"
#include "engine/model/cancel_token.h"
#include "import/import_request.h"
#include "metadata/formulation_comptes.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace vantorel {

namespace {

// Takes the window from one catalogue to another and runs maintenance on the one that is open. The
// new, open, recent and start-up commands all end in openCatalogPath, and so does opening a
// repaired copy. Work done on the interface thread goes through executerEtapeSynchrone, which
// shows a busy cursor and card 5 of the job stack while a closure runs. The repair runs in the
// Ecritures pool instead: it reports to its dialog through queued calls and is stopped through a
// shared CancelToken.
QString catalogueFiltreFichiers() {
    return MainWindow::tr("Catalogue %1 (*.vtcat)").arg(QStringLiteral("Ardelune Studio"));
}

// The path exists as a file, a directory or a link (dangling included).
bool catalogueCheminOccupe(const QString& chemin) {
    const QFileInfo info(chemin);
    // exists() follows a link to its target and answers false when the target is missing, hence
    // the second test.
    return info.exists() || info.isSymLink();
}

} // namespace

// ---- switching

bool MainWindow::refuserBasculeCatalogue() {
    // True means the switch is refused and the user has already been told, so a caller just
    // returns. Both an import and a running auto thread count as work in progress.
    if (!importEnCours() && d->autoThread_.fil == nullptr) return false;
    QMessageBox::information(this, tr("Travail en cours"),
                             tr("Attendez la fin de l'import ou de la retouche auto avant de changer de catalogue."));
    return true;
}

// ---- new and open

void MainWindow::newCatalog() {
    const QString chemin = QFileDialog::getSaveFileName(
        this, tr("Nouveau catalogue"), QDir::homePath() + QStringLiteral("/Photos.vtcat"), catalogueFiltreFichiers());
    if (chemin.isEmpty()) return;
    // Refused switches leave the chosen file as it was.
    if (refuserBasculeCatalogue()) return;
    const auto impossible = [this, &chemin] {
        QMessageBox::critical(this, tr("Nouveau catalogue"), tr("Impossible de remplacer %1").arg(chemin));
    };
    // The files of the open catalogue must not be deleted under its connection. They are compared
    // as files on disk, since two different paths can lead to the same one.
    if (d->catalog && memeFichierDisque(chemin, QString::fromStdString(d->catalog->catalogPath()))) {
        impossible();
        return;
    }
    // SQLite would replay a journal left beside the new file into it.
    for (const QString& compagnon : {chemin, chemin + QStringLiteral("-wal"), chemin + QStringLiteral("-shm")}) {
        // QFile::remove reports a failure for a file that is not there, so absent paths are
        // skipped before it. For Photos.vtcat the loop visits that file, Photos.vtcat-wal and
        // Photos.vtcat-shm.
        if (!catalogueCheminOccupe(compagnon)) continue;
        // A directory is refused rather than emptied. A link is removed itself, not the file it
        // points to.
        if (QFileInfo(compagnon).isDir() || !QFile::remove(compagnon)) {
            impossible();
            return;
        }
    }
    openCatalogPath(chemin);
}

void MainWindow::openCatalog() {
    const QString chemin =
        QFileDialog::getOpenFileName(this, tr("Ouvrir un catalogue"), QDir::homePath(), catalogueFiltreFichiers());
    if (!chemin.isEmpty()) openCatalogPath(chemin);
}

// ---- recents

QMenu* MainWindow::menuCataloguesRecents() {
    // The menu is created once, then filled again each time it is about to show, so files that
    // appeared or vanished since the last time are taken into account.
    if (d->menus->recentsMenu == nullptr) {
        d->menus->recentsMenu = new QMenu(tr("Ouvrir un catalogue récent"), this);
        d->menus->recentsMenu->setObjectName(QStringLiteral("recentsMenu"));
        d->menus->recentsMenu->setToolTipsVisible(true);
        connect(d->menus->recentsMenu, &QMenu::aboutToShow, this, &MainWindow::rebuildRecentsMenu);
        rebuildRecentsMenu();
    }
    return d->menus->recentsMenu;
}

void MainWindow::rebuildRecentsMenu() {
    if (d->menus->recentsMenu == nullptr) return;
    d->menus->recentsMenu->clear();
    const QStringList liste = QSettings().value(QStringLiteral("catalog/recents")).toStringList();
    // Canonical paths resolve links, so the open catalogue is ticked even when the recent entry
    // reaches it by another route.
    const QString courant =
        d->catalog ? QFileInfo(QString::fromStdString(d->catalog->catalogPath())).canonicalFilePath() : QString();
    int ajoutees = 0;
    for (const QString& chemin : liste) {
        const QFileInfo info(chemin);
        // A missing file is hidden but stays in the settings, so a catalogue on an unplugged drive
        // comes back with it. It does not use up one of the ten places either, because the counter
        // goes up for shown entries alone.
        if (!info.exists()) continue;
        QAction* action = d->menus->recentsMenu->addAction(info.fileName());
        action->setToolTip(chemin);
        if (!courant.isEmpty() && info.canonicalFilePath() == courant) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Queued: the opening rebuilds this menu, deleting the action.
        connect(
            action, &QAction::triggered, this, [this, chemin] { openCatalogPath(chemin); }, Qt::QueuedConnection);
        if (++ajoutees == 10) break;
    }
    if (ajoutees == 0) d->menus->recentsMenu->addAction(tr("(aucun catalogue récent)"))->setEnabled(false);
}

void MainWindow::addToRecents(const QString& path) {
    // Stored as an absolute path, so the entry does not depend on the working directory of a later
    // session.
    const QString absolu = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (absolu.isEmpty()) return;
    QSettings reglages;
    QStringList liste = reglages.value(QStringLiteral("catalog/recents")).toStringList();
    // Walks backwards so that a removal does not shift the entries still to be checked. Adding a
    // to the list a, b, a leaves a, b.
    for (qsizetype i = liste.size() - 1; i >= 0; --i)
        if (QFileInfo(liste.at(i)).absoluteFilePath() == absolu) liste.removeAt(i);
    // The newest comes first, so cutting the list to ten drops the oldest entries.
    liste.prepend(absolu);
    while (liste.size() > 10) liste.removeLast();
    reglages.setValue(QStringLiteral("catalog/recents"), liste);
    rebuildRecentsMenu();
}

// ---- start-up catalogue

QString MainWindow::defaultCatalogPath() {
    QString dossier = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (dossier.isEmpty()) dossier = QDir::homePath();
    return dossier + QStringLiteral("/Ardelune Studio/Bibliothèque.vtcat");
}

void MainWindow::openDefaultCatalog() {
    const QString chemin = defaultCatalogPath();
    // mkpath also succeeds when the folder is already there. A failure leaves the window without a
    // catalogue, with a hint in the status bar instead of an error box.
    if (!QDir().mkpath(QFileInfo(chemin).absolutePath())) {
        d->etat->updateStatus(tr("Créez ou ouvrez un catalogue pour commencer"), Ordinaire);
        return;
    }
    // Must be read before the opening, which creates the file; afterwards a new library could not
    // be told from an existing one.
    const bool existait = QFileInfo::exists(chemin);
    if (openCatalogPath(chemin) && !existait)
        d->etat->updateStatus(tr("Bibliothèque créée%1: %2, importez vos photos pour commencer")
                         .arg(theme::kNbsp, QDir::toNativeSeparators(chemin)),
                     Ordinaire);
}

void MainWindow::ouvrirCatalogueDeDemarrage(bool differer) {
    if (!catalogueDeDemarrageEnAttente()) return;
    // A catalogue opened by other means takes the place of the start-up one, which is then marked
    // as dealt with.
    if (d->catalog) {
        d->demarrageTraite = true;
        return;
    }
    if (!differer) {
        ouvrirCatalogueDeDemarrageMaintenant();
        return;
    }
    // The card is shown before the wait. executerEtapeSynchrone later finds card 5 present and
    // does not show it a second time.
    if (d->pileTravaux != nullptr) {
        d->etat->libelleEtapeSynchrone = tr("Ouverture du catalogue…");
        d->pileTravaux->montrer(5);
    }
    // The short delay lets the event loop paint the window and the card before the opening blocks
    // the thread.
    QTimer::singleShot(120, this, [this] { ouvrirCatalogueDeDemarrageMaintenant(); });
}

void MainWindow::ouvrirCatalogueDeDemarrageMaintenant() {
    // Tested again because the user may have opened a catalogue during the delay.
    if (!catalogueDeDemarrageEnAttente() || d->catalog) {
        // A deferred opening with nothing left to do takes its card away.
        if (d->pileTravaux != nullptr && d->pileTravaux->present(5)) d->pileTravaux->retirer(5);
        d->demarrageTraite = true;
        return;
    }
    // Set before the opening starts, so it holds whatever the result, including when the opening
    // fails.
    d->demarrageTraite = true;
    executerEtapeSynchrone(
        tr("Ouverture du catalogue…"),
        [this] {
            // The last catalogue used has priority; the default library serves when none is
            // remembered.
            if (!d->dernierCatalogue.isEmpty())
                openCatalogPath(d->dernierCatalogue);
            else
                openDefaultCatalog();
        },
        false);
}

// The step blocks the interface thread while it runs. With differer it starts from a timer, which
// leaves time for the card to be painted; without it the step has finished when this method
// returns.
void MainWindow::executerEtapeSynchrone(const QString& libelle, std::function<void()> etape, bool differer) {
    d->etat->libelleEtapeSynchrone = libelle;
    if (d->pileTravaux != nullptr && !d->pileTravaux->present(5)) d->pileTravaux->montrer(5);
    auto executer = [this, etape = std::move(etape)] {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // The destructor restores the cursor and removes the card on every way out, an exception
        // included. Override cursors are stacked, so each one set needs its own restore.
        struct Retour {
            MainWindow* fenetre;
            ~Retour() {
                QApplication::restoreOverrideCursor();
                if (fenetre->d->pileTravaux != nullptr) fenetre->d->pileTravaux->retirer(5);
            }
        } retour{this};
        // Calling an empty std::function would throw, so a missing step just shows and removes the
        // card.
        if (etape) etape();
    };
    if (differer) {
        // The window is the timer's context, so the step does not run if the window is destroyed
        // during the wait.
        QTimer::singleShot(120, this, std::move(executer));
        return;
    }
    executer();
}

// ---- watched folders

void MainWindow::installerSurveillanceDossiers() {
    // The member is emptied before the old service is destroyed, so nothing reaches it through the
    // window meanwhile. With no catalogue open, the member then stays null.
    delete std::exchange(d->surveillanceDossiers, nullptr);
    if (!d->catalog || d->catalog->catalogPath().empty()) return;
    d->surveillanceDossiers = SurveillanceDossiers::creer(QString::fromStdString(d->catalog->catalogPath()), this);
    if (d->surveillanceDossiers == nullptr) return;
    // Evaluated at each call, so the answer follows the current state. An import, an auto run, a
    // closed catalogue or a read-only one all count as busy.
    d->surveillanceDossiers->estOccupe = [this] {
        return d->imports->filImport != nullptr || d->autoThread_.fil != nullptr || !d->catalog ||
               d->catalog->refuseIfReadOnly();
    };
    d->surveillanceDossiers->lancerImport = [this](const ImportOptions& options) {
        // The batch is noted before the import starts, so it is already known while runImport
        // works.
        d->imports->lotSurveillanceDemande = options.files;
        d->imports->runImport(options);
    };
    connect(d->surveillanceDossiers, &SurveillanceDossiers::messageBarreEtat, this,
            [this](const QString& texte) { d->etat->updateStatus(texte, Ordinaire); });
    // Started last, once the callbacks and the connection are in place; a message or an import
    // launched earlier would find nobody to handle it.
    d->surveillanceDossiers->demarrer();
}

// The settings of the catalogue's watched folders, in a modal dialog.
void MainWindow::ouvrirDossiersSurveilles() {
    // The cast gives null for a null pointer as well, so having no service ends in the message
    // below.
    auto* service = qobject_cast<DossiersSurveilles*>(d->surveillanceDossiers);
    if (service == nullptr) {
        QMessageBox::information(this, tr("Dossiers surveillés"), tr("Ouvrez d'abord un catalogue."));
        return;
    }
    DossiersSurveillesDialog dialogue(service, this);
    dialogue.exec();
}

// ---- payload cleanup

void MainWindow::vacuumParamBlobsInteractive() {
    if (!d->catalog) {
        QMessageBox::information(this, tr("Libérer l'espace"), tr("Ouvrez d'abord un catalogue."));
        return;
    }
    const auto reponse = QMessageBox::question(
        this, tr("Libérer l'espace des retouches défaites"),
        tr("Les pixels des remplissages génératifs que plus aucune photo ni aucun point d'historique ne nomme seront "
           "retirés du catalogue.\n\nCe qu'un historique nomme encore est conservé%1: vous pourrez toujours annuler "
           "vos gestes.\n\nContinuer%1?")
            .arg(theme::kNbsp),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (reponse != QMessageBox::Yes) return;
    // The step sweeps the catalogue the user confirmed for; a switch in the
    // meantime cancels it.
    std::weak_ptr<Catalog> confirme = d->catalog;
    // Deferred, so that the question box is gone and the card is visible before the sweep blocks
    // the thread.
    executerEtapeSynchrone(
        tr("Libération de l'espace…"),
        [this, confirme] {
            // The lock keeps the catalogue alive for the whole sweep. Comparing it with the open
            // one also stops the step when the old catalogue is still held elsewhere after a
            // switch.
            const std::shared_ptr<Catalog> tenu = confirme.lock();
            if (!tenu || tenu != d->catalog) return;
            std::string erreur;
            const qint64 retirees = tenu->vacuumParamBlobs(&erreur);
            afficherResultatVacuum(retirees, erreur);
        },
        true);
}

void MainWindow::afficherResultatVacuum(qint64 retirees, const std::string& erreur) {
    // The error is tested before the count, so a failed sweep is not reported as having nothing to
    // remove.
    if (!erreur.empty()) {
        QMessageBox::warning(this, tr("Libérer l'espace"),
                             tr("Le balayage a échoué%1: %2").arg(theme::kNbsp, QString::fromStdString(erreur)));
        return;
    }
    QString texte;
    // None, one and several have their own sentences, and the number is written out from two
    // upwards.
    if (retirees == 0)
        texte = tr("Rien à retirer%1: toutes les retouches enregistrées sont encore nommées.").arg(theme::kNbsp);
    else if (retirees == 1)
        texte = tr("Une charge utile retirée du catalogue.");
    else
        texte = tr("%1 charges utiles retirées du catalogue.").arg(retirees);
    QMessageBox::information(this, tr("Libérer l'espace"), texte);
}

// ---- repair
// The progress label and the report's title, text, open button and "Non
// repris" line are translated in their own context.

namespace {

// 24 pixels high whatever button height the window's style sheet gives when
// it polishes the button, at first and after every change of appearance.
class CatalogueBoutonAnnuler : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* e) override {
        // The base class goes first because it applies the style; a height set before it could be
        // replaced by the one from the style sheet.
        const bool traite = QPushButton::event(e);
        if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange) setFixedHeight(24);
        return traite;
    }
};

} // namespace

// Makes the cancel button a request instead of an end. By default QProgressDialog answers canceled
// by resetting and hiding itself, while here the dialog has to stay until the task has really
// stopped. Only that one connection is removed, so slots the caller attaches to canceled still
// run.
void poserBoutonAnnulerProgression(QProgressDialog* dialogue) {
    if (dialogue == nullptr) return;
    auto* bouton = new CatalogueBoutonAnnuler(MainWindow::tr("Annuler"), dialogue);
    bouton->setProperty("arAnnuler", true);
    bouton->setFixedHeight(24);
    // The dialog takes ownership of the button and connects its click to canceled.
    dialogue->setCancelButton(bouton);
    // The dialog connects its own cancel by name.
    QObject::disconnect(dialogue, SIGNAL(canceled()), dialogue, SLOT(cancel()));
    // The same connection, written with pointers. The form that Qt did not use removes nothing.
    QObject::disconnect(dialogue, &QProgressDialog::canceled, dialogue, &QProgressDialog::cancel);
    // The button is the context, so the connection ends with it. Greyed out after the first press,
    // it shows that the request was received.
    QObject::connect(dialogue, &QProgressDialog::canceled, bouton, [bouton] {
        bouton->setEnabled(false);
        bouton->setToolTip(MainWindow::tr("Annulation en cours…"));
    });
}

void MainWindow::repairCurrentCatalog() {
    if (!d->catalog) {
        QMessageBox::information(this, tr("Réparer le catalogue"), tr("Ouvrez d'abord un catalogue."));
        return;
    }
    // While this handle is set, a catalogue is already waiting for a repair or going through one,
    // and a second is not started.
    if (d->catalogueAReparer) return;
    repairCatalogInteractive(d->catalog.get());
}

void MainWindow::repairCatalogInteractive(Catalog* source) {
    if (source == nullptr) return;
    // The task keeps the handle of its source; only the file is read.
    std::shared_ptr<Catalog> tenu;
    // The raw pointer is matched with the handle that owns it, and the task takes a copy. The
    // source then outlives a switch of catalogue during the repair. A source owned by neither
    // handle has to be kept alive by the caller.
    if (d->catalogueAReparer.get() == source)
        tenu = d->catalogueAReparer;
    else if (d->catalog.get() == source)
        tenu = d->catalog;
    const QString cheminSource = QString::fromStdString(source->catalogPath());
    const QFileInfo infoSource(cheminSource);
    // Proposes a neighbour of the source: /photos/Ete.2.vtcat gives /photos/Ete.2-repare.vtcat,
    // because completeBaseName cuts at the last dot only.
    const QString propose = infoSource.absolutePath() + QLatin1Char('/') + infoSource.completeBaseName() +
                            tr("-repare.") + infoSource.suffix();
    const QString destination =
        QFileDialog::getSaveFileName(this, tr("Réparer le catalogue vers…"), propose, catalogueFiltreFichiers());
    if (destination.isEmpty()) {
        // Each early exit lets go of this handle; if it stayed set, repairCurrentCatalog would
        // return without doing anything from then on.
        d->catalogueAReparer.reset();
        return;
    }
    // The repair always writes a new file: refuse before starting what it
    // would only fail on.
    QString refus;
    // The source and the open catalogue also exist on disk, so the general test on existing files
    // comes last and these two give the more exact reason.
    if (QFileInfo(destination) == infoSource || memeFichierDisque(destination, cheminSource))
        refus = tr("Choisissez une destination différente de l'original.");
    else if (d->catalog && memeFichierDisque(destination, QString::fromStdString(d->catalog->catalogPath())))
        refus = tr("Cette destination est le catalogue ouvert. Choisissez un nouveau fichier.");
    else if (catalogueCheminOccupe(destination))
        refus = tr("%1 existe déjà. La réparation écrit toujours un nouveau catalogue%2: choisissez un autre nom.")
                    .arg(destination, theme::kNbsp);
    if (!refus.isEmpty()) {
        QMessageBox::warning(this, tr("Réparer le catalogue"), refus);
        d->catalogueAReparer.reset();
        return;
    }

    // A range from 0 to 0 shows a busy bar with no percentage, until the first progress report
    // brings the number of tables.
    auto* dialogue = new QProgressDialog(tr("Réparation du catalogue en cours…"), tr("Annuler"), 0, 0, this);
    dialogue->setObjectName(QStringLiteral("reparationProgression"));
    dialogue->setWindowTitle(tr("Réparer le catalogue"));
    dialogue->setWindowModality(Qt::ApplicationModal);
    dialogue->setMinimumDuration(0);
    // Otherwise the dialog would reset and hide itself on reaching its maximum; finir is what
    // closes it.
    dialogue->setAutoClose(false);
    dialogue->setAutoReset(false);
    poserBoutonAnnulerProgression(dialogue);
    // Shared by the dialog's slot and the task, so it lives as long as either of them needs it.
    auto annulation = std::make_shared<CancelToken>();
    // This only asks for the stop. The task goes on until it notices the token, and the label says
    // so in the meantime.
    connect(dialogue, &QProgressDialog::canceled, dialogue, [dialogue, annulation] {
        annulation->cancel();
        dialogue->setLabelText(tr("Arrêt demandé, la table en cours se termine…"));
    });
    dialogue->show();

    struct Issue {
        RepairReport rapport;
        QString erreur;
    };
    QPointer<QProgressDialog> garde(dialogue);
    // Once the repair ended, or failed: the dialog goes and the source is let go.
    auto finir = [this, garde] {
        if (garde) {
            // Closing a QProgressDialog emits canceled once more; by now the repair is over and
            // the token has no effect.
            garde->close();
            garde->deleteLater();
        }
        d->catalogueAReparer.reset();
    };
    const std::string cible = destination.toStdString();
    // Progress reaches the dialog through the application object, which
    // outlives both; the guard is read on the interface thread only.
    d->travaux(taches::Pool::Ecritures).lancerAvecEchec([tenu, source, cible, garde, annulation](const CancelToken&) {
        // Called from the task's thread, so it only prepares values and text there and leaves the
        // widget to the queued call.
        auto progression = [garde](const RepairProgress& p) {
            // The count is 64 bits wide and the label helpers take an int, so it is capped:
            // 3000000000 rows show as 2147483647.
            const int lignes = int(std::min<std::int64_t>(p.rows, std::numeric_limits<int>::max()));
            QString texte = QCoreApplication::translate("ReparationProgression", "Réparation%1: %2 (%3 %4)")
                                .arg(theme::kNbsp, QString::fromStdString(p.table), compteEtNom(lignes, tr("ligne")),
                                     accorderAdjectif(lignes, tr("récupérée")));
            if (p.tableCount > 0)
                texte += QCoreApplication::translate("ReparationProgression", ", étape %1 sur %2")
                             .arg(p.tableIndex)
                             .arg(p.tableCount);
            const int total = p.tableCount;
            // Counts finished tables, not the current one: table 1 of 12 gives 0, table 5 gives 4
            // and table 12 gives 11. The bar therefore stays short of full while the last table is
            // being copied.
            const int valeur = p.tableIndex < 2 ? 0 : p.tableIndex - 1;
            QMetaObject::invokeMethod(
                qApp,
                [garde, total, valeur, texte] {
                    // The dialog may have gone between the posting of this call and its execution.
                    if (!garde) return;
                    // The range is set when the total first becomes known, which turns the busy
                    // bar into a measured one, and is left alone while it stays the same.
                    if (total > 0 && garde->maximum() != total) garde->setRange(0, total);
                    garde->setLabelText(texte);
                    garde->setValue(valeur);  // last: it may run the pending events
                },
                Qt::QueuedConnection);
        };
        Issue issue;
        std::string erreur;
        // Receives the dialog's token, not the one the pool passes to the task, whose parameter is
        // left unnamed.
        issue.rapport = source->repairTo(cible, &erreur, progression, annulation.get());
        issue.erreur = QString::fromStdString(erreur);
        (void)tenu;
        return issue;
    }, [this, finir, destination](const Issue& issue) {
        // Comes before the report, whose button can open another catalogue: by then the progress
        // dialog is closed and the source handle released.
        finir();
        showRepairReport(issue.rapport, destination, issue.erreur);
    }, [this, finir](const std::exception& e) {
        // A failure needs the same cleanup; the application-modal dialog would otherwise remain
        // and block the window.
        finir();
        d->synchro->signalerEchecTache(tr("Réparation du catalogue"), e);
    });
}

void MainWindow::showRepairReport(const RepairReport& report, const QString& destination, const QString& erreur) {
    QString details;
    for (const RepairTableResult& t : report.tables) {
        // Capping at 2 keeps what agreement needs, none, one or several, and avoids narrowing a
        // large count to int: 5000000000 becomes 2, while the printed number stays complete.
        QString ligne = tr("• %1%2: %3 %4")
                            .arg(QString::fromStdString(t.table), theme::kNbsp, QString::number(t.rowsCopied),
                                 accorderAdjectif(int(std::min<std::int64_t>(t.rowsCopied, 2)), tr("récupérée")));
        if (t.rowsFailed > 0)
            ligne += tr(", %1 %2")
                         .arg(t.rowsFailed)
                         .arg(accorderAdjectif(int(std::min<std::int64_t>(t.rowsFailed, 2)), tr("ignorée")));
        if (t.interrupted) ligne += tr(" (interrompu sur corruption)");
        details += ligne + QLatin1Char('\n');
    }
    // A rebuilt file that did not pass its check stops here with a warning, so the button that
    // opens it is not offered. A cancelled repair whose file is valid goes on to the report below.
    if (!report.integrityOk) {
        // The store's own reason says what to do; the generic sentence
        // remains for a rebuilt file that fails its check without one.
        const QString texte = erreur.isEmpty()
                                  ? tr("La réparation a échoué%1: le catalogue reconstruit est invalide.\n\n%2")
                                        .arg(theme::kNbsp, details)
                                  : tr("La réparation a échoué%1: %2\n\n%3").arg(theme::kNbsp, erreur, details);
        // Trimmed because the text ends in blank lines when no table was reported.
        QMessageBox::warning(this, tr("Réparer le catalogue"), texte.trimmed());
        return;
    }
    // The names of the skipped tables go into the details; the main text just says that the
    // catalogue is incomplete.
    if (report.cancelled && !report.skippedTables.empty()) {
        QStringList noms;
        for (const std::string& n : report.skippedTables) noms << QString::fromStdString(n);
        details += QLatin1Char('\n') + QCoreApplication::translate("ReparationProgression", "Non repris%1: %2")
                                           .arg(theme::kNbsp, noms.join(QStringLiteral(", ")));
    }
    // The noun and its adjective follow the number of copied rows, and the last adjective follows
    // the failed ones, so each agrees with its own count.
    const QString resume =
        QCoreApplication::translate("ReparationProgression", "%1 %2, %3 %4.")
            .arg(compteEtNom(int(std::min<std::int64_t>(report.rowsCopied, std::numeric_limits<int>::max())),
                             tr("ligne")),
                 accorderAdjectif(int(std::min<std::int64_t>(report.rowsCopied, 2)), tr("récupérée")))
            .arg(report.rowsFailed)
            .arg(accorderAdjectif(int(std::min<std::int64_t>(report.rowsFailed, 2)), tr("ignorée")));
    // An interrupted repair can still leave a catalogue that opens, so it gets a warning icon, its
    // own wording and another default button instead of an error.
    const bool interrompue = report.cancelled;
    QMessageBox boite(this);
    boite.setObjectName(QStringLiteral("rapportReparation"));
    boite.setIcon(interrompue ? QMessageBox::Warning : QMessageBox::Information);
    boite.setWindowTitle(interrompue ? QCoreApplication::translate("ReparationProgression", "Réparation interrompue")
                                     : QCoreApplication::translate("ReparationProgression", "Réparation terminée"));
    if (interrompue)
        boite.setText(
            QCoreApplication::translate("ReparationProgression", "Réparation interrompue%1: %2")
                .arg(theme::kNbsp, resume) +
            QCoreApplication::translate("ReparationProgression",
                                        " Ce catalogue est incomplet%1: les tables restantes n'ont pas été reprises.")
                .arg(theme::kNbsp));
    else
        boite.setText(
            QCoreApplication::translate("ReparationProgression", "Catalogue réparé%1: %2").arg(theme::kNbsp, resume));
    boite.setInformativeText(tr("Destination%1: %2").arg(theme::kNbsp, destination));
    // QMessageBox keeps this text folded behind a button of its own, so a long list of tables does
    // not enlarge the box.
    boite.setDetailedText(details);
    QPushButton* ouvrir = boite.addButton(
        interrompue ? QCoreApplication::translate("ReparationProgression", "Ouvrir ce catalogue incomplet")
                    : QCoreApplication::translate("ReparationProgression", "Ouvrir le catalogue réparé"),
        QMessageBox::AcceptRole);
    QPushButton* fermer = boite.addButton(QMessageBox::Close);
    // The Enter key opens a complete repair but closes the box for an incomplete one, so opening a
    // partial catalogue takes a deliberate click.
    boite.setDefaultButton(interrompue ? fermer : ouvrir);
    boite.exec();
    // The clicked button is compared because the value returned by exec() does not identify a
    // custom button. Closing the box in another way leaves the current catalogue open.
    if (boite.clickedButton() == ouvrir) openCatalogPath(destination);
}

} // namespace vantorel
