#pragma once
// One QGuiApplication (offscreen) for the platform tests, with arguments that
// a test can extend, on a private D-Bus session bus started for the process
// (the session connection is made once per process, so the bus must be known
// before the first use).

#include <QByteArray>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace arl_plateforme {

inline int gArgc = 1;
inline char gArg0[] = "vt_platform_tests";
inline char* gArgv[8] = {gArg0, nullptr};
inline qint64 gPidBus = 0;

// The private bus address; empty when dbus-daemon is missing.
inline QString busPrive() {
    static const QString adresse = [] {
        auto* p = new QProcess;  // lives until exit, stopped by its pid
        p->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!p->waitForStarted(5000) || !p->waitForReadyRead(5000)) return QString();
        gPidBus = p->processId();
        std::atexit([] {
            if (gPidBus > 0) ::kill(pid_t(gPidBus), SIGTERM);
        });
        return QString::fromUtf8(p->readLine().trimmed());
    }();
    return adresse;
}

inline QGuiApplication& application() {
    static QGuiApplication* app = [] {
        const QString bus = busPrive();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.isEmpty() ? QByteArray("unix:path=/nonexistent/arl-bus") : bus.toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(gArgc, gArgv);
    }();
    return *app;
}

// Extra arguments seen by QCoreApplication::arguments() while alive.
class Arguments {
public:
    explicit Arguments(std::vector<const char*> extra) {
        application();
        for (const char* a : extra)
            if (gArgc < 7) gArgv[gArgc++] = const_cast<char*>(a);
        gArgv[gArgc] = nullptr;
    }
    ~Arguments() {
        gArgc = 1;
        gArgv[1] = nullptr;
    }
};

} // namespace arl_plateforme
