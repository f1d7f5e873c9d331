#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include "app/startup.h"

namespace vantorel {
namespace {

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
    const QStringList rien = demarrage::ajouterDossiersGreffons(racine.filePath("bin"));
    EXPECT_TRUE(rien.isEmpty());
    ASSERT_TRUE(QDir(racine.path()).mkpath("lib/ardelune-studio/plugins/imageformats"));
    const QStringList installe = demarrage::ajouterDossiersGreffons(racine.filePath("bin"));
    ASSERT_EQ(installe.size(), 1);
    EXPECT_EQ(installe[0], QFileInfo(racine.filePath("lib/ardelune-studio/plugins")).canonicalFilePath());
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(installe[0]));
}

TEST(StartupGreffons, TheProgramsFolderOffersAvif) {
    greffonsApplication();
    // The build tree, as the program finds it next to itself.
    const QString dossierProgramme = QFileInfo(QStringLiteral(ARL_APP_BINARY)).absolutePath();
    const QStringList ajoutes = demarrage::ajouterDossiersGreffons(dossierProgramme);
    ASSERT_EQ(ajoutes.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(ajoutes[0] + "/imageformats/libavifbridge.so"));
    EXPECT_TRUE(QImageWriter::supportedImageFormats().contains("avif"));
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("avif"));
}

}  // namespace
}  // namespace vantorel
