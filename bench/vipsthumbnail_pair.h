#pragma once
// The peer of the thumbnail benches: one vipsthumbnail run over a list of
// files, through an argument list (no shell).

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace arlbench {

// The program's path, empty when it is not installed.
inline QString vipsthumbnail() { return QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail")); }

// `--size taille -o sortie` over `fichiers`; true when it ended normally with status 0.
inline bool lancerVipsthumbnail(const QString& programme, int taille, const QString& sortie,
                                const QStringList& fichiers, int delaiMs = 600000) {
    QProcess p;
    p.start(programme, QStringList{QStringLiteral("--size"), QString::number(taille), QStringLiteral("-o"), sortie} +
                           fichiers);
    return p.waitForFinished(delaiMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace arlbench
