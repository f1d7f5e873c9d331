/*
 * Turns the name a camera reports into a new local file and fills it. extensionSure() filters the
 * extension, reserverNomRecu() claims a free name and hands back an open descriptor, and
 * ecrireTout() writes through that descriptor, which the caller closes.
 */
#include "tether/nommage_reception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel::tether {

QString extensionSure(const QString& nomBoitier) {
    const qsizetype point = nomBoitier.lastIndexOf(QLatin1Char('.'));
    if (point < 0) return {};
    const QString ext = nomBoitier.mid(point + 1).toLower();
    if (ext.isEmpty() || ext.size() > 8) return {};
    for (const QChar c : ext)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return {};
    return ext;
}

QString reserverNomRecu(const QString& folder, const QString& base, const QString& ext, int* fd, QString* error) {
    *fd = -1;
    // Resolves symbolic links and is empty for a missing folder, giving the exact path that each
    // candidate's parent is compared with below.
    const QString dossier = QDir(folder).canonicalPath();
    if (dossier.isEmpty()) {
        if (error) *error = QStringLiteral("dossier de reception introuvable : %1").arg(folder);
        return {};
    }
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base.contains(QChar(0)) || base == QLatin1String(".") ||
        base == QLatin1String("..")) {
        if (error) *error = QStringLiteral("nom de capture refuse : %1").arg(base);
        return {};
    }
    const QString suffixe = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    for (int i = 0; i <= 99999; ++i) {
        const QString nom = i == 0 ? base + suffixe : QStringLiteral("%1-%2%3").arg(base).arg(i).arg(suffixe);
        const QString chemin = dossier + QLatin1Char('/') + nom;
        if (QFileInfo(chemin).absolutePath() != dossier) {
            if (error) *error = QStringLiteral("nom de capture hors du dossier de reception : %1").arg(nom);
            return {};
        }
        const QByteArray local = QFile::encodeName(chemin);
        // O_EXCL makes the test and the creation one step, so two receivers cannot claim the same
        // name. With shot.jpg taken, EEXIST moves on to shot-1.jpg; any other errno ends the
        // search.
        const int d = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (d >= 0) {
            *fd = d;
            return chemin;
        }
        if (errno != EEXIST) {
            if (error) *error = QStringLiteral("creation du fichier recu impossible : %1").arg(chemin);
            return {};
        }
    }
    if (error) *error = QStringLiteral("tous les noms %1-1 a %1-99999 sont pris dans %2").arg(base, dossier);
    return {};
}

bool ecrireTout(int fd, const char* data, qint64 size) {
    qint64 fait = 0;
    while (fait < size) {
        // write() may take only part of the data: 1000 of 3000 bytes moves fait to 1000 and the
        // loop sends the rest.
        const ssize_t n = ::write(fd, data + fait, static_cast<size_t>(size - fait));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        fait += n;
    }
    // fsync() brings out disk errors that write() does not report.
    return ::fsync(fd) == 0;
}

}  // namespace vantorel::tether
