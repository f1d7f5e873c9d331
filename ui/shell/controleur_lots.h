#pragma once
// The selection batches' undo memory: the finished batches that can be
// undone and redone, newest last, each tied to the catalogue it ran on. The
// window owns it and runs the batches; this keeps the lists and their rules.

#include "ui/shell/main_window.h"

#include <optional>
#include <vector>

namespace vantorel {

class ControleurLots {
public:
    using Lot = MainWindow::LotEnregistre;

    // Records a finished batch (nothing without elements): the oldest goes
    // beyond `MainWindow::kLotsMemorises`, and nothing can be redone any more.
    void enregistrer(Lot lot);
    // The batch that undoing (true) or redoing would restore, taken off its
    // list; none when the list is empty.
    std::optional<Lot> prendre(bool annuler);
    // A restored batch goes onto the other list: undone, it can be redone.
    void rendre(bool annule, Lot lot);
    // The batch of that number taken off whichever list holds it (its write
    // was refused); false when none does.
    bool retirer(qint64 numero);
    // A new develop gesture: nothing can be redone.
    void oublierRetablissements() { retablissables_.clear(); }
    // Both lists emptied (another catalogue).
    void oublier();

    // Gesture numbers of the newest undoable and redoable batch, 0 for none.
    qint64 numeroAnnulable() const { return annulables_.empty() ? 0 : annulables_.back().numero; }
    qint64 numeroRetablissable() const { return retablissables_.empty() ? 0 : retablissables_.back().numero; }
    const std::vector<Lot>& aAnnuler() const { return annulables_; }
    const std::vector<Lot>& aRetablir() const { return retablissables_; }

private:
    std::vector<Lot> annulables_;
    std::vector<Lot> retablissables_;
};

} // namespace vantorel
