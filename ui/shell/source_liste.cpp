#include "ui/shell/source_liste.h"

#include "catalog/catalog.h"
#include "ui/library/views/filter_drawer.h"


namespace vantorel {

SourceListe::SourceListe(QObject* parent) : QObject(parent) {
    qRegisterMetaType<SourceListe::Lignes>("vantorel::SourceListe::Lignes");
    qRegisterMetaType<PhotoFilter>("vantorel::PhotoFilter");
}

SourceListe::~SourceListe() = default;

FilterDrawer* SourceListe::tiroir() const { return tiroir_.data(); }

void SourceListe::brancherTiroir(FilterDrawer* drawer) {
    if (tiroir_) disconnect(tiroir_, nullptr, this, nullptr);
    tiroir_ = drawer;
    if (!drawer) return;
    drawer->setCatalog(catalog_, ecrivain_);
    // The drawer emits only for its latest request.
    connect(drawer, &FilterDrawer::listReady, this,
            [this](quint64 generation, const PhotoFilter& filter, std::shared_ptr<const std::vector<PhotoRecord>> rows) {
                enCours_ = 0;
                generation_ = generation;
                emit listReady(generation, filter, std::move(rows));
            });
}

void SourceListe::setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain) {
    catalog_ = std::move(catalog);
    ecrivain_ = std::move(ecrivain);
    // The drawer waits for its running listing and drops what it brings.
    if (tiroir_) {
        tiroir_->setCatalog(catalog_, ecrivain_);
        enCours_ = 0;
    }
}

void SourceListe::definirRaffinement(std::function<PhotoFilter(const PhotoFilter&)> raffiner) {
    raffiner_ = std::move(raffiner);
}

quint64 SourceListe::requestList(const PhotoFilter& base) {
    if (tiroir_) {
        enCours_ = 1;
        generation_ = tiroir_->requestList(base);
        return generation_;
    }
    const quint64 generation = ++generation_;
    const PhotoFilter filtre = raffiner_ ? raffiner_(base) : base;
    // An earlier request still awaited is dropped: its answer never comes.
    enCours_ = 1;
    // The task owns its handle: a catalogue switched meanwhile stays open
    // until this listing ends.
    listage_.lancer(
        [filtre, catalogue = catalog_](const CancelToken&) {
            // Freed on a pool thread, whoever lets the list go last.
            std::shared_ptr<std::vector<PhotoRecord>> lignes(new std::vector<PhotoRecord>, [](std::vector<PhotoRecord>* l) {
                taches::detruireEnFond(std::unique_ptr<std::vector<PhotoRecord>>(l));
            });
            if (catalogue) *lignes = catalogue->listPhotos(filtre);
            return Lignes(std::move(lignes));
        },
        [this, generation, filtre](Lignes lignes) { recevoir(generation, filtre, std::move(lignes)); });
    return generation;
}

void SourceListe::recevoir(quint64 generation, const PhotoFilter& filter, Lignes rows) {
    enCours_ = 0;
    if (generation != generation_) return;  // a later request owns the grid
    emit listReady(generation, filter, std::move(rows));
}

} // namespace vantorel

#include "moc_source_liste.cpp"
