#pragma once
// Real FTPS (proftpd with mod_tls) and SFTP (OpenSSH's sshd) servers on
// 127.0.0.1, each in a private temporary folder with its own certificate or
// host key, made by the test and stopped with it. `start` returns false with
// the reason in `skipReason` when the daemon is not installed.

#include "publish/transport.h"
#include "tests/publish/external_tool.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace vantorel::publish::testing_servers {

// The certificate authority the FTPS server's certificate is signed with;
// the transport reads its path once, from the test build's environment.
inline QString caPath() {
    static QTemporaryDir dir;  // removed at the program's end
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("ca.pem"));
        qputenv("ARL_PUBLICATION_CA", QFile::encodeName(p));
        return p;
    }();
    return path;
}

inline int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

inline bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// Whether the kernel's table of TCP sockets holds one listening on `port`
// of the loopback or of every address; empty when the table cannot be read.
inline std::optional<bool> listensInTable(int port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray hex = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && (fields[1] == "0100007F" + hex || fields[1] == "00000000" + hex) && fields[3] == "0A")
            return true;
    }
    return false;
}

// Polls until the port listens or the process ended. The kernel's table is
// read rather than a connection made: a forking server (proftpd) pauses
// 200 ms after each session ends, the probe's included, and the first real
// connection would wait for it.
inline bool waitListening(QProcess& p, int port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (p.state() == QProcess::NotRunning) return false;
        const std::optional<bool> listens = listensInTable(port);
        if (listens ? *listens : accepts(port)) return true;
        p.waitForReadyRead(20);
    }
    return false;
}

inline QString userName() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Server {
public:
    virtual ~Server() { stop(); }
    QString skipReason;
    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    int port() const { return port_; }
    void stop() {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->terminate();
            if (!process_->waitForFinished(10000)) {
                process_->kill();
                process_->waitForFinished(10000);
            }
        }
        if (process_) log_ += process_->readAll();
        process_.reset();
    }
    bool restart() {
        stop();
        return launch();
    }
    virtual QByteArray log() = 0;
    // Polls the log until it holds `text` `count` times; false at the deadline.
    bool waitForLog(const QByteArray& text, int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (log().count(text) < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (process_) process_->waitForReadyRead(50);
        }
        return true;
    }
    // After a restart on another thread, from that thread.
    void handTo(QThread* thread) {
        if (process_) process_->moveToThread(thread);
    }

protected:
    virtual bool launch() = 0;
    bool run(const QString& program, const QStringList& args) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->start(program, args);
        if (!process_->waitForStarted() || !waitListening(*process_, port_)) {
            skipReason = QStringLiteral("%1 did not start: %2").arg(program, QString::fromLocal8Bit(process_->readAll()));
            return false;
        }
        return true;
    }
    QTemporaryDir dir_;
    int port_ = 0;
    QByteArray log_;
    std::unique_ptr<QProcess> process_;
};

// proftpd with TLS required, one password user kept in a private user file.
class FtpsServer final : public Server {
public:
    static constexpr const char* kUser = "galerie";
    static constexpr const char* kPassword = "mot-de-passe-du-test";
    // Logged-in sessions, from the server's command log.
    int logins() { return log().count("\"PASS (hidden)\" 230"); }
    QByteArray log() override {
        if (process_) log_ += process_->readAll();
        return readFile(dir_.path() + QStringLiteral("/commands.log"));
    }
    uid_t sessionUid() const { return ::getuid() == 0 ? 65534 : ::getuid(); }
    bool start() {
        const QString proftpd = QStringLiteral("/usr/sbin/proftpd");
        if (!QFile::exists(proftpd)) {
            skipReason = QStringLiteral("proftpd is not installed (Debian packages proftpd-core, proftpd-mod-crypto)");
            return false;
        }
        if (!QFile::exists(QStringLiteral("/usr/lib/proftpd/mod_tls.so"))) {
            skipReason = QStringLiteral("proftpd's mod_tls is not installed (Debian package proftpd-mod-crypto)");
            return false;
        }
        const QString d = dir_.path();
        QDir().mkpath(root());
        // The session user goes through the private folder to its own.
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        const gid_t gid = ::getuid() == 0 ? 65534 : ::getgid();
        if (::getuid() == 0 && ::chown(QFile::encodeName(root()).constData(), sessionUid(), gid) != 0) {
            skipReason = QStringLiteral("cannot give the FTP folder to the session user");
            return false;
        }
        const QString cle = cleDuCertificat(&skipReason);
        if (cle.isEmpty()) return false;
        QByteArray hash;
        vantorel::gallery::testing_tools::runTool(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), QString::fromLatin1(kPassword)}, &hash);
        const QByteArray passwd = QByteArray(kUser) + ':' + hash.trimmed() + ':' + QByteArray::number(sessionUid()) + ':'
                                  + QByteArray::number(gid) + "::" + QFile::encodeName(root()) + ":/bin/sh\n";
        writeFile(d + QStringLiteral("/passwd"), passwd);
        writeFile(d + QStringLiteral("/group"), "galerie:x:" + QByteArray::number(gid) + ":\n");
        QFile::setPermissions(d + QStringLiteral("/passwd"), QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(d + QStringLiteral("/group"), QFile::ReadOwner | QFile::WriteOwner);
        port_ = freePort();
        const int passive = 30000 + (::getpid() * 37 + port_) % 20000;
        const QByteArray dd = QFile::encodeName(d);
        const QByteArray me = QFile::encodeName(userName());
        const QByteArray conf =
            "ServerType standalone\nDefaultServer on\nPort " + QByteArray::number(port_)
            + "\nDefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\nUser " + me + "\nGroup "
            + QByteArray(::getuid() == 0 ? "root" : me) + "\nPidFile " + dd + "/proftpd.pid\nScoreboardFile " + dd
            + "/scoreboard\nDelayEngine off\nDelayTable none\nWtmpLog off\nRequireValidShell off\nAuthOrder mod_auth_file.c\n"
              "AuthUserFile " + dd + "/passwd\nAuthGroupFile " + dd + "/group\nDefaultRoot ~\nUseReverseDNS off\n"
              "PassivePorts " + QByteArray::number(passive) + ' ' + QByteArray::number(passive + 40)
            + "\nSystemLog " + dd + "/system.log\nExtendedLog " + dd + "/commands.log ALL\n"
              "LoadModule mod_tls.c\nTLSEngine on\nTLSRequired on\nTLSECCertificateFile " + QFile::encodeName(caPath())
            + "\nTLSECCertificateKeyFile " + QFile::encodeName(cle) + "\nTLSOptions NoSessionReuseRequired\n"
              "TLSProtocol TLSv1.2 TLSv1.3\nTLSLog " + dd + "/tls.log\n<Directory />\nAllowOverwrite on\n</Directory>\n";
        writeFile(d + QStringLiteral("/proftpd.conf"), conf);
        return launch();
    }
    publish::Target target(const QString& remoteDir = QString()) const {
        publish::Target t;
        t.kind = publish::Target::Ftps;
        t.host = QStringLiteral("127.0.0.1");
        t.port = port_;
        t.user = QString::fromLatin1(kUser);
        t.password = QString::fromLatin1(kPassword);
        t.remoteDir = remoteDir;
        return t;
    }

protected:
    // The key of the certificate at caPath(), made once for the program (a
    // 2048-bit RSA key took 0.1 to 0.9 s to find here, a P-256 key a few
    // milliseconds): its path, or empty with the reason.
    static QString cleDuCertificat(QString* raison) {
        static QString echec;
        static const QString cle = [] {
            const QString k = QFileInfo(caPath()).path() + QStringLiteral("/key.pem");
            QByteArray out;
            if (vantorel::gallery::testing_tools::runTool(QStringLiteral("openssl"),
                                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                        QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                        k, QStringLiteral("-out"), caPath(),
                                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                        QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                        QStringLiteral("subjectAltName=IP:127.0.0.1")},
                                       &out, true)
                != 0) {
                echec = QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(out);
                return QString();
            }
            return k;
        }();
        if (cle.isEmpty()) *raison = echec;
        return cle;
    }
    bool launch() override {
        return run(QStringLiteral("/usr/sbin/proftpd"),
                   {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"), dir_.path() + QStringLiteral("/proftpd.conf")});
    }
};

// sshd as the test user, key login only, its own host key.
class SftpServer final : public Server {
public:
    int logins() { return log().count("Accepted publickey for "); }
    // The daemon's own lines, then the file server's (each file it opened).
    QByteArray log() override {
        if (process_) log_ += process_->readAll();
        return log_ + readFile(dir_.path() + QStringLiteral("/sftp.log"));
    }
    QString keyFile() const { return dir_.path() + QStringLiteral("/client_key"); }
    bool start() {
        const QString sshd = QStringLiteral("/usr/sbin/sshd");
        if (!QFile::exists(sshd) || !QFile::exists(QString::fromLatin1(sftpServer()))) {
            skipReason = QStringLiteral("sshd or its sftp-server is not installed (Debian package openssh-server)");
            return false;
        }
        // sshd started as root insists on its privilege separation folder,
        // which the system's service would make.
        if (::getuid() == 0 && !QDir(QStringLiteral("/run/sshd")).exists()) QDir().mkpath(QStringLiteral("/run/sshd"));
        QDir().mkpath(root());
        if (!makeHostKey()) return false;
        QByteArray out;
        if (vantorel::gallery::testing_tools::runTool(QStringLiteral("ssh-keygen"),
                                   {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("PEM"), QStringLiteral("-t"),
                                    QStringLiteral("ecdsa"), QStringLiteral("-N"), QString(), QStringLiteral("-f"), keyFile()},
                                   &out, true)
            != 0) {
            skipReason = QStringLiteral("ssh-keygen failed: ") + QString::fromLocal8Bit(out);
            return false;
        }
        QFile::copy(keyFile() + QStringLiteral(".pub"), dir_.path() + QStringLiteral("/authorized_keys"));
        port_ = freePort();
        const QByteArray dd = QFile::encodeName(dir_.path());
        const QByteArray conf = "Port " + QByteArray::number(port_) + "\nListenAddress 127.0.0.1\nHostKey " + dd
                                + "/host_key\nPidFile " + dd + "/sshd.pid\nAuthorizedKeysFile " + dd
                                + "/authorized_keys\nStrictModes no\nPasswordAuthentication no\n"
                                  "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                  "PermitRootLogin prohibit-password\nUsePAM no\nAllowUsers "
                                + QFile::encodeName(userName()) + "\nSubsystem sftp " + sftpServer() + " -e -l INFO 2>>" + dd
                                + "/sftp.log\nLogLevel VERBOSE\n"
                                  // The file server's shell finds no start-up
                                  // file of the account in this HOME.
                                  "SetEnv HOME=" + dd + "\n";
        writeFile(dir_.path() + QStringLiteral("/sshd_config"), conf);
        return launch();
    }
    // A new host key: the server then shows a key the client has not seen.
    bool makeHostKey() {
        QFile::remove(dir_.path() + QStringLiteral("/host_key"));
        QFile::remove(dir_.path() + QStringLiteral("/host_key.pub"));
        QByteArray out;
        if (vantorel::gallery::testing_tools::runTool(QStringLiteral("ssh-keygen"),
                                   {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ecdsa"), QStringLiteral("-N"),
                                    QString(), QStringLiteral("-f"), dir_.path() + QStringLiteral("/host_key")},
                                   &out, true)
            != 0) {
            skipReason = QStringLiteral("ssh-keygen failed: ") + QString::fromLocal8Bit(out);
            return false;
        }
        return true;
    }
    publish::Target target(const QString& sub = QString()) const {
        publish::Target t;
        t.kind = publish::Target::Sftp;
        t.host = QStringLiteral("127.0.0.1");
        t.port = port_;
        t.user = userName();
        t.keyFile = keyFile();
        t.remoteDir = sub.isEmpty() ? root() : root() + QLatin1Char('/') + sub;
        return t;
    }

protected:
    // The file server as a program of its own (not sshd's internal one),
    // which logs to a file through the login shell.
    static const char* sftpServer() { return "/usr/lib/openssh/sftp-server"; }
    bool launch() override {
        return run(QStringLiteral("/usr/sbin/sshd"),
                   {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), dir_.path() + QStringLiteral("/sshd_config")});
    }
};

}  // namespace vantorel::publish::testing_servers
