/*
 * Checks uploading, deleting and connection testing, from the strings sent to libcurl up to real
 * FTPS and SFTP sessions on loopback servers. The TransportPublication cases start no server: they
 * compare URLs, commands and listings, or run into a closed port. The server fixtures pass a
 * Target to uploadFiles, deleteFiles or testConnection, then look at the files under the server's
 * root and at its log. FTPS cases share one server, so logins are counted as differences; each
 * SFTP case has its own server, home and data folder.
 */
#include "publish/transport.h"
#include "tests/publish/loopback_servers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

// Readable texts in failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace vantorel::publish {
namespace {

using namespace testing_servers;
using Clock = std::chrono::steady_clock;

// Before any request reads it.
const QString kCa = caPath();

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// waits.
qint64 msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

Target target(int kind, const QString& host, const QString& dir) {
    Target t;
    t.kind = kind;
    t.host = host;
    t.remoteDir = dir;
    return t;
}

TEST(TransportPublication, UrlsEscapeEachPieceAndPlaceTheBase) {
    // A relative SFTP folder is placed under /~/, the login's home, while an absolute one follows
    // the host directly. Empty pieces vanish, so "a//b/" becomes "a/b". A tilde inside a name is
    // escaped as %7E, unlike the bare one that stands for the home.
    struct Case {
        int kind;
        const char* dir;
        const char* path;
        const char* url;
    } const cases[] = {
        {Target::Ftps, "public_html/galeries", "ma galerie/index.html", "ftp://h/public_html/galeries/ma%20galerie/index.html"},
        {Target::Ftps, "", "", "ftp://h/"},
        {Target::Ftps, "", "a//b/", "ftp://h/a/b"},
        {Target::Ftps, "x", "ça~é/p.jpg", "ftp://h/x/%C3%A7a%7E%C3%A9/p.jpg"},
        {Target::Sftp, "www", "s/index.html", "sftp://h/~/www/s/index.html"},
        {Target::Sftp, "/var/www/", "s/index.html", "sftp://h/var/www/s/index.html"},
        {Target::Sftp, "", "", "sftp://h/~/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(buildUrl(target(c.kind, QStringLiteral("h"), QString::fromUtf8(c.dir)), QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.url));
    }
}

TEST(TransportPublication, DeleteOperationsNameTheFolderAndOneCommand) {
    // The URL is escaped and ends at the folder with a slash, while the command carries the name
    // unescaped. DELE takes the bare name, rm the whole path in quotes without the /~/ of the URL.
    // Inside the quotes a quote and a backslash each get a backslash: q"u\o.jpg becomes
    // q\"u\\o.jpg.
    struct Case {
        int kind;
        const char* dir;
        const char* path;
        const char* url;
        const char* command;
    } const cases[] = {
        {Target::Ftps, "", "slug/thumbs/p1.jpg", "ftp://h/slug/thumbs/", "DELE p1.jpg"},
        {Target::Ftps, "pub", "ma galerie/large/a b.jpg", "ftp://h/pub/ma%20galerie/large/", "DELE a b.jpg"},
        {Target::Ftps, "", "p.jpg", "ftp://h/", "DELE p.jpg"},
        {Target::Sftp, "/var/www/", "slug/thumbs/p1.jpg", "sftp://h/var/www/slug/thumbs/", "rm \"/var/www/slug/thumbs/p1.jpg\""},
        {Target::Sftp, "www", "ma galerie//large/a b.jpg", "sftp://h/~/www/ma%20galerie/large/", "rm \"www/ma galerie/large/a b.jpg\""},
        {Target::Sftp, "/w", "q\"u\\o.jpg", "sftp://h/w/", "rm \"/w/q\\\"u\\\\o.jpg\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const DeleteOp op = buildDeleteOp(target(c.kind, QStringLiteral("h"), QString::fromUtf8(c.dir)), QString::fromUtf8(c.path));
        EXPECT_EQ(op.url, QString::fromUtf8(c.url));
        EXPECT_EQ(op.command, QString::fromUtf8(c.command));
    }
}

TEST(TransportPublication, ExactlyTheFifteenTransientCodesRetry) {
    const std::set<int> transient = {7, 10, 12, 13, 14, 15, 18, 25, 28, 30, 35, 52, 55, 56, 79};
    // The range goes past both ends of the set, so a code added to the retries by mistake also
    // fails. 67, libcurl's refused login, is among those that must not be retried.
    for (int code = -1; code < 200; ++code) EXPECT_EQ(isTransientError(code), transient.count(code) == 1) << code;
}

TEST(TransportPublication, AListingGivesItsNamesWithoutTheirPaths) {
    // Each line is trimmed and cut to what follows its last slash; a line with nothing left is
    // dropped. Thus "  /x/y/z " gives "z", while "/" and "pub/ " give no name. Both CRLF and LF
    // end a line.
    struct Case {
        const char* listing;
        QStringList names;
    } const cases[] = {
        {"", {}},
        {"a\r\nma galerie\r\n", {QStringLiteral("a"), QStringLiteral("ma galerie")}},
        {"pub/nouvelle\n\n  /x/y/z \n/\n", {QStringLiteral("nouvelle"), QStringLiteral("z")}},
        {"\xc3\xa9t\xc3\xa9\npub/ \n", {QStringLiteral("été")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        EXPECT_EQ(namesInListing(QByteArray(c.listing)), c.names);
    }
}

// A libcurl built without an SSH library does not know sftp, and the SftpTransport cases below
// would then fail for that reason alone.
TEST(TransportPublication, ThisLibcurlHasSftp) { EXPECT_TRUE(sftpSupported()); }

TEST(TransportPublication, AnEmptyListReportsOnceAndSucceeds) {
    QList<std::tuple<int, int, QString>> calls;
    // Starts with a text of its own to show that a success leaves the caller's error untouched.
    QString error = QStringLiteral("inchangé");
    EXPECT_TRUE(uploadFiles(target(Target::Ftps, QStringLiteral("127.0.0.1"), QString()), {},
                            [&](int i, int n, const QString& p) { calls.append({i, n, p}); }, nullptr, &error, {}));
    ASSERT_EQ(calls.size(), 1);
    // The closing progress call has its index equal to the count and an empty path; with no files
    // it is the only call.
    EXPECT_EQ(calls.front(), std::make_tuple(0, 0, QString()));
    EXPECT_EQ(error, QStringLiteral("inchangé"));
}

TEST(TransportPublication, AMissingLocalFileIsNamed) {
    QString error;
    EXPECT_FALSE(uploadFiles(target(Target::Ftps, QStringLiteral("127.0.0.1"), QString()),
                             {{QStringLiteral("/nonexistent/x.jpg"), QStringLiteral("x.jpg")}}, {}, nullptr, &error, {}));
    // The message carries the local path, since that is the file the user has to look for, and
    // neither a server nor attempts.
    EXPECT_EQ(error, QStringLiteral("Lecture impossible : /nonexistent/x.jpg"));
}

// A port where nothing listens: every attempt fails at once with 7.
TEST(TransportPublication, CancelDuringARetryWaitEndsWithinASlice) {
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("a.txt"));
    writeFile(local, "abc");
    Target t = target(Target::Ftps, QStringLiteral("127.0.0.1"), QString());
    t.port = freePort();
    CancelToken cancel;
    // Set just before cancel(), so that the measured delay includes the whole time the transport
    // needs to notice.
    std::atomic<qint64> cancelledAt{0};
    const Clock::time_point start = Clock::now();
    std::thread canceller([&] {
        // Well inside the first wait of 2000 ms; asleep meanwhile, so that
        // the transport has the processors.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(500));
        cancelledAt = msSince(start);
        cancel.cancel();
    });
    QString error;
    // Three attempts with a first wait of 2000 ms. A wait slept in one piece would end about 1500
    // ms after the cancel, ten times the limit checked below.
    const bool ok = uploadFiles(t, {{local, QStringLiteral("a.txt")}}, {}, &cancel, &error, {3, 2000});
    const qint64 end = msSince(start);
    // Joined before the checks: the thread refers to locals of this test, and destroying a
    // std::thread that is still joinable ends the program.
    canceller.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("Publication annulée"));
    EXPECT_LE(end - cancelledAt, 150);
    std::printf("cancel during a retry wait honoured in %lld ms\n", static_cast<long long>(end - cancelledAt));
}

TEST(TransportPublication, RefusedConnectionsAfterRetriesCountTheAttempts) {
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("a.txt"));
    writeFile(local, "abc");
    Target t = target(Target::Ftps, QStringLiteral("127.0.0.1"), QString());
    t.port = freePort();
    QString error;
    const Clock::time_point start = Clock::now();
    // Three attempts have only two waits between them, the second twice the first; nothing is
    // waited for after the last failure.
    EXPECT_FALSE(uploadFiles(t, {{local, QStringLiteral("a.txt")}}, {}, nullptr, &error, {3, 50}));
    EXPECT_GE(msSince(start), 150);  // 50 then 100 ms
    // The message begins with the file, the attempts and the server, and ends with a hint in
    // brackets. libcurl's own description stands between them and is not compared.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Échec sur « a.txt » après 3 tentatives, ftp://127.0.0.1 : "))) << qPrintable(error);
    EXPECT_TRUE(error.endsWith(QStringLiteral("(Connexion impossible, vérifier le port et le pare-feu (VPN actif ?))"))) << qPrintable(error);
}

// Files in nested folders with names that need escaping.
QList<FileToUpload> makeTree(const QString& localRoot, const QString& remotePrefix, int count, int size) {
    QList<FileToUpload> files;
    for (int i = 0; i < count; ++i) {
        // i % 3 spreads the files over three folders, so the upload changes folder from one file
        // to the next. The spaces and the accent must survive escaping.
        const QString rel = QStringLiteral("ma galerie/%1/sous dossier/f%2 é.bin").arg(i % 3).arg(i);
        const QString local = localRoot + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(local).absolutePath());
        // Each file is one byte longer than the one before, so two files swapped on the way differ
        // in size as well as in content. The bytes need no initial value because the loop fills
        // them all.
        QByteArray bytes(size + i, Qt::Uninitialized);
        // Random values include line ends and zero bytes, which a transfer in text mode or a
        // string cut at a zero would damage.
        for (qsizetype k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(QRandomGenerator::global()->bounded(256));
        writeFile(local, bytes);
        // The prefix goes into the remote path only; expectArrived has to be given the same one to
        // find the file again.
        files.append({local, remotePrefix + rel});
    }
    return files;
}

void expectArrived(const QList<FileToUpload>& files, const QString& remoteRoot, const QString& remotePrefix) {
    for (const FileToUpload& f : files) {
        SCOPED_TRACE(qPrintable(f.remotePath));
        // Takes the prefix off again, so remoteRoot must be the folder on disk that the prefix
        // stands for.
        const QString remote = remoteRoot + QLatin1Char('/') + f.remotePath.mid(remotePrefix.size());
        // In this void helper the assertion leaves only the helper: the first missing file ends
        // the comparison, but the calling test goes on.
        ASSERT_TRUE(QFile::exists(remote));
        EXPECT_EQ(readFile(remote), readFile(f.localPath));
    }
}

// One server for the suite: each case writes under names of its own and
// counts logins from its start.
class FtpsTransport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_ = new FtpsServer;
        // A failed start is only recorded here; SetUp then skips each case with the server's
        // reason.
        started_ = shared_->start();
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }
    void SetUp() override {
        if (!started_) GTEST_SKIP() << qPrintable(server.skipReason);
    }
    static inline FtpsServer* shared_ = nullptr;
    static inline bool started_ = false;
    // Bound when the fixture object is built, which is after SetUpTestSuite has created the
    // server. Creating it later than that would make this dereference a null pointer.
    FtpsServer& server = *shared_;
    QTemporaryDir local;
};

TEST_F(FtpsTransport, ThirtyNestedFilesArriveIdenticalOverOneLogin) {
    const QList<FileToUpload> files = makeTree(local.path(), QString(), 30, 3000);
    QList<int> seen;
    QString error;
    // The shared server has already counted the logins of earlier cases, so only the difference
    // belongs to this one.
    const int before = server.logins();
    ASSERT_TRUE(uploadFiles(server.target(QStringLiteral("public_html/galeries")), files,
                            [&](int i, int n, const QString&) {
                                seen.append(i);
                                EXPECT_EQ(n, 30);
                            }, nullptr, &error, {}))
        << qPrintable(error);
    expectArrived(files, server.root() + QStringLiteral("/public_html/galeries"), QString());
    // Thirty files give 31 calls: the indexes 0 to 29 and a closing one equal to the count.
    EXPECT_EQ(seen.size(), 31);
    EXPECT_EQ(seen.back(), 30);
    // The connection must be kept from file to file; a session for each would count 30 logins.
    EXPECT_EQ(server.logins() - before, 1);
}

TEST_F(FtpsTransport, AWrongPasswordIsRefusedWithTheCredentialsHint) {
    Target t = server.target();
    t.password = QStringLiteral("faux");
    QString error;
    EXPECT_FALSE(testConnection(t, &error, nullptr));
    // The text before the first " : " is the server alone, without user name or password.
    EXPECT_EQ(error.section(QStringLiteral(" : "), 0, 0), QStringLiteral("ftp://127.0.0.1"));
    EXPECT_TRUE(error.endsWith(QStringLiteral("(Identifiants refusés, vérifier l'utilisateur et le mot de passe)"))) << qPrintable(error);
    // Neither the password nor the wrong one reaches the server's log.
    EXPECT_FALSE(server.log().contains("faux"));
    EXPECT_FALSE(server.log().contains(FtpsServer::kPassword));
    QString uploadError;
    writeFile(local.filePath(QStringLiteral("a")), "a");
    EXPECT_FALSE(uploadFiles(t, {{local.filePath(QStringLiteral("a")), QStringLiteral("a")}}, {}, nullptr, &uploadError, {}));
    // No number of attempts appears between the file and the server, unlike after refused
    // connections: a refused login is not tried again.
    EXPECT_TRUE(uploadError.startsWith(QStringLiteral("Échec sur « a », ftp://127.0.0.1 : "))) << qPrintable(uploadError);
}

TEST_F(FtpsTransport, AMissingFolderIsToBeCreatedAndAClosedOneRefused) {
    QDir().mkpath(server.root() + QStringLiteral("/pub/ferme"));
    // The test's process created these folders, so they are handed to the account of the FTP
    // session, which must be able to create folders in pub. The -1 leaves the group as it is.
    for (const char* p : {"/pub", "/pub/ferme"})
        ASSERT_EQ(::chown(QFile::encodeName(server.root() + QLatin1String(p)).constData(), server.sessionUid(), -1), 0);
    // Without any permission even the owner cannot enter, so this folder exists but is closed to
    // the session.
    QFile::setPermissions(server.root() + QStringLiteral("/pub/ferme"), QFileDevice::Permissions());
    struct Case {
        const char* dir;
        bool ok;
    } const cases[] = {{"", true}, {"pub", true}, {"pub/nouvelle", true}, {"pub/nouvelle/galerie", true}, {"pub/ferme", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        QString error, info;
        const bool ok = testConnection(server.target(QString::fromUtf8(c.dir)), &error, &info);
        EXPECT_EQ(ok, c.ok) << qPrintable(error);
        // Whether a folder is expected to be missing is read from its name, so a new case for a
        // missing folder has to contain "nouvelle".
        const bool missing = QString::fromUtf8(c.dir).contains(QStringLiteral("nouvelle"));
        // A missing folder is a success with an explanation in info, even two levels deep. The
        // closed folder fails and leaves info empty.
        EXPECT_EQ(info.isEmpty(), !missing);
        if (missing) {
            EXPECT_EQ(info, QStringLiteral("Connexion et identifiants corrects ; le dossier distant « %1 » n'existe pas encore, il sera créé à la publication.").arg(QString::fromUtf8(c.dir)));
        }
        if (!c.ok) {
            EXPECT_TRUE(error.endsWith(QStringLiteral("(Accès refusé au dossier distant, vérifier le chemin et les droits)")))
                << qPrintable(error);
        }
    }
}

// Delays of 1 s then 2 s (the default is 2 s then 4 s): the doubling shows alike.
TEST_F(FtpsTransport, AServerAwayASecondAndAHalfIsWaitedForTwiceThenReached) {
    const QList<FileToUpload> files = makeTree(local.path(), QString(), 4, 1000);
    std::atomic<bool> restarted{false};
    std::atomic<qint64> stoppedAt{0};
    const Clock::time_point start = Clock::now();
    std::thread restarter;
    // Taken here because inside the restarting thread currentThread() would name that thread
    // instead.
    QThread* const mainThread = QThread::currentThread();
    QString error;
    const bool ok = uploadFiles(server.target(), files, [&](int i, int, const QString&) {
        // The callback for index 2 comes before that file is sent, so two files have arrived and
        // the third meets a closed port on its first attempt.
        if (i != 2) return;
        server.stop();
        stoppedAt = msSince(start);
        // The 1500 ms fall between the two retries, due about 1000 and 3000 ms after the stop: the
        // first still finds the port closed, the second finds the server back.
        restarter = std::thread([&] {
            // The server away 1.5 s, this thread asleep meanwhile.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(stoppedAt + 1500));
            restarted = server.restart();
            // The restart ran on this thread, but the later cases use the shared server from the
            // main one, so it is handed over before this thread ends.
            server.handTo(mainThread);
        });
    }, nullptr, &error, {3, 1000});
    const qint64 end = msSince(start);
    // If the upload ended before index 2, no thread was started and there is nothing to join.
    // After the join, restarted holds its final value.
    if (restarter.joinable()) restarter.join();
    ASSERT_TRUE(restarted) << qPrintable(server.skipReason);
    EXPECT_TRUE(ok) << qPrintable(error);
    // Refused at once, then after 1000 ms, reached after 1000 + 2000 ms
    // (and some 600 ms of connections).
    EXPECT_GE(end - stoppedAt, 3000);
    // A third wait would last 4000 ms and bring the total to 7000, far above this limit.
    EXPECT_LT(end - stoppedAt, 4500);
    expectArrived(files, server.root(), QString());
}

TEST_F(FtpsTransport, DeletesReachNamesWithSpacesAndMissingFilesCountAsDone) {
    const QString folder = server.root() + QStringLiteral("/pub/ma galerie/large");
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/a b.jpg"), "x");
    writeFile(folder + QStringLiteral("/c.jpg"), "y");
    // Removing a file takes write permission on its folder, so the folders have to belong to the
    // session's account as well as the files.
    for (const QString& p : {server.root() + QStringLiteral("/pub"), server.root() + QStringLiteral("/pub/ma galerie"), folder,
                             folder + QStringLiteral("/a b.jpg"), folder + QStringLiteral("/c.jpg")})
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), server.sessionUid(), -1), 0);
    QString error;
    QList<int> seen;
    EXPECT_TRUE(deleteFiles(server.target(QStringLiteral("pub")),
                            {QStringLiteral("ma galerie/large/a b.jpg"), QStringLiteral("ma galerie/large/absent.jpg")},
                            [&](int i, int, const QString&) { seen.append(i); }, nullptr, &error))
        << qPrintable(error);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a b.jpg")));
    // The neighbour in the same folder must survive, which shows that the command removes one name
    // and not the folder's content.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/c.jpg")));
    // The absent file still gets its own progress index and the closing call follows, so it does
    // not cut the list short.
    EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
}

TEST_F(FtpsTransport, CancelDuringATransferEndsIt) {
    const QString big = local.filePath(QStringLiteral("gros.bin"));
    {
        // Sparse: only what reaches the server takes room.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 512 MiB, so that the transfer is still running when the first MiB has arrived and the
        // cancel comes.
        ASSERT_TRUE(f.resize(qint64(512) << 20));
    }
    CancelToken cancel;
    std::atomic<qint64> cancelledAt{-1};
    const Clock::time_point start = Clock::now();
    // QFileInfo keeps the size it has read, so the loop builds a new one each time. It also gives
    // up after 60 s, or a transfer that never starts would block the join below for good.
    std::thread watcher([&] {
        // Once bytes arrive on the server.
        const QString remote = server.root() + QStringLiteral("/gros.bin");
        while (msSince(start) < 60000 && QFileInfo(remote).size() < (1 << 20)) std::this_thread::yield();
        cancelledAt = msSince(start);
        cancel.cancel();
    });
    QString error;
    const bool ok = uploadFiles(server.target(), {{big, QStringLiteral("gros.bin")}}, {}, &cancel, &error, {});
    const qint64 end = msSince(start);
    watcher.join();
    EXPECT_FALSE(ok);
    // The same text as for a cancel during a retry wait: the caller sees a cancellation, not a
    // transfer error from libcurl.
    EXPECT_EQ(error, QStringLiteral("Publication annulée"));
    EXPECT_LE(end - cancelledAt, 150);
    std::printf("cancel during an upload honoured in %lld ms\n", static_cast<long long>(end - cancelledAt));
}

// HOME and the data folder in private folders, with a known-hosts file of
// the user's own that the transport must never rewrite.
class SftpTransport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.start()) GTEST_SKIP() << qPrintable(server.skipReason);
        // Both values are saved before they are replaced, since the environment belongs to the
        // whole process and outlives this case.
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QDir().mkpath(home.filePath(QStringLiteral(".ssh")));
        writeFile(userKnownHosts(), kUserKnownHosts);
    }
    void TearDown() override {
        if (!oldHome.isNull()) qputenv("HOME", oldHome);
        // qgetenv returns a null array for a variable that was not set, which differs from one set
        // to nothing. An unset one is removed again, so that no later test uses the deleted
        // temporary folder.
        if (!oldData.isNull()) qputenv("XDG_DATA_HOME", oldData);
        else qunsetenv("XDG_DATA_HOME");
    }
    QString userKnownHosts() const { return home.filePath(QStringLiteral(".ssh/known_hosts")); }
    // One entry has an @cert-authority marker, the other a hashed host name. The cases compare the
    // whole file byte by byte, so a mere reordering or rewriting of the entries would already
    // fail.
    static constexpr const char kUserKnownHosts[] =
        "@cert-authority *.example.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIE1oKUGbp/ApEeahRqNc+vAfgMmyeLUuJH1hhdMh1bFD\n"
        "|1|F1E1KeoE/eEWhi10WpGv4OdiO6Y=|3988QV0VE8wmZL7suNrYQLITLCg= ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGJr7pqjnTO3xK5ICDr8a9iX5rXgK5dAxsOwTQUa7qCm\n";
    // Each case has its own server, so replacing its host key in one case does not affect the
    // others.
    SftpServer server;
    QTemporaryDir home, data, local;
    QByteArray oldHome, oldData;
};

TEST_F(SftpTransport, ThirtyNestedFilesArriveOverOneLoginAndTheHostIsRemembered) {
    const QList<FileToUpload> files = makeTree(local.path(), QString(), 30, 3000);
    QString error;
    const int before = server.logins();
    ASSERT_TRUE(uploadFiles(server.target(QStringLiteral("www")), files, {}, nullptr, &error, {})) << qPrintable(error);
    expectArrived(files, server.root() + QStringLiteral("/www"), QString());
    // Logins are counted from the server's log, which may be written after the client has
    // returned. The count below is read only once the end of the session is logged.
    ASSERT_TRUE(server.waitForLog("Disconnected from user", 1)) << server.log().constData();
    EXPECT_EQ(server.logins() - before, 1);
    EXPECT_EQ(readFile(userKnownHosts()), QByteArray(kUserKnownHosts));
    const QByteArray remembered = readFile(knownHostsPath());
    // The remembered key goes under XDG_DATA_HOME, in the application's own file, while the user's
    // known_hosts keeps its bytes.
    EXPECT_TRUE(knownHostsPath().startsWith(data.path()));
    EXPECT_TRUE(remembered.contains("ecdsa-sha2-nistp256")) << remembered.constData();
}

TEST_F(SftpTransport, AChangedHostKeyIsRefused) {
    QString error, info;
    ASSERT_TRUE(testConnection(server.target(), &error, &info)) << qPrintable(error);
    // The first connection meets an unknown host and stores its key; this second one has to match
    // the stored key, so an unchanged host is accepted.
    ASSERT_TRUE(testConnection(server.target(), &error, &info)) << qPrintable(error);
    const QByteArray remembered = readFile(knownHostsPath());
    ASSERT_TRUE(server.makeHostKey());
    // The restart makes the server present the new key, at the same address under which the old
    // one was remembered.
    ASSERT_TRUE(server.restart()) << qPrintable(server.skipReason);
    EXPECT_FALSE(testConnection(server.target(), &error, &info));
    EXPECT_TRUE(error.startsWith(QStringLiteral("sftp://127.0.0.1 : ")));
    // The hint names the file from which the old entry has to be removed, which is the
    // application's and not the user's known_hosts.
    EXPECT_TRUE(error.endsWith(QStringLiteral("purger l'entrée dans %1)").arg(knownHostsPath()))) << qPrintable(error);
    writeFile(local.filePath(QStringLiteral("a")), "a");
    QString uploadError;
    // A single attempt is allowed. The upload must refuse the host by itself, not only the
    // connection test, and the next check shows that no file got through.
    EXPECT_FALSE(uploadFiles(server.target(), {{local.filePath(QStringLiteral("a")), QStringLiteral("a")}}, {}, nullptr, &uploadError, {1, 10}));
    EXPECT_FALSE(QFile::exists(server.root() + QStringLiteral("/a")));
    // The refusal must not store the new key either, or the next connection would accept the
    // changed host.
    EXPECT_EQ(readFile(knownHostsPath()), remembered);
    EXPECT_EQ(readFile(userKnownHosts()), QByteArray(kUserKnownHosts));
}

TEST_F(SftpTransport, AMissingFolderIsToBeCreated) {
    QString error, info;
    EXPECT_TRUE(testConnection(server.target(QStringLiteral("absent")), &error, &info)) << qPrintable(error);
    // As over FTPS, the missing folder counts as a success and is mentioned in info, since
    // publishing creates it.
    EXPECT_TRUE(info.contains(QStringLiteral("n'existe pas encore"))) << qPrintable(info);
}

TEST_F(SftpTransport, DeletesReachNamesWithSpacesAndMissingFilesCountAsDone) {
    const QString folder = server.root() + QStringLiteral("/ma galerie/large");
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/a b.jpg"), "x");
    writeFile(folder + QStringLiteral("/c.jpg"), "y");
    QString error;
    // The progress function is left empty, so deleting has to work without one. The absent name
    // comes after the real one, and the call must still succeed as a whole.
    EXPECT_TRUE(deleteFiles(server.target(), {QStringLiteral("ma galerie/large/a b.jpg"), QStringLiteral("ma galerie/large/absent.jpg")},
                            {}, nullptr, &error))
        << qPrintable(error);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a b.jpg")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/c.jpg")));
}

}  // namespace
}  // namespace vantorel::publish
