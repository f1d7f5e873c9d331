// Commands that hand the open catalogue to a larger service: the Lightroom
// catalogue import on its own thread, the sync with the other machines, the
// plug-ins dialog and GPX geotagging. The services not part of this build
// are reached through the window's services; without one, the entry stays
// disabled.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_synchro.h"

#include "ui/shell/progression_annulable.h"
#include "ui/shell/service_import_lightroom.h"
#include "ui/shell/service_synchro.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/geotag.h"
#include "metadata/sidecar.h"
#include "ui/library/library_model.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/widgets/theme.h"
#include "upkeep/sync_store.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace vantorel {

// Starts long catalogue work from the window and reports its outcome there. The Lightroom import
// has its own thread: the choice is stored in the lrcat members, progress and end are queued to
// the window, and onLrcatImportFinished reads the worker before the thread is told to quit. The
// sync and the GPX work run in pools instead, holding a shared pointer to the catalogue they began
// with and comparing it or writing to it later, since the window may have switched meanwhile. The
// plug-ins dialog works directly on the host, without a worker.
ControleurEspaceSynchro::ControleurEspaceSynchro(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

namespace {

// Lives on the import thread; the window reads it once the run has ended.
class TravailleurLightroom : public QObject {
public:
    // Owned by the worker, so the import object lives as long as the worker does;
    // onLrcatImportFinished reaches it through lrcatThread_ for the totals and the report.
    std::unique_ptr<ImportLightroom> import;
    // Atomic because the window's thread sets it from the Cancel button while the import thread
    // reads it during the run.
    std::atomic<bool> annulation{false};
};

// Photos placed when their capture time is this close outside the track.
constexpr int kToleranceTraceS = 300;
// Settings key of the shared folder: syncCatalog asks for the folder when the value is empty or no
// longer names a directory, then stores the answer here.
const QString kCleDossierSynchro = QStringLiteral("sync/dossier");

// The identifier of this machine's catalogue, made and stored on first use
// (each catalogue its own); empty, with the reason, when a new one cannot be
// kept (a run under a throwaway identity would leave a stranger's file in
// the folder).
QString identiteMachineSynchro(const QString& fichier, const std::string& catalogue, QString* erreur) {
    std::string raison;
    const std::string id =
        sync::machineIdForCatalogue(QFile::encodeName(fichier).toStdString(), catalogue, &raison);
    // The reason is copied out only on failure, so a caller tests the returned identifier for
    // emptiness and not the error text.
    if (id.empty()) *erreur = QString::fromStdString(raison);
    return QString::fromStdString(id);
}

// Sends, then applies the others' changes; the status text of the outcome.
QString executerSynchro(ServiceSynchro& service, const std::shared_ptr<Catalog>& catalogue, const QString& dossier,
                     const QString& fichierIdentite) {
    const QString nbsp = theme::kNbsp;
    QString erreurIdentite;
    // The identity depends on the catalogue's path as well as on the identity file, so two
    // catalogues synchronised from the same machine do not share one.
    const QString identite = identiteMachineSynchro(fichierIdentite, catalogue->catalogPath(), &erreurIdentite);
    if (identite.isEmpty()) return MainWindow::tr("Synchronisation%1: échec d'envoi (%2)").arg(nbsp, erreurIdentite);
    std::unique_ptr<MoteurSynchro> moteur = service.ouvrir(catalogue, dossier, identite);
    // No engine comes with no message of its own, so the folder's path stands as the reason.
    if (!moteur) return MainWindow::tr("Synchronisation%1: échec d'envoi (%2)").arg(nbsp, dossier);
    // One timestamp serves both halves of the run, so sending and receiving agree on the time
    // however long the sending takes.
    const qint64 maintenant = QDateTime::currentSecsSinceEpoch();
    const MoteurSynchro::Envoi envoi = moteur->envoyer(maintenant);
    // A failed send ends the run before anything is received; the returned text is then the whole
    // outcome, as this function reports its handled failures in words and does not throw for them.
    if (!envoi.reussi) return MainWindow::tr("Synchronisation%1: échec d'envoi (%2)").arg(nbsp, envoi.erreur);
    const MoteurSynchro::Reception reception = moteur->recevoir(maintenant);
    if (!reception.reussi)
        return MainWindow::tr("Synchronisation%1: échec de réception (%2)").arg(nbsp, reception.erreur);
    // The first arg call fills %1 to %3 in one go; each later call fills the lowest marker left,
    // so the applied count lands in %4 and its agreeing adjective in %5. Changing the order of the
    // calls would swap the figures.
    QString texte = MainWindow::tr("Synchronisation terminée%1: %2 %3, %4 %5 en local")
                        .arg(nbsp, compteEtNom(envoi.champs, MainWindow::tr("champ")),
                             accorderAdjectif(envoi.champs, MainWindow::tr("envoyé")))
                        .arg(reception.appliques)
                        .arg(accorderAdjectif(reception.appliques, MainWindow::tr("appliqué")));
    // Conflicts are mentioned only when there are some: with 0 the text stops at the applied
    // count, with 2 a further part with the count and its adjective follows.
    if (reception.conflits > 0)
        texte += MainWindow::tr(" · %1 %2")
                     .arg(compteEtNom(reception.conflits, MainWindow::tr("conflit")),
                          accorderAdjectif(reception.conflits, MainWindow::tr("journalisé")));
    return texte;
}

// Gives one sidecar path for each photo, in the photos' order; lancerTacheSidecars uses the list
// to keep apart jobs that would write the same sidecar. Duplicates are not removed, and an empty
// selection gives an empty list.
QStringList sidecarsDesPhotos(const QList<PhotoRecord>& photos) {
    QStringList sidecars;
    sidecars.reserve(photos.size());
    for (const PhotoRecord& p : photos) sidecars << QString::fromStdString(metadata::sidecarPathFor(p.file_path.str()));
    return sidecars;
}

} // namespace

// ---- Lightroom catalogue import

void ControleurEspaceSynchro::importLightroomCatalog() {
    if (!d->catalog) {
        QMessageBox::information(fenetre_, tr("Importer un catalogue Lightroom"),
                                 tr("Ouvrez d'abord un catalogue Ardelune."));
        return;
    }
    // A set fil means an import thread is still held, so a second import cannot replace the worker
    // and the lrcat members the first one relies on.
    if (!fenetre_->ensureWritable() || d->lrcatThread_.fil != nullptr) return;
    ServiceImportLightroom* service = d->services.importLightroom.get();
    if (service == nullptr) return;
    ChoixImportLightroom choix = service->choisir(fenetre_, d->catalog);
    // An empty path or a missing import object ends the command before any state is touched, so a
    // cancelled choice leaves the previous values as they were.
    if (choix.cheminCatalogue.isEmpty() || !choix.import) return;

    // Kept in a member because the choice is a local that disappears when this method returns,
    // while the import goes on. It is released once the thread has finished.
    lrcatCopieZip = std::move(choix.copieZip);
    lrcatSource = choix.cheminCatalogue;
    // A weak reference: it remembers which catalogue received the import without keeping it open.
    // A restore in place later compares it with the catalogue then open.
    lrcatCatalogue = d->catalog;
    d->etat->updateStatus(tr("Import du catalogue Lightroom…"));
    // Cleared before each run, or a cancellation left from an earlier one could make a plain
    // failure read as cancelled.
    lrcatAnnule = false;

    auto* travailleur = new TravailleurLightroom;
    travailleur->import = std::move(choix.import);
    taches::FilOuvrier& fil = d->lrcatThread_.commencer(travailleur, QStringLiteral("import-lightroom"));
    // Points into the worker itself, so it is valid only while the worker exists; the cancel
    // handler therefore tests it for null first.
    d->lrcatThread_.annulation = &travailleur->annulation;

    // A range of 0 to 0 makes Qt show a busy indicator until the first progress call brings a real
    // total.
    auto* dialogue = new QProgressDialog(tr("Import du catalogue Lightroom…"), tr("Annuler"), 0, 0, fenetre_);
    dialogue->setObjectName(QStringLiteral("lrcatProgression"));
    dialogue->setWindowModality(Qt::WindowModal);
    dialogue->setMinimumDuration(0);
    // With auto close and auto reset on, reaching the maximum would reset and hide the dialog,
    // even if the import still had work to do. Here the end call resets it explicitly.
    dialogue->setAutoClose(false);
    dialogue->setAutoReset(false);
    dialogue->setValue(0);
    poserBoutonAnnulerProgression(dialogue);
    lrcatProgression = dialogue;
    // The dialog belongs to the window and may be gone before a queued call runs. The guarded
    // pointer travels through the import thread but is dereferenced only on the window's thread.
    QPointer<QProgressDialog> garde(dialogue);

    // The destructor raises the flag and waits for the thread, so the window
    // outlives every call posted from it.
    const auto executer = [this, travailleur, garde, f = &fil] {
        // Blocks the import thread until the import ends. The progress callback touches no widget:
        // it copies its figures and label into a call queued to the window.
        travailleur->import->executer(
            [this, garde](int fait, int total, const QString& libelle) {
                QMetaObject::invokeMethod(
                    fenetre_,
                    [garde, fait, total, libelle] {
                        if (!garde) return;
                        garde->setLabelText(tr("Import Lightroom, %1").arg(libelle));
                        // The maximum is set before the value so that the value falls inside the
                        // new range. A negative total becomes 0, which is the busy display again.
                        garde->setMaximum(std::max(total, 0));
                        garde->setValue(fait);
                    },
                    Qt::QueuedConnection);
            },
            travailleur->annulation);
        // Posted after executer has returned, to the same receiver as the progress calls, so Qt
        // delivers it after them and no late progress call reaches a dialog already reset.
        QMetaObject::invokeMethod(
            fenetre_,
            [this, garde, f] {
                if (garde) {
                    garde->reset();
                    garde->deleteLater();
                }
                // Must come before quitter: it fetches the worker from lrcatThread_ and reads its
                // totals, and the end of the thread leads to finir.
                onLrcatImportFinished();
                f->quitter();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(dialogue, &QProgressDialog::canceled, fenetre_, [this] {
        if (d->lrcatThread_.annulation != nullptr) d->lrcatThread_.annulation->store(true);
        // The atomic flag speaks to the import, this one to the final message: the totals only say
        // whether the run succeeded, not that the user stopped it.
        lrcatAnnule = true;
    });
    // Registered before the thread starts, so even an import that ends at once finds its cleanup
    // in place.
    fil.quandFini(d->lrcatThread_.suivi.get(), [this] {
        d->lrcatThread_.finir();
        lrcatCopieZip.reset();
    });
    dialogue->show();
    fil.demarrer(executer);
}

// Runs on the window's thread once the import has returned. The views are refreshed whatever the
// outcome, since a cancelled import keeps what it had already brought in; then come the status
// text and, if there is something to look at, the report.
void ControleurEspaceSynchro::onLrcatImportFinished() {
    auto* travailleur = static_cast<TravailleurLightroom*>(d->lrcatThread_.worker());
    if (travailleur == nullptr || !travailleur->import) return;
    const ImportLightroom::Bilan bilan = travailleur->import->bilan();
    d->bibliotheque->rechargerGrilleEnGardantEtat();  // the library listed again in the background
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->refresh();
    if (d->bibliotheque->foldersPanel != nullptr) d->bibliotheque->foldersPanel->refresh();
    if (d->bibliotheque->keywordsPanel != nullptr) d->bibliotheque->keywordsPanel->setCatalog(d->catalog, d->ecrivain);
    // Success is tested before cancellation: an import that finishes although Cancel was pressed
    // late is reported as finished, with its counts.
    if (bilan.reussi) {
        lrcatAnnule = false;
        d->etat->updateStatus(tr("Import Lightroom terminé\u00a0: %1, %2, %3, %4")
                         .arg(compteEtNom(bilan.photos, tr("photo")), compteEtNom(bilan.collections, tr("collection")),
                              compteEtNom(bilan.motsCles, tr("mot-clé")), compteEtNom(bilan.piles, tr("pile"))));
    } else if (lrcatAnnule) {
        d->etat->updateStatus(tr("Import Lightroom annulé, ce qui était déjà importé est conservé."));
        lrcatAnnule = false;
    } else {
        d->etat->updateStatus(tr("Import Lightroom interrompu."));
    }
    // A run that did not succeed always gets its report. A successful one gets it when at least
    // one of these counts is above zero; otherwise the status line is enough.
    const bool aRevoir = bilan.reglagesParPhoto > 0 || bilan.collectionsDynamiquesEcartees > 0 || !bilan.reussi ||
                         bilan.fichiersIntrouvables > 0 || bilan.fichiersManquantsIgnores > 0 ||
                         bilan.listeManquants > 0 || bilan.avertissements > 0 || bilan.collectionsDynamiquesCreees > 0;
    if (!aRevoir) return;
    // A base-render import or a cloud library is restored into a new
    // catalogue; any other in place, into the catalogue the import went into.
    const bool nouveau = lrcatSource == QLatin1String("::base-v8") ||
                         lrcatSource.endsWith(QLatin1String(".mcat"), Qt::CaseInsensitive);
    // The report's action holds the window and the catalogue weakly, so it neither keeps them
    // alive nor uses them once they are gone; with no window left it simply returns false.
    const QPointer<MainWindow> fenetre(fenetre_);
    const std::weak_ptr<Catalog> cible = lrcatCatalogue;
    travailleur->import->montrerRapport(
        fenetre_, lrcatSource,
        [fenetre, nouveau, cible](const QString& archive, QString* erreur) {
            return fenetre && fenetre->espaceSynchro().restaurerApresLightroom(archive, erreur, nouveau, cible);
        },
        nouveau);
}

// Refuses with a reason in erreur, which may be null, and returns true only once the restored
// catalogue is in use. A bare false without a reason covers a missing catalogue or service and a
// file dialog the user closed.
bool ControleurEspaceSynchro::restaurerApresLightroom(const QString& archive, QString* erreur, bool nouveauCatalogue,
                                         const std::weak_ptr<Catalog>& cible) {
    const auto refuser = [erreur](const QString& texte) {
        if (erreur != nullptr) *erreur = texte;
        return false;
    };
    ServiceImportLightroom* service = d->services.importLightroom.get();
    if (!d->catalog || service == nullptr) return false;
    if (d->lrcatThread_.fil != nullptr) return refuser(tr("un import Lightroom est en cours"));
    // Photo imports, running or queued, and the automatic and batch threads count as work in
    // progress. It is a lambda because the answer is needed twice and can change in between.
    const auto travailEnCours = [this] {
        return d->imports->filImport != nullptr || !d->imports->serie.fileVide() || d->autoThread_.fil != nullptr ||
               d->lotThread_.fil != nullptr;
    };
    const QString attendre = tr("Attendez la fin du travail en cours avant de restaurer une copie.");
    if (travailEnCours()) return refuser(attendre);
    if (nouveauCatalogue) {
        const QString propose = QFileInfo(archive).absolutePath() + QStringLiteral("/Catalogue-restauré-") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                QStringLiteral(".ar-recovery");
        QString chemin = QFileDialog::getSaveFileName(fenetre_, tr("Restaurer dans un nouveau catalogue"), propose,
                                                      tr("Ensemble Ardelune (*.ar-recovery)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
        if (chemin.isEmpty()) return false;
        // The file dialog runs its own event loop, so work may have started or the catalogue may
        // have closed while it was open; the first check no longer proves anything.
        if (!d->catalog || travailEnCours()) return refuser(attendre);
        // Adds the suffix when the user typed a bare name: "Copie" becomes "Copie.ar-recovery",
        // while a name that already ends that way is kept.
        if (!chemin.endsWith(QLatin1String(".ar-recovery"))) chemin += QStringLiteral(".ar-recovery");
        QString message;
        std::shared_ptr<Catalog> restaure = service->restaurerEnNouveauCatalogue(archive, chemin, &message);
        if (!restaure) return refuser(message);
        // Read before the next line moves the pointer away; afterwards restaure is empty and could
        // not give its path.
        const QString fichier = QString::fromStdString(restaure->catalogPath());
        fenetre_->adoptCatalog(std::move(restaure), fichier);
        d->etat->updateStatus(tr("La copie restaurée est ouverte. Le catalogue précédent est conservé."));
        return true;
    }
    // In place only into the catalogue the import went into, while it is the
    // open one: another catalogue is never overwritten with its archive.
    const std::shared_ptr<Catalog> importe = cible.lock();
    // The lock fails once the catalogue has been released. Otherwise the pointers are compared,
    // not the paths, so the same file closed and opened again counts as a different catalogue and
    // is refused.
    if (!importe || importe != d->catalog)
        return refuser(tr("Le catalogue de cet import n'est plus ouvert\u00a0: rouvrez-le pour le restaurer."));
    QString message;
    if (!service->restaurerArchive(*importe, archive, &message)) return refuser(message);
    d->bibliotheque->rechargerGrilleEnGardantEtat();  // the library listed again in the background
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->refresh();
    if (d->bibliotheque->foldersPanel != nullptr) d->bibliotheque->foldersPanel->refresh();
    if (d->bibliotheque->keywordsPanel != nullptr) d->bibliotheque->keywordsPanel->setCatalog(d->catalog, d->ecrivain);
    d->etat->updateStatus(tr("Catalogue restauré dans son état d'avant l'import Lightroom."));
    return true;
}

// ---- sync

void ControleurEspaceSynchro::syncCatalog() {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    ServiceSynchro* service = d->services.synchro.get();
    if (service == nullptr) return;
    // One run at a time: two would send and apply the same changes twice.
    if (synchroEnCours) {
        d->etat->updateStatus(tr("Synchronisation déjà en cours…"));
        return;
    }
    // The remembered folder is used only while it still exists as a directory. If it does not, as
    // with a drive that is not mounted, the user is asked again and the new choice replaces the
    // old one.
    QString dossier = QSettings().value(kCleDossierSynchro).toString();
    if (dossier.isEmpty() || !QFileInfo(dossier).isDir()) {
        dossier = QFileDialog::getExistingDirectory(fenetre_, tr("Dossier de synchronisation (partagé entre vos machines)"),
                                                    QDir::homePath(), QFileDialog::ShowDirsOnly);
        if (dossier.isEmpty()) return;
        QSettings().setValue(kCleDossierSynchro, dossier);
    }
    d->etat->updateStatus(tr("Synchronisation en cours…"));
    // Raised before the task is launched and lowered in both its endings, finirSynchro and the
    // failure callback. An ending that left it raised would block every later sync of this window.
    synchroEnCours = true;
    const QString identite =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/machine-id");
    // The task works on this shared pointer and not on d->catalog, so opening another catalogue
    // during the sync neither frees the one in use nor redirects the writes.
    std::shared_ptr<Catalog> tenu = d->catalog;
    auto jeton = d->tachesFenetre.ouvrir(tr("Synchronisation du catalogue"));
    d->travaux(taches::Pool::Ecritures)
        .lancerAvecEchec([service, tenu, dossier,
                          identite](const CancelToken&) { return executerSynchro(*service, tenu, dossier, identite); },
                         [this, tenu, jeton](const QString& texte) { finirSynchro(tenu, texte); },
                         // A task that threw says why, and lets the next sync start.
                         [this, jeton](const std::exception& e) {
                             synchroEnCours = false;
                             signalerEchecTache(tr("Synchronisation"), e);
                         });
}

// Called with the sync's text for success and for the failures executerSynchro puts into words; a
// thrown exception takes the other callback.
void ControleurEspaceSynchro::finirSynchro(const std::shared_ptr<Catalog>& tenu, const QString& texte) {
    synchroEnCours = false;
    // The values pulled show once the grid is listed again; another
    // catalogue opened meanwhile is left as it is.
    if (tenu == d->catalog) d->bibliotheque->relisterBibliotheque();
    d->etat->updateStatus(texte, Ordinaire);
}

// ---- plug-ins

void ControleurEspaceSynchro::openPluginsDialog() {
    // The factory may be unset and may also return nothing; either way the dialog does not open.
    // Once made, the host is kept for later openings.
    if (!pluginHost)
        pluginHost = d->services.hoteExtensions ? d->services.hoteExtensions() : nullptr;
    if (!pluginHost) return;
    // A post-export run reads the table meanwhile: the list shown is then
    // the current one, scanned again at a later opening.
    if (appelsExtensions.vide()) pluginHost->decouvrir();

    QDialog dialogue(fenetre_);
    dialogue.setWindowTitle(tr("Extensions"));
    dialogue.setMinimumSize(460, 380);
    auto* pile = new QVBoxLayout(&dialogue);
    auto* note = new QLabel(tr("Les extensions tournent dans un processus séparé%1: une extension défaillante ne fait "
                               "jamais tomber l'application. Cochez pour activer (les permissions demandées sont alors "
                               "accordées).")
                                .arg(theme::kNbsp),
                            &dialogue);
    note->setWordWrap(true);
    pile->addWidget(note);
    auto* liste = new QListWidget(&dialogue);
    liste->setObjectName(QStringLiteral("extensionsListe"));
    pile->addWidget(liste);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialogue);
    boutons->button(QDialogButtonBox::Ok)->setText(tr("Appliquer"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Fermer"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    pile->addWidget(boutons);

    // This copy is read again after the dialog closes, so the permissions granted are those of the
    // list the user saw.
    const QList<ExtensionConnue> extensions = pluginHost->extensions();
    for (const ExtensionConnue& e : extensions) {
        QString texte = e.manifesteValide
                            ? tr("%1 %2, %3").arg(e.nom, e.version, e.pointsExtension.join(QStringLiteral(", ")))
                            : tr("%1 (manifeste invalide%2: %3)").arg(e.id, theme::kNbsp, e.erreurManifeste);
        if (e.permissions.contains(2)) texte += tr("  ·  réseau demandé");
        auto* item = new QListWidgetItem(texte, liste);
        // The identifier travels with the entry, so the loop after the dialog finds its extension
        // without relying on the row or the displayed text.
        item->setData(Qt::UserRole, e.id);
        // An entry with an invalid manifest lacks the enabled flag, so it is shown with its reason
        // but its box cannot be changed.
        item->setFlags(e.manifesteValide ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                         : Qt::ItemIsUserCheckable);
        item->setCheckState(e.activee ? Qt::Checked : Qt::Unchecked);
    }
    if (extensions.isEmpty()) {
        auto* item =
            new QListWidgetItem(tr("Aucune extension trouvée (dossiers%1: %2)")
                                    .arg(theme::kNbsp, pluginHost->dossiers().join(QStringLiteral(" · "))),
                                liste);
        // This line of information carries no identifier, which is how the loop below recognises
        // and skips it.
        item->setFlags(Qt::NoItemFlags);
    }
    if (dialogue.exec() != QDialog::Accepted) return;

    for (int i = 0; i < liste->count(); ++i) {
        const QListWidgetItem* item = liste->item(i);
        const QString id = item->data(Qt::UserRole).toString();
        if (id.isEmpty()) continue;
        const bool cochee = item->checkState() == Qt::Checked;
        // Called for every listed extension, changed or not, with the state of its box. The
        // permissions that follow are granted only to the ticked ones.
        pluginHost->activer(id, cochee);
        if (!cochee) continue;
        for (const ExtensionConnue& e : extensions)
            if (e.id == id)
                for (int permission : e.permissions) pluginHost->accorder(id, permission);
    }
    d->etat->updateStatus(tr("Extensions mises à jour"));
}

// ---- GPX geotagging

void ControleurEspaceSynchro::syncGpxTrack() {
    // The positions go into the catalogue too: a read-only one would refuse
    // them after the sidecars were written.
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    // The records are taken before the file dialog opens, so the track applies to the photos
    // selected when the command was given.
    const QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Trace GPX%1: aucune photo sélectionnée").arg(theme::kNbsp));
        return;
    }
    const QString chemin =
        QFileDialog::getOpenFileName(fenetre_, tr("Choisir une trace GPS"), QDir::homePath(), tr("Traces GPS (*.gpx)"));
    if (chemin.isEmpty()) return;
    lireTraceGpx(chemin, photos);
}

void ControleurEspaceSynchro::lireTraceGpx(const QString& chemin, const QList<PhotoRecord>& photos) {
    // A track is read whole and parsed on a worker: a large file, or a file
    // that is no file at all, never holds the window.
    d->etat->updateStatus(tr("Lecture de la trace GPX…"));
    // Kept to recognise the catalogue when the answer comes back: if another one is open by then,
    // the track is dropped without a question.
    const std::shared_ptr<Catalog> tenu = d->catalog;
    auto jeton = d->tachesFenetre.ouvrir(tr("Trace GPX"));
    struct Lecture {
        std::optional<geo::GpxTrack> trace;
        std::string erreur;
    };
    // Its answer always comes back through the event loop, never inside this
    // call, however fast the worker was.
    d->travaux(taches::Pool::Requetes).lancer(
        [octets = QFile::encodeName(chemin).toStdString()](const CancelToken&) {
            // The result is shared so that the track and its error travel together back to the
            // window, where the track is moved out instead of copied.
            auto lecture = std::make_shared<Lecture>();
            lecture->trace = geo::parseGpxFile(octets, &lecture->erreur);
            return lecture;
        },
        [this, chemin, photos, tenu, jeton](std::shared_ptr<Lecture> lecture) {
            // The selection belongs to the catalogue the track was chosen in.
            if (d->catalog != tenu) return;
            proposerTraceGpx(chemin, photos, std::move(lecture->trace), lecture->erreur);
        });
}

// Empty when no point was refused, which lets callers leave the sentence out by testing the text.
// Otherwise it gives the total, then the count for each of the three reasons.
QString ControleurEspaceSynchro::texteRefusGpx(const geo::GpxRefus& refus) {
    if (refus.total() == 0) return {};
    return tr("%1 de la trace %2%3: %4 sans position lisible, %5 hors des limites du globe, %6 sans heure lisible.")
        .arg(compteEtNom(refus.total(), tr("point")), accorderAdjectif(refus.total(), tr("écarté")), theme::kNbsp)
        .arg(refus.sansPosition)
        .arg(refus.horsLimites)
        .arg(refus.sansTemps);
}

void ControleurEspaceSynchro::proposerTraceGpx(const QString& chemin, const QList<PhotoRecord>& photos,
                                  std::optional<geo::GpxTrack> trace, const std::string& erreur) {
    // Covers two cases: no track at all, and a track read without a usable point. In the second,
    // the refused points, if there are some, explain why nothing was left.
    if (!trace || trace->points.empty()) {
        // A readable track without timed points has no parser message.
        QString raison = erreur.empty() ? QFileInfo(chemin).fileName() : QString::fromStdString(erreur);
        if (trace && trace->refus.total() > 0) raison += QLatin1Char(' ') + texteRefusGpx(trace->refus);
        d->etat->updateStatus(tr("Trace illisible ou vide%1: %2").arg(theme::kNbsp, raison));
        QMessageBox boite(QMessageBox::Warning, tr("Trace GPX"), tr("Trace illisible ou vide%1: %2").arg(theme::kNbsp, raison),
                          QMessageBox::Ok, fenetre_);
        // The reason holds a file name or parser text; as plain text, characters such as "<" are
        // shown as they are and not taken for markup.
        boite.setTextFormat(Qt::PlainText);
        boite.exec();
        return;
    }
    bool accepte = false;
    // The offset may go one day either way, 1440 minutes being 24 hours, in steps of one minute.
    // The separate flag is needed because 0 is a valid answer and is also what a cancelled dialog
    // can return.
    const int minutes = QInputDialog::getInt(
        fenetre_, tr("Décalage horaire"),
        tr("Décalage appareil - trace, en minutes (ex. 120 si l'appareil est en heure d'été et la trace en UTC)%1:")
            .arg(theme::kNbsp),
        0, -1440, 1440, 1, &accepte);
    if (!accepte) return;
    // The minutes the camera is ahead of the track: a photo belongs on the
    // track at its capture time minus that lead.
    const int decalage = -minutes * 60;
    const std::vector<PhotoRecord> copie(photos.cbegin(), photos.cend());
    // A trial pass with writing off and no catalogue, to get the counts for the question. The real
    // pass uses the same photos, offset and tolerance, so its matches follow the figures the user
    // agreed to.
    const geo::GeotagReport apercu = geo::applyTrackToPhotos(copie, *trace, decalage, kToleranceTraceS, false, nullptr);

    QMessageBox question(fenetre_);
    question.setWindowTitle(tr("Trace GPX"));
    question.setText(tr("%1 %2, %3 hors trace, %4 sans date de prise de vue.")
                         .arg(compteEtNom(apercu.tagged, tr("photo")), accorderAdjectif(apercu.tagged, tr("géolocalisable")))
                         .arg(apercu.unmatched)
                         .arg(apercu.withoutTime));
    QString informatif = tr("Écrire les positions dans les sidecars XMP%1? Les originaux ne sont jamais modifiés.")
                             .arg(theme::kNbsp);
    if (const QString refus = texteRefusGpx(trace->refus); !refus.isEmpty()) informatif = refus + QLatin1Char('\n') + informatif;
    question.setInformativeText(informatif);
    QPushButton* ecrire = question.addButton(tr("Écrire"), QMessageBox::AcceptRole);
    QAbstractButton* annuler = question.addButton(QMessageBox::Cancel);
    annuler->setText(tr("Annuler"));
    question.setEscapeButton(annuler);
    question.exec();
    // Comparing with the one accepting button makes Cancel, Escape and closing the box all mean
    // that nothing is written.
    if (question.clickedButton() != ecrire) return;

    d->etat->updateStatus(tr("Géolocalisation en cours…"));
    // Moves the track out, so trace must not be read after this line; the text about refused
    // points was built earlier. The worker shares the constant track without copying its points.
    auto points = std::make_shared<const geo::GpxTrack>(std::move(*trace));
    std::shared_ptr<Catalog> tenu = d->catalog;
    auto jeton = d->tachesFenetre.ouvrir(tr("Géolocalisation"));
    // The job may have to wait for another that holds one of the same sidecars. Everything it
    // needs is therefore captured by value, and fin has to be called at its end to let the waiting
    // jobs go.
    lancerTacheSidecars(sidecarsDesPhotos(photos), [this, tenu, copie, points, decalage, jeton](std::function<void()> fin) {
        d->travaux(taches::Pool::Ecritures).lancerAvecEchec([tenu, copie, points, decalage](const CancelToken&) {
            return geo::applyTrackToPhotos(copie, *points, decalage, kToleranceTraceS, true, tenu.get());
        }, [this, fin, jeton](const geo::GeotagReport& bilan) {
            fin();
            QString texte = tr("Géolocalisation%1: %2 %3, %4 hors trace, %5 sans date")
                                .arg(theme::kNbsp)
                                .arg(bilan.tagged)
                                .arg(accorderAdjectif(bilan.tagged, tr("écrite")))
                                .arg(bilan.unmatched)
                                .arg(bilan.withoutTime);
            // Write failures are added only when there are some, so a run without them ends with
            // the count of undated photos.
            if (bilan.writeFailures > 0)
                texte += tr(", %1 d'écriture").arg(compteEtNom(bilan.writeFailures, tr("échec")));
            d->etat->updateStatus(texte);
        },
        // A task that threw frees its sidecars for the jobs waiting on
        // them, and says why.
        [this, fin, jeton](const std::exception& e) {
            fin();
            signalerEchecTache(tr("Géolocalisation"), e);
        });
    });
}

} // namespace vantorel
