// The program's own crash report: an interactive run, offscreen, sent
// SIGSEGV once its run marker exists, leaves a report whose stack names the
// program's functions (it is linked with -rdynamic).
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace plantage_programme_test {

QString journaux(const QTemporaryDir& d) { return d.filePath(QStringLiteral("etat/Ardelune/Ardelune Studio/Logs")); }

TEST(PlantageProgramme, TheReportOfTheProgramNamesItsFunctions) {
    QTemporaryDir d;
    ASSERT_TRUE(d.isValid());
    {
        // The language is chosen: no first-run question before the window.
        ASSERT_TRUE(QDir(d.path()).mkpath(QStringLiteral(".config/Ardelune")));
        QFile reglages(d.filePath(QStringLiteral(".config/Ardelune/Ardelune Studio.conf")));
        ASSERT_TRUE(reglages.open(QIODevice::WriteOnly));
        reglages.write("[interface]\nlangue=fr\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), d.path());
    env.insert(QStringLiteral("TMPDIR"), d.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), d.filePath(QStringLiteral("etat")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/arl-bus"));
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "ARL_PREFS_ISOLEES",
                          "ARL_PREUVE_REGLAGES", "ARL_FENETRE_FERMER"})
        env.remove(QLatin1String(v));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), {});
    ASSERT_TRUE(p.waitForStarted());
    // The marker is written once the window exists.
    const QDeadlineTimer limite(60000);
    while (!QFile::exists(journaux(d) + QStringLiteral("/session-en-cours")) && !limite.hasExpired())
        if (p.waitForFinished(20)) break;
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(journaux(d) + QStringLiteral("/session-en-cours")));
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGSEGV), 0);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    const QStringList rapports = QDir(journaux(d)).entryList({QStringLiteral("plantage-*.log")}, QDir::Files);
    ASSERT_EQ(rapports.size(), 1);
    QFile f(journaux(d) + QLatin1Char('/') + rapports.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texte = QString::fromUtf8(f.readAll());
    const qsizetype pile = texte.indexOf(QStringLiteral("pile\u00a0:"));
    ASSERT_GE(pile, 0) << texte.toStdString();
    // The program's own frames carry a name, not only an offset: the start-up
    // function under the event loop.
    EXPECT_GT(texte.indexOf(QStringLiteral("ardelune-studio(_ZN8vantorel9demarrage6lancer"), pile), pile)
        << texte.toStdString();
    EXPECT_TRUE(texte.endsWith(QStringLiteral("fin du rapport\n")));
}

}  // namespace plantage_programme_test
}  // namespace vantorel
