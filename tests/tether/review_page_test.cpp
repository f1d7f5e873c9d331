/*
 * Checks the text of the review page and the QR code that leads to it, without a server. The page
 * is compared as bytes; the code is checked by size and pixels, then read back by zbarimg when it
 * is installed.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/tether/tether_support.h"
#include "tether/review_page.h"

using namespace vantorel::tether;

namespace {

TEST(ReviewPage, TitleIsEscapedTwiceAndTokenPlaced) {
    const QByteArray page = buildIndexPage(QStringLiteral("a<b>&\"c\""), "0123abcd");
    EXPECT_EQ(page.count("a&lt;b&gt;&amp;&quot;c&quot;"), 2);
    EXPECT_FALSE(page.contains("%TITLE%"));
    EXPECT_TRUE(page.contains("var TOKEN=\"0123abcd\";"));
    EXPECT_TRUE(page.startsWith("<!doctype html>"));
    // An empty title falls back on a default one.
    EXPECT_TRUE(buildIndexPage(QString(), "").contains("<title>Revue des captures</title>"));
    EXPECT_TRUE(page.contains("En attente des premieres captures..."));
    EXPECT_TRUE(page.contains("Ardelune Studio - revue locale, hors ligne"));
    EXPECT_EQ(pageRevueModele().count("%TITLE%"), 2);
    EXPECT_EQ(pageRevueModele().count("%TOKEN%"), 1);
}

TEST(ReviewQr, SizesAndModules) {
    arl_tether::application();
    const QString url = QStringLiteral("http://192.168.1.20:8770/?t=0123456789abcdef0123456789abcdef");
    QString erreur = QStringLiteral("avant");
    const QImage qr = renderQr(url, 6, 4, &erreur);
    EXPECT_TRUE(erreur.isEmpty());
    ASSERT_FALSE(qr.isNull());
    // The module count includes the quiet zone on both sides, so the width in pixels is this count
    // times the scale.
    const int n = qrModuleCount(url, 4);
    EXPECT_EQ(qr.width(), n * 6);
    EXPECT_EQ(qr.height(), n * 6);
    // A scale below 1 counts as 1 and a negative margin as 0.
    const QImage un = renderQr(url, 0, -3, &erreur);
    EXPECT_EQ(un.width(), qrModuleCount(url, 0));
    EXPECT_EQ(renderQr(url, -2, 0).width(), un.width());
    // Quiet zone white, finder pattern's corner black.
    EXPECT_EQ(qr.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(qr.pixel(4 * 6, 4 * 6), qRgb(0, 0, 0));
    // Module (4, 4), the first past the margin, covers pixels 24 to 29; this is its far corner.
    EXPECT_EQ(qr.pixel(4 * 6 + 5, 4 * 6 + 5), qRgb(0, 0, 0));
    EXPECT_EQ(un.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(ReviewQr, TooLongTextGivesTheError) {
    QString erreur;
    // The largest QR code holds 2,953 bytes, fewer than these 4000.
    const QImage img = renderQr(QString(4000, QLatin1Char('x')), 6, 4, &erreur);
    EXPECT_TRUE(img.isNull());
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("QR impossible a generer (texte trop long ?) : "))) << erreur.toStdString();
    // 46 is the length of the opening words, so a reason must follow them.
    EXPECT_GT(erreur.size(), 46);
    EXPECT_EQ(qrModuleCount(QString(4000, QLatin1Char('x')), 4), 0);
}

TEST(ReviewQr, ZbarReadsTheAddressBack) {
    arl_tether::application();
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg absent (zbar-tools)";
    QTemporaryDir dir;
    for (const QString& url : {QStringLiteral("http://127.0.0.1:8770/?t=0123456789abcdef0123456789abcdef"),
                               QStringLiteral("http://10.0.0.7:65535/?t=ffffffffffffffffffffffffffffffff")}) {
        const QString f = dir.filePath(QStringLiteral("qr.png"));
        ASSERT_TRUE(renderQr(url, 6, 4).save(f));
        QProcess p;
        p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), f});
        ASSERT_TRUE(p.waitForFinished(30000));
        // zbarimg ends its output with a line feed, hence trimmed().
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), url);
    }
}

}  // namespace
