#pragma once
// The rendered-image suffixes (jpg, jpeg, png, tif, tiff, heic, heif, webp,
// avif, lower case, without the dot): the files that are pictures already
// rendered, as opposed to RAW originals. Built once on first use (safe
// against concurrent first calls) and kept for the life of the process; any
// thread.

#include <QList>
#include <QSet>
#include <QString>

namespace vantorel::formats {

// The nine suffixes, in the order above.
const QList<QString>& extensionsImagesRendues();
// The same nine as a set, for look-ups.
const QSet<QString>& extensionsImagesRenduesEnsemble();

}  // namespace vantorel::formats
