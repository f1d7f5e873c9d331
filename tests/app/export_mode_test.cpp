// The program started with "export": the files on standard output, the
// messages on standard error, the exit codes, the user's own preset store.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>

#include "ui/presets/preset_panel.h"
#include "presets/preset_store.h"
#include "tests/app/bench_support.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

struct ModeExportDossiers {
    testdecode::TempFolder racine;
    testbanc::Dossiers d;
    ModeExportDossiers() {
        d = {racine.path() / "home", racine.path() / "tmp", racine.path() / "travail"};
        for (const auto& p : {d.home, d.tmp, d.cwd}) std::filesystem::create_directories(p);
    }
    QString chemin(const char* relatif) const { return QString::fromStdString((racine.path() / relatif).string()); }
};

bool ecrirePhotoModeExport(const QString& chemin) {
    QImage im(40, 30, QImage::Format_RGB888);
    im.fill(QColor(200, 120, 60));
    im.setColorSpace(QColorSpace::SRgb);
    return im.save(chemin, "JPEG", 92);
}

TEST(ModeExport, ProgramExportsOnePhotoAndSaysWhat) {
    ModeExportDossiers dossiers;
    const QString photo = dossiers.chemin("IMG_0042.jpg");
    ASSERT_TRUE(ecrirePhotoModeExport(photo));
    const QString sortie = dossiers.chemin("sortie");
    const std::string usage =
        "Usage : ardelune export <photo> [--preset <nom|fichier.json>] [--recette <nom|fichier.json>] --sortie "
        "<dossier> [--ecraser]\n";

    // Usage errors: code 2, the message at the end of standard error, nothing on standard output.
    const struct {
        QStringList args;
        std::string finErr;
    } refus[] = {
        {{"export"}, usage},
        {{"export", photo, "--sortie"}, "--sortie attend une valeur.\n" + usage},
        {{"export", "absente.jpg", "--sortie", sortie}, "Photo introuvable : absente.jpg\n"},
        {{"export", photo, "--sortie", sortie, "--preset", "Inconnu"}, "Preset introuvable : « Inconnu »"},
    };
    for (const auto& c : refus) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const testbanc::Execution r = testbanc::lancer(c.args, dossiers.d);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.finErr), std::string::npos) << r.err;
        // The user's own settings store, never the isolated one.
        EXPECT_EQ(r.err.find("reglages isoles"), std::string::npos) << r.err;
    }

    // Done: each written file on its own line.
    testbanc::Execution r = testbanc::lancer({"export", photo, "--sortie", sortie}, dossiers.d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (sortie + "/JPEG/IMG_0042.jpg\n").toStdString());
    EXPECT_EQ(QImageReader(sortie + "/JPEG/IMG_0042.jpg").size(), QSize(40, 30));

    // AVIF through the program's own image plug-in, with its profile.
    const QString avif = dossiers.chemin("avif.json");
    testbanc::ecrire(avif.toStdString(),
                     R"([{"name":"avif","subfolder":"A","enabled":true,"settings":{"format":4,"quality":70}}])");
    r = testbanc::lancer({"export", photo, "--sortie", sortie, "--recette", avif}, dossiers.d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (sortie + "/A/IMG_0042.avif\n").toStdString());
    if (const QString exiftool = QStandardPaths::findExecutable("exiftool"); !exiftool.isEmpty()) {
        QProcess p;
        p.start(exiftool,
                {"-s3", "-FileType", "-ImageSize", "-ICC_Profile:ProfileDescription", sortie + "/A/IMG_0042.avif"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                  (QStringList{"AVIF", "40x30", "sRGB"}));
    }

    // A preset of the user's store, found by name.
    const std::filesystem::path magasin =
        dossiers.d.home / ".local/share" / "Ardelune" / "Ardelune Studio" / "presets";
    presets::LightroomPreset chaud;
    chaud.name = "Chaud";
    chaud.params.renderVersion = 9;
    chaud.params.temperature = 20;
    ASSERT_TRUE(presets::PresetStore(magasin).save(chaud));
    r = testbanc::lancer({"export", photo, "--sortie", sortie, "--preset", "Chaud", "--ecraser"}, dossiers.d);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (sortie + "/JPEG/IMG_0042.jpg\n").toStdString());

    // The export fails: code 1, its reason on standard error.
    const QString cassee = dossiers.chemin("casse.jpg");
    testbanc::ecrire(cassee.toStdString(), "pas une photo");
    r = testbanc::lancer({"export", cassee, "--sortie", sortie}, dossiers.d);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Export refusé\u00a0: Décodage impossible : "), std::string::npos) << r.err;

    // "export" elsewhere than first is no mode: the parser refuses the options.
    r = testbanc::lancer({"--sortie", sortie, "export"}, dossiers.d);
    EXPECT_EQ(r.code, 1) << r.err;
}

}  // namespace
}  // namespace vantorel
