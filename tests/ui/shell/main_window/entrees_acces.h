#pragma once
// The window's private state that the entry, export, start-up and sorting
// tests set up or read.

#include <QAction>
#include <QHash>

#include "ui/shell/main_window.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/main_window_p.h"

namespace vantorel {

class EntreesTestAccess {
public:
    // A sorting started on the catalogue at `chemin`, the photos' flags then.
    static void commencerTri(MainWindow& f, const QString& chemin, const QHash<qint64, int>& avant) {
        prive(f).imports->triImportAffiche = true;
        prive(f).imports->catalogueTriImport = chemin;
        prive(f).imports->drapeauxAvantTri = avant;
    }
    static bool triEnCours(const MainWindow& f) { return prive(f).imports->triImportAffiche; }
    static const QString& texteCarteImport(const MainWindow& f) { return prive(f).imports->texteImport; }
    static void poserPhaseTri(MainWindow& f, const QString& phase) { prive(f).imports->phaseTri = phase; }
    static QAction* masqueMiseAuPoint(const MainWindow& f) { return prive(f).menus->masqueMiseAuPointAction; }
    static QAction* exporter(const MainWindow& f) { return prive(f).menus->exporterAction; }
    static const QString& dossierApresExport(const MainWindow& f) { return prive(f).sorties->dossierApresExport; }
    static void progressionExport(MainWindow& f, int fait, int total, const QString& nom) {
        f.sorties().surProgressionExport(fait, total, nom);
    }
    // Stands for a running Auto-mode batch (null: none).
    // An Auto job running (a thread with no worker), or none.
    static void poserAutoEnCours(MainWindow& f, bool oui) {
        if (oui)
            prive(f).autoThread_.commencer(nullptr, QStringLiteral("auto")).demarrer({});
        else
            prive(f).autoThread_.liberer();
    }
    static void etapeExport(MainWindow& f, const QString& nom, int etape) { f.sorties().surEtapeExport(nom, etape); }
    static void poserDossierApresExport(MainWindow& f, const QString& dossier) {
        prive(f).sorties->dossierApresExport = dossier;
    }
    static void finExport(MainWindow& f, int exportes, int sautes, const QList<QString>& erreurs) {
        f.sorties().surFinExport(exportes, sautes, erreurs);
    }
    static void avertissementsExport(MainWindow& f, const QList<QString>& lignes) { f.sorties().surAvertissementsExport(lignes); }
};

}  // namespace vantorel
