#include "import/import_formats.h"

#include <QImageReader>

#include "metadata/rendered_formats.h"

namespace vantorel {

namespace formats {

int statutImageRendue(const QString& suffixe, const QList<QByteArray>& formatsLecteur) {
    const QString s = suffixe.toLower();
    if (!extensionsImagesRenduesEnsemble().contains(s)) return 1;
    return formatsLecteur.contains(s.toLatin1()) ? 0 : 2;
}

QList<QByteArray> formatsLecteurImport() {
    QList<QByteArray> f = QImageReader::supportedImageFormats();
    for (const char* heif : {"heic", "heif"})
        if (!f.contains(heif)) f << heif;
    return f;
}

}  // namespace formats

}  // namespace vantorel
