// The window's side of exporting: the dialog, the resume question of an
// interrupted batch, the one export queue with job card 2, and the
// post-export plug-ins.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_sorties.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

#include "export/export_photo.h"
#include "export/export_queue.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/service_export.h"
#include "ui/shell/service_extensions.h"
#include "ui/shell/textes_export.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Both arguments are kept as plain pointers that cannot be rebound, so the window and its private
// side must outlive the controller. The handlers and task callbacks below reach the interface
// through them.
ControleurSorties::ControleurSorties(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

namespace {

// Holds the planned output paths of a batch started on an idle queue, written just before it is
// queued and removed by surFinExport when the end is not a cancellation. A list still stored at
// the next export is what exporterPhotos compares with the disk.
const QString kCleLotInacheve = QStringLiteral("export/lotInacheve");

// Every enabled plug-in of valid manifest that declares the point, in the
// host's order.
QStringList extensionsDuPoint(const QList<ExtensionConnue>& table, const QString& point) {
    QStringList retenues;
    // All three tests must hold: a plug-in that declares the point but is disabled, or whose
    // manifest is invalid, is left out.
    for (const ExtensionConnue& e : table)
        if (e.manifesteValide && e.activee && e.pointsExtension.contains(point)) retenues << e.id;
    return retenues;
}

// Runs the plug-ins one after the other on every file; the summary text.
QString appelerExtensionsApresExport(HoteExtensions& hote, const QStringList& extensions, const QList<QString>& fichiers) {
    int reussis = 0;
    int echecs = 0;
    // One plug-in sees every file before the next one starts. Two plug-ins and three files make
    // six calls, and a failed call is only counted, so the remaining calls still run.
    for (const QString& id : extensions)
        for (const QString& fichier : fichiers) {
            const ResultatAppelExtension r =
                hote.appeler(id, QStringLiteral("export-post"), QJsonObject{{QStringLiteral("fichier"), fichier}});
            if (r.reussi)
                ++reussis;
            else
                ++echecs;
        }
    const QString reussi = QCoreApplication::translate("MainWindow", "réussi");
    // With at least one failure the text gives both counts; otherwise the number of successes is
    // also the number of calls.
    if (echecs > 0)
        return QCoreApplication::translate("MainWindow", "Extensions export%1: %2 %3, %4")
            .arg(theme::kNbsp, QString::number(reussis), accorderAdjectif(reussis, reussi),
                 compteEtNom(echecs, QCoreApplication::translate("MainWindow", "échec")));
    return QCoreApplication::translate("MainWindow", "Extensions export%1: %2 %3")
        .arg(theme::kNbsp, compteEtNom(reussis, QCoreApplication::translate("MainWindow", "appel")),
             accorderAdjectif(reussis, reussi));
}

}  // namespace

// An empty selection is not tested here, since exporterPhotos reports it.
void ControleurSorties::exportSelection() { exporterPhotos(d->bibliotheque->selectedRecords(), false); }

// Every early return comes before the queue, the stored path list and dossierApresExport are
// touched, so giving up in the dialog or in the resume question leaves a running batch as it was.
void ControleurSorties::exporterPhotos(const QList<PhotoRecord>& photos, bool ouvrirAgrandissement) {
    if (!d->catalog) return;
    // Must stay ahead of the dialog, because photos.first() below needs a non-empty list.
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Exporter\u00a0: aucune photo sélectionnée"), Ordinaire);
        return;
    }
    if (!d->services.exportation) return;
    std::unique_ptr<DialogueExport> dialogue = d->services.exportation->creerDialogue(int(photos.size()), fenetre_);
    if (!dialogue) return;
    if (ouvrirAgrandissement) dialogue->ouvrirAgrandissement();
    dialogue->setProofPhoto(photos.first());
    dialogue->setSelectionPhotos(std::vector<PhotoRecord>(photos.begin(), photos.end()));
    // exec() runs its own event loop, so the signals of a batch already running are still handled
    // while the dialog is open. The state of the queue is therefore read only afterwards.
    if (dialogue->exec() != QDialog::Accepted) return;
    exporter::ExportSettings reglages = dialogue->settings();
    // An empty path stands for "do not open a folder"; surFinExport tests for it.
    const QString dossierApres = dialogue->afficherDossierApresExport() ? reglages.destinationDir : QString();
    // The settings and the folder were copied out above, so the dialog can go before the resume
    // question appears.
    dialogue.reset();

    // Computed from the accepted settings, in the order of the photos. The same list serves the
    // comparison with the last batch and the record of this one.
    QStringList prevus;
    prevus.reserve(photos.size());
    for (const PhotoRecord& p : photos) prevus << exporter::plannedOutputPath(p, reglages);

    // Files of the last batch that started at once and are on disk already.
    const QStringList enregistre = QSettings().value(kCleLotInacheve).toStringList();
    // Counts the paths that are both in the stored list and on disk. If 10 paths are planned, 6 of
    // them are in the stored list and 4 of those exist, the count is 4. A file that exists but was
    // not in that list does not count.
    int dejaLa = 0;
    if (!enregistre.isEmpty()) {
        const QSet<QString> lot(enregistre.begin(), enregistre.end());
        for (const QString& chemin : prevus)
            if (lot.contains(chemin) && QFileInfo::exists(chemin)) ++dejaLa;
    }
    const int n = int(photos.size());
    // Only a partly written batch raises the question: at 0 there is nothing to resume, at n
    // nothing is left, and with overwriting on it is not asked. With n = 10 and 4 files present,
    // the resume button announces 6.
    if (dejaLa >= 1 && dejaLa < n && !reglages.overwrite) {
        QMessageBox boite(fenetre_);
        // The object names do not depend on the language, so the box and its buttons can be found
        // without their translated texts.
        boite.setObjectName(QStringLiteral("repriseExport"));
        boite.setIcon(QMessageBox::Question);
        boite.setWindowTitle(tr("Export"));
        const QString fichiers = compteEtNom(dejaLa, tr("fichier"));
        boite.setText(dejaLa == 1 ? tr("%1 de ce lot existe déjà dans le dossier de destination.").arg(fichiers)
                                  : tr("%1 de ce lot existent déjà dans le dossier de destination.").arg(fichiers));
        boite.setInformativeText(tr("Reprendre saute les photos déjà exportées (reprise d'un lot interrompu). Tout "
                                    "ré-exporter crée des copies numérotées (-2, -3…)."));
        const int restantes = n - dejaLa;
        QPushButton* reprendre = boite.addButton(
            tr("Reprendre (%1 %2)").arg(QString::number(restantes), accorderAdjectif(restantes, tr("restante"))),
            QMessageBox::AcceptRole);
        reprendre->setObjectName(QStringLiteral("repriseReprendre"));
        QPushButton* tout = boite.addButton(tr("Tout ré-exporter"), QMessageBox::DestructiveRole);
        tout->setObjectName(QStringLiteral("repriseToutReexporter"));
        QPushButton* annuler = boite.addButton(QMessageBox::Cancel);
        annuler->setText(tr("Annuler"));
        // Enter resumes, while Escape or closing the box counts as the cancel button.
        boite.setDefaultButton(reprendre);
        boite.setEscapeButton(annuler);
        boite.exec();
        // Resuming sets reprise, exporting everything leaves the settings as the dialog gave them,
        // and any other answer returns with nothing queued.
        QAbstractButton* choisi = boite.clickedButton();
        if (choisi == reprendre)
            reglages.reprise = true;
        else if (choisi != tout)
            return;
    }

    // Created at the first export and then reused. The signals are connected only in this block,
    // so a later export does not connect them twice. The window is the queue's parent and the
    // context of each connection, so both end with it.
    if (exportQueue == nullptr) {
        exportQueue = new ExportQueue(fenetre_);
        QObject::connect(exportQueue, &ExportQueue::progress, fenetre_, [this](int fait, int total, const QString& nom) { surProgressionExport(fait, total, nom); });
        QObject::connect(exportQueue, &ExportQueue::etapeChangee, fenetre_, [this](const QString& nom, int etape) { surEtapeExport(nom, etape); });
        QObject::connect(exportQueue, &ExportQueue::outputsReady, fenetre_, [this](const QList<QString>& fichiers) { runExportPostPlugins(fichiers); });
        QObject::connect(exportQueue, &ExportQueue::lotDemarre, fenetre_, [this](int total) { armerProgressionExport(total); });
        QObject::connect(exportQueue, &ExportQueue::avertissements, fenetre_, [this](const QList<QString>& lignes) { surAvertissementsExport(lignes); });
        QObject::connect(exportQueue, &ExportQueue::finished, fenetre_, [this](int ecrits, int sautes, const QList<QString>& erreurs) { surFinExport(ecrits, sautes, erreurs); });
    }
    dossierApresExport = dossierApres;
    // A waiting batch counts as much as a running one. The card is not reset here, as it still
    // shows the current batch; the lotDemarre signal does that through armerProgressionExport.
    if (exportQueue->isRunning() || exportQueue->pendingCount() > 0) {
        exportQueue->enqueue(photos, reglages, d->catalog);
        d->etat->updateStatus(tr("Export mis en file (%1)…").arg(compteEtNom(n, tr("photo"))), Ordinaire);
        return;
    }
    // The card is armed and the path list stored before the batch is handed over, so progress
    // finds its range set and an interruption finds the list recorded.
    armerProgressionExport(n);
    QSettings().setValue(kCleLotInacheve, prevus);
    exportQueue->enqueue(photos, reglages, d->catalog);
}

// Reached directly for a batch on an idle queue and through lotDemarre otherwise. Clearing the
// cancellation flag lets annulerExport act again.
void ControleurSorties::armerProgressionExport(int total) {
    etapeExport.clear();
    d->etat->annulationExportDemandee = false;
    d->etat->libelleExport = texteProgressionExport(0, total, QString(), QString());
    if (d->etat->statusExportProgression != nullptr) {
        demarrerChargement(d->etat->statusExportProgression);
        d->etat->statusExportProgression->setRange(0, total);
        d->etat->statusExportProgression->setValue(0);
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->montrer(2);
}

void ControleurSorties::surProgressionExport(int fait, int total, const QString& nom) {
    // Forgets the step of the previous photo; otherwise surEtapeExport would take the same step on
    // the next photo for a repeat and not show it.
    etapeExport.clear();
    d->etat->libelleExport = texteProgressionExport(fait, total, nom, QString());
    if (d->etat->statusExportProgression != nullptr) {
        if (d->etat->statusExportProgression->maximum() != total) d->etat->statusExportProgression->setRange(0, total);
        d->etat->statusExportProgression->setValue(fait);
        d->etat->statusExportProgression->setAccessibleDescription(d->etat->libelleExport);
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

void ControleurSorties::surEtapeExport(const QString& nom, int etape) {
    // Only step 1 has a text; any other value gives an empty one.
    const QString texte = etape == 1 ? ExportProgression::tr("agrandissement IA") : QString();
    if (texte == etapeExport) return;
    // An empty text is stored too, so in the sequence 1, 0, 1 the second 1 is shown again. The
    // label itself stays until the next progress report.
    etapeExport = texte;
    if (texte.isEmpty()) return;
    // The signal carries no counts, so they are read back from the bar, or are 0 without one. qMax
    // keeps a negative value out of the label.
    const int fait = d->etat->statusExportProgression != nullptr ? d->etat->statusExportProgression->value() : 0;
    const int total = d->etat->statusExportProgression != nullptr ? d->etat->statusExportProgression->maximum() : 0;
    d->etat->libelleExport = texteProgressionExport(qMax(0, fait), total, nom, texte);
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

void ControleurSorties::surAvertissementsExport(const QList<QString>& lignes) {
    d->etat->montrerErreur(tr("Export terminé avec %1").arg(compteEtNom(int(lignes.size()), tr("avertissement"))),
                  tr("Avertissements d'export"), lignes, {});
}

void ControleurSorties::annulerExport() {
    // Further requests are ignored until the flag is cleared, by the end of the batch or by the
    // next arming.
    if (exportQueue == nullptr || d->etat->annulationExportDemandee) return;
    exportQueue->cancel();
    d->etat->annulationExportDemandee = true;
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

void ControleurSorties::surFinExport(int ecrits, int sautes, const QList<QString>& erreurs) {
    const bool annule = exportQueue != nullptr && exportQueue->cancelRequested();
    // A cancelled batch keeps its list, so the next export can offer to resume it. Any other end
    // removes it, even one with errors.
    if (!annule) QSettings().remove(kCleLotInacheve);
    etapeExport.clear();
    if (d->pileTravaux != nullptr) {
        // Only an end without errors or cancellation goes through the success removal of the card.
        if (annule || !erreurs.isEmpty())
            d->pileTravaux->retirer(2);
        else
            d->pileTravaux->retirerApresSucces(2);
    }
    d->etat->annulationExportDemandee = false;
    const QString resume = texteFinExport(ecrits, sautes, annule);
    // The folder opens only if the user asked for it, the batch was not cancelled and at least one
    // file was written.
    if (!annule && ecrits > 0 && !dossierApresExport.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(dossierApresExport));
    // Errors of a cancelled batch are not listed; its summary goes to the status line.
    if (!erreurs.isEmpty() && !annule)
        d->etat->montrerErreur(resume, tr("Erreurs d'export"), erreurs, {});
    else
        d->etat->updateStatus(resume, Ordinaire);
}

void ControleurSorties::runExportPostPlugins(const QList<QString>& fichiers) {
    if (fichiers.isEmpty()) return;
    // The host is created and its plug-ins discovered at the first need, then kept. The factory
    // may be absent or return null, and then nothing is called.
    if (!d->synchro->pluginHost) {
        d->synchro->pluginHost = d->services.hoteExtensions ? d->services.hoteExtensions() : nullptr;
        if (!d->synchro->pluginHost) return;
        d->synchro->pluginHost->decouvrir();
    }
    // The ids are chosen before the task starts, so it works on its own copy of the list.
    const QStringList retenues = extensionsDuPoint(d->synchro->pluginHost->extensions(), QStringLiteral("export-post"));
    if (retenues.isEmpty()) return;
    // The task holds the host, so the window may close while it runs; while
    // it runs the Extensions dialog does not scan the folders again.
    std::shared_ptr<HoteExtensions> hote = d->synchro->pluginHost;
    auto appel = d->synchro->appelsExtensions.ouvrir(QStringLiteral("export-post"));
    // Both callbacks hold this token, so the window's task stays open until they are gone.
    auto jeton = d->tachesFenetre.ouvrir(tr("Extensions après l'export"));
    d->travaux(taches::Pool::Requetes).lancerAvecEchec(
            [hote, retenues, fichiers, appel](const CancelToken&) mutable {
                QString resume = appelerExtensionsApresExport(*hote, retenues, fichiers);
                // Released as soon as the last call returns, without waiting for the window's
                // callback; the lambda is mutable for this.
                appel.reset();
                return resume;
            },
            [this, jeton](const QString& resume) { d->etat->updateStatus(resume, Ordinaire); },
            [this, jeton](const std::exception& e) { d->synchro->signalerEchecTache(tr("Extensions après l'export"), e); });
}

}  // namespace vantorel
