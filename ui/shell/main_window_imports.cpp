// Import runs: one at a time on its own thread, later requests queued; the
// run's progress on job card 1, its bar and the status bubble; the grid, the
// folders and the source counts kept current without flooding them; the end
// of the run with its summary, the "Dernier import" view and the next run.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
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
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace vantorel {

namespace {

// A no-break space keeps the colon, or a unit, on the same line as the word or number before it.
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

// The series form appears as soon as there is more than one run or something waits: run 2 of 3 at
// file 12 of 80 begins "Import 2/3 : 12 / 80". A lone run gives "Import : 12 / 80".
QString texteProgressionImport(int fait, int total, int rang, int totalSerie, int enAttente) {
    if (totalSerie > 1 || enAttente > 0) {
        QString ligne = ImportProgression::tr("Import %1/%2%3: %4 / %5").arg(rang).arg(totalSerie).arg(kInsecable).arg(fait).arg(total);
        if (enAttente > 0) ligne += ImportProgression::tr(", %1 en attente").arg(compteEtNom(enAttente, ImportProgression::tr("dossier")));
        return ligne;
    }
    return ImportProgression::tr("Import%1: %2 / %3").arg(kInsecable).arg(fait).arg(total);
}

QString texteTempsRestantImport(qint64 ms) {
    // A negative duration means that no estimate exists; the empty text tells
    // ligneProgressionImport to add nothing.
    if (ms < 0) return {};
    if (ms < 60000) return ImportProgression::tr("moins d'une minute restante");
    // Rounded up to whole minutes: 61000 ms gives 120999 / 60000, so 2 minutes.
    const qint64 minutes = (ms + 59999) / 60000;
    // 3540000 ms is 59 minutes. One millisecond more rounds up to 60, so the hour form must take
    // over here, with "1 h 00". Hours and minutes use the same rounding, which keeps them in step:
    // 5400000 ms gives 1 hour and 90 % 60, so 30 minutes.
    if (ms > 3540000)
        return ImportProgression::tr("environ %1%2h%2%3 restantes")
            .arg((ms + 59999) / 3600000)
            .arg(kInsecable)
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    // Because of the rounding up, exactly 60000 ms is the one value in this branch that gives 1
    // minute, hence the singular test on ms.
    return ImportProgression::tr("environ %1%2min %3")
        .arg(minutes)
        .arg(kInsecable)
        .arg(ms == 60000 ? ImportProgression::tr("restante") : ImportProgression::tr("restantes"));
}

QString ligneProgressionImport(int fait, int total, int rang, int totalSerie, int enAttente, qint64 ecouleMs) {
    QString ligne = texteProgressionImport(fait, total, rang, totalSerie, enAttente);
    qint64 reste = -1;
    // A straight projection from the average so far: 10 files of 50 in 20000 ms leave 20000 * 40 /
    // 10 = 80000 ms, shown as 2 minutes. Under 3 files or 2 seconds the average is too unsteady,
    // and the first test also rules out a division by zero. An elapsed time of -1, sent when the
    // clock never started, fails the last test.
    if (fait >= 3 && total > fait && ecouleMs >= 2000) reste = ecouleMs * (total - fait) / fait;
    if (const QString temps = texteTempsRestantImport(reste); !temps.isEmpty())
        ligne += QStringLiteral(" \u00b7 ") + temps;
    return ligne;
}

// The long form, kept on the job card: it relates the new photos to the files examined and adds
// the duplicates. texteBilanFinImport below is the short form for the notification.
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
    // Without a service the options keep their own defaults. Since the values are copied into the
    // options, a run that waits in the queue keeps those in force when it was requested, even if
    // they change before it starts.
    if (service == nullptr) return;
    const ReglagesNouveauxImports r = service->reglagesNouveauxImports();
    o.versionRendu = r.versionRendu;
    o.dematricage = r.dematricage;
    o.exposition = r.exposition;
    o.profilLook = r.profilLook;
    o.correctionsObjectif = r.correctionsObjectif;
}

}  // namespace

// Translates the dialog's request into worker options. An empty file list starts nothing, unlike
// importFolderPath, which passes a folder and no list.
void MainWindow::startImport(const ImportRequest& demande) {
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
    // Mode 1 is the one that copies; any other value leaves the files where they are.
    o.copyFiles = demande.mode == 1;
    // Copied when a preset was chosen, so leftover preset text in the request has no effect.
    if (demande.presetChoisi) o.presetParamsJson = demande.presetParamsJson;
    // Makes onImportFinished switch the library to the "Dernier import" view. importFolderPath
    // leaves this option at its default.
    o.afficherApres = true;
    poserDefautsNouveauxImports(o, d->services.import.get());
    runImport(o);
}

void MainWindow::importFolderPath(const QString& dossier) {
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

// Single entrance for runs, whether new or taken from the queue. A non-null filImport means busy,
// and it stays so until finFilImport, so a request made between the end of the work and the end of
// the thread is queued as well.
void MainWindow::runImport(const ImportOptions& options) {
    if (!d->catalog) return;
    if (d->imports.filImport != nullptr) {
        d->imports.serie.mettreEnFile(options);
        updateStatus(ImportProgression::tr("Import ajouté à la file (%1 en attente).")
                         .arg(compteEtNom(d->imports.serie.enAttente(), ImportProgression::tr("dossier"))),
                     Ordinaire);
        return;
    }
    ServiceImport* service = d->services.import.get();
    if (service == nullptr || !ensureWritable()) {
        // A run taken from the queue and refused ends the series: the runs
        // behind it would otherwise wait with no run to start them.
        const int abandonnees = d->imports.serie.abandonnerSerie();
        if (abandonnees > 0)
            updateStatus(ImportProgression::tr("Import impossible\u00a0: %1 de la file %2.")
                             .arg(compteEtNom(abandonnees, ImportProgression::tr("dossier")),
                                  accorderAdjectif(abandonnees, ImportProgression::tr("abandonné"))),
                         Important);
        return;
    }
    d->imports.serie.commencer();
    d->imports.lotSurveillanceEnCours.clear();
    // The watched-folders batch is recognised by its exact file list. Taking it empties the
    // request, so it belongs to one run; a different import leaves the request in place for its
    // own run.
    if (!d->imports.lotSurveillanceDemande.isEmpty() && options.files == d->imports.lotSurveillanceDemande)
        d->imports.lotSurveillanceEnCours = std::exchange(d->imports.lotSurveillanceDemande, {});
    d->imports.texteImport =
        options.depuisCarte
            ? ImportProgression::tr(
                  "Préparation\u00a0: recherche des photos déjà au catalogue et contrôle de l'espace libre…")
            : ImportProgression::tr("Analyse de %1…")
                  .arg(options.sourceFolder.isEmpty() ? options.destination : options.sourceFolder);
    memoriserMessageEtat(d->imports.texteImport);
    d->imports.lancerTriApresImport = options.trierApres;
    d->imports.ouvrirAutoApresImport = options.ouvrirAutoApres;
    // State of the previous run is cleared before the worker exists, because its signals add to
    // these fields.
    d->imports.idsImportes.clear();
    d->imports.importAnnule = false;
    d->imports.nouvellesImport = d->imports.doublonsImport = d->imports.problemesImport = 0;
    d->imports.triImportAffiche = false;  // the run takes the card back; an analysis goes on
    if (d->etat.barreImport != nullptr) {
        demarrerChargement(d->etat.barreImport);
        // With a known list the range can be set now. For a folder the total arrives with the
        // first progress signal, and onImportProgress sets the range then.
        if (!options.files.isEmpty()) {
            d->etat.barreImport->setRange(0, int(options.files.size()));
            d->etat.barreImport->setValue(0);
        }
    }
    mettreAJourProgressionImport(d->imports.texteImport, true, true);
    d->imports.chronoGrilleImport.start();
    d->imports.chronoImport.start();
    // Starting value of the pause between grid updates; synchroniserGrillePendantImport lengthens
    // it once it has measured what an update costs.
    d->imports.intervalleGrilleImportMs = 120;
    d->imports.chronoDossiersImport.start();
    if (d->bibliotheque.importErrorsBanner != nullptr) d->bibliotheque.importErrorsBanner->hide();
    d->imports.afficherPhotosApresImport = options.afficherApres;
    // Remembered for the eject offer at the end of the run; empty when the photos do not come from
    // a card.
    d->imports.carteImport = options.depuisCarte ? options.racineCarte : QString();
    d->imports.ejectionCarteProposee = false;

    d->imports.filImport = new QThread(this);
    // The worker keeps the catalogue it started with to its end.
    d->imports.travailleurImport = service->creerTravailleur(d->catalog, options);
    // Qt refuses to move an object that has a parent, so the service must hand over a worker
    // without one. That is also why finFilImport deletes it explicitly.
    d->imports.travailleurImport->moveToThread(d->imports.filImport);
    ImportWorker* t = d->imports.travailleurImport;
    connect(d->imports.filImport, &QThread::started, t, &ImportWorker::run);
    connect(t, &ImportWorker::progress, this, &MainWindow::onImportProgress);
    connect(t, &ImportWorker::progressionApercus, this, &MainWindow::progressionApercusImport);
    // The worker emits from its own thread. Giving the window as context makes these connections
    // queued, so the import state is changed on the window's thread and needs no lock. A lambda
    // connected without that context would run on the worker's thread.
    connect(t, &ImportWorker::comptesValides, this, [this](int nouvelles, int doublons, int problemes) {
        d->imports.nouvellesImport = nouvelles;
        d->imports.doublonsImport = doublons;
        d->imports.problemesImport = problemes;
        if (d->pileTravaux != nullptr) d->pileTravaux->rafraichir();
    });
    connect(t, &ImportWorker::batchCommitted, this, &MainWindow::onImportBatchCommitted);
    // Ids are accumulated batch after batch: the final view, the watched-folders report and the
    // assisted sorting all use the full list.
    connect(t, &ImportWorker::photosAjoutees, this,
            [this](const QList<qint64>& ids) { d->imports.idsImportes += ids; });
    connect(t, &ImportWorker::cancelled, this, [this] { d->imports.importAnnule = true; });
    connect(t, &ImportWorker::importErrors, this, &MainWindow::onImportErrors);
    connect(t, &ImportWorker::copyReport, this, &MainWindow::onCopyReport);
    connect(t, &ImportWorker::bilanCarte, this, &MainWindow::noterBilanCarte);
    connect(t, &ImportWorker::reglagesLightroom, this,
            [this](const BilanReglagesLightroom& bilan) { updateStatus(texteBilanReglagesLightroom(bilan), Ordinaire); });
    connect(t, &ImportWorker::finished, this, &MainWindow::onImportFinished);
    // The QThread object lives on the window's thread, so this call is queued behind
    // onImportFinished, connected just before. The summary is therefore handled first, then the
    // thread quits, then finFilImport cleans up. Keep the order of these connections.
    connect(t, &ImportWorker::finished, d->imports.filImport, &QThread::quit);
    connect(d->imports.filImport, &QThread::finished, this, &MainWindow::finFilImport);
    d->imports.filImport->start(QThread::InheritPriority);
}

// Progress of the previews, which reuses the import's bar. A count of 0 marks the start of the
// phase, and the range is reset because the number of previews can differ from the number of
// files.
void MainWindow::progressionApercusImport(int fait, int total) {
    if (d->etat.barreImport != nullptr) {
        if (fait == 0) demarrerChargement(d->etat.barreImport);
        if (d->etat.barreImport->maximum() != total) d->etat.barreImport->setRange(0, total);
        d->etat.barreImport->setValue(fait);
    }
    d->imports.texteImport = ImportProgression::tr("Aperçus\u00a0: %1 sur %2").arg(fait).arg(total);
    mettreAJourProgressionImport(d->imports.texteImport, true, true);
}

void MainWindow::mettreAJourProgressionImport(const QString& texte, bool montrer, bool arretPossible) {
    if (d->etat.barreImport == nullptr || d->pileTravaux == nullptr) return;
    // A cancelled run may still send progress that was already queued; including importAnnule
    // keeps such a signal from offering the stop again.
    d->imports.arretImportPossible = montrer && arretPossible && !d->imports.importAnnule;
    // An empty text means "keep the last one", so a caller can refresh the card without knowing
    // what it says.
    if (!texte.isEmpty()) d->imports.texteImport = texte;
    d->etat.barreImport->setAccessibleDescription(d->imports.texteImport);
    d->etat.barreImport->setToolTip(d->imports.texteImport);
    if (montrer) d->pileTravaux->montrer(1);
    d->pileTravaux->rafraichir();
}

void MainWindow::positionnerProgressionImport() {
    if (d->pileTravaux != nullptr) d->pileTravaux->placer();
}

void MainWindow::onImportProgress(int fait, int total) {
    // The clock restarts with each run, so the estimate is about the current run and not the whole
    // series.
    d->imports.texteImport = ligneProgressionImport(
        fait, total, d->imports.serie.rang(), d->imports.serie.total(), d->imports.serie.enAttente(),
        d->imports.chronoImport.isValid() ? d->imports.chronoImport.elapsed() : -1);
    if (total > 0 && d->etat.barreImport != nullptr) {
        if (d->etat.barreImport->maximum() != total) d->etat.barreImport->setRange(0, total);
        d->etat.barreImport->setValue(fait);
    }
    mettreAJourProgressionImport(d->imports.texteImport, true, true);
}

// Commits can come in quick succession, so each view has its own limit: the folders refresh at
// most once a second, the source counts use their coalesced update, and the grid follows an
// interval that adapts to its cost. The batch size is ignored because the views read the catalogue
// again.
void MainWindow::onImportBatchCommitted(int) {
    diag::noterPassage("import\u00a0: lot écrit au catalogue");
    if (d->bibliotheque.foldersPanel != nullptr &&
        (!d->imports.chronoDossiersImport.isValid() || d->imports.chronoDossiersImport.elapsed() >= 1000)) {
        d->bibliotheque.foldersPanel->refresh();
        d->imports.chronoDossiersImport.start();
    }
    if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->actualiserCompteursCoalesces();
    if (d->libraryModel == nullptr) return;
    // Too early for the grid: the update is put off, not dropped, so the last batch of a burst
    // still shows. With an interval of 120 ms and 50 ms elapsed, the timer is set to 70 ms.
    if (d->imports.chronoGrilleImport.isValid() &&
        d->imports.chronoGrilleImport.elapsed() < d->imports.intervalleGrilleImportMs) {
        if (d->imports.minuterieGrilleImport == nullptr) {
            d->imports.minuterieGrilleImport = new QTimer(this);
            d->imports.minuterieGrilleImport->setSingleShot(true);
            connect(d->imports.minuterieGrilleImport, &QTimer::timeout, this,
                    &MainWindow::synchroniserGrillePendantImport);
        }
        // A timer already running is left alone. Restarting it at each batch would push the update
        // back for as long as batches keep coming.
        if (!d->imports.minuterieGrilleImport->isActive())
            d->imports.minuterieGrilleImport->start(int(
                std::max<qint64>(0, d->imports.intervalleGrilleImportMs - d->imports.chronoGrilleImport.elapsed())));
        return;
    }
    synchroniserGrillePendantImport();
}

void MainWindow::synchroniserGrillePendantImport() {
    // A null thread means that the run is over, and onImportFinished has already made the final
    // update.
    if (d->libraryModel == nullptr || d->imports.filImport == nullptr) return;
    if (d->imports.minuterieGrilleImport != nullptr) d->imports.minuterieGrilleImport->stop();
    // While the visual filter is active the grid is not synchronised during the run;
    // onImportFinished asks the drawer for a fresh list at the end.
    if (d->bibliotheque.filterDrawer != nullptr && d->bibliotheque.filterDrawer->visualActive()) return;
    QElapsedTimer cout;
    cout.start();
    d->libraryModel->syncWithCatalog();
    // The pause is four times the cost of the update just made, which keeps this work to about a
    // fifth of the time: a 200 ms update waits 800 ms. The floor of 120 ms applies to cheap ones,
    // so 10 ms does not give 40.
    d->imports.intervalleGrilleImportMs = std::max(120, int(4 * cout.elapsed()));
    d->imports.chronoGrilleImport.start();
    mettreAJourProgressionImport(d->imports.texteImport, true, true);
}

// The banner shows 3 lines and its tooltip 50, each closed by a count of the rest: 5 errors give
// three lines and a remainder of 2. An empty list leaves the banner as it is.
void MainWindow::onImportErrors(const QList<QString>& lignes) {
    if (lignes.isEmpty() || d->bibliotheque.importErrorsBanner == nullptr ||
        d->bibliotheque.importErrorsLabel == nullptr)
        return;
    const int n = int(lignes.size());
    QStringList texte{ImportProgression::tr("Import\u00a0: %1 %2.").arg(compteEtNom(n, ImportProgression::tr("problème")),
                                                      accorderAdjectif(n, ImportProgression::tr("signalé")))};
    texte += lignes.mid(0, std::min(n, 3));
    if (n > 3) texte << ligneEtAutres(n - 3);
    d->bibliotheque.importErrorsLabel->setText(texte.join(QLatin1Char('\n')));
    QStringList bulle = lignes.mid(0, std::min(n, 50));
    if (n > 50) bulle << ligneEtAutres(n - 50);
    d->bibliotheque.importErrorsLabel->setToolTip(bulle.join(QLatin1Char('\n')));
    d->bibliotheque.importErrorsBanner->show();
}

void MainWindow::onCopyReport(int copies, int verifies, int echecs) {
    QString texte = ImportProgression::tr("Copie\u00a0: %1, %2 SHA-256 %3")
                        .arg(compteEtNom(copies, ImportProgression::tr("fichier")), compteEtNom(verifies, ImportProgression::tr("checksum")),
                             accorderAdjectif(verifies, ImportProgression::tr("conforme")));
    if (echecs >= 1) texte += ImportProgression::tr(", %1 en échec").arg(echecs);
    // The stop stays on offer while a worker still exists; mettreAJourProgressionImport withdraws
    // it if the run was cancelled.
    mettreAJourProgressionImport(texte, true, d->imports.travailleurImport != nullptr);
    // The line is written by length, in the local encoding, so that a console shows the accents.
    const QByteArray ligne = texte.toLocal8Bit() + '\n';
    std::fwrite(ligne.constData(), 1, std::size_t(ligne.size()), stderr);
}

void MainWindow::noterBilanCarte(const import_logic::BilanCarte& bilan) {
    d->imports.ejectionCarteProposee = import_logic::ejectionProposee(bilan);
}

void MainWindow::onImportCancelRequested() {
    // With runs waiting, stopping can mean two things, so the user chooses. Dismissing the menu
    // cancels nothing; stopping the current run alone leaves viderFileImports unset, and
    // finFilImport then starts the next one.
    if (!d->imports.serie.fileVide()) {
        QMenu menu(this);
        QAction* seul = menu.addAction(ImportProgression::tr("Arrêter l'import en cours (la file continue)"));
        QAction* vider = menu.addAction(texteViderFileImport(d->imports.serie.enAttente()));
        QAction* choix = menu.exec(QCursor::pos());
        if (choix == nullptr) return;
        if (choix == vider) d->imports.viderFileImports = true;
        Q_UNUSED(seul);
    }
    // Only asks for the stop: the worker ends by itself and the usual end signals follow. What it
    // has already imported still goes through onImportFinished.
    if (d->imports.travailleurImport != nullptr)
        d->imports.travailleurImport->annulationDemandee.store(true);
    d->imports.importAnnule = true;
    if (d->etat.barreImport != nullptr && d->pileTravaux != nullptr) {
        // Withdraws the stop from the card, since the request has been made and the worker needs
        // time to react.
        d->imports.arretImportPossible = false;
        d->etat.barreImport->setAccessibleDescription(d->imports.texteImport);
        d->etat.barreImport->setToolTip(d->imports.texteImport);
        d->pileTravaux->montrer(1);
        d->pileTravaux->rafraichir();
    }
}

void MainWindow::reconnecterDossier() {
    if (!d->catalog) {
        QMessageBox::information(this, tr("Reconnecter un dossier"), tr("Aucun catalogue n'est ouvert."));
        return;
    }
    if (!ensureWritable()) return;
    ReconnectDialog dialogue(d->catalog, this);
    // The views are refreshed at each reconnection, while the dialog is still open, rather than
    // once it closes.
    connect(&dialogue, &ReconnectDialog::reconnected, this, [this] {
        if (d->libraryModel != nullptr) d->libraryModel->syncWithCatalog();
        if (d->bibliotheque.foldersPanel != nullptr) d->bibliotheque.foldersPanel->refresh();
        if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->actualiserCompteurs();
    });
    dialogue.exec();
    // An empty summary leaves the status line as it was.
    if (!dialogue.summary().isEmpty()) updateStatus(dialogue.summary(), Ordinaire);
}

// Runs on the window's thread while filImport is still set, so an import requested from here is
// queued. The steps below read importAnnule and idsImportes, which is why both are reset at the
// very end.
void MainWindow::onImportFinished(int importees, int deja, int fichiers) {
    if (d->imports.minuterieGrilleImport != nullptr) d->imports.minuterieGrilleImport->stop();
    // With the visual filter active the list has to come from the drawer, which applies it;
    // otherwise the model follows the catalogue directly.
    if (d->bibliotheque.filterDrawer != nullptr && d->bibliotheque.filterDrawer->visualActive()) {
        if (d->libraryModel != nullptr) d->bibliotheque.filterDrawer->requestList(baseFilter());
    } else if (d->libraryModel != nullptr) {
        d->libraryModel->syncWithCatalog();
    }
    if (d->bibliotheque.filterDrawer != nullptr) d->bibliotheque.filterDrawer->refreshVisualState();
    if (d->bibliotheque.foldersPanel != nullptr) d->bibliotheque.foldersPanel->refresh();
    if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->actualiserCompteurs();
    // The keywords the import wrote (the dialog's, the files' own) join the
    // keyword tree and its completion.
    if (d->bibliotheque.keywordsPanel != nullptr) d->bibliotheque.keywordsPanel->reloadAll();
    d->imports.texteImport = texteFinImport(importees, deja, fichiers, d->imports.importAnnule);
    // Needs the new ids and the cancelled state, so it must stay ahead of the resets.
    signalerFinLotSurveillance(importees, deja);
    if (d->pileTravaux != nullptr) {
        // Cancelled work leaves the stack at once, without the exit reserved for success.
        if (d->imports.importAnnule)
            d->pileTravaux->retirer(1);
        else
            d->pileTravaux->retirerApresSucces(1);
    }
    if (d->etat.barreImport != nullptr) d->etat.barreImport->setAccessibleDescription(d->imports.texteImport);

    // A cancelled run also shows what it brought in. Without any new photo the current view stays,
    // as an empty "Dernier import" would replace it for nothing.
    if (d->imports.afficherPhotosApresImport && !d->imports.idsImportes.isEmpty()) {
        // A copy of its own, because idsImportes is cleared at the end of this method.
        d->imports.derniersImportes = d->imports.idsImportes;
        // Collection, folder, search text and filter are all cleared first: any of them left in
        // place could hide part of the photos just imported. The list is requested last, once the
        // restriction holds the new ids.
        d->bibliotheque.source.setCollection(-1);
        d->bibliotheque.source.setDossier(QString());
        if (d->coquille.searchField != nullptr) d->coquille.searchField->clear();
        if (d->bibliotheque.filterDrawer != nullptr) d->bibliotheque.filterDrawer->setFilter(FilterDrawer::Filter{});
        if (d->bibliotheque.restrictionVolet) {
            RestrictionVolet r;
            r.genre = 6;
            r.cle = QStringLiteral("derniere-seance");
            r.libelle = ImportProgression::tr("Dernier import");
            r.ids = QSet<qint64>(d->imports.derniersImportes.begin(), d->imports.derniersImportes.end());
            *d->bibliotheque.restrictionVolet = std::move(r);
        }
        if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->quitterEntree();
        showLibrarySpace();
        if (d->libraryModel != nullptr && d->bibliotheque.filterDrawer != nullptr)
            d->bibliotheque.filterDrawer->requestList(baseFilter());
        // Opening the Auto panel in its culling mode comes with the panel.
    }
    d->imports.ouvrirAutoApresImport = false;
    afficherBilanImport(importees);
    // Sorting needs a run that went to its end and brought new photos. lancerTriImport receives
    // the ids before they are cleared below.
    if (d->imports.lancerTriApresImport && !d->imports.importAnnule && !d->imports.idsImportes.isEmpty())
        lancerTriImport(d->imports.idsImportes);
    d->imports.lancerTriApresImport = false;
    d->imports.idsImportes.clear();
    d->imports.importAnnule = false;
    if (PrechargementVignettes* pre = PrechargementVignettes::pour(d->thumbLoader, d->libraryModel, {})) pre->relancer();
}

void MainWindow::ecouterCartes() {
    connect(VolumesAmovibles::partage(), &VolumesAmovibles::carteArrivee, this, [this](const VolumeAmovible& carte) {
        QList<ActionNotification> actions;
        actions.push_back({ImportProgression::tr("Importer…"), [this] {
                               // The action's state is read at the click, since it may have
                               // changed while the notification was on screen.
                               if (d->coquille.importAction->isEnabled()) d->coquille.importAction->trigger();
                           }});
        // The root is captured by value: the card is a reference that belongs to the signal, while
        // the button can be pressed much later.
        if (d->services.volumes != nullptr)
            actions.push_back({ImportProgression::tr("Éjecter"), [this, racine = carte.racine] { ejecterCarte(racine); }});
        montrerConfirmation(ImportProgression::tr("Carte «\u00a0%1\u00a0» détectée, prête à l'import.").arg(carte.nom),
                            actions, false);
    });
}

void MainWindow::ejecterCarte(const QString& racine) {
    ServiceVolumes* volumes = d->services.volumes.get();
    if (volumes == nullptr || racine.isEmpty()) return;
    // Ejecting may answer after the window is gone. The QPointer turns null in that case and the
    // answer is dropped, where a captured "this" would dangle.
    volumes->ejecter(racine, [garde = QPointer<MainWindow>(this)](bool reussie, const QString& message) {
        if (garde) garde->montrerConfirmation(message, {}, true);
    });
}

// The watched-folders service learns which files of its batch went in: all
// of them when every file was imported or found in the catalogue, else those
// the new photos of the run reference.
void MainWindow::signalerFinLotSurveillance(int importees, int deja) {
    // Taking the list out means that a batch is reported once. A run that did not come from the
    // watched folders finds it empty and stops here.
    const QStringList lot = std::exchange(d->imports.lotSurveillanceEnCours, {});
    if (lot.isEmpty() || d->surveillanceDossiers == nullptr) return;
    // For a batch of 10, 7 new and 3 known photos cover everything. With 7 and 2 the counts cannot
    // say which file failed, so the paths are compared below.
    if (!d->imports.importAnnule && importees + deja >= lot.size()) {
        d->surveillanceDossiers->importTermine(lot);
        return;
    }
    QSet<QString> references;
    if (d->catalog)
        for (qint64 id : d->imports.idsImportes)
            if (const auto photo = d->catalog->photoById(id))
                references.insert(QString::fromStdString(photo->file_path.str()));
    QStringList importes;
    // Compared as exact text: a file counts when a new photo's catalogue path is spelled the same
    // way. Files found already in the catalogue are not among these references.
    for (const QString& f : lot)
        if (references.contains(f)) importes << f;
    d->surveillanceDossiers->importTermine(importes);
}

// Shows the end of the run with an eject button when there is a card to eject. The card and the
// offer are consumed here, so a later run cannot inherit them.
void MainWindow::afficherBilanImport(int importees, int, int) {
    d->imports.carteAEjecter.clear();
    QList<ActionNotification> actions;
    if (d->imports.ejectionCarteProposee && !d->imports.carteImport.isEmpty() && d->services.volumes != nullptr) {
        // Kept apart from carteImport, which is cleared below while the button is still on screen.
        // The next summary clears this copy, and an old button then finds nothing to eject.
        d->imports.carteAEjecter = d->imports.carteImport;
        actions.push_back({ImportProgression::tr("Éjecter"), [this] {
                               if (!d->imports.carteAEjecter.isEmpty()) ejecterCarte(d->imports.carteAEjecter);
                           }});
    }
    const QString texte = texteBilanFinImport(importees, d->imports.importAnnule);
    // A run whose photos are shown reports at once and is marked as requested. Otherwise a plain
    // summary is displayed directly, but one with a button gives way to a requested bubble already
    // on screen and is deferred, so neither loses its action.
    if (d->imports.afficherPhotosApresImport) {
        montrerConfirmation(texte, actions, true);
        d->etat.bulle.marquerDemande(true);
    } else if (actions.isEmpty()) {
        montrerConfirmation(texte, {}, false);
    } else if (bulleDeDemandeAffichee()) {
        d->etat.bulle.differer(texte, actions);
    } else {
        montrerConfirmation(texte, actions, false);
        d->etat.bulle.marquerDemande(false);
    }
    d->imports.carteImport.clear();
    d->imports.ejectionCarteProposee = false;
}

// Last step of a run, once the thread's event loop has ended. Setting filImport to null is what
// lets runImport accept work again, so it has to come before the next run is launched.
void MainWindow::finFilImport() {
    if (d->imports.filImport != nullptr) d->imports.filImport->deleteLater();
    d->imports.filImport = nullptr;
    // Deleting directly from this thread is possible because the worker's own thread no longer
    // processes events for it.
    delete std::exchange(d->imports.travailleurImport, nullptr);
    // Applied here and not at the click, so runs queued while the stop was taking effect are
    // dropped too. The flag is then lowered for the next series.
    if (d->imports.viderFileImports) {
        d->imports.serie.vider();
        d->imports.viderFileImports = false;
    }
    std::optional<ImportOptions> suivante = d->imports.serie.suivante();
    if (!suivante) return;
    // The next run starts from a fresh turn of the event loop, after this handler has returned.
    // The options are moved into the callback, since the local optional ends here.
    QTimer::singleShot(0, this, [this, suivante = std::move(*suivante)] { runImport(suivante); });
}

void MainWindow::creerTriAssiste() {
    // Can be called again without harm: an existing sorter is kept. With no factory, or one that
    // returns null, the pointer stays null and lancerTriImport passes over the analysis.
    if (d->imports.importTriAssiste != nullptr || !d->services.triAssiste) return;
    d->imports.importTriAssiste = d->services.triAssiste(this);
    if (d->imports.importTriAssiste == nullptr) return;
    d->imports.importTriAssiste->setObjectName(QStringLiteral("importTriAssiste"));
    connect(d->imports.importTriAssiste, &ImportTriAssiste::progression, this, &MainWindow::onImportTriProgression);
    connect(d->imports.importTriAssiste, &ImportTriAssiste::termine, this, &MainWindow::onImportTriTermine);
    connect(d->imports.importTriAssiste, &ImportTriAssiste::phaseChangee, this, &MainWindow::phaseTriImport);
    connect(d->imports.importTriAssiste, &ImportTriAssiste::premierPassage, this, &MainWindow::premierPassageTriImport);
}

void MainWindow::phaseTriImport(const QString& phase) {
    d->imports.phaseTri = phase;
    if (d->etat.barreImport != nullptr) demarrerChargement(d->etat.barreImport);
    if (d->etat.barreImport == nullptr || d->pileTravaux == nullptr) return;
    // The stop on the card acts on the import worker, so it is withdrawn while the card shows the
    // sorting.
    d->imports.arretImportPossible = false;
    if (!phase.isEmpty()) d->imports.texteImport = phase;
    d->etat.barreImport->setAccessibleDescription(d->imports.texteImport);
    d->etat.barreImport->setToolTip(d->imports.texteImport);
    d->pileTravaux->montrer(1);
    d->pileTravaux->rafraichir();
}

void MainWindow::premierPassageTriImport(const QList<qint64>& ids) {
    // Results for a catalogue that is no longer open change nothing.
    if (!d->catalog || QString::fromStdString(d->catalog->catalogPath()) != d->imports.catalogueTriImport) return;
    // The photos whose flag is still the one the sorting found, rejected in
    // the rows at once; the catalogue decides behind the writes queued before.
    auto avants = std::make_shared<std::vector<std::pair<qint64, int>>>();
    // Limited to photos whose flag was recorded when the sorting was launched; other ids are
    // ignored.
    for (qint64 id : ids)
        if (const auto avant = d->imports.drapeauxAvantTri.constFind(id); avant != d->imports.drapeauxAvantTri.constEnd())
            avants->emplace_back(id, *avant);
    for (const auto& [id, avant] : *avants)
        if (const PhotoRecord* r = d->libraryModel != nullptr ? d->libraryModel->recordAt(d->libraryModel->rowForId(id))
                                                              : nullptr;
            r != nullptr && r->flag == avant)
            afficherMarque(GenreLot::Drapeau, id, "-1");
    struct Issue {
        std::vector<qint64> rejetees;
        std::vector<std::pair<qint64, int>> laissees;  // with the flag they hold
    };
    // Shared by the two callbacks below, which outlive this method: the first fills it during the
    // write, the second reads it afterwards.
    auto issue = std::make_shared<Issue>();
    ecrireAuCatalogue(
        [avants, issue](Catalog& c) {
            for (const auto& [id, avant] : *avants) {
                const std::optional<PhotoRecord> p = c.photoById(id);
                if (!p) continue;
                // The flag is read again at the time of the write. If it was 0 at the start and
                // the user has since set 1, it no longer matches: the photo keeps its 1 and is
                // listed to have its row corrected.
                if (p->flag == avant && c.setFlag(id, -1))
                    issue->rejetees.push_back(id);
                else
                    issue->laissees.emplace_back(id, p->flag);  // left alone, or refused
            }
            return std::string();
        },
        [this, issue](const QString&) {
            // The remembered flag follows the rejection, so a later pass recognises -1 as the
            // sorting's own mark and not as a change by the user.
            for (qint64 id : issue->rejetees)
                if (const auto avant = d->imports.drapeauxAvantTri.find(id); avant != d->imports.drapeauxAvantTri.end())
                    *avant = -1;
            // Puts back the real flag on rows that were shown as rejected too early.
            for (const auto& [id, drapeau] : issue->laissees) afficherMarque(GenreLot::Drapeau, id, std::to_string(drapeau));
            updateGridToolbarSelection();
            if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->refresh();
            if (d->libraryModel != nullptr && d->bibliotheque.filterDrawer != nullptr)
                d->bibliotheque.filterDrawer->requestList(baseFilter());
        });
    updateGridToolbarSelection();
}

void MainWindow::lancerTriImport(const QList<qint64>& ids) {
    // An analysis that starts nothing hands over to the next one waiting.
    if (!d->catalog || ids.isEmpty() || d->imports.importTriAssiste == nullptr) {
        declencherTriSuivant();
        return;
    }
    // One analysis at a time: the ids wait their turn. This test comes before the flags are
    // cleared, because the running analysis still compares against them.
    if (d->imports.importTriAssiste->occupe()) {
        d->imports.triImportsEnAttente.push_back(ids);
        updateStatus(ImportProgression::tr("Tri assisté de l'import suivant mis en file."), Ordinaire);
        return;
    }
    d->imports.drapeauxAvantTri.clear();
    std::vector<tri::PhotoATrier> photos;
    photos.reserve(std::size_t(ids.size()));
    for (qint64 id : ids) {
        const std::optional<PhotoRecord> p = d->catalog->photoById(id);
        // Leaves out photos gone from the catalogue, those already rejected and those with a
        // master_id of 0 or more. If nothing remains, the turn passes to the next list.
        if (!p || p->flag == -1 || p->master_id >= 0) continue;
        d->imports.drapeauxAvantTri.insert(id, p->flag);
        photos.push_back({id, QString::fromStdString(p->file_path.str()), p->develop_params.str(),
                          QString::fromStdString(p->captured_at.str()), p->resources});
    }
    if (photos.empty()) {
        declencherTriSuivant();
        return;
    }
    // Remembered so that premierPassageTriImport can discard results that arrive after another
    // catalogue has been opened.
    d->imports.catalogueTriImport = QString::fromStdString(d->catalog->catalogPath());
    d->imports.triImportAffiche = true;
    const int n = int(photos.size());
    if (d->etat.barreImport != nullptr) {
        demarrerChargement(d->etat.barreImport);
        d->etat.barreImport->setRange(0, n);
        d->etat.barreImport->setValue(0);
    }
    const QString texte = ImportProgression::tr("Tri assisté%1: analyse de %2…").arg(kInsecable).arg(compteEtNom(n, ImportProgression::tr("photo")));
    if (d->etat.barreImport != nullptr && d->pileTravaux != nullptr) {
        d->imports.arretImportPossible = false;
        d->imports.texteImport = texte;
        d->etat.barreImport->setAccessibleDescription(d->imports.texteImport);
        d->etat.barreImport->setToolTip(d->imports.texteImport);
        d->pileTravaux->montrer(1);
        d->pileTravaux->rafraichir();
    }
    // The count was taken earlier because the photos are moved into this call. A refused start
    // withdraws the card and passes the turn on, otherwise the waiting lists would be stuck behind
    // it.
    if (!d->imports.importTriAssiste->lancer(d->imports.catalogueTriImport, std::move(photos))) {
        d->imports.triImportAffiche = false;
        if (d->pileTravaux != nullptr) d->pileTravaux->retirer(1);
        updateStatus(ImportProgression::tr("Le tri assisté n'a pas pu démarrer."), Ordinaire);
        declencherTriSuivant();
    }
}

void MainWindow::declencherTriSuivant() {
    if (d->imports.triImportsEnAttente.empty()) return;
    QList<qint64> ids = std::move(d->imports.triImportsEnAttente.front());
    d->imports.triImportsEnAttente.erase(d->imports.triImportsEnAttente.begin());
    // Going through the event loop keeps a row of lists with nothing to analyse from nesting
    // lancerTriImport and this method ever deeper. The ids are moved out before their entry is
    // erased.
    QTimer::singleShot(0, this, [this, ids = std::move(ids)] { lancerTriImport(ids); });
}

}  // namespace vantorel
