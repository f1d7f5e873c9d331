#pragma once
// The main window's import runs: the running one on its thread, the series
// and its queue (`serie`), the run's counts, texts and timers, the memory
// card it read, and the assisted sorting of the imported photos. Owned by the
// window's private side (main_window_p.h). Interface thread only.

#include "ui/shell/controleur_imports.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QThread;
class QTimer;

namespace vantorel {

class ImportTriAssiste;
class ImportWorker;

struct EtatImports {
    // ---- the running import and the series
    QThread* filImport = nullptr;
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
};

}  // namespace vantorel
