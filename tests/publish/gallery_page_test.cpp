// The generated gallery in a real browser: Debian's Chromium, driven by
// playwright-core, on the site served from loopback by python3's http.server.
// Hearts, quotas, the viewer, the recap and the selection file, read back
// with parseSelection. Set ARL_GALLERY_SHOTS to a folder to keep screenshots.

#include "publish/gallery_site.h"
#include "publish/selection_file.h"

#include "tests/publish/gallery_page_script.h"
#include "tests/publish/gui_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vantorel::gallery {
namespace {

QString playwrightCoreDir() {
    const QString set = qEnvironmentVariable("ARL_PLAYWRIGHT_CORE");
    if (!set.isEmpty()) return set;
    QString deps = qEnvironmentVariable("ARL_DEPS_DIR");
    if (deps.isEmpty()) {
        const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
        deps = cache + QStringLiteral("/ardelune-deps");
    }
    return deps + QStringLiteral("/playwright-core-1.66.1/package");
}

// A driver script, written into `dir`; its path.
QString pageScript(const QString& dir, const char* script = kGalleryPageScript) {
    const QString path = dir + QStringLiteral("/gallery_page.mjs");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(kGalleryScriptStart);
    f.write(script);
    return path;
}

bool writeSite(const QString& dir, const GeneratedSite& site, const QList<GalleryPhoto>& photos) {
    for (const SiteFile& f : site.files) {
        const QString path = dir + QLatin1Char('/') + f.path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.data) != f.data.size()) return false;
    }
    QDir().mkpath(dir + QStringLiteral("/thumbs"));
    QDir().mkpath(dir + QStringLiteral("/large"));
    for (int i = 0; i < photos.size(); ++i) {
        QImage img(480, 320, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((i * 47) % 360, 120, 190));
        if (!img.save(dir + QStringLiteral("/thumbs/") + photos[i].thumbName, "JPEG") ||
            !img.save(dir + QStringLiteral("/large/") + photos[i].largeName, "JPEG"))
            return false;
    }
    return true;
}

class GalleryInChromium : public testing::Test {
protected:
    void SetUp() override {
        testing_tools::guiApplication();
        chromium_ = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        node_ = QStandardPaths::findExecutable(QStringLiteral("node"));
        python_ = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (chromium_.isEmpty() || node_.isEmpty() || python_.isEmpty()) GTEST_SKIP() << "chromium, node or python3 absent";
        if (!QFileInfo::exists(playwrightCoreDir() + QStringLiteral("/index.js")))
            GTEST_SKIP() << "playwright-core absent: " << playwrightCoreDir().toStdString();
    }
    void TearDown() override {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished();
        }
    }

    // Serves `dir` on a loopback port; the URL, empty on failure.
    QString serve(const QString& dir) {
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(python_, {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir});
        if (!server_.waitForStarted()) return {};
        QByteArray seen;
        const QRegularExpression port(QStringLiteral("port (\\d+)"));
        while (server_.waitForReadyRead(20000)) {
            seen += server_.readAll();
            const QRegularExpressionMatch m = port.match(QString::fromUtf8(seen));
            if (m.hasMatch()) return QStringLiteral("http://127.0.0.1:%1/index.html").arg(m.captured(1));
        }
        return {};
    }

    QString chromium_, node_, python_;
    QProcess server_;
};

TEST_F(GalleryInChromium, SelectionRoundTrip) {
    QTemporaryDir site, out;
    ASSERT_TRUE(site.isValid() && out.isValid());
    QList<GalleryPhoto> photos;
    for (int i = 0; i < 8; ++i) {
        GalleryPhoto p;
        p.largeName = p.thumbName = p.originalName = QStringLiteral("IMG_%1.jpg").arg(100 + i);
        p.width = 480, p.height = 320;
        p.photoId = i == 5 ? 0 : 40 + i;
        p.proofNumber = i + 1;
        photos << p;
    }
    // A caption that would put the HTML parser in its double-escaped script
    // state if the data element kept its "<".
    photos[0].caption = QStringLiteral("a<!--<script>b");
    photos[2].caption = QStringLiteral("c</script><p>d");
    GalleryConfig config;
    config.title = QStringLiteral("Mariage Léa & Noé");
    config.studioName = QStringLiteral("Atelier Lumière");
    config.subtitle = QStringLiteral("Juin 2026");
    config.showCaptions = true;
    config.downloadMode = 1;
    config.selectionLists = {{QStringLiteral("Album"), 2}, {QStringLiteral("Tirages"), 0}};
    config.badgeLabel = QStringLiteral("Ardelune Studio");
    config.badgeUrl = QStringLiteral("https://example.org/");
    const GeneratedSite generated = generate(config, photos, {}, {});
    ASSERT_TRUE(generated.error.isEmpty());
    ASSERT_TRUE(writeSite(site.path(), generated, photos));
    const QString url = serve(site.path());
    ASSERT_FALSE(url.isEmpty()) << "http.server did not start";

    const QString shots = qEnvironmentVariable("ARL_GALLERY_SHOTS");
    const QString outDir = out.path();
    QProcess driver;
    driver.start(node_, {pageScript(outDir), playwrightCoreDir(), chromium_, url, QStringLiteral("mariage-lea-noe"), outDir});
    ASSERT_TRUE(driver.waitForStarted());
    ASSERT_TRUE(driver.waitForFinished(180000));
    const QByteArray stdoutText = driver.readAllStandardOutput();
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(stdoutText).object();
    ASSERT_FALSE(seen.isEmpty()) << stdoutText.toStdString();
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        for (const char* png : {"grille.png", "recapitulatif.png"}) {
            QFile::remove(shots + QLatin1Char('/') + QLatin1String(png));
            QFile::copy(outDir + QLatin1Char('/') + QLatin1String(png), shots + QLatin1Char('/') + QLatin1String(png));
        }
    }

    EXPECT_TRUE(seen.value("errors").toArray().isEmpty()) << stdoutText.toStdString();
    EXPECT_EQ(seen.value("tiles").toInt(), 8);  // the tile after the tricky caption is there
    EXPECT_EQ(seen.value("tileKeys").toArray()[1].toString(), QStringLiteral("IMG_101.jpg"));
    EXPECT_EQ(seen.value("count").toString(), QStringLiteral("8 photos"));
    EXPECT_TRUE(seen.value("barHiddenAtStart").toBool());

    const QJsonObject stored = seen.value("stored").toObject();
    EXPECT_EQ(stored.value("v").toInt(), 1);
    EXPECT_EQ(stored.value("sel").toObject(),
              (QJsonObject{{"IMG_100.jpg", QJsonArray{0}}, {"IMG_101.jpg", QJsonArray{0}}, {"IMG_102.jpg", QJsonArray{0}}}));
    EXPECT_EQ(seen.value("selcount").toString(), QStringLiteral("3 photos sélectionnées"));
    const QJsonArray chips = seen.value("chips").toArray();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].toObject().value("text").toString(), QStringLiteral("Album 3 / 2"));
    EXPECT_TRUE(chips[0].toObject().value("cls").toString().contains(QStringLiteral("over")));  // quota overrun
    EXPECT_TRUE(chips[0].toObject().value("cls").toString().contains(QStringLiteral("active")));
    EXPECT_EQ(chips[1].toObject().value("text").toString(), QStringLiteral("Tirages 0"));

    EXPECT_EQ(seen.value("boxImg").toString(), QStringLiteral("large/IMG_103.jpg"));
    EXPECT_EQ(seen.value("boxCount").toString(), QStringLiteral("Épreuve 4  ·  4 / 8"));
    EXPECT_EQ(seen.value("boxCountPrev").toString(), QStringLiteral("Épreuve 3  ·  3 / 8"));
    EXPECT_TRUE(seen.value("boxOpenAfterFirstEscape").toBool());
    const QJsonObject after = seen.value("stateAfterViewer").toObject();
    EXPECT_EQ(after.value("rej").toObject(), (QJsonObject{{"IMG_103.jpg", 1}}));
    EXPECT_EQ(after.value("notes").toObject(), (QJsonObject{{"IMG_102.jpg", "Plus clair, merci"}}));
    EXPECT_EQ(after.value("sel").toObject().value("IMG_100.jpg").toArray(), (QJsonArray{0, 1}));
    EXPECT_EQ(seen.value("hideRej").toString(), QStringLiteral("Masquer les écartées (1)"));

    EXPECT_EQ(seen.value("recap").toArray(),
              (QJsonArray{"Album3 / 2", "Tirages1 photo", "1 commentaire sera joint à votre sélection.",
                          QStringLiteral("1 photo écartée : ce choix reste sur cet appareil, il n’est pas transmis."),
                          "Album compte 3 photos pour 2 demandées."}));
    EXPECT_EQ(seen.value("actions").toArray(),
              (QJsonArray{"Enregistrer le fichier de sélection", "Copier la liste", "Fermer"}));
    EXPECT_EQ(seen.value("toast").toString(), QStringLiteral("Fichier enregistré"));
    EXPECT_EQ(seen.value("favAfterReload").toInt(), 3);

    // The file: its name, keys in order, one-space indentation, read back.
    ASSERT_EQ(seen.value("downloadName").toString(), QStringLiteral("selection-mariage-lea-noe.json"));
    QFile file(outDir + QStringLiteral("/selection-mariage-lea-noe.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], " \"arl\": \"selection\",");
    EXPECT_EQ(lines[2], " \"v\": 1,");
    EXPECT_EQ(lines[3], " \"slug\": \"mariage-lea-noe\",");
    EXPECT_EQ(lines[4], QStringLiteral(" \"title\": \"Mariage Léa & Noé\",").toUtf8());
    EXPECT_EQ(lines[5], QStringLiteral(" \"client\": \"Léa Martin\",").toUtf8());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ \"date\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\",$"))
                    .match(QString::fromUtf8(lines[6]))
                    .hasMatch())
        << lines[6].toStdString();
    EXPECT_EQ(lines[7], " \"lists\": [");
    EXPECT_EQ(lines[8], "  {");

    const ImportedSelection s = parseSelection(text);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.slug, QStringLiteral("mariage-lea-noe"));
    EXPECT_EQ(s.client, QStringLiteral("Léa Martin"));
    ASSERT_EQ(s.lists.size(), 2);
    EXPECT_EQ(s.lists[0].name, QStringLiteral("Album"));
    EXPECT_EQ(s.lists[0].quota, 2);
    ASSERT_EQ(s.lists[0].photos.size(), 3);
    EXPECT_EQ(s.lists[0].photos[0].id, 40);
    EXPECT_EQ(s.lists[0].photos[0].proofNumber, 1);
    EXPECT_EQ(s.lists[0].photos[0].file, QStringLiteral("IMG_100.jpg"));
    EXPECT_EQ(s.lists[0].photos[2].comment, QStringLiteral("Plus clair, merci"));
    EXPECT_EQ(s.lists[1].name, QStringLiteral("Tirages"));
    ASSERT_EQ(s.lists[1].photos.size(), 1);
    EXPECT_EQ(s.withoutId, 0);
}

TEST_F(GalleryInChromium, PreviousVersionFavouritesAndOneList) {
    QTemporaryDir site, out;
    ASSERT_TRUE(site.isValid() && out.isValid());
    QList<GalleryPhoto> photos;
    for (int i = 0; i < 3; ++i) {
        GalleryPhoto p;
        p.largeName = p.thumbName = QStringLiteral("IMG_%1.jpg").arg(100 + i);
        p.width = 480, p.height = 320, p.photoId = 10 + i;
        photos << p;
    }
    GalleryConfig config;
    config.title = QStringLiteral("Portraits");
    config.allowReject = false;
    config.selectionLists = {{QStringLiteral("  "), 5}};
    const GeneratedSite generated = generate(config, photos, {}, {});
    ASSERT_TRUE(writeSite(site.path(), generated, photos));
    const QString url = serve(site.path());
    ASSERT_FALSE(url.isEmpty());
    QProcess driver;
    driver.start(node_, {pageScript(out.path(), kGalleryLegacyScript), playwrightCoreDir(), chromium_, url,
                         QStringLiteral("portraits")});
    ASSERT_TRUE(driver.waitForStarted());
    ASSERT_TRUE(driver.waitForFinished(180000));
    const QByteArray text = driver.readAllStandardOutput();
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(text).object();
    EXPECT_TRUE(seen.value("errors").toArray().isEmpty()) << text.toStdString();
    EXPECT_EQ(seen.value("favKey").toString(), QStringLiteral("IMG_101.jpg"));
    EXPECT_TRUE(seen.value("newKeyBeforeChange").isNull());  // nothing written before a change
    EXPECT_TRUE(seen.value("chipsHidden").toBool());
    EXPECT_EQ(seen.value("heartLabel").toString(), QStringLiteral("Ajouter à Ma sélection"));
    EXPECT_EQ(seen.value("storedAfterChange").toObject().value("sel").toObject(),
              (QJsonObject{{"IMG_100.jpg", QJsonArray{0}}, {"IMG_101.jpg", QJsonArray{0}}}));
    EXPECT_EQ(seen.value("hasHideRej").toInt(), 0);
    EXPECT_EQ(seen.value("hasSend").toInt(), 0);
    EXPECT_EQ(seen.value("recap").toArray(), (QJsonArray{QStringLiteral("Ma sélection2 photos")}));
    EXPECT_EQ(seen.value("actions").toArray(),
              (QJsonArray{QStringLiteral("Enregistrer le fichier de sélection*"), "Copier la liste", "Fermer"}));
    const QJsonObject cleared = seen.value("storedAfterClear").toObject();
    EXPECT_EQ(cleared.value("sel").toObject(), QJsonObject());
    EXPECT_EQ(cleared.value("who").toString(), QStringLiteral("Noé"));  // the name stays
    EXPECT_EQ(cleared.value("v").toInt(), 1);
}

}  // namespace
}  // namespace vantorel::gallery
