#pragma once
// The copy of a photo for an outside editing program: a 16-bit Adobe RGB
// TIFF at 300 ppp beside the original ("<name>-modif.tif"), rendered with
// the photo's develop settings and added to the catalogue as a photo of its
// own.

#include <QString>

#include <cstdint>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::externaledit {

struct PrepareResult {
    bool ok = false;                // the TIFF exists and is in the catalogue
    QString tiffPath;               // set once the TIFF exists, also when the insertion then fails
    qint64 photoId = -1;            // the TIFF's catalogue id; -1 until inserted or found
    bool alreadyInCatalog = false;  // the catalogue already held that path
    QString error;                  // French message when !ok
};

// Makes the copy of `photo` and inserts it in `catalog`. A copy already
// there is neither rendered again nor overwritten (the outside program may
// have changed it): it is returned and looked up. A missing original is
// refused before anything is written. Blocks for the whole render; any
// thread (the catalogue serialises its own access), one call at a time per
// photo. `cancel` may be null; a raised token makes the export fail.
PrepareResult prepareForExternalEdit(Catalog* catalog, const PhotoRecord& photo, const CancelToken* cancel);

}  // namespace vantorel::externaledit
