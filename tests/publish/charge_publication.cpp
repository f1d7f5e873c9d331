// Timed uploads over the loopback (run by hand, pinned with taskset): 300
// files of 300 kB and one file of 1 GiB through the transport, then through
// one `curl -T` command (one connection) of the same files, for FTPS and
// SFTP; with the servers' login counts.
#include "publish/transport.h"
#include "tests/publish/loopback_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

using namespace vantorel;
using namespace vantorel::publish::testing_servers;

namespace {

QList<publish::FileToUpload> makeFiles(const QString& dir, int count, qint64 size, const QString& prefix) {
    QList<publish::FileToUpload> out;
    QByteArray block(1 << 20, 'a');
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QStringLiteral("/%1%2.bin").arg(prefix).arg(i);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (qint64 left = size; left > 0; left -= block.size()) f.write(block.constData(), std::min<qint64>(left, block.size()));
        out.append({path, QStringLiteral("charge/") + QFileInfo(path).fileName()});
    }
    return out;
}

// One curl command for every file: "-T {a,b,...}" to the folder's URL.
double curlSeconds(const QList<publish::FileToUpload>& files, const QString& folderUrl, const QStringList& auth) {
    QStringList names;
    for (const auto& f : files) names << f.localPath;
    QStringList args = auth;
    args << QStringLiteral("-sS") << QStringLiteral("--ftp-create-dirs") << QStringLiteral("-T")
         << QStringLiteral("{") + names.join(QLatin1Char(',')) + QStringLiteral("}") << folderUrl;
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("curl"), args);
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? t.nsecsElapsed() / 1e9 : -1;
}

double oursSeconds(const publish::Target& t, const QList<publish::FileToUpload>& files) {
    QElapsedTimer e;
    e.start();
    QString error;
    if (!publish::uploadFiles(t, files, {}, nullptr, &error, {})) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    return e.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    caPath();
    QTemporaryDir home, data, local;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto small = makeFiles(local.path(), 300, 300 * 1000, QStringLiteral("p"));
    const auto big = makeFiles(local.path(), 1, qint64(1) << 30, QStringLiteral("g"));

    FtpsServer ftps;
    if (ftps.start()) {
        const auto t = ftps.target();
        const QStringList auth = {QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"), caPath(), QStringLiteral("-u"),
                                  QStringLiteral("%1:%2").arg(QLatin1String(FtpsServer::kUser), QLatin1String(FtpsServer::kPassword))};
        const QString url = QStringLiteral("ftp://127.0.0.1:%1/charge/").arg(ftps.port());
        const int l0 = ftps.logins();
        const double ours = oursSeconds(t, small);
        const int l1 = ftps.logins();
        const double curl = curlSeconds(small, url, auth);
        const int l2 = ftps.logins();
        const double oursBig = oursSeconds(t, big);
        const double curlBig = curlSeconds(big, url, auth);
        std::printf("FTPS 300 x 300 kB: ours %.3f s (%d login), curl -T %.3f s (%d login); ratio %.2f\n", ours, l1 - l0,
                    curl, l2 - l1, ours / curl);
        std::printf("FTPS 1 GiB: ours %.3f s, curl -T %.3f s; speed ratio %.2f\n", oursBig, curlBig, curlBig / oursBig);
    } else {
        std::printf("FTPS skipped: %s\n", qPrintable(ftps.skipReason));
    }
    SftpServer sftp;
    if (sftp.start()) {
        const auto t = sftp.target();
        const QStringList auth = {QStringLiteral("--key"), sftp.keyFile(), QStringLiteral("--pubkey"),
                                  sftp.keyFile() + QStringLiteral(".pub"), QStringLiteral("-u"), userName() + QLatin1Char(':'),
                                  QStringLiteral("--insecure")};
        const QString url = QStringLiteral("sftp://127.0.0.1:%1%2/charge/").arg(sftp.port()).arg(sftp.root());
        const double ours = oursSeconds(t, small);
        sftp.waitForLog("Disconnected from user", 1);
        const int l1 = sftp.logins();
        const double curl = curlSeconds(small, url, auth);
        sftp.waitForLog("Disconnected from user", 2);
        const int l2 = sftp.logins();
        const double oursBig = oursSeconds(t, big);
        const double curlBig = curlSeconds(big, url, auth);
        std::printf("SFTP 300 x 300 kB: ours %.3f s (%d login), curl -T %.3f s (%d login); ratio %.2f\n", ours, l1, curl,
                    l2 - l1, ours / curl);
        std::printf("SFTP 1 GiB: ours %.3f s, curl -T %.3f s; speed ratio %.2f\n", oursBig, curlBig, curlBig / oursBig);
    } else {
        std::printf("SFTP skipped: %s\n", qPrintable(sftp.skipReason));
    }
    return 0;
}
