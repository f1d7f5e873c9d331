// The thumbnail loader's decode of every real camera file of the test
// material: camera RAWs whatever their extension and JPEG and HEIC pictures
// give a master of the picture itself, never of a small embedded thumbnail;
// the RAWs LibRaw cannot read give none.

#include <QImageReader>

#include <filesystem>
#include <map>

#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;
namespace fs = std::filesystem;

fs::path vignettesTestdata() { return fs::path(ARL_TESTDATA_DIR); }

// The display size: LibRaw's output for the RAWs, the picture's own otherwise.
QSize vignettesTailleSource(const fs::path& chemin) {
    static const std::map<std::string, QSize> connues = {
        {"colorchart.dng", {1734, 1156}},
        {"Canon_EOS_D30.CRW", {2176, 1448}},
        {"Canon_PowerShot_G2_CRW_0305.CRW", {2312, 1720}},
        {"Canon_PowerShot_S40_CRW_0113.CRW", {2312, 1720}},
        {"Kodak_DC120_P003908.KDC", {1301, 976}},
        {"Kodak_DC120_P003913.KDC", {1301, 976}},
        {"Kodak_DC50_DC0008L.KDC", {768, 512}},
        {"Apple_iPhone_XR_IMG_3578.HEIC", {4032, 3024}},
    };
    const auto it = connues.find(chemin.filename().string());
    if (it != connues.end()) return it->second;
    QImageReader lecteur(QString::fromStdString(chemin.string()));
    lecteur.setAutoTransform(true);
    const QSize brute = lecteur.size();
    return (lecteur.transformation() & QImageIOHandler::TransformationRotate90) ? brute.transposed() : brute;
}

std::vector<fs::path> vignettesFichiers(const char* sous) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(vignettesTestdata() / sous))
        if (e.is_regular_file() && e.path().extension() != ".md") out.push_back(e.path());
    return out;
}

class ThumbnailSourcesTest : public VignettesTest {
protected:
    std::shared_ptr<const ImageBuffer> maitre(const fs::path& chemin) {
        ThumbnailLoader::JetonRequete jeton;
        jeton.taille = 360;
        return chargeur.linearMaster(QString::fromStdString(chemin.string()), jeton);
    }
    Dossier cache;
    ThumbnailLoader chargeur{nullptr, 3, cache.chemin()};
};

TEST_F(ThumbnailSourcesTest, EveryCameraFileGivesAMasterOfThePictureItself) {
    if (!fs::is_directory(vignettesTestdata() / "raw")) GTEST_SKIP() << "test material absent";
    std::vector<fs::path> fichiers = vignettesFichiers("raw");
    const std::vector<fs::path> jpeg = vignettesFichiers("jpeg");
    fichiers.insert(fichiers.end(), jpeg.begin(), jpeg.end());
    ASSERT_GE(fichiers.size(), 15u);
    for (const fs::path& f : fichiers) {
        SCOPED_TRACE(f.filename().string());
        const QSize source = vignettesTailleSource(f);
        ASSERT_TRUE(source.isValid());
        const auto m = maitre(f);
        EXPECT_TRUE(m);
        if (!m) continue;
        // At least half the picture's size up to the master's floor (a RAW
        // is decoded at half size), and its proportions.
        const int grand = std::max(m->width, m->height);
        const int sourceGrand = std::max(source.width(), source.height());
        EXPECT_GE(grand, std::min(ThumbnailLoader::kCoteMaitreMin, sourceGrand / 2));
        EXPECT_LE(grand, ThumbnailLoader::kCoteMaitre);
        EXPECT_NEAR(double(m->width) / m->height, double(source.width()) / source.height(), 0.01);
    }
}

// Channel means of an n x n grid of cells over a linear picture, in [0, 1].
std::vector<double> moyennesGrille(const ImageBuffer& im, int n) {
    std::vector<double> somme(size_t(n * n * 3), 0.0), compte(size_t(n * n), 0.0);
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const size_t cellule = size_t(y * n / im.height) * size_t(n) + size_t(x * n / im.width);
            compte[cellule] += 1;
            for (int c = 0; c < 3; ++c)
                somme[cellule * 3 + size_t(c)] += im.pixels[(size_t(y) * im.width + x) * 3 + size_t(c)] / 65535.0;
        }
    for (size_t i = 0; i < somme.size(); ++i) somme[i] /= std::max(1.0, compte[i / 3]);
    return somme;
}

// A Bayer RAW's master is binned from its sensor blocks: the loader's master
// is that picture, and it has the light and colours of LibRaw's half-size
// picture of the same file (the develop view's base), cell by cell. A file
// that records no camera white balance (the EOS D30), which LibRaw balances
// from its content and the binning would not, is decoded at half size.
TEST_F(ThumbnailSourcesTest, BayerRawMastersHaveTheHalfSizePicturesColours) {
    if (!fs::is_directory(vignettesTestdata() / "raw")) GTEST_SKIP() << "test material absent";
    int binnes = 0, decodes = 0;
    for (const fs::path& f : vignettesFichiers("raw")) {
        SCOPED_TRACE(f.filename().string());
        const std::string chemin = f.string();
        const auto mosaique = unpackBayerMosaic(chemin, nullptr, {.directRead = true, .inPlace = true});
        if (!mosaique) continue;
        const auto meta = RawDecoder::readMetadata(chemin, nullptr);
        ASSERT_TRUE(meta);
        const auto m = maitre(f);
        ASSERT_TRUE(m);
        const auto demi = loadLinearForDevelop(chemin, true, nullptr, DecodeOptions::Auto, false, nullptr);
        ASSERT_TRUE(demi);
        if (meta->cameraWbMissing) {
            ++decodes;
            EXPECT_TRUE(*m == *demi) << "the half-size picture itself";
            continue;
        }
        ++binnes;
        ImageBuffer attendu = maitreBinneBayer(*mosaique, ThumbnailLoader::kCoteMaitreMin);
        if (std::max(attendu.width, attendu.height) > ThumbnailLoader::kCoteMaitre)
            attendu = engine::reduireAuGrandCote(attendu, ThumbnailLoader::kCoteMaitre);
        EXPECT_TRUE(*m == attendu);

        const ImageBuffer binne = maitreBinneBayer(*mosaique, 1 << 20);  // one block a pixel
        ASSERT_EQ(binne.width, demi->width);
        ASSERT_EQ(binne.height, demi->height);
        const std::vector<double> a = moyennesGrille(binne, 8), b = moyennesGrille(*demi, 8);
        double pire = 0;
        for (size_t i = 0; i < a.size(); ++i) pire = std::max(pire, std::abs(a[i] - b[i]));
        EXPECT_LE(pire, 0.001);
    }
    EXPECT_GE(binnes, 3);
    EXPECT_GE(decodes, 1);
}

TEST_F(ThumbnailSourcesTest, UnreadableRawsGiveNoMaster) {
    if (!fs::is_directory(vignettesTestdata() / "raw")) GTEST_SKIP() << "test material absent";
    std::vector<fs::path> fichiers = vignettesFichiers("raw/truncated");
    const std::vector<fs::path> gpr = vignettesFichiers("raw/unsupported");
    fichiers.insert(fichiers.end(), gpr.begin(), gpr.end());
    for (const fs::path& f : fichiers) EXPECT_FALSE(maitre(f)) << f.filename().string();
}

}  // namespace
}  // namespace vantorel
