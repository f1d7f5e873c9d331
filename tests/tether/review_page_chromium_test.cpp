#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/tether/tether_support.h"
#include "tether/review_server.h"

using namespace vantorel::tether;

namespace {

// The page as a headless Chromium draws it once its script has run: the
// captions inserted as text, newest first.
TEST(ReviewPageChromium, CaptionsAreTextAndNewestFirst) {
    arl_tether::application();
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium absent";
    ReviewServer::setDefaultBindAddress(QHostAddress(QHostAddress::LocalHost));
    ReviewServer s;
    s.addCapture(11, QByteArray(), QStringLiteral("premiere.jpg"), false);
    s.addCapture(12, QByteArray(), QStringLiteral("a<b>c"), true);
    QSignalSpy demarre(&s, &ReviewServer::started);
    s.start(0);
    ASSERT_TRUE(arl_tether::auMoins(demarre, 1, 5000));
    QTemporaryDir profil;
    QProcess p;
    p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--user-data-dir=") + profil.path(), QStringLiteral("--virtual-time-budget=3000"),
                       QStringLiteral("--dump-dom"), s.urlForHost(QStringLiteral("127.0.0.1"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray dom = p.readAllStandardOutput();
    const qsizetype recente = dom.indexOf("<span class=\"cap\">a&lt;b&gt;c</span>");
    const qsizetype ancienne = dom.indexOf("<span class=\"cap\">premiere.jpg</span>");
    ASSERT_GE(recente, 0) << dom.constData();
    ASSERT_GE(ancienne, 0);
    EXPECT_LT(recente, ancienne);
    EXPECT_FALSE(dom.contains("<b>c"));
    EXPECT_TRUE(dom.contains("class=\"heart on\""));
    EXPECT_TRUE(dom.contains("/thumb/12.jpg?t=" + s.sessionToken().toLatin1()));
    EXPECT_FALSE(dom.contains("En attente des premieres captures..."));
}

}  // namespace
