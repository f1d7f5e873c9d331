// Web galleries: their creation and publishing followed on job card 3, and
// a client's selection from a gallery, applied to the open catalogue.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_sorties.h"

#include "catalog/catalog.h"
#include "engine/model/file_access.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"
#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"
#include "ui/shell/service_galerie.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/service_galerie_web.h"
#include "ui/shell/service_galeries.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace vantorel {

// Runs a web gallery job from the choice of photos to its recorded result, imports a client's
// selection file, and keeps the gallery panels in step with the catalogue. publishGallery starts
// the job under a run number; the job's callbacks post progress to surProgressionGalerie and the
// end to surFinGalerie, both on the window's thread. A successful end records the published set
// and refreshes the panels. Selection imports and deletions go through the catalogue's writer when
// there is one and otherwise run at once; in both cases an end handler takes an empty message as
// success and any other as a refusal.
void ControleurSorties::publishGallery() {
    const std::shared_ptr<ServiceGalerieWeb> service = d->services.galerieWeb;
    if (!d->catalog || !service) return;
    // A selection wins over the grid. With nothing selected, the rows held by the grid's model are
    // published, so the current filters decide what goes out.
    QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.isEmpty() && d->libraryModel != nullptr)
        for (int i = 0; i < d->libraryModel->rowCount(); ++i)
            if (const PhotoRecord* r = d->libraryModel->recordAt(i)) photos << *r;
    if (photos.isEmpty()) {
        QMessageBox::information(fenetre_, tr("Galerie web"),
                                 tr("Aucune photo à publier%1: la grille est vide. Importez des photos ou élargissez "
                                    "les filtres, puis relancez «\u00a0Galerie web…\u00a0».")
                                     .arg(theme::kNbsp),
                                 QMessageBox::Ok);
        return;
    }
    // One gallery at a time: the progress text, the cancel flag and card 3 exist once for the
    // window, so a second run would overwrite those of the first.
    if (service->enCours()) {
        d->etat->updateStatus(tr("Galerie web%1: une galerie est déjà en cours de création").arg(theme::kNbsp));
        return;
    }
    // No state of the run has been touched yet, so leaving without options needs no cleanup. The
    // catalogue is tested again because it may have been closed while the options were being
    // chosen.
    const std::optional<OptionsGaleriePubliee> options = service->choisirOptions(photos, d->catalog.get(), fenetre_);
    if (!options || !d->catalog) return;

    // The published set goes into the catalogue the run started on.
    const std::shared_ptr<Catalog> catalogue = d->catalog;
    // Read now, along with the catalogue: when the job ends the user may be looking at another
    // source, and the set must keep the collection it was started from.
    const qint64 collection = d->bibliotheque->source.collection();
    // Callbacks carry this number and are dropped once it no longer matches. If a message of run 4
    // is still queued when run 5 starts, it finds 5 and leaves the new run's card alone.
    const quint64 run = ++generationGalerie;
    d->etat->texteGalerie = tr("Création de la galerie (%1)…").arg(compteEtNom(int(photos.size()), tr("photo")));
    // Forgets the last phase of the previous run. Otherwise a new run whose first counted phase
    // had the same name would not restart the bar in surProgressionGalerie.
    d->etat->etapeGalerie.clear();
    d->etat->galerieAnnulee = false;
    d->etat->galerieIndeterminee = true;
    if (d->etat->statusGalerieProgression != nullptr) {
        // A range of 0 to 0 is Qt's busy indicator. It stays until a report comes with a total of
        // 1 or more.
        d->etat->statusGalerieProgression->setRange(0, 0);
        d->etat->statusGalerieProgression->setAccessibleDescription(d->etat->texteGalerie);
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->montrer(3);

    // The job calls back from its thread; only this run's answers reach the
    // window, on its own thread, and none once the window is gone.
    // Held until this run's end has been handled; the job may keep its
    // callbacks longer.
    auto jeton = std::make_shared<RegistreTaches::Jeton>(d->tachesFenetre.ouvrir(tr("Galerie web")));
    // The guarded pointer is tested again inside the posted calls, since the window can be
    // destroyed between the post and the call.
    QPointer<MainWindow> fenetre(fenetre_);
    auto progression = [fenetre, run](const QString& phase, int fait, int total) {
        if (!fenetre) return;
        QMetaObject::invokeMethod(
            fenetre.data(),
            [fenetre, run, phase, fait, total] {
                if (fenetre && fenetre->d->sorties->generationGalerie == run)
                    fenetre->sorties().surProgressionGalerie(phase, fait, total);
            },
            Qt::QueuedConnection);
    };
    // The end carries its own copies of the options and photos, because this function has returned
    // long before the job finishes. The shared pointer keeps the catalogue alive until then, even
    // if another one is opened.
    auto fin = [fenetre, run, catalogue, collection, options = *options, photos, jeton](const FinGalerieWeb& f) {
        if (!fenetre) return;
        QMetaObject::invokeMethod(
            fenetre.data(),
            [fenetre, run, catalogue, collection, options, photos, jeton, f] {
                if (fenetre && fenetre->d->sorties->generationGalerie == run)
                    fenetre->sorties().surFinGalerie(f, catalogue, collection, options, photos);
                // Outside the run test, because a superseded run must give up its task entry too.
                // The token is shared by the copies of this callback, so one reset releases it
                // even if the job still keeps a copy.
                jeton->reset();
            },
            Qt::QueuedConnection);
    };
    // Comes last because the job may report as soon as it starts: the run number, the state and
    // the card must already be in place.
    service->demarrer(photos, *options, std::move(progression), std::move(fin));
}

// Asks the running job to stop and leaves the rest to its end: surFinGalerie removes the card and
// shows the message. A second request while the first is pending returns at once, as does one made
// with no job running.
void ControleurSorties::arreterGalerie() {
    if (!d->services.galerieWeb || !d->services.galerieWeb->enCours() || d->etat->galerieAnnulee) return;
    // Set before annuler, so that an end reported straight away is told as a cancellation and not
    // as a failure.
    d->etat->galerieAnnulee = true;
    d->services.galerieWeb->annuler();
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

// Turns one report of the job into the text and bar of card 3. A total below 1 means the amount of
// work is unknown: phase X with 0 and 0 gives "Galerie, X…" and the busy state, while 3 and 12
// give "Galerie, X 3/12" and a bar at 3 out of 12.
void ControleurSorties::surProgressionGalerie(const QString& phase, int fait, int total) {
    d->etat->texteGalerie =
        total < 1 ? tr("Galerie, %1…").arg(phase) : tr("Galerie, %1 %2/%3").arg(phase).arg(fait).arg(total);
    if (total < 1) {
        d->etat->galerieIndeterminee = true;
        if (d->etat->statusGalerieProgression != nullptr)
            d->etat->statusGalerieProgression->setAccessibleDescription(d->etat->texteGalerie);
    } else {
        d->etat->galerieIndeterminee = false;
        if (d->etat->statusGalerieProgression != nullptr) {
            // The bar restarts once per phase, not per report. For A 1/5, A 2/5, B 1/5 it restarts
            // at the first A and again at B, although the total has not changed.
            if (phase != d->etat->etapeGalerie) {
                demarrerChargement(d->etat->statusGalerieProgression);
                d->etat->etapeGalerie = phase;
            }
            // A maximum of 0, left by the busy range, differs from any total that reaches this
            // branch, so the range is opened before the value is set.
            if (d->etat->statusGalerieProgression->maximum() != total)
                d->etat->statusGalerieProgression->setRange(0, total);
            d->etat->statusGalerieProgression->setValue(fait);
            d->etat->statusGalerieProgression->setAccessibleDescription(d->etat->texteGalerie);
        }
    }
    if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
}

// Closes a run: first the card, then the catalogue record, then the message. A result that is not
// ok records nothing and is told as a cancellation or a failure. One that is ok is recorded, and
// shown as an error if it carries errors or as a confirmation if not. The catalogue and collection
// are those captured at the start, which may no longer be the ones on screen.
void ControleurSorties::surFinGalerie(const FinGalerieWeb& fin, const std::shared_ptr<Catalog>& catalogue, qint64 collection,
                               const OptionsGaleriePubliee& options, const QList<PhotoRecord>& photos) {
    // Read and cleared in one step, so a cancel request does not leak into the next run. If the
    // stop came too late and the result is ok, the gallery counts as created.
    const bool arretee = std::exchange(d->etat->galerieAnnulee, false);
    d->etat->etapeGalerie.clear();
    if (d->pileTravaux != nullptr) {
        if (fin.ok)
            d->pileTravaux->retirerApresSucces(3);
        else
            d->pileTravaux->retirer(3);
    }
    if (!fin.ok) {
        if (arretee)
            d->etat->updateStatus(tr("Galerie web%1: création annulée").arg(theme::kNbsp));
        else
            d->etat->montrerErreur(tr("Galerie web%1: échec").arg(theme::kNbsp), tr("Galerie web"),
                          fin.erreurs.isEmpty() ? QList<QString>{tr("Échec de la création")} : fin.erreurs, {});
        return;
    }

    // The row is written in the background, so the refresh just below may run before it exists.
    // enregistrerEnsemblePublie refreshes the panels again once its write has landed.
    enregistrerEnsemblePublie(catalogue, collection, options, photos, fin.adresse);
    if (const std::shared_ptr<ServiceGaleries> galeries = d->services.galeries) galeries->actualiserGaleries();
    rafraichirEspacesGaleries();

    // Copied out of the result because the actions can be clicked long after this function and its
    // argument are gone.
    const QString dossier = fin.dossier;
    const QString adresse = fin.adresse;
    QList<ActionNotification> actions;
    actions.append({tr("Ouvrir"), [dossier, adresse] {
                        QDesktopServices::openUrl(adresse.isEmpty()
                                                      ? QUrl::fromLocalFile(dossier + QStringLiteral("/index.html"))
                                                      : QUrl(adresse));
                    }});
    // Without an address the gallery exists as a folder: the open action uses its index.html and
    // there is no link to copy.
    if (!adresse.isEmpty()) {
        QPointer<MainWindow> fenetre(fenetre_);
        actions.append({tr("Copier le lien"), [fenetre, adresse] {
                            QApplication::clipboard()->setText(adresse);
                            if (fenetre) fenetre->zoneEtat().updateStatus(tr("Lien copié%1: %2").arg(theme::kNbsp, adresse));
                        }});
    }
    QString message = adresse.isEmpty() ? tr("Galerie créée%1: %2").arg(theme::kNbsp, dossier)
                                        : tr("Galerie publiée%1: %2").arg(theme::kNbsp, adresse);
    // Errors on an ok result mean the gallery exists but part of the work went wrong. The message
    // still names the folder or address and keeps the actions; returning here skips the
    // confirmation and the advice on Drive.
    if (!fin.erreurs.isEmpty()) {
        message += QStringLiteral(" · ") + tr("Avec %1").arg(compteEtNom(int(fin.erreurs.size()), tr("erreur")));
        d->etat->montrerErreur(message, tr("Galerie web"), fin.erreurs, actions);
        return;
    }
    d->etat->montrerConfirmation(message, actions, false);
    // Decided from the path text alone: a folder counts as synchronised by Google Drive when its
    // path holds one of these two fragments.
    if ((dossier.contains(QLatin1String("/CloudStorage/GoogleDrive-")) ||
         dossier.contains(QLatin1String("/Google Drive/"))) &&
        d->etat->statusMessage != nullptr)
        d->etat->statusMessage->setToolTip(
            tr("Google Drive va la synchroniser. Pour l'envoyer\u00a0: clic droit sur le dossier dans Drive, «\u00a0Partager\u00a0», "
               "puis copiez le lien. Drive n'affiche pas les pages web\u00a0: le client télécharge le dossier, puis ouvre "
               "index.html sur son ordinateur. Pour un lien qui s'ouvre directement dans le navigateur, publiez "
               "plutôt vers un serveur (FTPS/SFTP)."));
}

// Chooses the file and nothing more. importerSelectionGalerie tests the catalogue and the service
// again, because the file dialog runs the event loop and either may have changed by then.
void ControleurSorties::importGallerySelection() {
    if (!d->catalog || !d->services.galeries) return;
    const QString chemin = QFileDialog::getOpenFileName(fenetre_, tr("Fichier de sélection du client"), QString(),
                                                        tr("Sélection de galerie (*.json)"));
    if (chemin.isEmpty()) return;
    importerSelectionGalerie(chemin);
}

namespace {

// The largest gallery selection file read.
constexpr std::size_t kSelectionOctetsMax = std::size_t(16) << 20;

}  // namespace

// Works in three stages: the file is read and parsed here, the selection is applied inside a
// catalogue write, then fin refreshes the panels and shows the report. A failure in the first
// stage gives a warning and queues no write.
void ControleurSorties::importerSelectionGalerie(const QString& chemin) {
    const std::shared_ptr<ServiceGaleries> service = d->services.galeries;
    if (!d->catalog || !service) return;
    const QString titre = tr("Importer une sélection");
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string octets;
    // The bound is 16 << 20, that is 16,777,216 bytes. encodeName turns the Qt path into the bytes
    // the file system expects, so accented names can be opened too.
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kSelectionOctetsMax, octets) !=
        engine::LectureFichier::ok) {
        QMessageBox::warning(fenetre_, titre, tr("Lecture impossible%1: %2").arg(theme::kNbsp, chemin));
        return;
    }
    const SelectionGalerie selection = service->lireSelection(QByteArray::fromStdString(octets));
    if (!selection.erreur.isEmpty()) {
        QMessageBox::warning(fenetre_, titre, selection.erreur);
        return;
    }
    // Applied on the catalogue's writer, behind the writes asked before; the
    // report comes back here.
    const std::shared_ptr<Catalog> catalogue = d->catalog;
    // Carries the report from the write to the end handler. The write fills it and fin reads it
    // only afterwards, so the two do not use it at the same time and it needs no lock.
    auto rapportLu = std::make_shared<RapportSelection>();
    auto ecriture = [service, selection, rapportLu](Catalog& c) -> std::string {
        *rapportLu = service->appliquerSelection(c, selection);
        // An empty string stands for success, so the report's error text serves directly as the
        // result of the write.
        return rapportLu->erreur.toStdString();
    };
    auto fin = [this, service, titre, rapportLu,
                selectionSansIdentifiant = selection.sansIdentifiant](const QString& refus) {
        // Done before the refusal is looked at, so the panels show what the catalogue holds in
        // either case.
        service->actualiserGaleries();
        rafraichirEspacesGaleries();
        if (!refus.isEmpty()) {
            QMessageBox::warning(fenetre_, titre, refus);
            return;
        }
        const RapportSelection& rapport = *rapportLu;
        QString details = rapport.resume.join(QLatin1Char('\n'));
        // This count comes from the parsing stage, whereas the other figures come from the write.
        if (selectionSansIdentifiant > 0)
            details += tr("\n\n%1 sans identifiant de photo%2: non %3. Une sélection ne s'importe jamais par nom de "
                          "fichier.")
                           .arg(compteEtNom(selectionSansIdentifiant, tr("ligne")), theme::kNbsp,
                                accorderAdjectif(selectionSansIdentifiant, tr("importable")));
        if (!rapport.commentaires.isEmpty())
            details += QStringLiteral("\n\n") +
                       tr("Commentaires du client, enregistrés (menu contextuel de la galerie, «\u00a0" "Commentaires du "
                          "client…\u00a0»)%1:")
                           .arg(theme::kNbsp) +
                       QLatin1Char('\n') + rapport.commentaires.join(QLatin1Char('\n'));

        QMessageBox boite(QMessageBox::Information, tr("Sélection importée"),
                          tr("%1 %2.").arg(compteEtNom(rapport.importees, tr("photo")),
                                           accorderAdjectif(rapport.importees, tr("importée"))),
                          QMessageBox::Ok, fenetre_);
        boite.setObjectName(QStringLiteral("selectionImportee"));
        // The client wrote the comments: shown as they are, never as markup.
        boite.setTextFormat(Qt::PlainText);
        boite.setInformativeText(details);
        // The informative text has a label of its own, found by Qt's internal object name.
        // setInformativeText creates that label, so the lookup must come after it.
        if (auto* informatif = boite.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            informatif->setTextFormat(Qt::PlainText);
        boite.exec();
    };
    // With a writer the import waits its turn and fin runs later. Without one, the write and fin
    // both run here, before the function returns.
    if (d->ecrivain) {
        // Its end is told even after another catalogue was opened.
        ++d->ecrituresFenetre;
        d->ecrivain->ecrire([catalogue, ecriture = std::move(ecriture)] { return ecriture(*catalogue); }, fenetre_,
                            [this, fin = std::move(fin)](const QString& refus) {
                                // Lowered before fin, which opens a modal box: the count would
                                // otherwise stay raised for as long as the report is on screen.
                                --d->ecrituresFenetre;
                                fin(refus);
                                fenetre_->relisterSiEcrit();
                            });
    } else {
        fin(QString::fromStdString(ecriture(*catalogue)));
    }
}

// Both panels must exist by now, since their pointers are read once here. Call it once per pair of
// panels: a second call would connect the signals twice, and one click would then ask for a
// deletion twice. The window is the context of the connections, so they end with it.
void ControleurSorties::brancherEspacesGaleries() {
    AlbumsPanel* albums = d->albumsPanel;
    GalleriesPanel* galeries = d->galleriesPanel;
    QObject::connect(albums, &AlbumsPanel::albumOpened, fenetre_, [this](qint64 id) { d->bibliotheque->surCollectionChoisie(id); });
    QObject::connect(albums, &AlbumsPanel::retourDemande, fenetre_, &MainWindow::showLibrarySpace);
    QObject::connect(galeries, &GalleriesPanel::retourDemande, fenetre_, &MainWindow::showLibrarySpace);
    QObject::connect(galeries, &GalleriesPanel::importSelectionRequested, fenetre_, [this] { importGallerySelection(); });
    QObject::connect(galeries, &GalleriesPanel::newGalleryRequested, fenetre_, [this] { publishGallery(); });
    QObject::connect(galeries, &GalleriesPanel::republishRequested, fenetre_, [this](qint64 id) {
        if (!d->catalog) return;
        if (!d->services.galerie) {
            d->etat->updateStatus(tr("Republication indisponible dans cette version"), Ordinaire);
            return;
        }
        d->services.galerie->rouvrirEnsemble(fenetre_, d->catalog.get(), d->ecrivain, id);
        rafraichirEspacesGaleries();
        // Again once a republication's rows, recorded on the writer, landed.
        fenetre_->apresEcritures([this] { rafraichirEspacesGaleries(); });
    });
    QObject::connect(galeries, &GalleriesPanel::copyLinkRequested, fenetre_, [this](qint64 id) {
        if (!d->catalog) return;
        // Looked up by id at the time of the click, as the set may have gone since the panel was
        // drawn. A set without a public address gets the same message, because it has no link to
        // copy.
        const std::optional<Catalog::PublishedSetRecord> e = d->catalog->publishedSetById(id);
        if (!e || e->publicUrl.empty()) {
            d->etat->updateStatus(tr("Galerie introuvable dans le catalogue"), Ordinaire);
            return;
        }
        const QString adresse = QString::fromStdString(e->publicUrl);
        QApplication::clipboard()->setText(adresse);
        d->etat->updateStatus(tr("Lien copié%1: %2").arg(theme::kNbsp, adresse));
    });
    QObject::connect(galeries, &GalleriesPanel::deleteRequested, fenetre_, [this](qint64 id) { supprimerEnsemblePublie(id); });
}

// Each panel is tested because it may not have been created. This is also called after refusals,
// when a list on screen may be out of date.
void ControleurSorties::rafraichirEspacesGaleries() {
    if (d->galleriesPanel != nullptr) d->galleriesPanel->refresh();
    if (d->albumsPanel != nullptr) d->albumsPanel->refresh();
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->refresh();
}

// Removes the catalogue's record of a gallery, after a confirmation. If the set is already gone,
// the panels are refreshed so that the stale entry can disappear.
void ControleurSorties::supprimerEnsemblePublie(qint64 id) {
    if (!d->catalog) return;
    const std::optional<Catalog::PublishedSetRecord> e = d->catalog->publishedSetById(id);
    if (!e) {
        d->etat->updateStatus(tr("Galerie introuvable dans le catalogue"), Ordinaire);
        rafraichirEspacesGaleries();
        return;
    }
    // A set stored without a name is shown by its remote path, so the question names something.
    const QString nom = QString::fromStdString(e->name.empty() ? e->remotePath : e->name);
    // Cancel is the default button, so pressing Enter keeps the gallery.
    if (QMessageBox::question(fenetre_, tr("Supprimer la galerie"),
                              tr("Supprimer «\u00a0%1\u00a0» des galeries publiées\u00a0? Les photos et le site "
                                 "publié restent en place.")
                                  .arg(nom),
                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const std::shared_ptr<Catalog> catalogue = d->catalog;
    auto supprimer = [catalogue, id]() -> std::string {
        std::string erreur;
        // fin takes an empty text as success, so a failure that comes without a message must be
        // given one.
        if (!catalogue->deletePublishedSet(id, &erreur) && erreur.empty()) erreur = "suppression impossible";
        return erreur;
    };
    auto fin = [this, catalogue, nom](const QString& refus) {
        // If another catalogue was opened meanwhile, the deletion stands in the one it was asked
        // for, but the panels now show the other: nothing is said or refreshed.
        if (catalogue != d->catalog) return;
        if (refus.isEmpty())
            d->etat->updateStatus(tr("Galerie supprimée%1: %2").arg(theme::kNbsp, nom), Ordinaire);
        else
            d->etat->updateStatus(tr("Suppression de la galerie impossible%1: %2").arg(theme::kNbsp, refus), Ordinaire);
        rafraichirEspacesGaleries();
    };
    if (d->ecrivain) {
        d->ecrivain->ecrire(std::move(supprimer), fenetre_, std::move(fin));
    } else {
        fin(QString::fromStdString(supprimer()));
    }
}

}  // namespace vantorel
