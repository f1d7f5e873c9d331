/*
 * Names, reads, writes and cleans up the JPEG files of a disk cache, and reads the size and date
 * of files. A key is hashed into a file name; writing goes through a temporary file beside the
 * final one, then a rename, so readers do not meet a half-written picture. Reading or touching a
 * file renews its date. The name tests must follow the names that cheminHache and
 * ecrireJpegAtomique produce, since the cleanup deletes by them.
 */
#include "ui/library/fichiers_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QTemporaryFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace vantorel::cache {

FaitsFichier faitsFichier(const QString& chemin) {
    FaitsFichier f;
    struct stat st {};
    if (chemin.isEmpty() || ::stat(QFile::encodeName(chemin).constData(), &st) != 0) return f;
    f.existe = true;
    f.taille = int64_t(st.st_size);
    f.dateModif = texteDateModif(st);
    return f;
}

QString texteDateModif(const struct stat& st) {
    const std::time_t secondes = st.st_mtim.tv_sec;
    // Cut, not rounded, so 999.9 ms stays 999. The text is in local time without a zone: the same
    // file gives another text after a time zone change.
    const int ms = int(st.st_mtim.tv_nsec / 1000000);
    std::tm local {};
    if (localtime_r(&secondes, &local) != nullptr && local.tm_year + 1900 >= 0 && local.tm_year + 1900 <= 9999) {
        char texte[64];
        std::snprintf(texte, sizeof texte, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
        return QString::fromLatin1(texte);
    }
    // Years Qt writes in its own way.
    return QDateTime::fromMSecsSinceEpoch(int64_t(secondes) * 1000 + ms).toString(Qt::ISODateWithMs);
}

// Hashing makes any key a valid name, even one with slashes: 40 lower-case hex digits and ".jpg",
// as estNomDuCache expects.
QString cheminHache(const QString& dossier, const QString& cle) {
    const QByteArray hex = QCryptographicHash::hash(cle.toUtf8(), QCryptographicHash::Sha1).toHex();
    QString chemin;
    chemin.reserve(dossier.size() + 46);
    chemin += dossier;
    chemin += QLatin1Char('/');
    chemin += QLatin1String(hex);
    chemin += QLatin1String(".jpg");
    return chemin;
}

bool toucher(const QString& chemin) {
    return ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

bool lireDuCache(const QString& chemin, QImage* image) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below.
    // O_NOFOLLOW makes a symbolic link fail.
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    // Checks the open descriptor, so the file tested is the one that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxOctetsCache) {
        ::close(fd);
        return false;
    }
    QFile fichier;
    // From here the QFile owns the descriptor and closes it on every return.
    if (!fichier.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QImageReader lecteur(&fichier, "jpg");
    QImage lue = lecteur.read();
    // A picture that does not decode leaves *image and the file's date unchanged.
    if (lue.isNull()) return false;
    ::futimens(fd, nullptr);
    *image = std::move(lue);
    return true;
}

bool estTemporaireDuCache(const char* nom) {
    // 44 characters of cache name, a dot and the 6 characters that replace "XXXXXX" make 51.
    if (std::strlen(nom) != 51 || nom[44] != '.') return false;
    const std::string cache(nom, 44);
    if (!estNomDuCache(cache.c_str())) return false;
    for (int i = 45; i < 51; ++i)
        if (!std::isalnum(static_cast<unsigned char>(nom[i]))) return false;
    return true;
}

int retirerTemporairesPerimes(const QString& dossier, int64_t ageSecondes) {
    const int fd = ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    // On success the DIR takes over the descriptor, which stays usable for the calls below until
    // closedir.
    DIR* liste = ::fdopendir(fd);
    if (liste == nullptr) {
        ::close(fd);
        return 0;
    }
    const std::time_t limite = std::time(nullptr) - std::time_t(ageSecondes);
    int retires = 0;
    while (const dirent* e = ::readdir(liste)) {
        if (!estTemporaireDuCache(e->d_name)) continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A link is removed itself, not its target.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        // A recent temporary file may still be being written, so it is kept.
        if (st.st_mtim.tv_sec > limite) continue;
        if (::unlinkat(fd, e->d_name, 0) == 0) ++retires;
    }
    ::closedir(liste);  // closes fd too
    return retires;
}

bool estNomDuCache(const char* nom) {
    if (std::strlen(nom) != 44 || std::strcmp(nom + 40, ".jpg") != 0) return false;
    for (int i = 0; i < 40; ++i) {
        const char c = nom[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int64_t ecrireJpegAtomique(const QString& chemin, const QImage& image, int qualite) {
    if (image.isNull()) return -1;
    // Created in the target's own folder, so the rename stays on one file system and replaces the
    // old file in one step.
    QTemporaryFile temporaire(chemin + QStringLiteral(".XXXXXX"));
    if (!temporaire.open() || !image.save(&temporaire, "JPG", qualite) || !temporaire.flush()) return -1;
    // Read after the flush, so that buffered bytes are counted.
    const int64_t taille = temporaire.size();
    temporaire.close();
    // If this fails, the temporary file is still removed when `temporaire` goes out of scope.
    if (::rename(QFile::encodeName(temporaire.fileName()).constData(), QFile::encodeName(chemin).constData()) != 0)
        return -1;
    // After the rename the temporary name is no longer ours, so it must not be deleted.
    temporaire.setAutoRemove(false);
    return taille;
}

// Never enlarges. 6000x4000 for a side of 256 gives 256x171.
QImage ajusterDans(const QImage& image, int cote) {
    const int grand = std::max(image.width(), image.height());
    if (image.isNull() || cote <= 0 || grand <= cote) return image;
    const double f = double(cote) / grand;
    // A very thin picture keeps at least one pixel: 10000x10 for 256 would otherwise round to a
    // height of 0.
    const int w = std::max(1, int(std::lround(image.width() * f)));
    const int h = std::max(1, int(std::lround(image.height() * f)));
    return image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vantorel::cache
