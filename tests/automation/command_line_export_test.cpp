// The command-line export: how its arguments are read, the order of its
// refusals and their exit codes, and what it reports of the export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "automation/command_line_export.h"
#include "catalog/photo_record.h"
#include "export/export_photo.h"
#include "engine/model/develop_json.h"
#include "tests/automation/automation_test_support.h"

namespace vantorel::controle {
namespace {

using namespace testautomation;

TEST(ExportLigneCommande, ArgumentsAndRefusals) {
    applicationAutomation();
    QSettings().remove("export/recipes");
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhoto(photo);
    const QString usage = aideExportLigneCommande();
    EXPECT_EQ(usage, "Usage : ardelune export <photo> [--preset <nom|fichier.json>] [--recette <nom|fichier.json>] "
                     "--sortie <dossier> [--ecraser]\n");
    const QString sortie = dossier.filePath("sortie");
    // A preset or recipe file that is a FIFO, a link to a device or past its
    // bound: refused at once, with the reason.
    const QString tube = dossier.filePath("tube.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    const QString zero = dossier.filePath("zero.json");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString geant = dossier.filePath("geant.json");
    {
        QFile f(geant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(33) << 20));  // sparse
    }
    const struct {
        QStringList arguments;
        int code;
        QString message;
    } cas[] = {
        {{}, 2, usage},
        {{photo}, 2, usage},
        {{"--sortie", sortie}, 2, usage},
        {{photo, "--sortie"}, 2, "--sortie attend une valeur.\n" + usage},
        {{photo, "--preset"}, 2, "--preset attend une valeur.\n" + usage},
        {{photo, "--sortie", sortie, "--verbeux"}, 2, "Option inconnue : --verbeux\n" + usage},
        {{photo, photo + "2", "--sortie", sortie}, 2, "Une seule photo par commande : " + photo + "2 est en trop.\n"},
        // A single dash makes a photo; a missing photo comes before an unknown preset...
        {{"-x", "--sortie", sortie, "--preset", "Inconnu"}, 2, "Photo introuvable : -x\n"},
        {{dossier.path(), "--sortie", sortie}, 2, "Photo introuvable : " + dossier.path() + "\n"},
        // ... and an unknown preset before an unknown recipe.
        {{photo, "--sortie", sortie, "--preset", "Inconnu", "--recette", "Inconnue"},
         2,
         "Preset introuvable : « Inconnu » n'est pas dans le magasin (" + dossier.filePath("magasin") + ").\n"},
        {{photo, "--sortie", sortie, "--recette", "Inconnue"},
         2,
         "Recette introuvable : « Inconnue ». Recettes connues : « JPEG pleine résolution », « JPEG 2048 px (web) », "
         "« TIFF 16 bits (archive) ».\n"},
        {{photo, "--sortie", sortie, "--preset", tube}, 2, "Preset illisible\u00a0: " + tube + " (pas un fichier ordinaire)\n"},
        {{photo, "--sortie", sortie, "--preset", zero}, 2, "Preset illisible\u00a0: " + zero + " (pas un fichier ordinaire)\n"},
        {{photo, "--sortie", sortie, "--preset", geant}, 2, "Preset illisible\u00a0: " + geant + " (fichier trop grand)\n"},
        {{photo, "--sortie", sortie, "--recette", tube}, 2, "Recette illisible : " + tube + " (pas un fichier ordinaire)\n"},
        {{photo, "--sortie", sortie, "--recette", zero}, 2, "Recette illisible : " + zero + " (pas un fichier ordinaire)\n"},
        {{photo, "--sortie", sortie, "--recette", geant}, 2, "Recette illisible : " + geant + " (fichier trop grand)\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ResultatExportLigneCommande r = executerExportLigneCommande(c.arguments, dossier.filePath("magasin"));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.fichiers.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(sortie));
}

TEST(ExportLigneCommande, ExportsThroughTheChosenRecipe) {
    applicationAutomation();
    QSettings().remove("export/recipes");
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhoto(photo, 64, 48);
    const QString sortie = dossier.filePath("a/b");

    // The first default recipe, in its subfolder; created folders.
    ResultatExportLigneCommande r = executerExportLigneCommande({photo, "--sortie", sortie}, dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(r.fichiers, QStringList{sortie + "/JPEG/IMG_0042.jpg"});
    EXPECT_EQ(QImageReader(r.fichiers.value(0)).size(), QSize(64, 48));

    // Again: a new name, unless told to overwrite. A repeated option keeps its last value.
    r = executerExportLigneCommande({photo, "--sortie", dossier.filePath("x"), "--sortie", sortie}, dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(r.fichiers, QStringList{sortie + "/JPEG/IMG_0042-2.jpg"});
    r = executerExportLigneCommande({photo, "--ecraser", "--sortie", sortie}, dossier.path());
    EXPECT_EQ(r.fichiers, QStringList{sortie + "/JPEG/IMG_0042.jpg"});

    // "--ecraser" as the value of --sortie is a folder name.
    QDir::setCurrent(dossier.path());
    r = executerExportLigneCommande({photo, "--sortie", "--ecraser", "--recette", "jpeg 2048 px (web)"}, dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(r.fichiers, QStringList{dossier.filePath("--ecraser/Web/IMG_0042-web.jpg")});

    // A preset file develops the photo; a recipe file chooses the format.
    const QString preset = dossier.filePath("clair.json");
    engine::DevelopParams clair;
    clair.exposure = 0.3;
    ecrireTexte(preset, "{\"params\":" + QByteArray::fromStdString(engine::toJson(clair)) + "}");
    const QString recette = dossier.filePath("png.json");
    ecrireTexte(recette, R"([{"name":"png","subfolder":"","enabled":true,"settings":{"format":2,"metadata":0}}])");
    r = executerExportLigneCommande({photo, "--preset", preset, "--recette", recette, "--sortie", sortie}, dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(r.fichiers, QStringList{sortie + "/IMG_0042.png"});
}

// A mosaic DNG copies the sensor: it warns that develop settings were not
// applied only when a preset asked for some.
TEST(ExportLigneCommande, AMosaicDngWarnsOnlyOfSettingsAskedFor) {
    applicationAutomation();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    QTemporaryDir dossier;
    const QString recette = dossier.filePath("mosaique.json");
    ecrireTexte(recette, R"([{"name":"brut","subfolder":"","enabled":true,"settings":{"format":6}}])");
    const QString preset = dossier.filePath("clair.json");
    engine::DevelopParams clair;
    clair.exposure = 0.3;
    ecrireTexte(preset, "{\"params\":" + QByteArray::fromStdString(engine::toJson(clair)) + "}");
    const QString avertissement = QStringLiteral("réglages de développement non appliqués");

    ResultatExportLigneCommande r =
        executerExportLigneCommande({raw, "--recette", recette, "--sortie", dossier.filePath("a")}, dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_EQ(r.fichiers, QStringList{dossier.filePath("a/colorchart.dng")});
    EXPECT_FALSE(r.message.contains(avertissement)) << r.message.toStdString();

    r = executerExportLigneCommande({raw, "--preset", preset, "--recette", recette, "--sortie", dossier.filePath("b")},
                                    dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(avertissement)) << r.message.toStdString();
}

TEST(ExportLigneCommande, FailedExportsAreCodeOne) {
    applicationAutomation();
    QSettings().remove("export/recipes");
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrireTexte(photo, "pas une photo");
    ResultatExportLigneCommande r = executerExportLigneCommande({photo, "--sortie", dossier.filePath("s")}, dossier.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.fichiers.isEmpty());
    EXPECT_TRUE(r.message.startsWith("Export refusé\u00a0: Décodage impossible : ")) << r.message.toStdString();
    EXPECT_TRUE(r.message.endsWith('\n'));

    ecrireTexte(dossier.filePath("fichier"), "x");
    r = executerExportLigneCommande({photo, "--sortie", dossier.filePath("fichier/s")}, dossier.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.message, "Dossier de sortie impossible à créer\u00a0: " + dossier.filePath("fichier/s") + "\n");
}

// A file outside the catalogue exports as an unedited catalogue photo does.
TEST(ExportLigneCommande, ABareRawExportsAsTheUneditedPhotoOfTheCatalogue) {
    applicationAutomation();
    QSettings().remove("export/recipes");
    const QString brut = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(brut)) GTEST_SKIP() << "test files missing";
    QTemporaryDir dossier;
    const QString recette = dossier.filePath("png.json");
    ecrireTexte(recette, R"([{"name":"png","subfolder":"","enabled":true,"settings":{"format":2,"metadata":0}}])");
    const ResultatExportLigneCommande r =
        executerExportLigneCommande({brut, "--recette", recette, "--sortie", dossier.filePath("cli")}, dossier.path());
    ASSERT_EQ(r.code, 0) << r.message.toStdString();

    PhotoRecord photo;
    photo.file_path = brut.toStdString();
    photo.file_name = std::string("colorchart.dng");
    photo.develop_params = std::string("{}");
    exporter::ExportSettings s;
    s.format = exporter::ExportSettings::Png;
    s.metadata = 0;
    s.destinationDir = dossier.filePath("catalogue");
    QDir().mkpath(s.destinationDir);
    const exporter::ExportResult e = exporter::exportPhoto(photo, s, nullptr, nullptr);
    ASSERT_TRUE(e.ok) << e.error.toStdString();

    const QImage a = QImage(r.fichiers.value(0)).convertToFormat(QImage::Format_RGB888);
    const QImage b = QImage(e.outputPath).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(a.size(), b.size());
    int ecart = 0;
    for (int y = 0; y < a.height(); y += 7)
        for (int x = 0; x < a.width() * 3; ++x)
            ecart = std::max(ecart, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    EXPECT_LE(ecart, 1);
}

}  // namespace
}  // namespace vantorel::controle
