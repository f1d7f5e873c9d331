#pragma once
// The screen review: started by --snapshot with ARL_REVUE_ECRANS, it walks
// the window's screens without a user and leaves, in an output folder, a
// numbered picture of each and the inventory "INVENTAIRE.md" (or, with
// ARL_REVUE_PLANCHE, the five pictures of the board). It runs on the
// interface thread inside the event loop and ends that loop itself with its
// exit code (0, or 2 on a refusal). Isolated settings only: the screens it
// closes store what they store on closing.

#include <QString>

namespace vantorel {

class MainWindow;

class RevueEcrans {
public:
    // Arms the start 1000 ms later (dropped if the window goes first): the
    // start checks, then the board or the tour.
    static void lancer(MainWindow* fenetre, const QString& dossier);
    // The inventory tour; returns once it has handed the event loop its code.
    static void executer(MainWindow* fenetre, const QString& dossier);
    // The five pictures "bibliotheque", "import", "export", "reglages" and
    // "developpement".png; always exit code 0.
    static void executerPlanche(MainWindow* fenetre, const QString& dossier);

    // The start checks: 0 when the tour may run, else 2 with its message
    // written on standard error. The output folder is made when missing.
    static int verifierDepart(MainWindow* fenetre, const QString& dossier);
};

// What the tour and the board share.
namespace revue_ecrans {
// Up to 120 s for a listed library, up to 120 s for the import to end (both
// results ignored), then 4 s.
void attendreBibliotheque(MainWindow* fenetre);
// Selects the grid's rows 0 to nombre - 1; nothing without grid or model.
void selectionnerLignes(MainWindow* fenetre, int nombre);
void viderSelection(MainWindow* fenetre);
}  // namespace revue_ecrans

}  // namespace vantorel
