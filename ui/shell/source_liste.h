#pragma once
// Where the window's photo lists come from. With a filter drawer attached,
// every request goes to the drawer, which refines the window's base filter by
// its criteria (and its visual ranking) and lists in the background; without
// one, a plain background listing of the base filter on the query pool. Each
// request copies the catalogue handle it starts with and keeps it to its end;
// only the answer to the latest request is delivered, carrying its generation.
// Interface thread only, except the listing itself.

#include "catalog/photo_filter.h"
#include "catalog/photo_record.h"
#include "ui/tasks/ecrivain_catalogue.h"
#include "ui/tasks/taches.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel {

class Catalog;
class FilterDrawer;

class SourceListe : public QObject {
    Q_OBJECT
public:
    using Lignes = std::shared_ptr<const std::vector<PhotoRecord>>;

    explicit SourceListe(QObject* parent = nullptr);
    ~SourceListe() override;

    // Routes every later request through `drawer` (not owned; null detaches),
    // which also receives each catalogue given to setCatalog.
    void brancherTiroir(FilterDrawer* drawer);
    FilterDrawer* tiroir() const;

    // The catalogue that later requests list (null: they deliver no rows).
    // A request already running keeps the handle it started with.
    // `ecrivain`, the catalogue's writer, goes to the drawer with it.
    void setCatalog(std::shared_ptr<Catalog> catalog, std::shared_ptr<taches::EcrivainCatalogue> ecrivain = nullptr);
    const std::shared_ptr<Catalog>& catalogue() const { return catalog_; }

    // Starts a listing of `base` refined by the criteria (see definirRaffinement)
    // and returns its generation (1, 2...). listReady follows, later, only for
    // the latest generation; an earlier answer is dropped.
    quint64 requestList(const PhotoFilter& base);
    quint64 generation() const { return generation_; }
    // Requests started and not yet answered or dropped (0 or 1: a request
    // drops the earlier ones).
    int enCours() const { return enCours_; }

    // Criteria added to a base filter by the plain listing (no drawer);
    // identity by default.
    void definirRaffinement(std::function<PhotoFilter(const PhotoFilter&)> raffiner);

signals:
    void listReady(quint64 generation, const vantorel::PhotoFilter& filter, vantorel::SourceListe::Lignes rows);

private:
    void recevoir(quint64 generation, const PhotoFilter& filter, Lignes rows);

    std::shared_ptr<Catalog> catalog_;
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
    std::function<PhotoFilter(const PhotoFilter&)> raffiner_;
    QPointer<FilterDrawer> tiroir_;
    quint64 generation_ = 0;
    int enCours_ = 0;
    // The plain listing, the newest request only; destroyed first, waiting for it.
    taches::DerniereTache listage_{this, taches::Pool::Requetes};
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::SourceListe::Lignes)
