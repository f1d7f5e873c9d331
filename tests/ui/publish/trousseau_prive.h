#pragma once
// A private Secret Service for the keyring tests: a session bus of the test
// process with no activatable services (so nothing starts by itself), and a
// gnome-keyring-daemon unlocked with a test password in a private HOME,
// started and stopped by the test.

// libsecret's own call, declared here so that GLib's flags stay out of the
// test (the library links it).
extern "C" void secret_service_disconnect(void);

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace arl_publier {

inline qint64 gPidBusTrousseau = 0;

// The process's private bus; empty when dbus-daemon is missing. Set as the
// session bus before the first Secret Service call.
inline QString busTrousseau() {
    static const QString adresse = [] {
        static QTemporaryDir dossier;
        const QString conf = dossier.filePath(QStringLiteral("bus.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        auto* p = new QProcess;  // lives until exit, stopped by its pid
        p->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + conf, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
        if (!p->waitForStarted(5000) || !p->waitForReadyRead(5000)) return QString();
        gPidBusTrousseau = p->processId();
        std::atexit([] {
            if (gPidBusTrousseau > 0) ::kill(pid_t(gPidBusTrousseau), SIGTERM);
        });
        const QString a = QString::fromUtf8(p->readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", a.toUtf8());
        return a;
    }();
    return adresse;
}

class TrousseauPrive {
public:
    // False with *pourquoi when the bus or the daemon could not be started.
    bool demarrer(QString* pourquoi) {
        const QString bus = busTrousseau();
        if (bus.isEmpty()) {
            *pourquoi = QStringLiteral("dbus-daemon missing");
            return false;
        }
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (daemon.isEmpty()) {
            *pourquoi = QStringLiteral("gnome-keyring-daemon missing");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), maison.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), maison.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), maison.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), maison.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        processus = std::make_unique<QProcess>();
        processus->setProcessEnvironment(env);
        processus->start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                  QStringLiteral("--components=secrets")});
        if (!processus->waitForStarted(5000)) {
            *pourquoi = QStringLiteral("gnome-keyring-daemon did not start");
            return false;
        }
        processus->write("mot-de-passe-du-test");
        processus->closeWriteChannel();
        QDBusConnection c = QDBusConnection::connectToBus(bus, QStringLiteral("arl-trousseau-sonde"));
        const QDeadlineTimer limite(15000);
        while (!c.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
            if (limite.hasExpired() || processus->state() != QProcess::Running) {
                *pourquoi = QStringLiteral("the keyring never took its name on the bus");
                return false;
            }
            processus->waitForReadyRead(20);  // bounded poll of the bus state
        }
        return true;
    }

    // Stops the daemon and drops libsecret's cached connection to it.
    void arreter() {
        if (processus && processus->state() != QProcess::NotRunning) {
            processus->terminate();
            processus->waitForFinished(5000);
        }
        processus.reset();
        secret_service_disconnect();
    }

    ~TrousseauPrive() { arreter(); }

    // What "secret-tool lookup service S account A" prints on the private bus.
    static QString secretTool(const QString& service, const QString& compte) {
        QProcess p;
        p.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"), service,
                                                QStringLiteral("account"), compte});
        if (!p.waitForFinished(10000)) return QStringLiteral("<secret-tool timed out>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir maison;
    std::unique_ptr<QProcess> processus;
};

}  // namespace arl_publier
