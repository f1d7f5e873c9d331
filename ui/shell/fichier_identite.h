#pragma once
// Whether two paths name one file on disk, whatever their spelling or links.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace vantorel {

// Same device and inode; false when either path does not exist.
inline bool memeFichierDisque(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace vantorel
