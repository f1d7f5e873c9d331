/*
 * Unpacks the single Lightroom catalogue of a zip backup into a private temporary folder and
 * deletes it when the returned object goes. extraire() judges the archive entirely from its
 * directory before it creates anything on disk, then checks the free space, chooses a file name
 * and extracts. From the moment the object knows its folder, a refusal simply drops it, and its
 * destructor cleans up through effacer(). The caller must keep the shared pointer for as long as
 * it reads the extracted file.
 */
#include "import/lrcat_zip_copie.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "ai/zip_lecture.h"
#include "engine/model/file_access.h"

namespace vantorel {

namespace {

QString tr(const char* texte) { return QCoreApplication::translate("LrcatZip", texte); }

// Lets a refusal be a single return statement; error may be null, and the reason is then dropped.
std::shared_ptr<LrcatZipCopie> refus(QString* error, const QString& message) {
    if (error) *error = message;
    return nullptr;
}

// "Backups/Cat.lrcat" gives "Cat.lrcat"; a name ending in a slash gives an empty string.
std::string dernierComposant(const std::string& nom) {
    const std::size_t p = nom.rfind('/');
    return p == std::string::npos ? nom : nom.substr(p + 1);
}

constexpr std::uint64_t kMarge = 536870912;  // 512 MiB

// The bytes available to this user on the folder's volume, -1 when unknown.
std::int64_t octetsLibresSur(const QString& dossier) {
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(dossier).constData(), &volume) != 0) return -1;
    // Widened before multiplying, then capped to the signed range: an enormous volume must not
    // turn negative, which would read as unknown.
    const std::uint64_t n = std::uint64_t(volume.f_bavail) * volume.f_frsize;
    return std::int64_t(std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

bool estSauvegardeZip(const QString& path) { return path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive); }

// Leaves out folders and the companion entries macOS adds to archives ("__MACOSX/" and "._"
// names), which would otherwise count as a second catalogue. The last component must be longer
// than the extension, so a bare ".lrcat" is refused while "Backups/Cat.LRCAT" is accepted.
bool LrcatZipCopie::estEntreeLrcat(const std::string& nom) {
    if (nom.empty() || nom.back() == '/') return false;
    if (nom.rfind("__MACOSX/", 0) == 0) return false;
    const std::string dernier = dernierComposant(nom);
    if (dernier.rfind("._", 0) == 0 || dernier.size() <= 6) return false;
    const QString fin = QString::fromLatin1(dernier.substr(dernier.size() - 6).c_str());
    return fin.compare(QStringLiteral(".lrcat"), Qt::CaseInsensitive) == 0;
}

std::shared_ptr<LrcatZipCopie> LrcatZipCopie::extraire(const QString& zipPath, QString* error, const QString& workRoot,
                                                       const FreeSpace& freeSpace) {
    // A regular file only: a FIFO or a device named like a zip is refused at once.
    engine::FichierRegulier regulier =
        engine::ouvrirFichierRegulier(QFile::encodeName(zipPath).toStdString(), UINT64_MAX);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        regulier.ouvert() ? ::fdopen(regulier.descripteur(), "rb") : nullptr, &std::fclose);
    // Tested before liberer(): if no stream was made, the descriptor still belongs to regulier.
    if (!f) return refus(error, tr("Impossible d'ouvrir cette sauvegarde zip."));
    regulier.liberer();  // the stream closes it
    std::vector<zip::Entree> entrees;
    std::string message;
    if (!zip::lireRepertoire(f.get(), entrees, &message))
        return refus(error, tr("Cette sauvegarde zip est illisible\u00a0: %1.").arg(QString::fromStdString(message)));
    const QString aucun = tr("Cette archive ne contient aucun catalogue Lightroom (.lrcat). Choisissez une sauvegarde "
                             "du dossier Backups de Lightroom.");
    if (entrees.empty()) return refus(error, aucun);
    int catalogues = 0;
    const zip::Entree* choisie = nullptr;
    for (const auto& e : entrees) {
        // Applies to all entries, not only the one to extract: a single unacceptable name refuses
        // the whole archive.
        if (!zip::nomDEntreeSur(e.nom) || e.nom.find('\\') != std::string::npos)
            return refus(error, tr("Cette archive contient un chemin non autorisé («\u00a0%1\u00a0») et a été refusée.")
                                    .arg(QString::fromUtf8(e.nom.data(), qsizetype(e.nom.size()))));
        if (estEntreeLrcat(e.nom)) {
            ++catalogues;
            // Points into entrees, which must not be modified from here until the extraction is
            // done.
            choisie = &e;
        }
    }
    if (catalogues == 0) return refus(error, aucun);
    if (catalogues > 1)
        return refus(error, tr("Cette archive contient %1 catalogues Lightroom (.lrcat)\u00a0: impossible de savoir "
                               "lequel importer. Décompressez-la et choisissez le catalogue voulu.")
                                .arg(catalogues));
    if (choisie->tailleDecompressee < 1 || choisie->tailleDecompressee > 4294967294ULL)
        return refus(error, tr("Le catalogue contenu dans cette archive a une taille invalide."));

    const QString racine = workRoot.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                     QStringLiteral("/sauvegardes-lightroom")
                               : workRoot;
    const QString impossible = tr("Impossible de créer le dossier temporaire d'extraction.");
    if (!QDir().mkpath(racine)) return refus(error, impossible);
    QTemporaryDir temporaire(racine + QStringLiteral("/extraction-XXXXXX"));
    if (!temporaire.isValid()) return refus(error, impossible);
    // Ownership of the folder passes to copie just below; with automatic removal left on, it would
    // be deleted when this function returns.
    temporaire.setAutoRemove(false);
    QFile::setPermissions(temporaire.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    auto copie = std::make_shared<LrcatZipCopie>();
    copie->cheminSauvegarde = zipPath;
    // From here on, a return without copie removes the folder through the destructor.
    copie->dossier = QFileInfo(temporaire.path()).absoluteFilePath();

    const std::int64_t libre = freeSpace ? freeSpace(copie->dossier) : octetsLibresSur(copie->dossier);
    // An unknown amount, given as a negative number, skips the check instead of refusing the
    // import.
    if (libre >= 0) {
        // A 1 GiB catalogue needs 2 x 1024 + 512 = 2560 Mo. The size limit checked above keeps
        // this sum far from overflowing 64 bits.
        const std::uint64_t requis = 2 * choisie->tailleDecompressee + kMarge;
        if (std::uint64_t(libre) < requis)
            return refus(error, tr("Espace disque insuffisant pour décompresser ce catalogue (%1 Mo nécessaires).")
                                    .arg(qulonglong(requis / 1048576)));
    }

    // A name that is not UTF-8 or that would hide the file takes a plain one.
    const std::string dernier = dernierComposant(choisie->nom);
    const QString nom = QString::fromUtf8(dernier.data(), qsizetype(dernier.size()));
    // Bytes that are not valid UTF-8 do not survive the round trip through QString, so the
    // comparison detects them.
    const bool utilisable = nom.toUtf8() == QByteArray(dernier.data(), qsizetype(dernier.size())) &&
                            !dernier.empty() && dernier[0] != '.';
    // Set before extracting, so a partly written file is removed as well if the extraction fails.
    copie->fichierCatalogue = copie->dossier + QLatin1Char('/') + (utilisable ? nom : QStringLiteral("Catalogue.lrcat"));
    if (!zip::extraireEntree(f.get(), *choisie, std::filesystem::path(copie->fichierCatalogue.toStdString()), {},
                             &message))
        return refus(error, tr("Le catalogue n'a pas pu être extrait de l'archive\u00a0: %1.")
                                .arg(QString::fromStdString(message)));
    return copie;
}

void LrcatZipCopie::effacer() {
    if (dossier.isEmpty()) return;
    // Deletes the file only if it lies directly in the folder. rmdir then removes the folder only
    // when it is empty, so nothing else is ever deleted with it. Clearing both paths makes a
    // second call do nothing.
    if (!fichierCatalogue.isEmpty() &&
        QFileInfo(fichierCatalogue).absolutePath() == QFileInfo(dossier).absoluteFilePath())
        QFile::remove(fichierCatalogue);
    QDir().rmdir(dossier);
    fichierCatalogue.clear();
    dossier.clear();
}

LrcatZipCopie::~LrcatZipCopie() { effacer(); }

}  // namespace vantorel
