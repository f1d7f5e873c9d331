#pragma once
// The main window's library hooks and proof runs: the switches of
// `OptionsFenetre` that put the window in a known state once an adopted
// catalogue's listing has arrived (labels, sections, filters, a selection, a
// space), and scripted runs that show the job stack or a batch paste, save
// screenshots and report on standard error. None of it is in the product: the
// proof program arms it on its window (brancher), and it drives the window
// from outside, every step on a timer of the window. Interface thread only.

#include <QString>

namespace vantorel {

class MainWindow;

class PreuvesFenetre {
public:
    explicit PreuvesFenetre(MainWindow& fenetre) : f_(&fenetre) {}

    // Arms the window: the library hooks at each adopted catalogue, the
    // develop view's opening scenarios, audit and gradient proofs, and the job-stack proof of
    // ARL_PREUVE_PASSAGERS 9 s (or ARL_PREUVE_PASSAGERS_DELAI ms) after the
    // window is made.
    static void brancher(MainWindow& fenetre);

    // The library hooks, applied once the adopted catalogue's listing has
    // arrived; nothing when none is set or no catalogue is open.
    void appliquerCrochets();
    // Writes sample settings on row 0, pastes them from there onto rows 1 and
    // on in the develop view, and saves the view before and after as
    // prefixe + "-avant.png" and prefixe + "-apres.png".
    void lancerPreuveLot(const QString& prefixe);
    // Saves the develop view as prefixe + "-" + nom + ".png" and names it,
    // with the exposure shown, on standard error.
    void capturerPreuveLot(const QString& prefixe, const QString& nom);
    // Fills the job stack and the status surfaces with sample jobs chosen by
    // the words of `scenario`, then prints their layout on standard error.
    void preuvePassagers(const QString& scenario);

private:
    void appliquerCrochetsBibliotheque();
    void ouvrirEspaceDemande(const QString& espace);
    void ouvrirFiltresQuandPret();
    void rapportPreuvePassagers();

    MainWindow* f_;
};

}  // namespace vantorel
