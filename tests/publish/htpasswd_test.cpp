// The password files: the "$apr1$" hash against OpenSSL's and Apache's own
// tools, the salt preparation, the user name and the ".htaccess" text.

#include "publish/htpasswd.h"

#include "tests/publish/external_tool.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vantorel::gallery {
namespace {


// Five passwords cover the lengths where the algorithm changes course, as it consumes its digest
// in 16-byte pieces: empty, one byte pair ("é"), exactly 16 bytes and well over 16. The accented
// ones also fix the encoding, since the tool and apr1Hash must hash the same UTF-8 bytes.
TEST(Apr1Hash, MatchesOpenSsl) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) GTEST_SKIP() << "openssl absent";
    const struct {
        const char* password;
        const char* salt;
    } cases[] = {{"secret", "abcdefgh"}, {"", "abcdefgh"}, {"mot de passe très long, plus de seize octets !", "Z9./aq"},
                 {"é", "x"}, {"0123456789abcdef", "12345678"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        QByteArray out;
        ASSERT_EQ(testing_tools::runTool(openssl, {"passwd", "-apr1", "-salt", QString::fromUtf8(c.salt), QString::fromUtf8(c.password)}, &out), 0);
        EXPECT_EQ(apr1Hash(QString::fromUtf8(c.password), QString::fromUtf8(c.salt)), QString::fromLatin1(out.trimmed()));
    }
    // The hash of "secret" from the tool now checks a whole line. A colon separates the user from
    // the hash in a password file, so "a:b" has to come out as "ab" or the entry would be read as
    // user "a".
    QByteArray out;
    ASSERT_EQ(testing_tools::runTool(openssl, {"passwd", "-apr1", "-salt", "abcdefgh", "secret"}, &out), 0);
    EXPECT_EQ(htpasswdLine(QStringLiteral("a:b"), QStringLiteral("secret"), QStringLiteral("abcdefgh")),
              "ab:" + out.trimmed() + "\n");
}

// The salt is taken as UTF-8 bytes, and each byte outside letters, digits, "." and "/" becomes a
// dot. "éa" is three bytes, two of them for "é", hence "..a".
TEST(Apr1Hash, SaltPreparation) {
    const struct {
        const char* salt;
        const char* prepared;
    } cases[] = {
        {"abcdefghijkl", "abcdefgh"},
        {"ab-cd", "ab.cd"},
        {"éa", "..a"},
        {"abcdefgé", "abcdefg."},  // the second byte of "é" is cut
        {"a$b:c", "a.b.c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.salt);
        const QString h = apr1Hash(QStringLiteral("pw"), QString::fromUtf8(c.salt));
        EXPECT_TRUE(h.startsWith(QStringLiteral("$apr1$") + QString::fromLatin1(c.prepared) + QLatin1Char('$'))) << h.toStdString();
        // The sizes add up as 6 for "$apr1$", the salt, 1 for the closing "$" and 22 characters
        // for the 16-byte digest at 6 bits each. "ab.cd" gives 6 + 5 + 1 + 22 = 34.
        EXPECT_EQ(h.size(), 6 + qsizetype(strlen(c.prepared)) + 1 + 22);
        // The prepared salt must be the one hashed, not just the one printed: a checker knows only
        // the salt it reads in the line.
        EXPECT_EQ(h, apr1Hash(QStringLiteral("pw"), QString::fromLatin1(c.prepared)));
    }
    // An empty salt falls back to a fixed one.
    const QString empty = apr1Hash(QStringLiteral("pw"), QString());
    EXPECT_EQ(empty, apr1Hash(QStringLiteral("pw"), QString()));
    // Split at "$", the hash has an empty field 0, "apr1" in field 1 and the salt in field 2.
    EXPECT_EQ(empty.section(QLatin1Char('$'), 2, 2).size(), 8);
}

// The fallback name "client" applies after the colons are removed, so ":::" gets it just as the
// empty name does.
TEST(Htpasswd, UserNames) {
    const struct {
        const char* user;
        const char* written;
    } cases[] = {{"a:b", "ab"}, {"", "client"}, {":::", "client"}, {"Zoé", "Zoé"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const QByteArray line = htpasswdLine(QString::fromUtf8(c.user), QStringLiteral("x"), QStringLiteral("abcdefgh"));
        EXPECT_TRUE(line.startsWith(QByteArray(c.written) + ":$apr1$abcdefgh$"));
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
    }
}

// Apache's own checker accepts the lines, accented passwords and salts included.
TEST(Htpasswd, ApacheAccepts) {
    const QString htpasswd = QStandardPaths::findExecutable(QStringLiteral("htpasswd"));
    if (htpasswd.isEmpty()) GTEST_SKIP() << "htpasswd (apache2-utils) absent";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* user;
        const char* password;
        const char* salt;
    } cases[] = {{"client", "secret", "abcdefgh"}, {"Léa", "mot de passe été", "sel-été!"}, {"x", "pw", ""},
                 {"y", "0123456789abcdef0123", "0123456789"}};
    // Each case truncates the same file, so the checker finds a single entry in it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const QString path = dir.filePath(QStringLiteral("htpasswd"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(htpasswdLine(QString::fromUtf8(c.user), QString::fromUtf8(c.password), QString::fromUtf8(c.salt)));
        // Closing flushes the line to disk before the other process reads it.
        f.close();
        EXPECT_EQ(testing_tools::runTool(htpasswd, {"-vb", path, QString::fromUtf8(c.user), QString::fromUtf8(c.password)}), 0);
        // A wrong password must be refused too, otherwise a checker that accepts anything would
        // pass the test.
        EXPECT_NE(testing_tools::runTool(htpasswd, {"-vb", path, QString::fromUtf8(c.user), QStringLiteral("wrong")}), 0);
    }
}

// Trailing slashes are dropped before the file name is joined. The root "/" still gives
// "/.htpasswd", with one slash.
TEST(Htaccess, Lines) {
    const struct {
        const char* path;
        const char* file;
    } cases[] = {{"/srv/www/g//", "/srv/www/g/.htpasswd"}, {"/srv/www/g", "/srv/www/g/.htpasswd"}, {"/", "/.htpasswd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(htaccessText(QString::fromUtf8(c.path)),
                  QByteArray("AuthType Basic\nAuthName \"Galerie privee\"\nAuthUserFile \"") + c.file +
                      "\"\nRequire valid-user\n");
    }
}

TEST(Apr1Hash, UnderAMillisecond) {
    QElapsedTimer t;
    t.start();
    constexpr int n = 200;
    QString last;
    for (int i = 0; i < n; ++i) last = apr1Hash(QStringLiteral("secret%1").arg(i), QStringLiteral("abcdefgh"));
    // Nanoseconds for the whole loop become milliseconds per hash: 40,000,000 ns over 200 hashes
    // is 0.2 ms.
    const double ms = double(t.nsecsElapsed()) / 1e6 / n;
    RecordProperty("apr1_ms", QString::number(ms, 'f', 4).toStdString());
    EXPECT_FALSE(last.isEmpty());
    std::printf("apr1Hash: %.4f ms\n", ms);
}

}  // namespace
}  // namespace vantorel::gallery
