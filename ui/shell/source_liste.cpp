#include "ui/shell/source_liste.h"

#include "catalog/catalog.h"
#include "ui/library/views/filter_drawer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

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
    drawer->setCatalog(catalog_);
    // The drawer emits only for its latest request.
    connect(drawer, &FilterDrawer::listReady, this,
            [this](quint64 generation, const PhotoFilter& filter, std::shared_ptr<const std::vector<PhotoRecord>> rows) {
                enCours_ = 0;
                generation_ = generation;
                emit listReady(generation, filter, std::move(rows));
            });
}

void SourceListe::setCatalog(std::shared_ptr<Catalog> catalog) {
    catalog_ = std::move(catalog);
    // The drawer waits for its running listing and drops what it brings.
    if (tiroir_) {
        tiroir_->setCatalog(catalog_);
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
    ++enCours_;
    // The task owns its handle: a catalogue switched meanwhile stays open
    // until this listing ends, and its rows are then dropped as stale.
    std::shared_ptr<Catalog> catalogue = catalog_;
    QPointer<SourceListe> moi(this);
    QThreadPool::globalInstance()->start([moi, generation, filtre, catalogue] {
        auto lignes = std::make_shared<std::vector<PhotoRecord>>();
        if (catalogue) *lignes = catalogue->listPhotos(filtre);
        Lignes partage = std::move(lignes);
        // Posted to the application object, which outlives the lister; the
        // lister is looked up on the interface thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [moi, generation, filtre, partage] {
                if (moi) moi->recevoir(generation, filtre, partage);
            },
            Qt::QueuedConnection);
    });
    return generation;
}

void SourceListe::recevoir(quint64 generation, const PhotoFilter& filter, Lignes rows) {
    --enCours_;
    if (generation != generation_) return;  // a later request owns the grid
    emit listReady(generation, filter, std::move(rows));
}

} // namespace vantorel
