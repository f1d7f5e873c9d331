/*
 * Brings one captured file into the catalog and returns its photo id, final path and a JPEG
 * thumbnail. The import options are built first, then an ImportWorker runs to completion on the
 * calling thread while its signals fill local lists. The new record is read back from the catalog,
 * and the thumbnail is made from the path it gives, not from the staged file.
 */
#include "tether/capture_import.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/proxy/develop_loading.h"
#include "import/develop_defaults.h"
#include "import/import_worker.h"

namespace vantorel {

ImportOptions optionsImportCapture(const QString& path, const QString& destination, const QString& renamePattern,
                                   const QString& developJson) {
    ImportOptions o;
    o.files = QStringList{path};
    o.copyFiles = true;
    o.destination = destination;
    o.organizeByDate = false;
    o.renamePattern = renamePattern;
    o.presetParamsJson = developJson;
    o.versionRendu = versionRenduPourNouveauxImports();
    o.dematricage = dematricagePourNouveauxImports();
    o.exposition = expositionPourNouveauxImports();
    o.profilLook = profilLookPourNouveauxImports();
    o.correctionsObjectif = correctionsObjectifPourNouveauxImports();
    return o;
}

ResultatImportCapture importerCapture(const std::shared_ptr<Catalog>& catalog, const QString& stagedPath,
                                      const QString& receiveFolder, const QString& renamePattern,
                                      const QString& developJson) {
    ResultatImportCapture r;
    if (!catalog) {
        r.error = QStringLiteral("aucun catalogue ouvert");
        return r;
    }
    // run() is called directly, and direct connections execute the lambdas during each emit. Both
    // lists are therefore complete when it returns, with no event loop needed.
    ImportWorker worker(catalog, optionsImportCapture(stagedPath, receiveFolder, renamePattern, developJson));
    QList<qint64> ajoutees;
    QList<QString> erreurs;
    QObject::connect(&worker, &ImportWorker::photosAjoutees, &worker,
                     [&ajoutees](const QList<qint64>& ids) { ajoutees += ids; }, Qt::DirectConnection);
    QObject::connect(&worker, &ImportWorker::importErrors, &worker,
                     [&erreurs](const QList<QString>& m) { erreurs += m; }, Qt::DirectConnection);
    worker.run();
    // Success is judged by the added ids alone; worker errors are reported only when nothing was
    // added.
    if (ajoutees.isEmpty()) {
        r.error = QStringLiteral("insertion au catalogue introuvable");
        if (!erreurs.isEmpty()) r.error += QStringLiteral(" (%1)").arg(erreurs.first());
        return r;
    }
    const std::optional<PhotoRecord> photo = catalog->photoById(ajoutees.last());
    if (!photo) {
        r.error = QStringLiteral("insertion au catalogue introuvable");
        return r;
    }
    r.photoId = photo->id;
    r.finalPath = QString::fromStdString(photo->file_path.str());
    // An empty thumbnail isn't treated as a failure: the id and path stand.
    r.jpeg = vignetteCapture(r.finalPath, nullptr, 640);
    return r;
}

QByteArray vignetteCapture(const QString& path, QImage* image, int size) {
    QImage img;
    const std::string chemin = path.toStdString();
    if (RawDecoder::isRawFile(chemin)) {
        const ImageRgb apercu = embeddedPreviewToImageRgb(chemin);
        // The buffer must hold exactly three bytes per pixel: 160 by 120 needs 57600. QImage only
        // wraps it, so copy() is needed before apercu goes out of scope.
        if (apercu.bits == 8 && apercu.width > 0 && apercu.height > 0 &&
            apercu.rgb8.size() == static_cast<size_t>(apercu.width) * apercu.height * 3)
            img = QImage(apercu.rgb8.data(), apercu.width, apercu.height, apercu.width * 3, QImage::Format_RGB888).copy();
    }
    // Also catches raw files without a usable preview.
    if (img.isNull()) {
        QImageReader lecteur(path);
        lecteur.setAutoTransform(true);
        img = lecteur.read();
    }
    if (img.isNull()) return {};
    // Fits the image in a square, enlarging small ones too: with size 640, 4000 by 3000 becomes
    // 640 by 480.
    const QImage petite = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image) *image = petite;
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    petite.save(&tampon, "JPEG", 82);
    return octets;
}

}  // namespace vantorel
