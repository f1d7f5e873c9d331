// FFmpeg comes with the video module, opened when a video is first written:
// the program's other roads never load it, a video still writes through it,
// and a module that is missing or foreign is refused with its reason.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QtGlobal>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/video_module.h"
#include "export/video_writer.h"
#include "tests/app/bench_support.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

bool moduleVideoFfmpegCharge() {
    std::ifstream cartes("/proc/self/maps");
    std::stringstream texte;
    texte << cartes.rdbuf();
    return texte.str().find("libavcodec.so") != std::string::npos;
}

TEST(VideoModule, FfmpegArrivesWithTheFirstVideoWritten) {
    // Each test runs in a process of its own under ctest; in a whole run an
    // earlier video test may have opened the module already.
    if (!video::detail::moduleVideoCharge()) EXPECT_FALSE(moduleVideoFfmpegCharge());

    testdecode::TempFolder dossier;
    const QString chemin = QString::fromStdString((dossier.path() / "film.mp4").string());
    video::EcrivainVideo e;
    QString erreur;
    ASSERT_TRUE(e.ouvrir(chemin, 64, 48, 10, &erreur)) << erreur.toStdString();
    for (int n = 0; n < 12; ++n) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(n * 30, 200, 200));
        ASSERT_TRUE(e.ecrireImage(image, &erreur)) << erreur.toStdString();
    }
    ASSERT_TRUE(e.finaliser(&erreur)) << erreur.toStdString();
    EXPECT_TRUE(video::detail::moduleVideoCharge());
    EXPECT_TRUE(moduleVideoFfmpegCharge());

    const video::InfosVideo infos = video::lireInfosVideo(chemin);
    ASSERT_TRUE(infos.ok) << infos.erreur.toStdString();
    EXPECT_EQ(infos.largeur, 64);
    EXPECT_EQ(infos.hauteur, 48);
    EXPECT_EQ(infos.nombreImages, 12);
    EXPECT_FALSE(infos.audio);
}

TEST(VideoModule, MissingOrForeignModulesAreRefusedWithTheirReason) {
    testdecode::TempFolder dossier;
    const std::filesystem::path texte = dossier.path() / "libarlvideo.so";
    std::ofstream(texte) << "pas une bibliotheque\n";
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&qVersion), &info), 0);
    const struct {
        QString chemin;
        const char* raison;
    } cas[] = {
        {QString::fromStdString((dossier.path() / "absent" / "libarlvideo.so").string()), "introuvable ou illisible"},
        {QString::fromStdString(texte.string()), "introuvable ou illisible"},
        {QFile::decodeName(info.dli_fname), "d'une autre version"},  // a library without the entry point
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.chemin.toStdString());
        QString raison;
        EXPECT_EQ(video::detail::chargerModuleVideo(c.chemin, &raison), nullptr);
        EXPECT_TRUE(raison.startsWith(QStringLiteral("Écriture et lecture vidéo indisponibles"))) << raison.toStdString();
        EXPECT_TRUE(raison.contains(QString::fromUtf8(c.raison))) << raison.toStdString();
        EXPECT_TRUE(raison.contains(c.chemin)) << raison.toStdString();
    }
}

TEST(VideoModule, TheProgramsExportLoadsNoFfmpeg) {
    testdecode::TempFolder racine;
    const testbanc::Dossiers d{racine.path() / "home", racine.path() / "tmp", racine.path() / "travail"};
    for (const auto& p : {d.home, d.tmp, d.cwd}) std::filesystem::create_directories(p);
    const QString photo = QString::fromStdString((racine.path() / "IMG_0001.jpg").string());
    QImage im(40, 30, QImage::Format_RGB888);
    im.fill(QColor(90, 140, 200));
    ASSERT_TRUE(im.save(photo, "JPEG", 90));
    const testbanc::Execution r = testbanc::lancer(
        {"export", photo, "--sortie", QString::fromStdString((racine.path() / "sortie").string())}, d,
        {QStringLiteral("LD_DEBUG=files")});
    ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    EXPECT_NE(r.err.find("libQt6Gui.so"), std::string::npos);  // LD_DEBUG did list what was loaded
    for (const char* ffmpeg : {"libavcodec.so", "libavformat.so", "libswscale.so", "libarlvideo.so"})
        EXPECT_EQ(r.err.find(ffmpeg), std::string::npos) << ffmpeg;
}

}  // namespace
}  // namespace vantorel
