// The import dialog's scan and preview tasks: they run on the dialog's pools
// and report only through its signals, each tagged with its generation.
#include "ui/import/import_dialog.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QSettings>
#include <QTransform>

#include <sys/stat.h>

#include "engine/decode/heif_image.h"
#include "engine/model/file_access.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/proxy/develop_loading.h"
#include "import/import_formats.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"
#include "diag/passage.h"

namespace vantorel {

namespace {

// An empty list means no override: executerScan then asks formatsLecteurImport() itself. The list
// has no lock, so set it through poserFormatsLecteurScan before a scan runs.
QList<QByteArray>& formatsImposes() {
    static QList<QByteArray> f;
    return f;
}

// Lives on executerScan's stack and borrows the request by reference. It is initialised by
// position there, so reordering the fields means changing that line too.
struct EtatScan {
    const DemandeScan& demande;
    QList<EntreeSource> enAttente;
    QElapsedTimer chrono;
    QMap<QString, int> refusesParSuffixe;
    QList<FichierRefuse> refuses;
    QList<QByteArray> formats;
};

// Callers make sure there is something to send. Restarting the clock makes the delay count from
// the last batch sent, not from the start of the scan.
void envoyerLot(EtatScan& e) {
    emit e.demande.dialogue->entreesTrouvees(e.demande.generation, e.enAttente, e.demande.choixManuel);
    e.enAttente.clear();
    e.chrono.restart();
}

// `explicite` is true for a file the user named and false for one met while walking a folder; it
// only changes how refusals are reported. A RAW file is accepted whatever status its suffix gets.
void examinerFichier(EtatScan& e, const QFileInfo& fichier, bool explicite) {
    const QString suffixe = fichier.suffix().toLower();
    const int statut = formats::statutImageRendue(suffixe, e.formats);
    const bool raw = RawDecoder::isRawFile(fichier.absoluteFilePath().toStdString());
    if (statut == 0 || raw) {
        e.enAttente.append({fichier.absoluteFilePath(), fichier.fileName(), suffixe,
                            fichier.lastModified().toMSecsSinceEpoch(), fichier.size()});
        // The test runs only after an accepted file. 600 photos met quickly leave as 256, 256 and
        // a final 88 sent by executerScan, while on a slow disk the 400 ms limit sends smaller
        // batches.
        if (e.enAttente.size() >= 256 || e.chrono.elapsed() >= 400) envoyerLot(e);
    } else if (statut == 2) {
        // A named file gets its own refusal line. Files met in a walk are only counted by suffix,
        // so a folder with thousands of them adds one line per suffix.
        if (explicite)
            e.refuses.append({fichier.fileName(), ImportDialog::tr("format non disponible dans cette installation")});
        else
            ++e.refusesParSuffixe[suffixe];
    } else if (explicite) {
        // In a walked folder the same file is passed over in silence, since folders often hold
        // things that are not photos.
        e.refuses.append({fichier.fileName(), ImportDialog::tr("format non pris en charge")});
    }
}

// Returns false only when cancelled, and the caller must then stop without a final signal. Without
// the hidden and follow-links options, hidden files are skipped and linked folders are not
// entered.
bool parcourirDossier(EtatScan& e, const QString& dossier) {
    QDirIterator it(dossier, QDir::Files | QDir::Readable,
                    e.demande.recursif ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        if (e.demande.annulation->load()) return false;
        examinerFichier(e, it.fileInfo(), false);
    }
    return true;
}

}  // namespace

void poserFormatsLecteurScan(const QList<QByteArray>& formats) { formatsImposes() = formats; }

// Takes its source from the first that applies: a drop, a list of chosen files, then a folder.
// Batches go out first, then the refusals, then scanTermine. A cancelled scan leaves without
// scanTermine, and a lone dropped folder ends with depotEstUnDossier instead.
void executerScan(const DemandeScan& d) {
    if (d.annulation->load()) return;
    diag::noterPassage("import\u00a0: scan du dossier source (hors fil UI)");
    EtatScan e{d, {}, {}, {}, {}, formatsImposes().isEmpty() ? formats::formatsLecteurImport() : formatsImposes()};
    e.chrono.start();
    bool sourceLisible = true;
    if (d.depot) {
        QStringList dossiers;
        int nbFichiers = 0;
        for (const QString& chemin : d.fichiers) {
            if (d.annulation->load()) return;
            const QFileInfo info(chemin);
            // Folders are set aside until every dropped path has been seen, because the choice
            // below depends on how many folders and files there are.
            if (info.isDir()) {
                dossiers << info.absoluteFilePath();
            } else if (info.isFile()) {
                ++nbFichiers;
                examinerFichier(e, info, true);
            }
        }
        if (d.annulation->load()) return;
        // One folder alone is handed back to the dialog before anything was examined. One folder
        // with one file is not: the file is already examined and the folder is walked below.
        if (dossiers.size() == 1 && nbFichiers == 0) {
            emit d.dialogue->depotEstUnDossier(d.generation, dossiers.front());
            return;
        }
        for (const QString& dossier : dossiers)
            if (!parcourirDossier(e, dossier)) return;
    } else if (!d.fichiers.isEmpty()) {
        for (const QString& chemin : d.fichiers) {
            if (d.annulation->load()) return;
            const QFileInfo info(chemin);
            if (info.isFile()) examinerFichier(e, info, true);
        }
    } else if (!d.dossier.isEmpty()) {
        // A missing folder is not a cancellation: the scan still reaches scanTermine, with
        // sourceLisible false, and the folder is not remembered.
        if (!QFileInfo(d.dossier).isDir())
            sourceLisible = false;
        else if (!parcourirDossier(e, d.dossier))
            return;
    }
    if (d.annulation->load()) return;
    if (!e.enAttente.isEmpty()) envoyerLot(e);
    // QMap iterates in key order, so these lines come sorted by suffix, after the refusals of
    // named files.
    for (auto it = e.refusesParSuffixe.cbegin(); it != e.refusesParSuffixe.cend(); ++it)
        e.refuses.append({compteEtNom(it.value(), QStringLiteral("fichier")) + QStringLiteral(" .") + it.key(),
                          ImportDialog::tr("format non disponible dans cette installation")});
    if (!e.refuses.isEmpty()) emit d.dialogue->fichiersRefuses(d.generation, e.refuses);
    if (d.memoriserDossier && sourceLisible && !d.dossier.isEmpty())
        QSettings().setValue(QStringLiteral("import/dernierDossier"), d.dossier);
    emit d.dialogue->scanTermine(d.generation, sourceLisible, d.dossier);
}

namespace {

// Reads at the size that fits the square of `taille`, scaled on decode where
// the reader can.
QImage lireReduite(QImageReader& lecteur, int taille) {
    lecteur.setAutoTransform(true);
    const QSize s = lecteur.size();
    // size() is the stored size, before any rotation. Fitting a square keeps this right when the
    // reader turns the picture afterwards: 6000x4000 for 300 is read as 300x200, then may become
    // 200x300. A smaller picture is enlarged.
    if (s.width() >= 1 && s.height() >= 1) lecteur.setScaledSize(s.scaled(taille, taille, Qt::KeepAspectRatio));
    QImage image = lecteur.read();
    // Catches a reader that could not tell its size beforehand and so decoded at full size.
    if (!image.isNull() && std::max(image.width(), image.height()) > taille)
        image = image.scaled(taille, taille, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Qt has no HEIF reader here: the engine's, at full size, then reduced.
QImage lireHeifReduite(const QString& chemin, int taille) {
    // A regular file within the bound only: a FIFO or a device is refused at once.
    std::string octets;
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), std::size_t(512) << 20, octets) !=
        engine::LectureFichier::ok)
        return {};
    std::string erreur;
    const std::optional<ImageLue> lue =
        lireImageHeif(reinterpret_cast<const uint8_t*>(octets.data()), octets.size(), &erreur);
    // Only RGB at 8 or 16 bits is copied below; anything else gives a null image.
    if (!lue || lue->width <= 0 || lue->height <= 0 || lue->modele != ImageLue::Rvb || (lue->bits != 8 && lue->bits != 16))
        return {};
    QImage image(lue->width, lue->height, QImage::Format_RGB888);
    // QImage pads its lines to 4 bytes while the source is packed, so each line is copied
    // separately: at width 5, a 15-byte source row goes into a 16-byte line. A 16-bit sample keeps
    // its high byte.
    for (int y = 0; y < lue->height; ++y) {
        uchar* ligne = image.scanLine(y);
        const std::size_t debut = std::size_t(y) * std::size_t(lue->width) * 3;
        for (int x = 0; x < lue->width * 3; ++x)
            ligne[x] = lue->bits == 16 ? uchar(lue->mots[debut + std::size_t(x)] >> 8) : lue->octets[debut + std::size_t(x)];
    }
    return image.scaled(taille, taille, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// A null image means that no preview could be made; the capture time is filled for RAW files only,
// even then. `annulation` may be empty, and is consulted only around the costly default rendering.
Apercu lireApercu(const QString& chemin, int taille, const std::function<bool()>& annulation) {
    Apercu a;
    struct stat st {};
    // A file with a size but no blocks on disk has its content elsewhere. It is reported without
    // being opened, as reading it could start a download.
    if (::stat(QFile::encodeName(chemin).constData(), &st) == 0 && st.st_size >= 1 && st.st_blocks == 0) {
        a.surLeNuage = true;
        return a;
    }
    diag::noterPassage("import\u00a0: lecture d'un fichier pour l'aperçu (hors fil UI)");
    const std::string natif = chemin.toStdString();
    if (RawDecoder::isRawFile(natif)) {
        std::string erreur;
        const std::optional<RawMetadata> meta = RawDecoder::readMetadata(natif, &erreur);
        if (meta) a.prise = QString::fromStdString(meta->captureTime);
        const auto jpeg = RawDecoder::extractEmbeddedJpeg(natif, &erreur);
        if (jpeg && !jpeg->empty()) {
            QByteArray octets(reinterpret_cast<const char*>(jpeg->data()), qsizetype(jpeg->size()));
            QBuffer tampon(&octets);
            tampon.open(QIODevice::ReadOnly);
            QImageReader lecteur(&tampon, "jpg");
            // Taken before the reduction: apercuFidele judges the preview by its stored size, not
            // by the small image made from it.
            QSize stockee = lecteur.size();
            a.image = lireReduite(lecteur, taille);
            // When the JPEG carries its own rotation the reader has already applied it, so the RAW
            // orientation below must not turn the picture a second time.
            const bool tourneParLecteur = lecteur.transformation() != QImageIOHandler::TransformationNone;
            if (tourneParLecteur && (lecteur.transformation() & QImageIOHandler::TransformationRotate90))
                stockee.transpose();
            if (!a.image.isNull() && !tourneParLecteur && meta) {
                // Positive angles turn clockwise. With orientation 6, a 300x200 image becomes
                // 200x300 and a stored 6000x4000 counts as 4000x6000; 180 degrees leaves the sizes
                // alone. Mirrored orientations are not turned.
                const int angle = meta->orientation == 3 ? 180 : meta->orientation == 6 ? 90 : meta->orientation == 8 ? -90 : 0;
                if (angle != 0) a.image = a.image.transformed(QTransform().rotate(angle), Qt::FastTransformation);
                if (angle == 90 || angle == -90) stockee.transpose();
            }
            // A tiny or misshapen preview is no picture of the photo.
            if (!ThumbnailLoader::apercuFidele(stockee, meta ? enteteNatifRaw(*meta) : EnteteNatif{}, taille))
                a.image = QImage();
        }
        // Without a preview that stands in for it: the photo's default picture.
        if (a.image.isNull() && !(annulation && annulation())) {
            const ImageRgb rendu = renduParDefaut(natif, &erreur, annulation);
            if (!rendu.isNull())
                a.image = QImage(rendu.rgb8.data(), rendu.width, rendu.height, rendu.width * 3, QImage::Format_RGB888)
                              .scaled(taille, taille, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return a;
    }
    const QString suffixe = QFileInfo(chemin).suffix().toLower();
    if (suffixe == QLatin1String("heic") || suffixe == QLatin1String("heif")) {
        a.image = lireHeifReduite(chemin, taille);
        return a;
    }
    // The reader on a file of ours: a file that cannot be opened is not
    // looked for again under each image suffix.
    QFile fichier(chemin);
    QImageReader lecteur(&fichier);
    a.image = lireReduite(lecteur, taille);
    return a;
}

// The second check drops a preview that was cancelled while being read. Otherwise the signal goes
// out even with a null image, so the row gets its answer.
void executerApercu(const DemandeApercu& d) {
    if (d.annulation->load()) return;
    Apercu a = lireApercu(d.chemin, d.taille, [&d] { return d.annulation->load(); });
    if (d.annulation->load()) return;
    emit d.dialogue->previewReady(d.generation, d.ligne, a.image, a.prise, a.surLeNuage);
}

}  // namespace vantorel
