// The window's writes to the open catalogue: queued on its writer behind
// every write asked before, each end handled here unless another catalogue
// was opened meanwhile.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "ui/library/views/sources_panel.h"

#include <utility>

namespace vantorel {

// Refuses changes to a read-only catalogue and queues the others on the writer. Both queueing
// methods raise ecrituresFenetre when they queue and lower it when their end arrives, so
// ecrituresEnCours stays true in between. A relisting requested through relisterApresEcritures
// waits until that count is back to zero.
bool MainWindow::ensureWritable() {
    if (!d->catalog || !d->catalog->refuseIfReadOnly()) return true;
    d->etat->updateStatus(tr("Catalogue en lecture seule (corruption détectée)\u00a0: modification impossible"), Ordinaire);
    return false;
}

bool MainWindow::ecrituresEnCours() const { return d->ecrituresFenetre > 0; }

void MainWindow::ecrireAuCatalogue(std::function<std::string(Catalog&)> ecriture,
                                   std::function<void(const QString& refus)> fin) {
    if (!d->catalog || !d->ecrivain || !ecriture) return;
    ++d->ecrituresFenetre;
    const std::weak_ptr<Catalog> source = d->catalog;
    // The queued job holds its own shared pointer, so the catalogue lives until the write has run
    // even if the window opens another.
    d->ecrivain->ecrire(
        [catalogue = d->catalog, ecriture = std::move(ecriture)] { return ecriture(*catalogue); }, this,
        [this, source, fin = std::move(fin)](const QString& refus) {
            // Lowered before the catalogue test; otherwise a change of catalogue would leave the
            // count above zero for good.
            --d->ecrituresFenetre;
            if (source.lock() != d->catalog) return;
            if (fin) fin(refus);
            relisterSiEcrit();
        });
}

void MainWindow::relisterSiEcrit() {
    // The flag is cleared only once the count is zero: with three writes queued, the first two
    // ends leave it set and the third relists once.
    if (d->ecrituresFenetre > 0 || !std::exchange(d->relisterApresEcritures, false)) return;
    // Flags change counts, not the tree's entries.
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->actualiserCompteursDiffere();
    if (d->libraryModel != nullptr && d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->applyFilters();
}

void MainWindow::apresEcritures(std::function<void()> action) {
    if (!d->catalog || !d->ecrivain || !action) return;
    ++d->ecrituresFenetre;
    const std::weak_ptr<Catalog> source = d->catalog;
    d->ecrivain->apres(this, [this, source, action = std::move(action)] {
        --d->ecrituresFenetre;
        if (source.lock() != d->catalog) return;
        action();
        relisterSiEcrit();
    });
}

} // namespace vantorel
