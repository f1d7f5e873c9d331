#pragma once
// The main window's import runs: the running one on its thread, the series
// and its queue (`serie`), the run's counts, texts and timers, the memory
// card it read and the watched folders' batches, and the assisted sorting of
// the imported photos. Owned by the window's private side (main_window_p.h).
// Interface thread only.

#include "ui/shell/main_window.h"
#include "ui/shell/controleur_imports.h"
#include "ui/tasks/fil_ouvrier.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QTimer;

namespace vantorel {

class ImportTriAssiste;
class ImportWorker;


class ControleurEspaceImports {
public:
    ControleurEspaceImports(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurEspaceImports(const ControleurEspaceImports&) = delete;
    ControleurEspaceImports& operator=(const ControleurEspaceImports&) = delete;
    using ActionNotification = MainWindow::ActionNotification;
    using ElementEnregistre = MainWindow::ElementEnregistre;
    using EtatBascule = MainWindow::EtatBascule;
    using EtatMenuGrille = MainWindow::EtatMenuGrille;
    using GenreEtat = MainWindow::GenreEtat;
    using GenreLot = MainWindow::GenreLot;
    using LotEnregistre = MainWindow::LotEnregistre;
    using RetouchesHeritees = MainWindow::RetouchesHeritees;
    using enum MainWindow::GenreEtat;
    using enum MainWindow::Page;

    // The window's texts keep their translation context.
    Q_DECLARE_TR_FUNCTIONS(vantorel::MainWindow)
public:

    void signalerFinLotSurveillance(int importees, int deja);
    // A memory card that arrives is announced with an import and an eject.
    void ecouterCartes();
    void ejecterCarte(const QString& racine);
    // The relink dialog over the open catalogue; the views reload on its
    // relinks and its summary goes to the status line.
    void reconnecterDossier();
    void onImportProgress(int done, int total);
    void onImportBatchCommitted(int ajouteesEnTout);
    void synchroniserGrillePendantImport();
    void onImportCancelRequested();
    void onImportErrors(const QList<QString>& messages);
    void onCopyReport(int copied, int checksumOk, int checksumFailed);
    void onImportFinished(int importees, int dejaAuCatalogue, int fichiers);
    // Import runs
    void startImport(const vantorel::ImportRequest& demande);
    void runImport(const vantorel::ImportOptions& options);
    void importFolderPath(const QString& dossier);
    void mettreAJourProgressionImport(const QString& texte, bool montrer, bool arretPossible);
    void noterBilanCarte(const vantorel::import_logic::BilanCarte& bilan);
    void afficherBilanImport(int importees, int = 0, int = 0);
    void positionnerProgressionImport();
    void finFilImport();
    void progressionApercusImport(int fait, int total);
    // Assisted sorting of an import's new photos, one analysis at a time.
    void creerTriAssiste();
    void phaseTriImport(const QString& phase);
    void premierPassageTriImport(const QList<qint64>& ids);
    void lancerTriImport(const QList<qint64>& ids);
    void declencherTriSuivant();
    // Assisted sorting of an import: progress on job card 1, then the
    // proposed flags, never over a flag changed while it ran.
    void onImportTriProgression(int fait, int total);
    void onImportTriTermine(int retenues, int rejetees, int sansAvis, const QList<qint64>& idsRetenus,
                            const QList<qint64>& idsRejetes);
    void majProgressionTri(const QString& texte);
    // ---- state
    // ---- the running import and the series
    // The running import's thread, which owns its worker.
    std::unique_ptr<taches::FilOuvrier> filImport;
    ImportWorker* travailleurImport = nullptr;
    ControleurImports serie;  // the series: its queue and the running run's rank
    // Quitting during an import: the queued runs are dropped when the running
    // one ends, and the running one is stopped.
    bool viderFileImports = false;
    bool importAnnule = false;
    bool arretImportPossible = false;
    // ---- the run's progress and outcome
    QString texteImport;
    QList<qint64> idsImportes;
    // The watched-folders batch handed to runImport and not started yet, and
    // the files of the running run when it is that batch.
    QStringList lotSurveillanceDemande;
    QStringList lotSurveillanceEnCours;
    QList<qint64> derniersImportes;
    int nouvellesImport = 0, doublonsImport = 0, problemesImport = 0;
    bool afficherPhotosApresImport = false;
    bool lancerTriApresImport = false;
    bool ouvrirAutoApresImport = false;
    QElapsedTimer chronoImport;
    QElapsedTimer chronoGrilleImport;
    int intervalleGrilleImportMs = 120;
    QTimer* minuterieGrilleImport = nullptr;
    QElapsedTimer chronoDossiersImport;
    // ---- the memory card
    QString carteImport;
    bool ejectionCarteProposee = false;
    QString carteAEjecter;
    QString volumeAEjecter;
    // ---- assisted sorting of the imported photos
    ImportTriAssiste* importTriAssiste = nullptr;
    QString phaseTri;
    bool triImportAffiche = false;
    std::vector<QList<qint64>> triImportsEnAttente;
    QString catalogueTriImport;
    QHash<qint64, int> drapeauxAvantTri;

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
