/*
 * Both accessors hand out references to function-local statics; the set is built from the list, so
 * a suffix added to the list also reaches the look-ups without a second edit.
 */
#include "metadata/rendered_formats.h"

namespace vantorel::formats {

const QList<QString>& extensionsImagesRendues() {
    static const QList<QString> liste = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("avif")};
    return liste;
}

const QSet<QString>& extensionsImagesRenduesEnsemble() {
    static const QSet<QString> ensemble(extensionsImagesRendues().cbegin(), extensionsImagesRendues().cend());
    return ensemble;
}

}  // namespace vantorel::formats
