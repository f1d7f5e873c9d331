/*
 * Works out where an imported photo goes, moves its finished copy there and digests files so that
 * copies can be compared. plannedPath builds a path from the capture date and the rename pattern
 * through applyPattern, compactDate and dateFolder, without looking at the disk. uniquePath then
 * looks for a free name, and renommerSansEcraser does the move, calling uniquePath again when
 * another program takes the name in between. The functions share no state except the cached
 * account name behind systemUserFullName, so the order of calls is up to the caller.
 */
#include "import/import_logic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "engine/model/file_access.h"

namespace vantorel::import_logic {

namespace {

// Looks the text up at run time. The context must stay equal to the one in the QT_TRANSLATE_NOOP
// marks below, otherwise the lookup finds nothing and the French source text is shown.
QString trLogique(const char* texte) { return QCoreApplication::translate("vantorel::import_logic", texte); }

// Tries the ISO form, then the EXIF form with colons in the date. Text that fits neither gives the
// fallback, which may itself be invalid, so callers test isValid() before formatting.
QDateTime captureDateTime(const QString& captureText, const QDateTime& fallback) {
    if (captureText.isEmpty()) return fallback;
    QDateTime d = QDateTime::fromString(captureText, Qt::ISODate);
    if (d.isValid()) return d;
    d = QDateTime::fromString(captureText, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (d.isValid()) return d;
    return fallback;
}

// Deleter for the unique_ptr in sha256File, so that the digest context is released on every return
// path.
struct LogiqueEvpFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

QString applyPattern(const QString& pattern, const QString& orig, const QString& date, int seq, int seqWidth) {
    if (pattern.trimmed().isEmpty()) return orig;
    // The width is a minimum and cuts nothing: with seqWidth 3, 7 gives "007" and 1234 gives
    // "1234". A width of zero or less gives the plain number.
    const QString sequence = seqWidth > 0 ? QStringLiteral("%1").arg(seq, seqWidth, 10, QLatin1Char('0'))
                                          : QString::number(seq);
    QString nom = pattern;
    nom.replace(QLatin1String("{orig}"), orig);
    nom.replace(QLatin1String("{date}"), date);
    nom.replace(QLatin1String("{seq}"), sequence);
    return nom;
}

// Shares captureDateTime with dateFolder, so the {date} token and the date folder of one photo
// agree.
QString compactDate(const QString& captureText, const QDateTime& fallback) {
    const QDateTime d = captureDateTime(captureText, fallback);
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
}

QString dateFolder(const QString& captureText, const QDateTime& fallback) {
    const QDateTime d = captureDateTime(captureText, fallback);
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral("0000/00/00");
}

// With destination "/photos", pattern "{date}_{seq}", seq 7, width 3 and capture text "2024:03:09
// 14:05:00", "/card/DSC_0042.NEF" becomes "/photos/2024/03/09/20240309_007.NEF". The suffix keeps
// the case it has in the source.
QString plannedPath(const QString& source, const QString& captureText, const QDateTime& fileTime, int seq,
                    const PlanOptions& plan) {
    if (!plan.copyFiles) return source;
    const QFileInfo info(source);
    const QString base = info.completeBaseName();
    const QString suffixe = info.suffix();
    QString nom = applyPattern(plan.renamePattern, base, compactDate(captureText, fileTime), seq, plan.seqWidth);
    // A blank pattern already gives the base name; this covers a pattern whose tokens all expand
    // to nothing.
    if (nom.isEmpty()) nom = base;
    QString dossier = plan.destination;
    if (plan.organizeByDate) dossier = dossier + QLatin1Char('/') + dateFolder(captureText, fileTime);
    const QString fichier = suffixe.isEmpty() ? nom : nom + QLatin1Char('.') + suffixe;
    return QDir::cleanPath(dossier + QLatin1Char('/') + fichier);
}

QString uniquePath(const QString& path) {
    // exists() follows links and is false for a dangling one, so isSymLink() is asked too; a
    // broken link still occupies its name.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    const QFileInfo info(path);
    const QString dossier = info.path();
    // Only the last suffix is split off: "a.tar.gz" gives base "a.tar" and suffix "gz", hence
    // "a.tar-1.gz".
    const QString base = info.completeBaseName();
    const QString suffixe = info.suffix();
    for (int n = 1; n < 100000; ++n) {
        QString nom = base + QLatin1Char('-') + QString::number(n);
        if (!suffixe.isEmpty()) nom += QLatin1Char('.') + suffixe;
        const QString candidat = dossier + QLatin1Char('/') + nom;
        const QFileInfo c(candidat);
        if (!c.exists() && !c.isSymLink()) return candidat;
    }
    return {};
}

bool renommerSansEcraser(const QString& temporaire, const QString& cible, QString* final, QString* erreur) {
    const QByteArray de = QFile::encodeName(temporaire);
    // The choice made here is only a proposal. The kernel decides at the rename and answers EEXIST
    // if the name was taken meanwhile, so no gap between check and move can overwrite a file. Each
    // retry starts again from cible, so numbers don't pile up: "a-1.jpg" is followed by "a-2.jpg",
    // not "a-1-1.jpg".
    QString essai = uniquePath(cible);
    while (!essai.isEmpty()) {
        const QByteArray vers = QFile::encodeName(essai);
        int r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, vers.constData(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: a hard link fails the
            // same way on a taken name, then the temporary name goes.
            r = ::link(de.constData(), vers.constData());
            if (r == 0) ::unlink(de.constData());
        }
        if (r == 0) {
            if (final) *final = essai;
            return true;
        }
        // Another name cures only a clash. Any other error would come back for each candidate, so
        // the loop ends here.
        if (errno != EEXIST) {
            if (erreur)
                *erreur =
                    trLogique(QT_TRANSLATE_NOOP("vantorel::import_logic", "déplacement impossible vers %1")).arg(essai);
            return false;
        }
        // Taken since it was chosen (another import into the same folder).
        essai = uniquePath(cible);
    }
    if (erreur)
        *erreur = trLogique(QT_TRANSLATE_NOOP("vantorel::import_logic", "aucun nom libre pour %1 dans la destination"))
                      .arg(QFileInfo(cible).fileName());
    return false;
}

QString sha256File(const QString& path) {
    // A regular file only, opened without blocking: a FIFO or a device under
    // the name is refused at once.
    const engine::FichierRegulier fichier = engine::ouvrirFichierRegulier(
        QFile::encodeName(path).toStdString(), std::numeric_limits<std::uint64_t>::max());
    if (!fichier.ouvert()) return {};
    const int fd = fichier.descripteur();
    // The whole file asked of the disk at once, so that reading goes on
    // while the pieces already read are hashed.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    std::unique_ptr<EVP_MD_CTX, LogiqueEvpFree> ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    // Pieces that stay in the core's cache between read and hash.
    std::vector<unsigned char> tampon(std::size_t(256) << 10);
    // An interrupted read is repeated, a read error clears ok, and zero bytes end the loop with ok
    // still true. An empty file therefore yields a real 64-digit digest, which callers can tell
    // from the empty string of a failure.
    while (ok) {
        const ssize_t n = ::read(fd, tampon.data(), tampon.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = EVP_DigestUpdate(ctx.get(), tampon.data(), std::size_t(n)) == 1;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex());
}

QString systemUserFullName() {
    static const QString nom = [] {
        // sysconf may return -1 when the system sets no limit, hence the starting size of 16384;
        // ERANGE then doubles the buffer until the entry fits. The strings in compte point into
        // tampon, so they must be copied out before it goes.
        long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> tampon(std::size_t(taille > 0 ? taille : 16384));
        struct passwd compte {};
        struct passwd* trouve = nullptr;
        while (::getpwuid_r(::getuid(), &compte, tampon.data(), tampon.size(), &trouve) == ERANGE)
            tampon.resize(tampon.size() * 2);
        if (trouve == nullptr) return QString();
        QString complet = QString::fromLocal8Bit(compte.pw_gecos ? compte.pw_gecos : "");
        // "Studio Photo,Room 4,," gives "Studio Photo"; a field that starts with a comma gives
        // nothing, and the login name is used.
        complet = complet.section(QLatin1Char(','), 0, 0).trimmed();
        if (!complet.isEmpty()) return complet;
        return QString::fromLocal8Bit(compte.pw_name ? compte.pw_name : "").trimmed();
    }();
    return nom;
}

QString creatorPlaceholder(const QString& name) {
    const QString nom = name.trimmed();
    return nom.isEmpty() ? trLogique(QT_TRANSLATE_NOOP("vantorel::import_logic", "Votre nom")) : nom;
}

QString copyrightPlaceholder(int year, const QString& name) {
    // The name is inserted last, so a "%1" inside it is left as it stands.
    return QStringLiteral("© %1 %2").arg(year).arg(creatorPlaceholder(name));
}

}  // namespace vantorel::import_logic
