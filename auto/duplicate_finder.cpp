/*
 * Gives photos a perceptual hash and a blur variance, then groups those whose hashes are close.
 * run asks the catalogue for the photos lacking a hash, reads each as a small picture, and stores
 * both values before moving on. Grouping comes last and uses the stored hashes, including those of
 * earlier runs. A refusal by the catalogue stops the work, and finished is emitted on every path.
 */
#include "auto/duplicate_finder.h"

#include "auto/imganalysis.h"
#include "catalog/catalog.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/file_access.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <limits>

namespace vantorel {

namespace {

// 2 shifted by 30 bits is 2147483648 bytes, or 2 GiB.
constexpr std::uint64_t kOctetsFichierMax = std::uint64_t(2) << 30;
// A larger picture is refused before any pixel is decoded.
constexpr long long kPixelsMax = 1ll << 28;
// The hash reads 9 × 8 samples and the blur variance 256 on the long side:
// a reduced read keeps both and skips most of the decoding.
constexpr int kCoteLecture = 256;

QImage finderLire(QImageReader& lecteur, int orientation) {
    lecteur.setAutoTransform(true);
    const QSize taille = lecteur.size();
    // Within Qt's allocation limit too; a reader that announces no size is
    // not trusted with the allocation.
    if (!taille.isValid() || taille.isEmpty() || (long long)taille.width() * taille.height() > kPixelsMax) return {};
    // 6000 × 4000 is read as 256 × 170. A very long strip such as 10000 × 20 would round down to a
    // height of 0, hence the minimum of 1.
    if (std::max(taille.width(), taille.height()) > kCoteLecture)
        lecteur.setScaledSize(taille.scaled(kCoteLecture, kCoteLecture, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = lecteur.read();
    if (image.isNull()) return {};
    // Applies the orientation supplied by the caller only if the reader found none itself,
    // otherwise the picture would be turned twice. Mirrored orientations are left as they are.
    if (orientation > 1 && lecteur.transformation() == QImageIOHandler::TransformationNone) {
        const int degres = orientation == 3 ? 180 : orientation == 6 ? 90 : orientation == 8 ? -90 : 0;
        if (degres != 0) image = image.transformed(QTransform().rotate(degres), Qt::FastTransformation);
    }
    return image;
}

}  // namespace

QImage imageAEmpreinter(const std::string& chemin) {
    if (RawDecoder::isRawFile(chemin)) {
        int orientation = 1;
        const auto octets = RawDecoder::extractEmbeddedJpeg(chemin, nullptr, &orientation);
        if (!octets || octets->empty()) return {};
        // The array borrows the bytes without copying them, so octets must outlive the buffer and
        // the reader.
        QByteArray donnees =
            QByteArray::fromRawData(reinterpret_cast<const char*>(octets->data()), qsizetype(octets->size()));
        QBuffer tampon(&donnees);
        if (!tampon.open(QIODevice::ReadOnly)) return {};
        QImageReader lecteur(&tampon);
        return finderLire(lecteur, orientation);
    }
    engine::FichierRegulier fichier = engine::ouvrirFichierRegulier(chemin, kOctetsFichierMax);
    if (!fichier.ouvert()) return {};
    QFile f;
    // The file now belongs to f, which closes it on destruction.
    if (!f.open(fichier.liberer(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
    QImageReader lecteur(&f);
    return finderLire(lecteur, 1);
}

// The hash has 64 bits, so a distance outside 0 to 64 has no meaning and is clamped.
DuplicateFinder::DuplicateFinder(std::shared_ptr<Catalog> catalog, int hammingThreshold, QObject* parent)
    : QObject(parent), catalog_(std::move(catalog)), seuil_(std::clamp(hammingThreshold, 0, 64)) {
    qRegisterMetaType<DuplicateGroup>();
    qRegisterMetaType<std::vector<DuplicateGroup>>();
}

void DuplicateFinder::run() {
    std::vector<DuplicateGroup> groupes;
    int hashed = 0;
    QString erreur;
    if (!catalog_) {
        emit finished(groupes, hashed, erreur);
        return;
    }
    const std::vector<Catalog::PhotoText> photos = catalog_->photosNeedingPhash();
    const int total = int(std::min<std::size_t>(photos.size(), std::size_t(std::numeric_limits<int>::max())));
    for (int i = 1; i <= total && !annule(); ++i) {
        const auto& [id, chemin] = photos[std::size_t(i - 1)];
        const QImage image = imageAEmpreinter(chemin);
        if (!image.isNull()) {
            // The blur variance first: a photo whose hash is stored is never
            // read again, so it must not be left without its variance.
            std::string message;
            // If the variance is refused, the hash is not attempted, so the photo still lacks one
            // and a later run takes it up again.
            if (!catalog_->setBlurVar(id, imganalysis::laplacianVariance(image), &message) ||
                !catalog_->setPhash(id, imganalysis::dHash(image), &message)) {
                erreur = message.empty() ? QCoreApplication::translate("vantorel::DuplicateFinder",
                                                                       "Empreinte refusée par le catalogue")
                                         : QString::fromStdString(message);
                break;
            }
            ++hashed;
        }
        if (i == total || i % 8 == 0) emit progress(i, total);
    }
    // After a cancel or an error the groups stay empty, but the hashes already stored are kept.
    if (erreur.isEmpty() && !annule()) groupes = groupDuplicates(catalog_->phashEntries(), seuil_, 3);
    emit finished(groupes, hashed, erreur);
}

}  // namespace vantorel
