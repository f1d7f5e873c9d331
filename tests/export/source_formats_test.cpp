// Every real camera file of the test material exported at full size: camera
// RAWs whatever their extension, JPEG and HEIC pictures; the RAWs LibRaw
// cannot read refused with a message and nothing written.
#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <filesystem>
#include <map>

#include "export/export_photo.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter {
namespace {

using namespace testexport;
namespace fs = std::filesystem;

fs::path sourcesTestdata() { return fs::path(ARL_TESTDATA_DIR); }

// The display size of each file: LibRaw's output size for the RAWs (the
// Kodak DC120's pixels are not square), or the frame of the camera's own
// pictures where an unedited RAW's camera rendering keeps to it (the D30 and
// the two PowerShots); the picture's own for the others.
QSize tailleAttendue(const fs::path& chemin) {
    static const std::map<std::string, QSize> raws = {
        {"colorchart.dng", {1734, 1156}},
        {"Canon_EOS_D30.CRW", {2160, 1440}},
        {"Canon_PowerShot_G2_CRW_0305.CRW", {2272, 1704}},
        {"Canon_PowerShot_S40_CRW_0113.CRW", {2272, 1704}},
        {"Kodak_DC120_P003908.KDC", {1301, 976}},
        {"Kodak_DC120_P003913.KDC", {1301, 976}},
        {"Kodak_DC50_DC0008L.KDC", {768, 512}},
        {"Apple_iPhone_XR_IMG_3578.HEIC", {4032, 3024}},
    };
    const auto it = raws.find(chemin.filename().string());
    if (it != raws.end()) return it->second;
    QImageReader lecteur(QString::fromStdString(chemin.string()));
    lecteur.setAutoTransform(true);
    const QSize brute = lecteur.size();
    const bool tourne = lecteur.transformation() & QImageIOHandler::TransformationRotate90;
    return tourne ? brute.transposed() : brute;
}

std::vector<fs::path> fichiersDeTest(const char* sous) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(sourcesTestdata() / sous))
        if (e.is_regular_file() && e.path().extension() != ".md") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ExportSourceFormats, EveryCameraFileExportsAtItsFullSize) {
    if (!fs::is_directory(sourcesTestdata() / "raw")) GTEST_SKIP() << "test material absent";
    applicationGraphique();
    std::vector<fs::path> fichiers = fichiersDeTest("raw");
    const std::vector<fs::path> jpeg = fichiersDeTest("jpeg");
    fichiers.insert(fichiers.end(), jpeg.begin(), jpeg.end());
    ASSERT_GE(fichiers.size(), 15u);
    QTemporaryDir dossier;
    for (const fs::path& f : fichiers) {
        SCOPED_TRACE(f.filename().string());
        const QSize attendue = tailleAttendue(f);
        ASSERT_TRUE(attendue.isValid());
        ExportSettings s;
        s.destinationDir = dossier.filePath(QString::fromStdString(f.filename().string()));
        s.format = ExportSettings::Jpeg;
        const ExportResult r = exportPhoto(recordDe(QString::fromStdString(f.string())), s, nullptr, nullptr);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        // The stored frame, read from the header: the same as the decoded picture's.
        if (r.ok) EXPECT_EQ(QImageReader(r.outputPath).size(), attendue);
    }
}

TEST(ExportSourceFormats, UnreadableRawsFailWithAMessageAndWriteNothing) {
    if (!fs::is_directory(sourcesTestdata() / "raw")) GTEST_SKIP() << "test material absent";
    applicationGraphique();
    std::vector<fs::path> fichiers = fichiersDeTest("raw/truncated");
    const std::vector<fs::path> gpr = fichiersDeTest("raw/unsupported");
    fichiers.insert(fichiers.end(), gpr.begin(), gpr.end());
    ASSERT_GE(fichiers.size(), 4u);
    QTemporaryDir dossier;
    for (const fs::path& f : fichiers) {
        SCOPED_TRACE(f.filename().string());
        ExportSettings s;
        s.destinationDir = dossier.filePath(QStringLiteral("sortie"));
        const ExportResult r = exportPhoto(recordDe(QString::fromStdString(f.string())), s, nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.outputPath.isEmpty());
        EXPECT_TRUE(fichiersDe(s.destinationDir).isEmpty()) << fichiersDe(s.destinationDir).join(' ').toStdString();
    }
}

}  // namespace
}  // namespace vantorel::exporter
