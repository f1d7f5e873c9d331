/*
 * Checks which plug-in folders start-up adds to Qt's library paths, and that the AVIF and HEIF
 * libraries are loaded only once a picture needs them. The folder tests compare the list returned
 * by ajouterDossiersGreffons with the disk and with Qt's own lists. The loading tests look at the
 * libraries mapped into the test process before and after a picture is written or read. Library
 * paths and loaded libraries belong to the whole process, so what one test adds can still be there
 * for the next.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "engine/decode/heif_image.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

// Qt allows one application object per process, so an existing one is reused. QCoreApplication
// keeps a reference to argc and uses argv for its whole life, hence the statics.
void greffonsApplication() {
    static int argc = 1;
    static char nom[] = "ardelune-studio";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

TEST(StartupGreffons, BuildAndInstalledFolders) {
    greffonsApplication();
    QTemporaryDir racine;
    // An installed tree: bin/ and lib/ardelune-studio/plugins/imageformats.
    ASSERT_TRUE(QDir(racine.path()).mkpath("bin"));
    // With bin/ alone there is no plug-in folder to add; the same call finds one after the next
    // mkpath.
    const QStringList rien = demarrage::ajouterDossiersGreffons(racine.filePath("bin"));
    EXPECT_TRUE(rien.isEmpty());
    ASSERT_TRUE(QDir(racine.path()).mkpath("lib/ardelune-studio/plugins/imageformats"));
    const QStringList installe = demarrage::ajouterDossiersGreffons(racine.filePath("bin"));
    ASSERT_EQ(installe.size(), 1);
    // The canonical path is expected, which matters when the temporary folder is reached through a
    // symbolic link.
    EXPECT_EQ(installe[0], QFileInfo(racine.filePath("lib/ardelune-studio/plugins")).canonicalFilePath());
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(installe[0]));
}

TEST(StartupGreffons, TheProgramsFolderOffersAvif) {
    greffonsApplication();
    // The build tree, as the program finds it next to itself.
    const QString dossierProgramme = QFileInfo(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY)).absolutePath();
    const QStringList ajoutes = demarrage::ajouterDossiersGreffons(dossierProgramme);
    ASSERT_EQ(ajoutes.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ajoutes[0] + "/imageformats/libavifbridge.so"));
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("avif"));
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("avif"));
}

// Searches the text of Linux's list of this process's mappings, where a loaded library appears
// with its file path. The match is a plain substring: "libavif.so" doesn't match libavifbridge.so,
// because the dot must follow "libavif" at once.
bool greffonsBibliothequeChargee(const char* nom) {
    std::ifstream cartes("/proc/self/maps");
    std::stringstream texte;
    texte << cartes.rdbuf();
    return texte.str().find(nom) != std::string::npos;
}

// Qt loads every image plug-in to probe the first PNG it writes; the AVIF
// plug-in comes without libavif, which its first AVIF file brings.
TEST(StartupGreffons, LibavifArrivesWithTheFirstAvifFile) {
    greffonsApplication();
    demarrage::ajouterDossiersGreffons(
        QFileInfo(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY)).absolutePath());
    const bool dejaLa = greffonsBibliothequeChargee("libavif.so");  // an earlier test of a whole run
    QTemporaryDir dossier;
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(30, 160, 90));
    ASSERT_TRUE(image.save(dossier.filePath("a.png"), "PNG"));
    EXPECT_TRUE(greffonsBibliothequeChargee("libavifbridge.so"));
    // Absence can be checked only if libavif wasn't already mapped when the test began.
    if (!dejaLa) EXPECT_FALSE(greffonsBibliothequeChargee("libavif.so"));

    ASSERT_TRUE(image.save(dossier.filePath("a.avif"), "avif", 90));
    EXPECT_TRUE(greffonsBibliothequeChargee("libavif.so"));
    QImageReader lecteur(dossier.filePath("a.avif"));
    EXPECT_EQ(lecteur.size(), QSize(48, 32));
    const QImage relue = lecteur.read();
    ASSERT_FALSE(relue.isNull()) << lecteur.errorString().toStdString();
    const QColor centre = relue.pixelColor(24, 16);
    // The AVIF is written at quality 90, so the centre pixel may drift: red passes from 24 to 36.
    EXPECT_NEAR(centre.red(), 30, 6);
    EXPECT_NEAR(centre.green(), 160, 6);
    EXPECT_NEAR(centre.blue(), 90, 6);
}

// The program links no libheif: the library and its codecs come with the
// first HEIF picture read.
TEST(StartupGreffons, LibheifArrivesWithTheFirstHeifPicture) {
    // Holds only if nothing earlier in the process has loaded these libraries; unlike the AVIF
    // test, there is no exception for a whole run.
    EXPECT_FALSE(greffonsBibliothequeChargee("libheif.so"));
    EXPECT_FALSE(greffonsBibliothequeChargee("libx265.so"));
    std::ifstream fichier(ARL_TESTDATA_DIR "/jpeg/Apple_iPhone_XR_IMG_3578.HEIC", std::ios::binary);
    const std::string octets((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(octets.empty());
    // Points into octets, which must stay alive and unchanged until the picture is read.
    const auto* donnees = reinterpret_cast<const uint8_t*>(octets.data());
    ASSERT_TRUE(estImageHeif(donnees, octets.size()));
    std::string erreur;
    const std::optional<ImageLue> image = lireImageHeif(donnees, octets.size(), &erreur);
    ASSERT_TRUE(image.has_value()) << erreur;
    EXPECT_GT(image->width, 0);
    EXPECT_GT(image->height, 0);
    EXPECT_TRUE(greffonsBibliothequeChargee("libheif.so"));
}

}  // namespace
}  // namespace vantorel
