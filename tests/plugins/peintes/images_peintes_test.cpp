// The painted images' plug-in as the program uses it: Qt finds it in the
// build's plugins/ folder, and an image under its suffix loads it alone.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>

#include "tests/support/chemin_construction.h"

namespace {

void application() {
    static int argc = 1;
    static char nom[] = "vt_plugins_peintes_tests";
    static char* argv[] = {nom, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QCoreApplication::addLibraryPath(vantorel::testsupport::cheminConstruitQt(ARL_PLUGINS_DIR));
}

// The image plug-ins mapped into this process, by file name.
QSet<QString> greffonsCharges() {
    QFile cartes(QStringLiteral("/proc/self/maps"));
    QSet<QString> noms;
    if (!cartes.open(QIODevice::ReadOnly)) return noms;
    for (const QByteArray& ligne : cartes.readAll().split('\n'))
        if (ligne.contains("/imageformats/")) noms.insert(QFileInfo(QString::fromUtf8(ligne.mid(ligne.lastIndexOf(' ') + 1))).fileName());
    return noms;
}

// 4 x 4, the left half opaque red, the right half blue at alpha 128. Written
// by hand: writing one with Qt would load every plug-in before the test looks.
const QByteArray kSimple(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x06\x00"
    "\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x15\x49\x44\x41\x54\x78\xda\x63\xf8\xcf\xc0\xf0\x1f\x84\x81\xa8\x01\x8c"
    "\x49\x17\x00\x00\xbb\x25\x1b\xe9\xed\x50\x8f\xf9\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    78);
bool ecrire(const QString& chemin, const QByteArray& octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

TEST(ImagesPeintes, AnIconLoadsThisPlugInAlone) {
    application();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("essai.arlpng"));
    ASSERT_TRUE(ecrire(chemin, kSimple));
    ASSERT_TRUE(greffonsCharges().isEmpty());

    // As a style sheet's image: an icon from the path.
    const QIcon icone(chemin);
    const QImage image = icone.pixmap(QSize(4, 4), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(3, 3).blue(), 255);
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 128);
    EXPECT_EQ(QImage(chemin).convertToFormat(QImage::Format_ARGB32), image);

    QImageReader lecteur(chemin);
    EXPECT_EQ(lecteur.format(), QByteArray("arlpng"));
    EXPECT_EQ(greffonsCharges(), QSet<QString>{QStringLiteral("libarlpeintes.so")});
}

TEST(ImagesPeintes, OnlyPngDataUnderItsOwnSuffix) {
    application();
    QTemporaryDir dossier;
    // Not a PNG, and a PNG whose header asks for 60000 x 60000 pixels.
    const QString faux = dossier.filePath(QStringLiteral("faux.arlpng"));
    ASSERT_TRUE(ecrire(faux, QByteArray("GIF89a not a png at all")));
    const QString enorme = dossier.filePath(QStringLiteral("enorme.arlpng"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARL_TESTDATA_DIR "/hostile/image_png_60000x60000_header.png"), enorme));
    for (const QString& chemin : {faux, enorme}) EXPECT_TRUE(QImage(chemin).isNull()) << chemin.toStdString();
    // Other PNG files keep Qt's own way.
    const QString png = dossier.filePath(QStringLiteral("simple.png"));
    ASSERT_TRUE(ecrire(png, kSimple));
    QImageReader lecteur(png);
    EXPECT_EQ(lecteur.format(), QByteArray("png"));
    EXPECT_EQ(lecteur.read().size(), QSize(4, 4));
}

}  // namespace
