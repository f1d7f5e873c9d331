#pragma once
// The main window's selection batches: each command that rewrites the develop
// settings of many photos runs as one batch on a thread of its own, one at a
// time; finished batches are kept for undo and redo (`memoire`), and the rows
// they wrote are refreshed in slices. Owned by the window's private side
// (main_window_p.h). Interface thread only.

#include <QCoreApplication>

#include "ui/shell/main_window.h"
#include "ui/shell/controleur_lots.h"
#include <atomic>
#include <memory>
#include <vector>

class QAction;
class QProgressDialog;
class QTimer;

namespace vantorel {



class ControleurEspaceLots {
public:
    ControleurEspaceLots(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurEspaceLots(const ControleurEspaceLots&) = delete;
    ControleurEspaceLots& operator=(const ControleurEspaceLots&) = delete;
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

    // One element per selected record, in order: id and the row's develop text.
    std::vector<lot::Element> elementsDeLaSelection() const;
    // Runs calcul over the elements on the batch thread, each written photo
    // getting a history step named libelle; fin runs once on this thread
    // with the outcome (after enregistrerLot under titre when enregistrer is
    // set). progression: a window-modal dialog shown after 150 ms with a
    // cancel button. Refused, with "Une commande de lot est déjà en cours…",
    // while a batch runs; silent without a catalogue, elements, calcul or fin.
    void lancerLotDeveloppement(const QString& titre, const QString& libelle, std::vector<lot::Element> elements,
                                lot::FonctionCalcul calcul, std::function<void(const lot::Bilan&)> fin,
                                bool enregistrer, bool progression);
    // Records a finished batch for undo (nothing for an outcome without
    // written photos or with lists of different lengths).
    void enregistrerLot(const QString& libelle, const lot::Bilan& bilan);
    // Undoes (true) or redoes the most recent recorded batch as a new batch;
    // photos whose settings changed since are left alone.
    void restaurerLot(bool annuler);
    // Both lists emptied: the window adopts another catalogue.
    void oublierLots();
    // Quarter turn of the selection: negative sens to the left, else right.
    void rotateSelection(int sens);
    RetouchesHeritees modernizeHealsLot() const;
    // The end of a batch summary: photos left for unreadable settings (when
    // avecEcartees), photos edited since, failed writes, then the cancel.
    static QString finDeResume(const lot::Bilan& bilan, bool avecEcartees);
    // Reload, deferred recount and develop resynchronisation after a batch.
    // enPlace false: the library is always listed again (new rows, or
    // turns that change every cell's shape).
    void finDeLotDeveloppement(const std::vector<int64_t>& ids, bool enPlace = true);
    void pasteSettingsFromPreviousPhoto();
    void mettreAJourLeRendu();
    void modernizeHealsOnSelection();
    void updateModernizeHealsAction();
    void createVirtualCopiesOnSelection();
    void construireActionsLots();
    // The grid's listing depends on develop settings (a criterion reads them).
    bool listeSuitLesReglages() const;
    // Its gesture number, 0 when nothing was recorded.
    qint64 enregistrerElements(const QString& libelle, std::vector<ElementEnregistre> elements,
                               GenreLot genre = GenreLot::Reglages);
    // Rows of written photos wait here for their refresh, done in slices.
    void rafraichirLignesEcrites();
    // The develop texts of a new selection that its listing still owes are
    // read in the background, so that the Photo menu's count finds them.
    void prechargerTextesSelection();
    // ---- state
    ControleurLots memoire;                     // the batches' undo memory
    QProgressDialog* progressionLot = nullptr;  // the running batch's, until its end
    QAction* moderniserRetouchesAction = nullptr;
    bool actionRetouchesAActualiser = false;  // reworded when the rows come back
    // Rows of written photos wait here for their refresh, done in slices.
    std::vector<qint64> lignesEcrites;
    // Rows of a finished batch read again wherever they are, in slices too.
    std::vector<qint64> lignesEnPlace;
    bool formeChangee = false;  // one of them changed its shape in the grid
    bool rafraichissementPrevu = false;
    // The develop texts of a new selection, read in the background.
    QTimer* prechargementTextes = nullptr;
    std::shared_ptr<std::atomic<int>> generationPrechargement;

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel
