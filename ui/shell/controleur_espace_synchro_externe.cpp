// External editing and reveal: the selected photo becomes a TIFF with its
// settings that joins the catalogue and opens in the outside application the
// user chose (a desktop entry or an executable); that application's saves
// bring one library refresh each burst. Files are shown in the desktop's
// file manager.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "ui/shell/options_fenetre.h"

#include "catalog/catalog.h"
#include "export/external_edit.h"
#include "platform/application_externe.h"
#include "platform/revelation_fichier.h"
#include "ui/shell/widgets/theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace vantorel {

namespace {

// Carries a photo to an outside application and its saves back to the library. editInExternalApp
// prepares the TIFF on a worker, then on the window's thread watches the file and opens it. Each
// save reaches surFichierEditionChange, which restarts a single timer; when that runs out,
// surRetourEdition lists the library again. The flag, watcher, timer and last changed path are
// shared through d->sorties. The settings key below keeps the chosen application between runs.
const QString kCleApplication = QStringLiteral("editionExterne/app");

} // namespace

void ControleurEspaceSynchro::editInExternalApp() {
    if (!d->catalog || !fenetre_->ensureWritable()) return;
    // One preparation at a time. The flag is raised only after the application is known, so
    // cancelling the choice leaves nothing to undo, and both endings of the task lower it.
    if (d->sorties->preparationEditionExterne) {
        d->etat->updateStatus(tr("Édition externe%1: une préparation est déjà en cours").arg(theme::kNbsp));
        return;
    }
    const QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Édition externe%1: aucune photo visée").arg(theme::kNbsp));
        return;
    }
    QString application = QSettings().value(kCleApplication).toString();
    // An application removed since the last edit fails the existence test, so the user is asked
    // again.
    if (application.isEmpty() || !QFileInfo::exists(application)) {
        application = pickExternalEditor();
        if (application.isEmpty()) return;
    }
    d->sorties->preparationEditionExterne = true;
    d->etat->updateStatus(tr("Édition externe%1: préparation du TIFF (réglages appliqués)…").arg(theme::kNbsp));
    std::shared_ptr<Catalog> tenu = d->catalog;
    // Only the first selected photo is prepared, copied here so the task does not depend on the
    // selection afterwards.
    const PhotoRecord photo = photos.first();
    auto jeton = d->tachesFenetre.ouvrir(tr("Édition externe"));
    d->travaux(taches::Pool::RendusInteractifs)
        .lancerAvecEchec(
            [tenu, photo](const CancelToken&) {
                return externaledit::prepareForExternalEdit(tenu.get(), photo, nullptr);
            },
            [this, tenu, application, jeton](const externaledit::PrepareResult& r) {
                // Lowered first, before the early returns below and before a message box that runs
                // its own event loop; otherwise a failed preparation would block the next one.
                d->sorties->preparationEditionExterne = false;
                if (!r.ok) {
                    d->etat->updateStatus(tr("Édition externe%1: échec").arg(theme::kNbsp));
                    QMessageBox boite(QMessageBox::Warning, tr("Édition externe"), r.error, QMessageBox::Ok, fenetre_);
                    boite.setTextFormat(Qt::PlainText);
                    boite.exec();
                    return;
                }
                // The TIFF joined the catalogue the preparation started on; a
                // window showing another one lists nothing new.
                if (tenu == d->catalog) d->bibliotheque->relisterBibliotheque();
                // The watch is set before the application starts, so its first save cannot come
                // too early to be noticed. If the application fails to open, the TIFF stays in the
                // library and stays watched.
                watchExternalEdit(r.tiffPath);
                QString erreur;
                if (!plateforme::ouvrirAvecApplication(application, r.tiffPath, &erreur)) {
                    d->etat->updateStatus(tr("Édition externe%1: %2").arg(theme::kNbsp, erreur));
                    return;
                }
                d->etat->updateStatus(
                    tr("Édition externe%1: %2 ouvert dans %3, la modification sera détectée automatiquement")
                        .arg(theme::kNbsp, QFileInfo(r.tiffPath).fileName(), plateforme::nomApplication(application)));
            },
            [this, jeton](const std::exception& e) {
                d->sorties->preparationEditionExterne = false;
                signalerEchecTache(tr("Édition externe"), e);
            });
}

QString ControleurEspaceSynchro::pickExternalEditor() {
    const QString chemin =
        QFileDialog::getOpenFileName(fenetre_, tr("Choisir l'application d'édition externe"),
                                     QStringLiteral("/usr/share/applications"), tr("Applications (*.desktop)"));
    if (chemin.isEmpty()) return QString();
    // Stored as soon as it is chosen, so the next edit goes straight to this application while its
    // file exists.
    QSettings().setValue(kCleApplication, chemin);
    return chemin;
}

void ControleurEspaceSynchro::watchExternalEdit(const QString& chemin) {
    // The watcher and the timer are made together on first use, so testing one is enough for both.
    // The window is their parent and deletes them.
    if (d->sorties->externalEditWatcher == nullptr) {
        d->sorties->externalEditWatcher = new QFileSystemWatcher(fenetre_);
        d->sorties->externalEditTimer = new QTimer(fenetre_);
        d->sorties->externalEditTimer->setSingleShot(true);
        QObject::connect(d->sorties->externalEditTimer, &QTimer::timeout, fenetre_, [this] { surRetourEdition(); });
        QObject::connect(d->sorties->externalEditWatcher, &QFileSystemWatcher::fileChanged, fenetre_,
                [this](const QString& chemin) { surFichierEditionChange(chemin); });
    }
    // The same TIFF may be handed out more than once; the test keeps its path from being added
    // again.
    if (!d->sorties->externalEditWatcher->files().contains(chemin)) d->sorties->externalEditWatcher->addPath(chemin);
}

void ControleurEspaceSynchro::surFichierEditionChange(const QString& chemin) {
    d->sorties->fichierEditionRevenu = chemin;
    // Quiet time after the last save before the library is refreshed.
    d->sorties->externalEditTimer->start(optionsFenetre().attenteRetourEdition);
}

void ControleurEspaceSynchro::surRetourEdition() {
    if (d->sorties->fichierEditionRevenu.isEmpty()) return;
    // A save that replaces the file drops it from the watch list.
    if (QFileInfo::exists(d->sorties->fichierEditionRevenu) &&
        !d->sorties->externalEditWatcher->files().contains(d->sorties->fichierEditionRevenu))
        d->sorties->externalEditWatcher->addPath(d->sorties->fichierEditionRevenu);
    d->bibliotheque->relisterBibliotheque();
    d->etat->updateStatus(tr("Retour d'édition%1: %2 actualisé au catalogue")
                     .arg(theme::kNbsp, QFileInfo(d->sorties->fichierEditionRevenu).fileName()));
}

// Shows only the first selected photo, and does nothing without a selection. A missing file, as on
// a drive that is not mounted, is named on the status line and the file manager is not called.
void ControleurEspaceSynchro::revealSelectionInFinder() {
    const QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.isEmpty()) return;
    const QString chemin = QString::fromStdString(photos.first().file_path.str());
    if (QFileInfo::exists(chemin)) {
        plateforme::revelerFichier(chemin);
        return;
    }
    d->etat->updateStatus(tr("Afficher dans le gestionnaire de fichiers%1: fichier introuvable (%2)")
                     .arg(theme::kNbsp, QString::fromStdString(photos.first().file_name.str())));
}

} // namespace vantorel
