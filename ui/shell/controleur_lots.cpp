/*
 * Moves batches between two stacks, newest at the back: prendre takes one off, the caller restores
 * it, and rendre puts it on the opposite stack.
 */
#include "ui/shell/controleur_lots.h"

#include <utility>

namespace vantorel {

void ControleurLots::enregistrer(Lot lot) {
    if (lot.elements.empty()) return;
    annulables_.push_back(std::move(lot));
    // The front holds the oldest batch, so that is the one dropped.
    if (annulables_.size() > size_t(MainWindow::kLotsMemorises)) annulables_.erase(annulables_.begin());
    retablissables_.clear();
}

std::optional<ControleurLots::Lot> ControleurLots::prendre(bool annuler) {
    std::vector<Lot>& liste = annuler ? annulables_ : retablissables_;
    if (liste.empty()) return std::nullopt;
    Lot lot = std::move(liste.back());
    liste.pop_back();
    return lot;
}

void ControleurLots::rendre(bool annule, Lot lot) {
    (annule ? retablissables_ : annulables_).push_back(std::move(lot));
}

bool ControleurLots::retirer(qint64 numero) {
    for (std::vector<Lot>* liste : {&annulables_, &retablissables_})
        for (auto it = liste->begin(); it != liste->end(); ++it)
            if (it->numero == numero) {
                // erase invalidates the iterator, so the method returns at once instead of going
                // on with the loop.
                liste->erase(it);
                return true;
            }
    return false;
}

void ControleurLots::oublier() {
    annulables_.clear();
    retablissables_.clear();
}

} // namespace vantorel
