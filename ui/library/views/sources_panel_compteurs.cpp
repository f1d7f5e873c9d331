// The counts beside the sources panel's entries: one counting pass on the
// interface thread for a small catalogue, on the query pool above 3000 photos;
// requests at once, coalesced to one a second, or deferred by 1.5 s.

#include "ui/library/views/sources_panel.h"

#include "catalog/catalog.h"
#include "ui/library/views/collection_tree.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sidebar_item_delegate.h"
#include "ui/library/views/volet_personnes.h"

#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace vantorel {

// Keeps the numbers beside the entries in step with the catalogue. The photo total and the manual
// albums are written directly; the rest goes through lancerDecompte, whose result
// appliquerDecompte stores in decompte_ and writes on the entries and the calendar.
// generationDecompte_ marks the latest pass so that an older result is dropped, while
// decompteEnVol_ and recompteEnAttente_ keep background passes to one at a time. This counting
// step uses no panel state, which lets it run away from the interface thread.
DecompteVolet SourcesPanel::calculerDecompte(Catalog* catalog, const QByteArray& borne) {
    return calculerDecompteVolet(catalog, borne);
}

void SourcesPanel::actualiserCompteurs() {
    if (!catalog_) return;
    const qint64 total = catalog_->countPhotos(PhotoFilter{});
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, rolesvolet::Id).toLongLong() == -1) (*it)->setData(0, rolesvolet::Compte, total);
    majCompteursAlbums();
    lancerDecompte();
}

void SourcesPanel::actualiserCompteursDiffere() {
    if (catalog_) compresseurDiffere_->demander();
}

void SourcesPanel::actualiserCompteursCoalesces() {
    if (!catalog_ || !compresseurCoalescence_) return;
    // The first request, or one coming a second or more after the last refresh, runs at once and
    // replaces any waiting one.
    if (!horlogeCoalescence_.isValid() || horlogeCoalescence_.elapsed() >= 1000) {
        compresseurCoalescence_->abandonner();
        horlogeCoalescence_.restart();
        actualiserCompteurs();
        return;
    }
    if (!compresseurCoalescence_->enAttente()) {
        // Waits for the rest of the second: a request 300 ms after a refresh is set for 700 ms
        // later, and further ones before then add nothing.
        compresseurCoalescence_->changerDelai(int(1000 - horlogeCoalescence_.elapsed()));
        compresseurCoalescence_->demander();
    }
}

void SourcesPanel::lancerDecompte() {
    if (!catalog_) return;
    const QByteArray borne = bornePourJours(30);
    if (catalog_->photoCount() <= kSeuilDecompteSynchrone) {
        DecompteVolet volet = calculerDecompte(catalog_.get(), borne);
        // Raising the number here also makes the result of a background pass still running out of
        // date.
        volet.generation = ++generationDecompte_;
        appliquerDecompte(volet);
        return;
    }
    if (decompteEnVol_) {
        // Several requests during one pass merge into this single flag.
        recompteEnAttente_ = true;
        return;
    }
    const qint64 generation = ++generationDecompte_;
    // The count keeps the catalogue it counts alive, whatever is attached meanwhile.
    decompteEnVol_ = true;
    tacheDecompte_.lancer(
        [catalogue = catalog_, borne, generation](const CancelToken&) {
            DecompteVolet volet = calculerDecompte(catalogue.get(), borne);
            volet.generation = generation;
            return volet;
        },
        [this](DecompteVolet volet) {
            // Cleared even when the result is dropped, otherwise no later background pass could
            // start.
            decompteEnVol_ = false;
            if (volet.generation == generationDecompte_) appliquerDecompte(volet);
            // Requests made meanwhile give one more pass.
            if (recompteEnAttente_) {
                recompteEnAttente_ = false;
                lancerDecompte();
            }
        });
}

void SourcesPanel::appliquerDecompte(const DecompteVolet& volet) {
    // Stored first, because majCalendrier reads the years from decompte_ and not from the
    // argument.
    decompte_ = volet;
    if (QTreeWidgetItem* item = itemParCle(QStringLiteral("rejetees")))
        item->setData(0, rolesvolet::Compte, volet.rejetees);
    if (QTreeWidgetItem* item = itemParCle(QStringLiteral("imports"))) item->setData(0, rolesvolet::Compte, volet.imports);
    if (QTreeWidgetItem* item = itemParCle(QStringLiteral("retouches")))
        item->setData(0, rolesvolet::Compte, qint64(volet.retouches.size()));
    majCalendrier();
    emettreRestrictionSiChangee();
    restaurerEntreeEnAttente();
    emit decompteTermine();
}

void SourcesPanel::majCompteursAlbums() {
    if (!catalog_) return;
    for (const CollectionRecord& c : catalog_->listCollections(false)) {
        if (c.kind != kCollectionManual) continue;
        if (QTreeWidgetItem* item = itemParCle(QStringLiteral("album:") + QString::number(c.id)))
            item->setData(0, rolesvolet::Compte, qint64(c.photoCount));
    }
}

void SourcesPanel::majCompteursIntrouvables() {
    QTreeWidgetItem* item = itemParCle(QStringLiteral("introuvables"));
    if (item == nullptr) return;
    if (dossiers_ == nullptr) {
        // Without a folders panel the number is unknown, which -1 expresses; 0 would claim that
        // nothing is missing.
        item->setData(0, rolesvolet::Compte, qint64(-1));
        return;
    }
    qint64 compte = 0;
    for (const auto& dossier : dossiers_->dossiersIntrouvables()) compte += dossier.count;
    item->setData(0, rolesvolet::Compte, compte);
    item->setData(0, rolesvolet::Attention, compte > 0);
}

void SourcesPanel::majCompteurPersonnes() {
    QTreeWidgetItem* item = itemParCle(QStringLiteral("personnes"));
    if (item == nullptr) return;
    // An index that is not open gives -1, an open one with nobody to show gives 0.
    item->setData(0, rolesvolet::Compte,
                  personnes_->indexOuvert() ? qint64(personnes_->personnesAffichees().size()) : qint64(-1));
}

} // namespace vantorel
