#pragma once
// The duplicate search as the window asks for it: the search itself, run on a
// thread of the window's, and the dialog that shows its groups. Supplied by
// the automatic-editing code; without it the entry stays disabled.

#include "catalog/photo_record.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vantorel {

class Catalog;

// A group of photos found alike, by id.
using GroupeDoublons = std::vector<qint64>;

struct ResultatDoublons {
    std::vector<GroupeDoublons> groupes;
    int empreintesCalculees = 0;  // content fingerprints computed and stored by this search
    // Why the search stopped short (a write the catalogue refused); empty
    // when it ran to its end or was cancelled.
    QString erreur;
};

// One photo of a group as the dialog shows it; an id no longer in the
// catalogue has the id alone.
struct EntreeDoublon {
    qint64 id = -1;
    QString chemin;
    QString nom;
    QString reglages;
    // The record's catalogue resources, for its thumbnail.
    std::shared_ptr<const resources::CatalogResources> ressources;
};
using VueGroupeDoublons = QList<EntreeDoublon>;

class ServiceDoublons {
public:
    virtual ~ServiceDoublons() = default;
    // On the search thread, over that catalogue handle: groups the photos
    // whose hashes differ by at most `seuil` bits. `annulation` is tested
    // between fingerprints; once raised the search skips the grouping and
    // returns no group with the fingerprints computed so far. `progression`
    // (done, total) may be called from the search thread.
    virtual ResultatDoublons chercher(std::shared_ptr<Catalog> catalogue, int seuil,
                                      const std::atomic<bool>& annulation,
                                      const std::function<void(int, int)>& progression) = 0;
    // Shows the groups modally (also when there is none); the number of
    // stacks the user created.
    virtual int montrerGroupes(Catalog& catalogue, const QList<VueGroupeDoublons>& groupes, QWidget* parent) = 0;
};

}  // namespace vantorel
