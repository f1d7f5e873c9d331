// Import runs: one at a time on its own thread, later requests queued; the
// run's progress on job card 1, its bar and the status bubble; the grid, the
// folders and the source counts kept current without flooding them; the end
// of the run with its summary, the "Dernier import" view and the next run.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/options_fenetre.h"

#include <QPointer>
#include <QSet>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/import/reconnect_dialog.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sources_panel.h"
#include "platform/volumes_amovibles.h"
#include "ui/shell/service_tri.h"
#include "ui/shell/surveillance_dossiers.h"
#include "ui/shell/textes_import.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "diag/passage.h"
#include "ui/shell/widgets/pile_travaux.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace vantorel {

ControleurEspaceImports::ControleurEspaceImports(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

namespace {

const QChar kInsecable(0x00A0);

// A class of its own so that the translation tools see the context.
struct ImportProgression {
    Q_DECLARE_TR_FUNCTIONS(ImportProgression)
};

// The banner's and tooltip's "… et 2 autres erreurs" line.
QString ligneEtAutres(int reste) {
    return ImportProgression::tr("… et %1 %2 %3")
        .arg(reste)
        .arg(accorderAdjectif(reste, ImportProgression::tr("autre")), accorderAdjectif(reste, ImportProgression::tr("erreur")));
}

}  // namespace

QString texteProgressionImport(int fait, int total, int rang, int totalSerie, int enAttente) {
    if (totalSerie > 1 || enAttente > 0) {
        QString ligne = ImportProgression::tr("Import %1/%2%3: %4 / %5").arg(rang).arg(totalSerie).arg(kInsecable).arg(fait).arg(total);
        if (enAttente > 0) ligne += ImportProgression::tr(", %1 en attente").arg(compteEtNom(enAttente, ImportProgression::tr("dossier")));
        return ligne;
    }
    return ImportProgression::tr("Import%1: %2 / %3").arg(kInsecable).arg(fait).arg(total);
}

QString texteTempsRestantImport(qint64 ms) {
    if (ms < 0) return {};
    if (ms < 60000) return ImportProgression::tr("moins d'une minute restante");
    const qint64 minutes = (ms + 59999) / 60000;
    if (ms > 3540000)
        return ImportProgression::tr("environ %1%2h%2%3 restantes")
            .arg((ms + 59999) / 3600000)
            .arg(kInsecable)
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return ImportProgression::tr("environ %1%2min %3")
        .arg(minutes)
        .arg(kInsecable)
        .arg(ms == 60000 ? ImportProgression::tr("restante") : ImportProgression::tr("restantes"));
}

QString ligneProgressionImport(int fait, int total, int rang, int totalSerie, int enAttente, qint64 ecouleMs) {
    QString ligne = texteProgressionImport(fait, total, rang, totalSerie, enAttente);
    qint64 reste = -1;
    if (fait >= 3 && total > fait && ecouleMs >= 2000) reste = ecouleMs * (total - fait) / fait;
    if (const QString temps = texteTempsRestantImport(reste); !temps.isEmpty())
        ligne += QStringLiteral(" \u00b7 ") + temps;
    return ligne;
}

QString texteFinImport(int importees, int deja, int fichiers, bool annule) {
    QString texte =
        annule ? ImportProgression::tr("Import annulé%1: %2 %3 %4 %5 sur %6")
                     .arg(kInsecable)
                     .arg(importees)
                     .arg(accorderAdjectif(importees, ImportProgression::tr("nouvelle")), accorderPluriel(importees, ImportProgression::tr("photo")),
                          accorderAdjectif(importees, ImportProgression::tr("conservée")), compteEtNom(fichiers, ImportProgression::tr("fichier")))
               : ImportProgression::tr("Import terminé%1: %2 %3 %4 sur %5")
                     .arg(kInsecable)
                     .arg(importees)
                     .arg(accorderAdjectif(importees, ImportProgression::tr("nouvelle")), accorderPluriel(importees, ImportProgression::tr("photo")),
                          compteEtNom(fichiers, ImportProgression::tr("fichier")));
    if (deja > 0) texte += ImportProgression::tr(" (%1 déjà au catalogue)").arg(deja);
    return texte;
}

QString texteBilanFinImport(int importees, bool annule) {
    if (annule)
        return ImportProgression::tr("Import annulé%1: %2 %3 %4")
            .arg(kInsecable)
            .arg(importees)
            .arg(accorderPluriel(importees, ImportProgression::tr("photo")), accorderAdjectif(importees, ImportProgression::tr("conservée")));
    return ImportProgression::tr("Import terminé%1: %2 %3 %4")
        .arg(kInsecable)
        .arg(importees)
        .arg(accorderAdjectif(importees, ImportProgression::tr("nouvelle")), accorderPluriel(importees, ImportProgression::tr("photo")));
}

QString texteViderFileImport(int enAttente) {
    return ImportProgression::tr("Arrêter et vider la file (%1 en attente)").arg(compteEtNom(enAttente, ImportProgression::tr("dossier")));
}

namespace {

// Step 6 of a request's conversion, and every other road's: the develop
// defaults of new photos, read at the moment the options are built.
void poserDefautsNouveauxImports(ImportOptions& o, ServiceImport* service) {
    if (service == nullptr) return;
    const ReglagesNouveauxImports r = service->reglagesNouveauxImports();
    o.versionRendu = r.versionRendu;
    o.dematricage = r.dematricage;
    o.exposition = r.exposition;
    o.profilLook = r.profilLook;
    o.correctionsObjectif = r.correctionsObjectif;
}

}  // namespace

void ControleurEspaceImports::startImport(const ImportRequest& demande) {
    if (demande.files.isEmpty()) return;
    ImportOptions o;
    o.sourceFolder = demande.sourceFolder;
    o.files = demande.files;
    o.destination = demande.destination;
    o.organizeByDate = demande.organizeByDate;
    o.renamePattern = demande.renamePattern;
    o.recursive = demande.recursive;
    o.keywords = demande.keywords;
    o.copyright = demande.copyright;
    o.creator = demande.creator;
    o.depuisCarte = demande.depuisCarte;
    o.racineCarte = demande.racineCarte;
    o.verifierCopie = demande.verifierCopie;
    o.trierApres = demande.trierApres;
    o.ouvrirAutoApres = demande.ouvrirAutoApres;
    o.reprendreLightroom = demande.reprendreLightroom;
    o.copyFiles = demande.mode == 1;
    if (demande.presetChoisi) o.presetParamsJson = demande.presetParamsJson;
    o.afficherApres = true;
    poserDefautsNouveauxImports(o, d->services.import.get());
    runImport(o);
}

void ControleurEspaceImports::importFolderPath(const QString& dossier) {
    ImportOptions o;
    o.sourceFolder = dossier;
    poserDefautsNouveauxImports(o, d->services.import.get());
    o.recursive = optionsFenetre().importSousDossiers;
    if (const QString dest = optionsFenetre().importCopieVers; !dest.isEmpty()) {
        o.copyFiles = true;
        o.destination = dest;
        o.organizeByDate = optionsFenetre().importRangerParDate;
        o.renamePattern = optionsFenetre().importMotif;
        o.copyright = optionsFenetre().importCopyright;
        o.keywords = optionsFenetre().importMotsCles;
    }
    runImport(o);
}

void ControleurEspaceImports::runImport(const ImportOptions& options) {
    if (!d->catalog) return;
    if (filImport != nullptr) {
        serie.mettreEnFile(options);
        d->etat->updateStatus(ImportProgression::tr("Import ajouté à la file (%1 en attente).")
                         .arg(compteEtNom(serie.enAttente(), ImportProgression::tr("dossier"))),
                     Ordinaire);
        return;
    }
    ServiceImport* service = d->services.import.get();
    if (service == nullptr || !fenetre_->ensureWritable()) {
        // A run taken from the queue and refused ends the series: the runs
        // behind it would otherwise wait with no run to start them.
        const int abandonnees = serie.abandonnerSerie();
        if (abandonnees > 0)
            d->etat->updateStatus(ImportProgression::tr("Import impossible\u00a0: %1 de la file %2.")
                             .arg(compteEtNom(abandonnees, ImportProgression::tr("dossier")),
                                  accorderAdjectif(abandonnees, ImportProgression::tr("abandonné"))),
                         Important);
        return;
    }
    serie.commencer();
    lotSurveillanceEnCours.clear();
    if (!lotSurveillanceDemande.isEmpty() && options.files == lotSurveillanceDemande)
        lotSurveillanceEnCours = std::exchange(lotSurveillanceDemande, {});
    texteImport =
        options.depuisCarte
            ? ImportProgression::tr(
                  "Préparation\u00a0: recherche des photos déjà au catalogue et contrôle de l'espace libre…")
            : ImportProgression::tr("Analyse de %1…")
                  .arg(options.sourceFolder.isEmpty() ? options.destination : options.sourceFolder);
    d->menus->memoriserMessageEtat(texteImport);
    lancerTriApresImport = options.trierApres;
    ouvrirAutoApresImport = options.ouvrirAutoApres;
    idsImportes.clear();
    importAnnule = false;
    nouvellesImport = doublonsImport = problemesImport = 0;
    triImportAffiche = false;  // the run takes the card back; an analysis goes on
    if (d->etat->barreImport != nullptr) {
        demarrerChargement(d->etat->barreImport);
        if (!options.files.isEmpty()) {
            d->etat->barreImport->setRange(0, int(options.files.size()));
            d->etat->barreImport->setValue(0);
        }
    }
    mettreAJourProgressionImport(texteImport, true, true);
    chronoGrilleImport.start();
    chronoImport.start();
    intervalleGrilleImportMs = 120;
    chronoDossiersImport.start();
    if (d->bibliotheque->importErrorsBanner != nullptr) d->bibliotheque->importErrorsBanner->hide();
    afficherPhotosApresImport = options.afficherApres;
    carteImport = options.depuisCarte ? options.racineCarte : QString();
    ejectionCarteProposee = false;

    // The worker keeps the catalogue it started with to its end.
    travailleurImport = service->creerTravailleur(d->catalog, options);
    filImport = std::make_unique<taches::FilOuvrier>(travailleurImport, QStringLiteral("import"));
    ImportWorker* t = travailleurImport;
    QObject::connect(t, &ImportWorker::progress, fenetre_, [this](int done, int total) { onImportProgress(done, total); });
    QObject::connect(t, &ImportWorker::progressionApercus, fenetre_, [this](int fait, int total) { progressionApercusImport(fait, total); });
    QObject::connect(t, &ImportWorker::comptesValides, fenetre_, [this](int nouvelles, int doublons, int problemes) {
        nouvellesImport = nouvelles;
        doublonsImport = doublons;
        problemesImport = problemes;
        if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
    });
    QObject::connect(t, &ImportWorker::batchCommitted, fenetre_, [this](int ajouteesEnTout) { onImportBatchCommitted(ajouteesEnTout); });
    QObject::connect(t, &ImportWorker::photosAjoutees, fenetre_,
            [this](const QList<qint64>& ids) { idsImportes += ids; });
    QObject::connect(t, &ImportWorker::cancelled, fenetre_, [this] { importAnnule = true; });
    QObject::connect(t, &ImportWorker::importErrors, fenetre_, [this](const QList<QString>& messages) { onImportErrors(messages); });
    QObject::connect(t, &ImportWorker::copyReport, fenetre_, [this](int copied, int checksumOk, int checksumFailed) { onCopyReport(copied, checksumOk, checksumFailed); });
    QObject::connect(t, &ImportWorker::bilanCarte, fenetre_, [this](const vantorel::import_logic::BilanCarte& bilan) { noterBilanCarte(bilan); });
    QObject::connect(t, &ImportWorker::reglagesLightroom, fenetre_,
            [this](const BilanReglagesLightroom& bilan) { d->etat->updateStatus(texteBilanReglagesLightroom(bilan), Ordinaire); });
    QObject::connect(t, &ImportWorker::finished, fenetre_, [this](int importees, int dejaAuCatalogue, int fichiers) { onImportFinished(importees, dejaAuCatalogue, fichiers); });
    // The thread is quit from the window's thread, behind the calls the run
    // posted to it, and freed there once it has ended.
    QObject::connect(t, &ImportWorker::finished, fenetre_, [fil = filImport.get()] { fil->quitter(); });
    filImport->quandFini(fenetre_, [this] { finFilImport(); });
    filImport->demarrer([t] { t->run(); });
}

void ControleurEspaceImports::progressionApercusImport(int fait, int total) {
    if (d->etat->barreImport != nullptr) {
        if (fait == 0) demarrerChargement(d->etat->barreImport);
        if (d->etat->barreImport->maximum() != total) d->etat->barreImport->setRange(0, total);
        d->etat->barreImport->setValue(fait);
    }
    texteImport = ImportProgression::tr("Aperçus\u00a0: %1 sur %2").arg(fait).arg(total);
    mettreAJourProgressionImport(texteImport, true, true);
}

void ControleurEspaceImports::mettreAJourProgressionImport(const QString& texte, bool montrer, bool arretPossible) {
    if (d->etat->barreImport == nullptr || d->pileTravaux == nullptr) return;
    arretImportPossible = montrer && arretPossible && !importAnnule;
    if (!texte.isEmpty()) texteImport = texte;
    d->etat->barreImport->setAccessibleDescription(texteImport);
    d->etat->barreImport->setToolTip(texteImport);
    if (montrer) d->pileTravaux->montrer(1);
    d->pileTravaux->rafraichir();
}

void ControleurEspaceImports::positionnerProgressionImport() {
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
}

void ControleurEspaceImports::onImportProgress(int fait, int total) {
    texteImport = ligneProgressionImport(
        fait, total, serie.rang(), serie.total(), serie.enAttente(),
        chronoImport.isValid() ? chronoImport.elapsed() : -1);
    if (total > 0 && d->etat->barreImport != nullptr) {
        if (d->etat->barreImport->maximum() != total) d->etat->barreImport->setRange(0, total);
        d->etat->barreImport->setValue(fait);
    }
    mettreAJourProgressionImport(texteImport, true, true);
}

void ControleurEspaceImports::onImportBatchCommitted(int) {
    diag::noterPassage("import\u00a0: lot écrit au catalogue");
    if (d->bibliotheque->foldersPanel != nullptr &&
        (!chronoDossiersImport.isValid() || chronoDossiersImport.elapsed() >= 1000)) {
        d->bibliotheque->foldersPanel->refresh();
        chronoDossiersImport.start();
    }
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteursCoalesces();
    if (d->libraryModel == nullptr) return;
    if (chronoGrilleImport.isValid() &&
        chronoGrilleImport.elapsed() < intervalleGrilleImportMs) {
        if (minuterieGrilleImport == nullptr) {
            minuterieGrilleImport = new QTimer(fenetre_);
            minuterieGrilleImport->setSingleShot(true);
            QObject::connect(minuterieGrilleImport, &QTimer::timeout, fenetre_,
                    [this] { synchroniserGrillePendantImport(); });
        }
        if (!minuterieGrilleImport->isActive())
            minuterieGrilleImport->start(int(
                std::max<qint64>(0, intervalleGrilleImportMs - chronoGrilleImport.elapsed())));
        return;
    }
    synchroniserGrillePendantImport();
}

void ControleurEspaceImports::synchroniserGrillePendantImport() {
    if (d->libraryModel == nullptr || filImport == nullptr) return;
    if (minuterieGrilleImport != nullptr) minuterieGrilleImport->stop();
    if (d->bibliotheque->filterDrawer != nullptr && d->bibliotheque->filterDrawer->visualActive()) return;
    QElapsedTimer cout;
    cout.start();
    d->libraryModel->syncWithCatalog();
    intervalleGrilleImportMs = std::max(120, int(4 * cout.elapsed()));
    chronoGrilleImport.start();
    mettreAJourProgressionImport(texteImport, true, true);
}

void ControleurEspaceImports::onImportErrors(const QList<QString>& lignes) {
    if (lignes.isEmpty() || d->bibliotheque->importErrorsBanner == nullptr ||
        d->bibliotheque->importErrorsLabel == nullptr)
        return;
    const int n = int(lignes.size());
    QStringList texte{ImportProgression::tr("Import\u00a0: %1 %2.").arg(compteEtNom(n, ImportProgression::tr("problème")),
                                                      accorderAdjectif(n, ImportProgression::tr("signalé")))};
    texte += lignes.mid(0, std::min(n, 3));
    if (n > 3) texte << ligneEtAutres(n - 3);
    d->bibliotheque->importErrorsLabel->setText(texte.join(QLatin1Char('\n')));
    QStringList bulle = lignes.mid(0, std::min(n, 50));
    if (n > 50) bulle << ligneEtAutres(n - 50);
    d->bibliotheque->importErrorsLabel->setToolTip(bulle.join(QLatin1Char('\n')));
    d->bibliotheque->importErrorsBanner->show();
}

void ControleurEspaceImports::onCopyReport(int copies, int verifies, int echecs) {
    QString texte = ImportProgression::tr("Copie\u00a0: %1, %2 SHA-256 %3")
                        .arg(compteEtNom(copies, ImportProgression::tr("fichier")), compteEtNom(verifies, ImportProgression::tr("checksum")),
                             accorderAdjectif(verifies, ImportProgression::tr("conforme")));
    if (echecs >= 1) texte += ImportProgression::tr(", %1 en échec").arg(echecs);
    mettreAJourProgressionImport(texte, true, travailleurImport != nullptr);
    const QByteArray ligne = texte.toLocal8Bit() + '\n';
    std::fwrite(ligne.constData(), 1, std::size_t(ligne.size()), stderr);
}

void ControleurEspaceImports::noterBilanCarte(const import_logic::BilanCarte& bilan) {
    ejectionCarteProposee = import_logic::ejectionProposee(bilan);
}

void ControleurEspaceImports::onImportCancelRequested() {
    if (!serie.fileVide()) {
        QMenu menu(fenetre_);
        QAction* seul = menu.addAction(ImportProgression::tr("Arrêter l'import en cours (la file continue)"));
        QAction* vider = menu.addAction(texteViderFileImport(serie.enAttente()));
        QAction* choix = menu.exec(QCursor::pos());
        if (choix == nullptr) return;
        if (choix == vider) viderFileImports = true;
        Q_UNUSED(seul);
    }
    if (travailleurImport != nullptr)
        travailleurImport->annulationDemandee.store(true);
    importAnnule = true;
    if (d->etat->barreImport != nullptr && d->pileTravaux != nullptr) {
        arretImportPossible = false;
        d->etat->barreImport->setAccessibleDescription(texteImport);
        d->etat->barreImport->setToolTip(texteImport);
        d->pileTravaux->montrer(1);
        d->pileTravaux->rafraichir();
    }
}

void ControleurEspaceImports::reconnecterDossier() {
    if (!d->catalog) {
        QMessageBox::information(fenetre_, tr("Reconnecter un dossier"), tr("Aucun catalogue n'est ouvert."));
        return;
    }
    if (!fenetre_->ensureWritable()) return;
    ReconnectDialog dialogue(d->catalog, fenetre_);
    QObject::connect(&dialogue, &ReconnectDialog::reconnected, fenetre_, [this] {
        if (d->libraryModel != nullptr) d->libraryModel->syncWithCatalog();
        if (d->bibliotheque->foldersPanel != nullptr) d->bibliotheque->foldersPanel->refresh();
        if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteurs();
    });
    dialogue.exec();
    if (!dialogue.summary().isEmpty()) d->etat->updateStatus(dialogue.summary(), Ordinaire);
}

void ControleurEspaceImports::onImportFinished(int importees, int deja, int fichiers) {
    if (minuterieGrilleImport != nullptr) minuterieGrilleImport->stop();
    if (d->bibliotheque->filterDrawer != nullptr && d->bibliotheque->filterDrawer->visualActive()) {
        if (d->libraryModel != nullptr) d->bibliotheque->filterDrawer->requestList(d->bibliotheque->baseFilter());
    } else if (d->libraryModel != nullptr) {
        d->libraryModel->syncWithCatalog();
    }
    if (d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->filterDrawer->refreshVisualState();
    if (d->bibliotheque->foldersPanel != nullptr) d->bibliotheque->foldersPanel->refresh();
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteurs();
    // The keywords the import wrote (the dialog's, the files' own) join the
    // keyword tree and its completion.
    if (d->bibliotheque->keywordsPanel != nullptr) d->bibliotheque->keywordsPanel->reloadAll();
    texteImport = texteFinImport(importees, deja, fichiers, importAnnule);
    signalerFinLotSurveillance(importees, deja);
    if (d->pileTravaux != nullptr) {
        if (importAnnule)
            d->pileTravaux->retirer(1);
        else
            d->pileTravaux->retirerApresSucces(1);
    }
    if (d->etat->barreImport != nullptr) d->etat->barreImport->setAccessibleDescription(texteImport);

    if (afficherPhotosApresImport && !idsImportes.isEmpty()) {
        derniersImportes = idsImportes;
        d->bibliotheque->source.setCollection(-1);
        d->bibliotheque->source.setDossier(QString());
        if (d->coquille.searchField != nullptr) d->coquille.searchField->clear();
        if (d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->filterDrawer->setFilter(FilterDrawer::Filter{});
        if (d->bibliotheque->restrictionVolet) {
            RestrictionVolet r;
            r.genre = 6;
            r.cle = QStringLiteral("derniere-seance");
            r.libelle = ImportProgression::tr("Dernier import");
            r.ids = QSet<qint64>(derniersImportes.begin(), derniersImportes.end());
            *d->bibliotheque->restrictionVolet = std::move(r);
        }
        if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->quitterEntree();
        fenetre_->showLibrarySpace();
        if (d->libraryModel != nullptr && d->bibliotheque->filterDrawer != nullptr)
            d->bibliotheque->filterDrawer->requestList(d->bibliotheque->baseFilter());
        // Opening the Auto panel in its culling mode comes with the panel.
    }
    ouvrirAutoApresImport = false;
    afficherBilanImport(importees);
    if (lancerTriApresImport && !importAnnule && !idsImportes.isEmpty())
        lancerTriImport(idsImportes);
    lancerTriApresImport = false;
    idsImportes.clear();
    importAnnule = false;
    if (PrechargementVignettes* pre = PrechargementVignettes::pour(d->thumbLoader, d->libraryModel, {})) pre->relancer();
}

void ControleurEspaceImports::ecouterCartes() {
    QObject::connect(VolumesAmovibles::partage(), &VolumesAmovibles::carteArrivee, fenetre_, [this](const VolumeAmovible& carte) {
        QList<ActionNotification> actions;
        actions.push_back({ImportProgression::tr("Importer…"), [this] {
                               if (d->coquille.importAction->isEnabled()) d->coquille.importAction->trigger();
                           }});
        if (d->services.volumes != nullptr)
            actions.push_back({ImportProgression::tr("Éjecter"), [this, racine = carte.racine] { ejecterCarte(racine); }});
        d->etat->montrerConfirmation(ImportProgression::tr("Carte «\u00a0%1\u00a0» détectée, prête à l'import.").arg(carte.nom),
                            actions, false);
    });
}

void ControleurEspaceImports::ejecterCarte(const QString& racine) {
    ServiceVolumes* volumes = d->services.volumes.get();
    if (volumes == nullptr || racine.isEmpty()) return;
    volumes->ejecter(racine, [garde = QPointer<MainWindow>(fenetre_)](bool reussie, const QString& message) {
        if (garde) garde->zoneEtat().montrerConfirmation(message, {}, true);
    });
}

// The watched-folders service learns which files of its batch went in: all
// of them when every file was imported or found in the catalogue, else those
// the new photos of the run reference.
void ControleurEspaceImports::signalerFinLotSurveillance(int importees, int deja) {
    const QStringList lot = std::exchange(lotSurveillanceEnCours, {});
    if (lot.isEmpty() || d->surveillanceDossiers == nullptr) return;
    if (!importAnnule && importees + deja >= lot.size()) {
        d->surveillanceDossiers->importTermine(lot);
        return;
    }
    QSet<QString> references;
    if (d->catalog)
        for (qint64 id : idsImportes)
            if (const auto photo = d->catalog->photoById(id))
                references.insert(QString::fromStdString(photo->file_path.str()));
    QStringList importes;
    for (const QString& f : lot)
        if (references.contains(f)) importes << f;
    d->surveillanceDossiers->importTermine(importes);
}

void ControleurEspaceImports::afficherBilanImport(int importees, int, int) {
    carteAEjecter.clear();
    QList<ActionNotification> actions;
    if (ejectionCarteProposee && !carteImport.isEmpty() && d->services.volumes != nullptr) {
        carteAEjecter = carteImport;
        actions.push_back({ImportProgression::tr("Éjecter"), [this] {
                               if (!carteAEjecter.isEmpty()) ejecterCarte(carteAEjecter);
                           }});
    }
    const QString texte = texteBilanFinImport(importees, importAnnule);
    if (afficherPhotosApresImport) {
        d->etat->montrerConfirmation(texte, actions, true);
        d->etat->bulle.marquerDemande(true);
    } else if (actions.isEmpty()) {
        d->etat->montrerConfirmation(texte, {}, false);
    } else if (d->etat->bulleDeDemandeAffichee()) {
        d->etat->bulle.differer(texte, actions);
    } else {
        d->etat->montrerConfirmation(texte, actions, false);
        d->etat->bulle.marquerDemande(false);
    }
    carteImport.clear();
    ejectionCarteProposee = false;
}

void ControleurEspaceImports::finFilImport() {
    travailleurImport = nullptr;
    filImport.reset();
    if (viderFileImports) {
        serie.vider();
        viderFileImports = false;
    }
    std::optional<ImportOptions> suivante = serie.suivante();
    if (!suivante) return;
    QTimer::singleShot(0, fenetre_, [this, suivante = std::move(*suivante)] { runImport(suivante); });
}

void ControleurEspaceImports::creerTriAssiste() {
    if (importTriAssiste != nullptr || !d->services.triAssiste) return;
    importTriAssiste = d->services.triAssiste(fenetre_);
    if (importTriAssiste == nullptr) return;
    importTriAssiste->setObjectName(QStringLiteral("importTriAssiste"));
    QObject::connect(importTriAssiste, &ImportTriAssiste::progression, fenetre_, [this](int fait, int total) { onImportTriProgression(fait, total); });
    QObject::connect(importTriAssiste, &ImportTriAssiste::termine, fenetre_, [this](int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenus, const QList<qint64>& idsRejetes) { onImportTriTermine(retenues, rejetees, sansAvis, idsRetenus, idsRejetes); });
    QObject::connect(importTriAssiste, &ImportTriAssiste::phaseChangee, fenetre_, [this](const QString& phase) { phaseTriImport(phase); });
    QObject::connect(importTriAssiste, &ImportTriAssiste::premierPassage, fenetre_, [this](const QList<qint64>& ids) { premierPassageTriImport(ids); });
}

void ControleurEspaceImports::phaseTriImport(const QString& phase) {
    phaseTri = phase;
    if (d->etat->barreImport != nullptr) demarrerChargement(d->etat->barreImport);
    if (d->etat->barreImport == nullptr || d->pileTravaux == nullptr) return;
    arretImportPossible = false;
    if (!phase.isEmpty()) texteImport = phase;
    d->etat->barreImport->setAccessibleDescription(texteImport);
    d->etat->barreImport->setToolTip(texteImport);
    d->pileTravaux->montrer(1);
    d->pileTravaux->rafraichir();
}

void ControleurEspaceImports::premierPassageTriImport(const QList<qint64>& ids) {
    // Results for a catalogue that is no longer open change nothing.
    if (!d->catalog || QString::fromStdString(d->catalog->catalogPath()) != catalogueTriImport) return;
    // The photos whose flag is still the one the sorting found, rejected in
    // the rows at once; the catalogue decides behind the writes queued before.
    auto avants = std::make_shared<std::vector<std::pair<qint64, int>>>();
    for (qint64 id : ids)
        if (const auto avant = drapeauxAvantTri.constFind(id); avant != drapeauxAvantTri.constEnd())
            avants->emplace_back(id, *avant);
    for (const auto& [id, avant] : *avants)
        if (const PhotoRecord* r = d->libraryModel != nullptr ? d->libraryModel->recordAt(d->libraryModel->rowForId(id))
                                                              : nullptr;
            r != nullptr && r->flag == avant)
            d->bibliotheque->afficherMarque(GenreLot::Drapeau, id, "-1");
    struct Issue {
        std::vector<qint64> rejetees;
        std::vector<std::pair<qint64, int>> laissees;  // with the flag they hold
    };
    auto issue = std::make_shared<Issue>();
    fenetre_->ecrireAuCatalogue(
        [avants, issue](Catalog& c) {
            for (const auto& [id, avant] : *avants) {
                const std::optional<PhotoRecord> p = c.photoById(id);
                if (!p) continue;
                if (p->flag == avant && c.setFlag(id, -1))
                    issue->rejetees.push_back(id);
                else
                    issue->laissees.emplace_back(id, p->flag);  // left alone, or refused
            }
            return std::string();
        },
        [this, issue](const QString&) {
            for (qint64 id : issue->rejetees)
                if (const auto avant = drapeauxAvantTri.find(id); avant != drapeauxAvantTri.end())
                    *avant = -1;
            for (const auto& [id, drapeau] : issue->laissees) d->bibliotheque->afficherMarque(GenreLot::Drapeau, id, std::to_string(drapeau));
            d->bibliotheque->updateGridToolbarSelection();
            if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->refresh();
            if (d->libraryModel != nullptr && d->bibliotheque->filterDrawer != nullptr)
                d->bibliotheque->filterDrawer->requestList(d->bibliotheque->baseFilter());
        });
    d->bibliotheque->updateGridToolbarSelection();
}

void ControleurEspaceImports::lancerTriImport(const QList<qint64>& ids) {
    // An analysis that starts nothing hands over to the next one waiting.
    if (!d->catalog || ids.isEmpty() || importTriAssiste == nullptr) {
        declencherTriSuivant();
        return;
    }
    if (importTriAssiste->occupe()) {
        triImportsEnAttente.push_back(ids);
        d->etat->updateStatus(ImportProgression::tr("Tri assisté de l'import suivant mis en file."), Ordinaire);
        return;
    }
    drapeauxAvantTri.clear();
    std::vector<tri::PhotoATrier> photos;
    photos.reserve(std::size_t(ids.size()));
    for (qint64 id : ids) {
        const std::optional<PhotoRecord> p = d->catalog->photoById(id);
        if (!p || p->flag == -1 || p->master_id >= 0) continue;
        drapeauxAvantTri.insert(id, p->flag);
        photos.push_back({id, QString::fromStdString(p->file_path.str()), p->develop_params.str(),
                          QString::fromStdString(p->captured_at.str()), p->resources});
    }
    if (photos.empty()) {
        declencherTriSuivant();
        return;
    }
    catalogueTriImport = QString::fromStdString(d->catalog->catalogPath());
    triImportAffiche = true;
    const int n = int(photos.size());
    if (d->etat->barreImport != nullptr) {
        demarrerChargement(d->etat->barreImport);
        d->etat->barreImport->setRange(0, n);
        d->etat->barreImport->setValue(0);
    }
    const QString texte = ImportProgression::tr("Tri assisté%1: analyse de %2…").arg(kInsecable).arg(compteEtNom(n, ImportProgression::tr("photo")));
    if (d->etat->barreImport != nullptr && d->pileTravaux != nullptr) {
        arretImportPossible = false;
        texteImport = texte;
        d->etat->barreImport->setAccessibleDescription(texteImport);
        d->etat->barreImport->setToolTip(texteImport);
        d->pileTravaux->montrer(1);
        d->pileTravaux->rafraichir();
    }
    if (!importTriAssiste->lancer(catalogueTriImport, std::move(photos))) {
        triImportAffiche = false;
        if (d->pileTravaux != nullptr) d->pileTravaux->retirer(1);
        d->etat->updateStatus(ImportProgression::tr("Le tri assisté n'a pas pu démarrer."), Ordinaire);
        declencherTriSuivant();
    }
}

void ControleurEspaceImports::declencherTriSuivant() {
    if (triImportsEnAttente.empty()) return;
    QList<qint64> ids = std::move(triImportsEnAttente.front());
    triImportsEnAttente.erase(triImportsEnAttente.begin());
    QTimer::singleShot(0, fenetre_, [this, ids = std::move(ids)] { lancerTriImport(ids); });
}

}  // namespace vantorel
