#pragma once
// Grid page printing: photos one per page, 2 x 2 or as a contact sheet of
// cols x rows cells, each developed at its cell's size (a faithful preview on
// a contact sheet), sharpened for the print resolution and converted to the
// printer profile, with optional file-name captions and a title on every
// page; guarded from start to end by the photos' catalogue resources.

#include <QList>
#include <QString>

#include <functional>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "print/print_settings.h"

class QPagedPaintDevice;

namespace vantorel::print {

struct PrintResult {
    bool ok = false;  // every photo printed, resources still valid at the end
    QString error;    // why printing failed; empty on success
    QString warning;  // an ignored ICC profile or the first render failure; may be set on success
    int pages = 0;    // pages started, on success only
};

// (photos done, photo count, file name of the photo just printed).
using ProgressionImpression = std::function<void(int, int, const QString&)>;

// Prints the photos on the device (a printer or PDF writer without an active
// painter, its resolution set by the caller): sets its page size,
// orientation and margins, opens and ends its own painter. Photos are
// rendered one at a time and released before the next. `cancel` is read
// before and after each photo; the progress function is called on the
// calling thread (a worker, never the interface thread).
PrintResult printPhotos(QPagedPaintDevice& device, const QList<PhotoRecord>& photos, const PrintSettings& settings,
                        const ProgressionImpression& progress, const CancelToken* cancel);

}  // namespace vantorel::print
