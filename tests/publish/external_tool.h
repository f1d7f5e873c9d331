#pragma once
// Runs a peer program (openssl, htpasswd, unzip...) without a shell.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vantorel::gallery::testing_tools {

// The exit code, -1 when the program cannot start or crashes; its standard
// output (and error, when `merged`) into *out.
inline int runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr, bool merged = false) {
    QProcess p;
    if (merged) p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(120000)) return -1;
    if (out != nullptr) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace vantorel::gallery::testing_tools
