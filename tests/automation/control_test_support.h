#pragma once
// Shared by the control tests: a private support folder named by
// ARL_CONTROLE_DOSSIER (short, under /tmp, so the socket path fits), the
// journal's lines, and waiting for a state while the event loop runs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "automation/control_protocol.h"
#include "tests/automation/automation_test_support.h"

namespace vantorel::testautomation {

class DossierControle {
public:
    DossierControle() : racine_(QStringLiteral("/tmp/arlctl-XXXXXX")) {
        applicationAutomation();
        chemin_ = racine_.path() + QStringLiteral("/support");
        qputenv("ARL_CONTROLE_DOSSIER", chemin_.toUtf8());
    }
    ~DossierControle() { qunsetenv("ARL_CONTROLE_DOSSIER"); }
    const QString& chemin() const { return chemin_; }
    QString racine() const { return racine_.path(); }

private:
    QTemporaryDir racine_;
    QString chemin_;
};

inline QList<QJsonObject> lignesJournal(const QString& chemin = controle::cheminJournal()) {
    QList<QJsonObject> lignes;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) return lignes;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty()) lignes << QJsonDocument::fromJson(l).object();
    return lignes;
}

inline mode_t modeDe(const QString& chemin) {
    struct ::stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(chemin).constData(), &st), 0) << chemin.toStdString();
    return st.st_mode & 07777;
}

// Runs the event loop until pret() holds, at most ms milliseconds.
inline bool attendre(const std::function<bool()>& pret, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pret()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ::usleep(200);
    }
    return true;
}

}  // namespace vantorel::testautomation
