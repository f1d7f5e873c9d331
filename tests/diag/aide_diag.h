#pragma once
// Runs the diagnostics tests' child program and waits for its end.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "tests/support/chemin_construction.h"

namespace arl_diag {

struct FinEnfant {
    QProcess::ExitStatus statut = QProcess::NormalExit;
    int code = -1;  // the exit code, or the signal number after a crash
    qint64 pid = 0;
    QByteArray sortie;
};

inline FinEnfant lancerAide(const QStringList& arguments, int delaiMs = 60000,
                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_AIDE_DIAG), arguments);
    FinEnfant fin;
    if (!p.waitForStarted(10000)) return fin;
    fin.pid = p.processId();
    if (!p.waitForFinished(delaiMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "le programme d'aide n'a pas fini";
    }
    fin.statut = p.exitStatus();
    fin.code = p.exitCode();
    fin.sortie = p.readAllStandardOutput();
    return fin;
}

}  // namespace arl_diag
