#pragma once
// What the thumbnail preloader reads of the library model: its rows, their
// photos, the catalogue it lists with its generation, and its thumbnail tier.
// The library model implements it; interface thread only.

#include <QtGlobal>

#include <memory>

class QAbstractItemModel;

namespace vantorel {

class Catalog;
struct PhotoRecord;

class ModeleVignettes {
public:
    virtual ~ModeleVignettes() = default;
    // The model as a Qt object: the preloader's parent, and its modelReset signal.
    virtual QAbstractItemModel* modeleQt() = 0;
    virtual int nombreLignes() const = 0;
    // The row's photo, null outside the rows.
    virtual const PhotoRecord* recordAt(int row) const = 0;
    // The row of a photo, -1 when it is not listed.
    virtual int rowForId(qint64 photoId) const = 0;
    // The catalogue listed (null when none), shared with everyone who uses it.
    virtual std::shared_ptr<Catalog> catalogue() const = 0;
    // Raised by one each time the model is given a catalogue.
    virtual qint64 generationCatalogue() const = 0;
    // Long side of the thumbnails asked for, in pixels (360 by default).
    virtual int palierVignette() const = 0;
};

}  // namespace vantorel
