/*
 * Prepares a TIFF copy of a photo for an outside editor and records it in the catalogue.
 * prepareForExternalEdit checks the catalogue and the original, exports with the fixed settings of
 * editionReglages, builds a new record from the resulting file and adds it. Each failing step
 * returns early with its error filled in, so ok becomes true only at the very end.
 */
#include "export/external_edit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "catalog/catalog.h"
#include "export/export_photo.h"
#include "metadata/metadata_backend.h"

namespace vantorel::externaledit {

namespace {

// A class of its own so that the translation tools see the context.
struct ExternalEdit {
    Q_DECLARE_TR_FUNCTIONS(ExternalEdit)
};

QString editionTexte(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

exporter::ExportSettings editionReglages(const QString& dossierOriginal) {
    exporter::ExportSettings s;
    s.format = exporter::ExportSettings::Tiff;
    s.depth = 16;
    s.quality = 90;
    s.resolutionPpp = 300;
    s.profile = 2;  // Adobe RGB
    s.metadata = 1;
    s.destinationDir = dossierOriginal;
    s.suffix = QStringLiteral("-modif");
    // With this set, an existing "-modif" file makes the export succeed with that file's path, so
    // work done in the outside program is not rendered over.
    s.reprise = true;
    return s;
}

}  // namespace

PrepareResult prepareForExternalEdit(Catalog* catalog, const PhotoRecord& photo, const CancelToken* cancel) {
    PrepareResult r;
    if (catalog == nullptr) {
        r.error = ExternalEdit::tr("Aucun catalogue ouvert.");
        return r;
    }
    // The record holds the path as file system bytes, so it is decoded here and the copy's path is
    // encoded again below.
    const QFileInfo original(QFile::decodeName(QByteArray::fromStdString(photo.file_path)));
    // Without its original the export would fall back to the reduced proxy
    // and re-create the original's folder (an unmounted disk, say): refuse.
    if (photo.file_path.empty() || !original.isFile()) {
        const QString nom = photo.file_name.empty() ? original.fileName() : editionTexte(photo.file_name);
        r.error = ExternalEdit::tr("Original introuvable\u00a0: impossible de préparer une copie d'édition de %1.").arg(nom);
        return r;
    }

    const exporter::ExportSettings reglages = editionReglages(original.absolutePath());
    PhotoRecord aExporter = photo;
    // A negative id has no keywords to look up in the catalogue; the record then keeps those it
    // came with.
    if (photo.id >= 0) aExporter.keyword_paths = catalog->keywordPathsForPhoto(photo.id);
    const exporter::ExportResult export_ = exporter::exportPhoto(aExporter, reglages, cancel, nullptr);
    if (!export_.ok) {
        r.error = export_.error.isEmpty() ? ExternalEdit::tr("Impossible de préparer le TIFF d'édition.") : export_.error;
        return r;
    }
    // Set before the insertion, so that a failure there still tells the caller where the TIFF is.
    r.tiffPath = export_.outputPath;

    const QFileInfo tiff(r.tiffPath);
    PhotoRecord copie;
    copie.file_path = QFile::encodeName(tiff.absoluteFilePath()).toStdString();
    copie.file_name = tiff.fileName().toStdString();
    copie.ext = tiff.suffix().toLower().toStdString();
    copie.file_size = tiff.size();
    // Read from the TIFF and not copied from the original, whose size and orientation may differ.
    // If nothing can be read, these fields keep their defaults.
    if (MetadataReader::available()) {
        if (const auto exif = MetadataReader::read(copie.file_path, nullptr)) {
            copie.camera_make = exif->make;
            copie.camera_model = exif->model;
            copie.lens = exif->lens;
            copie.iso = exif->iso;
            copie.aperture = exif->fNumber;
            copie.shutter = exif->exposureTime;
            copie.focal_len = exif->focalLength;
            copie.captured_at = exif->dateTimeOriginal;
            copie.width = exif->width;
            copie.height = exif->height;
            copie.orientation = exif->orientation;
        }
    }
    // The copy keeps the original's capture date when its own metadata gives none.
    if (copie.captured_at.empty()) copie.captured_at = photo.captured_at;

    std::string message;
    bool deja = false;
    const std::optional<std::int64_t> id = catalog->addPhoto(copie, &message, &deja);
    if (!id) {
        r.error = ExternalEdit::tr("TIFF créé (%1) mais impossible de l'ajouter au catalogue\u00a0: %2")
                      .arg(r.tiffPath, editionTexte(message));
        return r;
    }
    r.ok = true;
    r.photoId = *id;
    r.alreadyInCatalog = deja;
    return r;
}

}  // namespace vantorel::externaledit
