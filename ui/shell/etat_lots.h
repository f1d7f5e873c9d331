#pragma once
// The main window's selection batches: their undo memory (`memoire`), the
// running batch's progress dialog, and the rows a finished batch refreshes in
// slices. Owned by the window's private side (main_window_p.h). Interface
// thread only.

#include "ui/shell/controleur_lots.h"

#include <atomic>
#include <memory>
#include <vector>

class QAction;
class QProgressDialog;
class QTimer;

namespace vantorel {

struct EtatLots {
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
};

}  // namespace vantorel
