// The import of one received capture into the open catalogue, through the
// ordinary photo import, and its thumbnail for the review page.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

#include "import/import_request.h"

namespace vantorel {
class Catalog;

// One file copied into destination under the rename pattern, verified, with
// the develop settings and the new-import defaults.
ImportOptions optionsImportCapture(const QString& path, const QString& destination, const QString& renamePattern,
                                   const QString& developJson);

struct ResultatImportCapture {
    std::int64_t photoId = -1;
    QString finalPath;
    QByteArray jpeg;
    QString error;  // empty on success
};

// Runs the import on the calling thread. The photo is the one the run itself
// reports inserted; none gives "insertion au catalogue introuvable".
ResultatImportCapture importerCapture(const std::shared_ptr<Catalog>& catalog, const QString& stagedPath,
                                      const QString& receiveFolder, const QString& renamePattern,
                                      const QString& developJson);

// A JPEG (quality 82) fitting size x size: a RAW file's embedded preview, else
// the file read as an image; empty when neither gives a picture. The scaled
// image into *image when given.
QByteArray vignetteCapture(const QString& path, QImage* image, int size);

}  // namespace vantorel
