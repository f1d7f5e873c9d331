// Timed uploads over the loopback (run by hand, pinned with taskset): 300
// files of 300 kB and one file of 1 GiB through the transport and through
// one `curl -T` command (one connection) of the same files, for FTPS and
// SFTP, in three rounds that alternate which goes first, with the medians;
// and the servers' login counts.
#include "publish/transport.h"
#include "tests/publish/loopback_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    std::vector<double> ours, curl, oursBig, curlBig;
    bool failed = false;
};

// One round: both ways of sending each set, in the order asked.
void round(Figures& f, bool oursFirst, const std::function<double()>& ours, const std::function<double()>& curl,
           const std::function<double()>& oursBig, const std::function<double()>& curlBig) {
    const auto run = [&f](std::vector<double>& into, const std::function<double()>& g) {
        const double s = g();
        if (s < 0) f.failed = true;
        into.push_back(s);
    };
    if (oursFirst) {
        run(f.ours, ours);
        run(f.curl, curl);
        run(f.curlBig, curlBig);
        run(f.oursBig, oursBig);
    } else {
        run(f.curl, curl);
        run(f.ours, ours);
        run(f.oursBig, oursBig);
        run(f.curlBig, curlBig);
    }
}

void print(const char* protocol, const Figures& f, int oursLogins, int curlLogins) {
    if (f.failed) {
        std::printf("%s: a transfer failed\n", protocol);
        return;
    }
    std::printf("%s 300 x 300 kB: ours", protocol);
    for (double v : f.ours) std::printf(" %.2f", v);
    std::printf(" s, curl -T");
    for (double v : f.curl) std::printf(" %.2f", v);
    std::printf(" s; medians %.2f / %.2f s, ratio %.2f; logins per batch: ours %d, curl %d\n", median(f.ours),
                median(f.curl), median(f.ours) / median(f.curl), oursLogins, curlLogins);
    std::printf("%s 1 GiB: ours", protocol);
    for (double v : f.oursBig) std::printf(" %.2f", v);
    std::printf(" s, curl -T");
    for (double v : f.curlBig) std::printf(" %.2f", v);
    std::printf(" s; speed ratio of the medians %.2f\n", median(f.curlBig) / median(f.oursBig));
}

constexpr int kRounds = 3;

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
        Figures f;
        int oursLogins = 0, curlLogins = 0;
        const auto counted = [&ftps](int& into, const std::function<double()>& g) {
            return [&ftps, &into, g] {
                const int before = ftps.logins();
                const double s = g();
                into = std::max(into, ftps.logins() - before);
                return s;
            };
        };
        for (int r = 0; r < kRounds; ++r)
            round(f, r % 2 == 0, counted(oursLogins, [&] { return oursSeconds(t, small); }),
                  counted(curlLogins, [&] { return curlSeconds(small, url, auth); }), [&] { return oursSeconds(t, big); },
                  [&] { return curlSeconds(big, url, auth); });
        print("FTPS", f, oursLogins, curlLogins);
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
        Figures f;
        int oursLogins = 0, curlLogins = 0, sessions = 0;
        // A login is counted once its session has ended in the log.
        const auto counted = [&](int& into, const std::function<double()>& g) {
            return [&, g] {
                const int before = sftp.logins();
                const double s = g();
                sftp.waitForLog("Disconnected from user", ++sessions);
                into = std::max(into, sftp.logins() - before);
                return s;
            };
        };
        const auto big1 = [&] {
            const double s = oursSeconds(t, big);
            sftp.waitForLog("Disconnected from user", ++sessions);
            return s;
        };
        const auto bigCurl = [&] {
            const double s = curlSeconds(big, url, auth);
            sftp.waitForLog("Disconnected from user", ++sessions);
            return s;
        };
        for (int r = 0; r < kRounds; ++r)
            round(f, r % 2 == 0, counted(oursLogins, [&] { return oursSeconds(t, small); }),
                  counted(curlLogins, [&] { return curlSeconds(small, url, auth); }), big1, bigCurl);
        print("SFTP", f, oursLogins, curlLogins);
    } else {
        std::printf("SFTP skipped: %s\n", qPrintable(sftp.skipReason));
    }
    return 0;
}
