// Import runs: one at a time on its own thread, later requests queued; the
// run's progress on job card 1, its bar and the status bubble; the grid, the
// folders and the source counts kept current without flooding them; the end
// of the run with its summary, the "Dernier import" view and the next run.
#include "ui/shell/main_window.h"

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/service_tri.h"
#include "ui/shell/textes_import.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/passage.h"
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

void MainWindow::startImport(const ImportRequest& demande) {
    if (demande.fichiers.isEmpty()) return;
    ImportOptions o;
    o.fichiers = demande.fichiers;
    o.dossierSource = demande.dossierSource;
    o.copier = demande.modeCopie == 1;
    o.destination = demande.destination;
    o.rangerParDate = demande.rangerParDate;
    o.motifRenommage = demande.motifRenommage;
    o.sousDossiers = demande.sousDossiers;
    if (demande.presetChoisi) o.reglagesPresetJson = demande.reglagesPresetJson;
    o.motsCles = demande.motsCles;
    o.copyright = demande.copyright;
    o.createur = demande.createur;
    o.preparerCarte = demande.carte;
    o.cheminCarte = demande.cheminCarte;
    o.verifierCopies = demande.verifierCopies;
    o.reprendreReglagesLightroom = demande.reprendreReglagesLightroom;
    o.ouvrirAuto = demande.apresOuvrirAuto;
    o.lancerTri = demande.apresLancerTri;
    o.afficherPhotos = true;
    if (ServiceImport* service = serviceImport()) {
        const ReglagesNouveauxImports r = service->reglagesNouveauxImports();
        o.versionRendu = r.versionRendu;
        o.dematricage = r.dematricage;
        o.expositionPreset = r.exposition;
        o.profilLook = r.profilLook;
        o.correctionsObjectifAuto = r.correctionsObjectif;
    }
    runImport(o);
}

void MainWindow::importFolderPath(const QString& dossier) {
    ImportOptions o;
    o.dossierSource = dossier;
    if (ServiceImport* service = serviceImport()) {
        const ReglagesNouveauxImports r = service->reglagesNouveauxImports();
        o.versionRendu = r.versionRendu;
        o.dematricage = r.dematricage;
        o.expositionPreset = r.exposition;
        o.profilLook = r.profilLook;
        o.correctionsObjectifAuto = r.correctionsObjectif;
    }
    o.sousDossiers = qgetenv("ARL_IMPORT_RECURSIVE") != "0";
    if (const QString dest = qEnvironmentVariable("ARL_IMPORT_COPY_DEST"); !dest.isEmpty()) {
        o.copier = true;
        o.destination = dest;
        o.rangerParDate = qgetenv("ARL_IMPORT_ORGANIZE") != "0";
        o.motifRenommage = qEnvironmentVariable("ARL_IMPORT_PATTERN");
        o.copyright = qEnvironmentVariable("ARL_IMPORT_COPYRIGHT");
        o.motsCles = qEnvironmentVariable("ARL_IMPORT_KEYWORDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    runImport(o);
}

void MainWindow::runImport(const ImportOptions& options) {
    if (!catalog) return;
    if (filImport != nullptr) {
        fileImports.push_back(options);
        ++totalImports;
        updateStatus(ImportProgression::tr("Import ajouté à la file (%1 en attente).")
                         .arg(compteEtNom(int(fileImports.size()), ImportProgression::tr("dossier"))),
                     Ordinaire);
        return;
    }
    ServiceImport* service = serviceImport();
    if (service == nullptr || !ensureWritable()) {
        // A run taken from the queue and refused ends the series: the runs
        // behind it would otherwise wait with no run to start them.
        if (totalImports != 0) {
            const int abandonnees = int(fileImports.size());
            fileImports.clear();
            rangImport = totalImports = 0;
            if (abandonnees > 0)
                updateStatus(ImportProgression::tr("Import impossible : %1 de la file %2.")
                                 .arg(compteEtNom(abandonnees, ImportProgression::tr("dossier")),
                                      accorderAdjectif(abandonnees, ImportProgression::tr("abandonné"))),
                             Important);
        }
        return;
    }
    if (totalImports != 0) {
        ++rangImport;
    } else {
        rangImport = totalImports = 1;
    }
    texteImport = options.preparerCarte
                      ? ImportProgression::tr("Préparation : recherche des photos déjà au catalogue et contrôle de l'espace libre…")
                      : ImportProgression::tr("Analyse de %1…")
                            .arg(options.dossierSource.isEmpty() ? options.destination : options.dossierSource);
    memoriserMessageEtat(texteImport);
    lancerTriApresImport = options.lancerTri;
    ouvrirAutoApresImport = options.ouvrirAuto;
    idsImportes.clear();
    importAnnule = false;
    nouvellesImport = doublonsImport = problemesImport = 0;
    triImportAffiche = false;  // the run takes the card back; an analysis goes on
    if (barreImport != nullptr) {
        demarrerChargement(barreImport);
        if (!options.fichiers.isEmpty()) {
            barreImport->setRange(0, int(options.fichiers.size()));
            barreImport->setValue(0);
        }
    }
    mettreAJourProgressionImport(texteImport, true, true);
    chronoGrilleImport.start();
    chronoImport.start();
    intervalleGrilleImportMs = 120;
    chronoDossiersImport.start();
    if (importErrorsBanner != nullptr) importErrorsBanner->hide();
    afficherPhotosApresImport = options.afficherPhotos;
    carteImport = options.preparerCarte ? options.cheminCarte : QString();
    ejectionCarteProposee = false;

    filImport = new QThread(this);
    // The worker keeps the catalogue it started with to its end.
    travailleurImport = service->creerTravailleur(catalog, options);
    travailleurImport->moveToThread(filImport);
    ImportWorker* t = travailleurImport;
    connect(filImport, &QThread::started, t, &ImportWorker::run);
    connect(t, &ImportWorker::progress, this, &MainWindow::onImportProgress);
    connect(t, &ImportWorker::progressionApercus, this, &MainWindow::progressionApercusImport);
    connect(t, &ImportWorker::comptesValides, this, [this](int nouvelles, int doublons, int problemes) {
        nouvellesImport = nouvelles;
        doublonsImport = doublons;
        problemesImport = problemes;
        if (pileTravaux != nullptr) pileTravaux->rafraichir();
    });
    connect(t, &ImportWorker::batchCommitted, this, &MainWindow::onImportBatchCommitted);
    connect(t, &ImportWorker::photosAjoutees, this, [this](const QList<qint64>& ids) { idsImportes += ids; });
    connect(t, &ImportWorker::cancelled, this, [this] { importAnnule = true; });
    connect(t, &ImportWorker::importErrors, this, &MainWindow::onImportErrors);
    connect(t, &ImportWorker::copyReport, this, &MainWindow::onCopyReport);
    connect(t, &ImportWorker::bilanCarte, this, &MainWindow::noterBilanCarte);
    connect(t, &ImportWorker::reglagesLightroom, this, [this](const QString& bilan) { updateStatus(bilan, Ordinaire); });
    connect(t, &ImportWorker::finished, this, &MainWindow::onImportFinished);
    connect(t, &ImportWorker::finished, filImport, &QThread::quit);
    connect(filImport, &QThread::finished, this, &MainWindow::finFilImport);
    filImport->start(QThread::InheritPriority);
}

void MainWindow::progressionApercusImport(int fait, int total) {
    if (barreImport != nullptr) {
        if (fait == 0) demarrerChargement(barreImport);
        if (barreImport->maximum() != total) barreImport->setRange(0, total);
        barreImport->setValue(fait);
    }
    texteImport = ImportProgression::tr("Aperçus : %1 sur %2").arg(fait).arg(total);
    mettreAJourProgressionImport(texteImport, true, true);
}

void MainWindow::mettreAJourProgressionImport(const QString& texte, bool montrer, bool arretPossible) {
    if (barreImport == nullptr || pileTravaux == nullptr) return;
    arretImportPossible = montrer && arretPossible && !importAnnule;
    if (!texte.isEmpty()) texteImport = texte;
    barreImport->setAccessibleDescription(texteImport);
    barreImport->setToolTip(texteImport);
    if (montrer) pileTravaux->montrer(1);
    pileTravaux->rafraichir();
}

void MainWindow::positionnerProgressionImport() {
    if (pileTravaux != nullptr) pileTravaux->placer();
}

void MainWindow::onImportProgress(int fait, int total) {
    texteImport = ligneProgressionImport(fait, total, rangImport, totalImports, int(fileImports.size()),
                                         chronoImport.isValid() ? chronoImport.elapsed() : -1);
    if (total > 0 && barreImport != nullptr) {
        if (barreImport->maximum() != total) barreImport->setRange(0, total);
        barreImport->setValue(fait);
    }
    mettreAJourProgressionImport(texteImport, true, true);
}

void MainWindow::onImportBatchCommitted(int) {
    diag::noterPassage(QStringLiteral("import : lot écrit au catalogue"));
    if (foldersPanel != nullptr && (!chronoDossiersImport.isValid() || chronoDossiersImport.elapsed() >= 1000)) {
        foldersPanel->refresh();
        chronoDossiersImport.start();
    }
    if (sourcesPanel != nullptr) sourcesPanel->actualiserCompteursCoalesces();
    if (libraryModel == nullptr) return;
    if (chronoGrilleImport.isValid() && chronoGrilleImport.elapsed() < intervalleGrilleImportMs) {
        if (minuterieGrilleImport == nullptr) {
            minuterieGrilleImport = new QTimer(this);
            minuterieGrilleImport->setSingleShot(true);
            connect(minuterieGrilleImport, &QTimer::timeout, this, &MainWindow::synchroniserGrillePendantImport);
        }
        if (!minuterieGrilleImport->isActive())
            minuterieGrilleImport->start(int(std::max<qint64>(0, intervalleGrilleImportMs - chronoGrilleImport.elapsed())));
        return;
    }
    synchroniserGrillePendantImport();
}

void MainWindow::synchroniserGrillePendantImport() {
    if (libraryModel == nullptr || filImport == nullptr) return;
    if (minuterieGrilleImport != nullptr) minuterieGrilleImport->stop();
    if (filterDrawer != nullptr && filterDrawer->visualActive()) return;
    QElapsedTimer cout;
    cout.start();
    libraryModel->syncWithCatalog();
    intervalleGrilleImportMs = std::max(120, int(4 * cout.elapsed()));
    chronoGrilleImport.start();
    mettreAJourProgressionImport(texteImport, true, true);
}

void MainWindow::onImportErrors(const QList<QString>& lignes) {
    if (lignes.isEmpty() || importErrorsBanner == nullptr || importErrorsLabel == nullptr) return;
    const int n = int(lignes.size());
    QStringList texte{ImportProgression::tr("Import : %1 %2.").arg(compteEtNom(n, ImportProgression::tr("problème")),
                                                      accorderAdjectif(n, ImportProgression::tr("signalé")))};
    texte += lignes.mid(0, std::min(n, 3));
    if (n > 3) texte << ligneEtAutres(n - 3);
    importErrorsLabel->setText(texte.join(QLatin1Char('\n')));
    QStringList bulle = lignes.mid(0, std::min(n, 50));
    if (n > 50) bulle << ligneEtAutres(n - 50);
    importErrorsLabel->setToolTip(bulle.join(QLatin1Char('\n')));
    importErrorsBanner->show();
}

void MainWindow::onCopyReport(int copies, int verifies, int echecs) {
    QString texte = ImportProgression::tr("Copie : %1, %2 SHA-256 %3")
                        .arg(compteEtNom(copies, ImportProgression::tr("fichier")), compteEtNom(verifies, ImportProgression::tr("checksum")),
                             accorderAdjectif(verifies, ImportProgression::tr("conforme")));
    if (echecs >= 1) texte += ImportProgression::tr(", %1 en échec").arg(echecs);
    mettreAJourProgressionImport(texte, true, travailleurImport != nullptr);
    const QByteArray ligne = texte.toLocal8Bit() + '\n';
    std::fwrite(ligne.constData(), 1, std::size_t(ligne.size()), stderr);
}

void MainWindow::noterBilanCarte(const import_logic::BilanCarte& bilan) {
    ejectionCarteProposee = import_logic::ejectionProposee(bilan);
}

void MainWindow::onImportCancelRequested() {
    if (!fileImports.empty()) {
        QMenu menu(this);
        QAction* seul = menu.addAction(ImportProgression::tr("Arrêter l'import en cours (la file continue)"));
        QAction* vider = menu.addAction(texteViderFileImport(int(fileImports.size())));
        QAction* choix = menu.exec(QCursor::pos());
        if (choix == nullptr) return;
        if (choix == vider) viderFileImports = true;
        Q_UNUSED(seul);
    }
    if (travailleurImport != nullptr) travailleurImport->arret.store(true, std::memory_order_release);
    importAnnule = true;
    if (barreImport != nullptr && pileTravaux != nullptr) {
        arretImportPossible = false;
        barreImport->setAccessibleDescription(texteImport);
        barreImport->setToolTip(texteImport);
        pileTravaux->montrer(1);
        pileTravaux->rafraichir();
    }
}

void MainWindow::onImportFinished(int importees, int deja, int fichiers) {
    if (minuterieGrilleImport != nullptr) minuterieGrilleImport->stop();
    if (filterDrawer != nullptr && filterDrawer->visualActive()) {
        if (libraryModel != nullptr) filterDrawer->requestList(baseFilter());
    } else if (libraryModel != nullptr) {
        libraryModel->syncWithCatalog();
    }
    if (filterDrawer != nullptr) filterDrawer->refreshVisualState();
    if (foldersPanel != nullptr) foldersPanel->refresh();
    if (sourcesPanel != nullptr) sourcesPanel->actualiserCompteurs();
    texteImport = texteFinImport(importees, deja, fichiers, importAnnule);
    if (pileTravaux != nullptr) {
        if (importAnnule)
            pileTravaux->retirer(1);
        else
            pileTravaux->retirerApresSucces(1);
    }
    if (barreImport != nullptr) barreImport->setAccessibleDescription(texteImport);

    if (afficherPhotosApresImport && !idsImportes.isEmpty()) {
        derniersImportes = idsImportes;
        collectionCourante = -1;
        dossierCourant.clear();
        if (searchField != nullptr) searchField->clear();
        if (filterDrawer != nullptr) filterDrawer->setFilter(FilterDrawer::Filter{});
        if (restrictionVolet) {
            RestrictionVolet r;
            r.genre = 6;
            r.cle = QStringLiteral("derniere-seance");
            r.libelle = ImportProgression::tr("Dernier import");
            r.ids = QSet<qint64>(derniersImportes.begin(), derniersImportes.end());
            *restrictionVolet = std::move(r);
        }
        if (sourcesPanel != nullptr) sourcesPanel->quitterEntree();
        showLibrarySpace();
        if (libraryModel != nullptr && filterDrawer != nullptr) filterDrawer->requestList(baseFilter());
        // Opening the Auto panel in its culling mode comes with the panel.
    }
    ouvrirAutoApresImport = false;
    afficherBilanImport(importees);
    if (lancerTriApresImport && !importAnnule && !idsImportes.isEmpty()) lancerTriImport(idsImportes);
    lancerTriApresImport = false;
    idsImportes.clear();
    importAnnule = false;
    if (PrechargementVignettes* pre = PrechargementVignettes::pour(thumbLoader, libraryModel, {})) pre->relancer();
}

void MainWindow::afficherBilanImport(int importees, int, int) {
    carteAEjecter.clear();
    QList<ActionNotification> actions;
    if (ejectionCarteProposee && !carteImport.isEmpty() && serviceVolumes() != nullptr) {
        carteAEjecter = carteImport;
        actions.push_back({ImportProgression::tr("Éjecter"), [this] {
                               if (!carteAEjecter.isEmpty())
                                   if (ServiceVolumes* volumes = serviceVolumes()) volumes->ejecter(carteAEjecter);
                           }});
    }
    const QString texte = texteBilanFinImport(importees, importAnnule);
    if (afficherPhotosApresImport) {
        montrerConfirmation(texte, actions, true);
        bulleDemande = true;
    } else if (actions.isEmpty()) {
        montrerConfirmation(texte, {}, false);
    } else if (bulleDeDemandeAffichee()) {
        texteEnAttente = texte;
        actionsEnAttente = actions;
    } else {
        montrerConfirmation(texte, actions, false);
        bulleDemande = false;
    }
    carteImport.clear();
    ejectionCarteProposee = false;
}

void MainWindow::finFilImport() {
    if (filImport != nullptr) filImport->deleteLater();
    filImport = nullptr;
    delete std::exchange(travailleurImport, nullptr);
    if (viderFileImports) {
        fileImports.clear();
        viderFileImports = false;
    }
    if (fileImports.empty()) {
        rangImport = totalImports = 0;
        return;
    }
    ImportOptions suivante = std::move(fileImports.front());
    fileImports.erase(fileImports.begin());
    QTimer::singleShot(0, this, [this, suivante = std::move(suivante)] { runImport(suivante); });
}

void MainWindow::creerTriAssiste() {
    if (importTriAssiste != nullptr || !fabriqueTriAssiste()) return;
    importTriAssiste = fabriqueTriAssiste()(this);
    if (importTriAssiste == nullptr) return;
    importTriAssiste->setObjectName(QStringLiteral("importTriAssiste"));
    connect(importTriAssiste, &ImportTriAssiste::progression, this, &MainWindow::onImportTriProgression);
    connect(importTriAssiste, &ImportTriAssiste::termine, this, &MainWindow::onImportTriTermine);
    connect(importTriAssiste, &ImportTriAssiste::phaseChangee, this, &MainWindow::phaseTriImport);
    connect(importTriAssiste, &ImportTriAssiste::premierPassage, this, &MainWindow::premierPassageTriImport);
}

void MainWindow::phaseTriImport(const QString& phase) {
    phaseTri = phase;
    if (barreImport != nullptr) demarrerChargement(barreImport);
    if (barreImport == nullptr || pileTravaux == nullptr) return;
    arretImportPossible = false;
    if (!phase.isEmpty()) texteImport = phase;
    barreImport->setAccessibleDescription(texteImport);
    barreImport->setToolTip(texteImport);
    pileTravaux->montrer(1);
    pileTravaux->rafraichir();
}

void MainWindow::premierPassageTriImport(const QList<qint64>& ids) {
    // Results for a catalogue that is no longer open change nothing.
    if (!catalog || QString::fromStdString(catalog->catalogPath()) != catalogueTriImport) return;
    for (qint64 id : ids) {
        const std::optional<PhotoRecord> p = catalog->photoById(id);
        const auto avant = drapeauxAvantTri.find(id);
        if (!p || avant == drapeauxAvantTri.end() || *avant != p->flag) continue;  // left alone only
        if (!catalog->setFlag(id, -1)) continue;
        *avant = -1;
        if (libraryModel != nullptr)
            if (const int ligne = libraryModel->rowForId(id); ligne >= 0) libraryModel->refreshRow(ligne);
    }
    updateGridToolbarSelection();
    if (sourcesPanel != nullptr) sourcesPanel->refresh();
    if (libraryModel != nullptr && filterDrawer != nullptr) filterDrawer->requestList(baseFilter());
}

void MainWindow::lancerTriImport(const QList<qint64>& ids) {
    // An analysis that starts nothing hands over to the next one waiting.
    if (!catalog || ids.isEmpty() || importTriAssiste == nullptr) {
        declencherTriSuivant();
        return;
    }
    if (importTriAssiste->occupe()) {
        triImportsEnAttente.push_back(ids);
        updateStatus(ImportProgression::tr("Tri assisté de l'import suivant mis en file."), Ordinaire);
        return;
    }
    drapeauxAvantTri.clear();
    std::vector<tri::PhotoATrier> photos;
    photos.reserve(std::size_t(ids.size()));
    for (qint64 id : ids) {
        const std::optional<PhotoRecord> p = catalog->photoById(id);
        if (!p || p->flag == -1 || p->master_id >= 0) continue;
        drapeauxAvantTri.insert(id, p->flag);
        photos.push_back({id, QString::fromStdString(p->file_path.str()), p->develop_params.str(),
                          QString::fromStdString(p->captured_at.str()), p->resources});
    }
    if (photos.empty()) {
        declencherTriSuivant();
        return;
    }
    catalogueTriImport = QString::fromStdString(catalog->catalogPath());
    triImportAffiche = true;
    const int n = int(photos.size());
    if (barreImport != nullptr) {
        demarrerChargement(barreImport);
        barreImport->setRange(0, n);
        barreImport->setValue(0);
    }
    const QString texte = ImportProgression::tr("Tri assisté%1: analyse de %2…").arg(kInsecable).arg(compteEtNom(n, ImportProgression::tr("photo")));
    if (barreImport != nullptr && pileTravaux != nullptr) {
        arretImportPossible = false;
        texteImport = texte;
        barreImport->setAccessibleDescription(texteImport);
        barreImport->setToolTip(texteImport);
        pileTravaux->montrer(1);
        pileTravaux->rafraichir();
    }
    if (!importTriAssiste->lancer(catalogueTriImport, std::move(photos))) {
        triImportAffiche = false;
        if (pileTravaux != nullptr) pileTravaux->retirer(1);
        updateStatus(ImportProgression::tr("Le tri assisté n'a pas pu démarrer."), Ordinaire);
        declencherTriSuivant();
    }
}

void MainWindow::declencherTriSuivant() {
    if (triImportsEnAttente.empty()) return;
    QList<qint64> ids = std::move(triImportsEnAttente.front());
    triImportsEnAttente.erase(triImportsEnAttente.begin());
    QTimer::singleShot(0, this, [this, ids = std::move(ids)] { lancerTriImport(ids); });
}

}  // namespace vantorel
