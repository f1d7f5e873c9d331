/*
 * Checks the cross-fade from the byte blend up to the video file. A fraction becomes a weight from
 * 0 to 256, fondreOctets mixes two byte runs with that weight at a given vector level, and the
 * image fade applies the same mix to whole pictures. The scalar level is the reference that the
 * vector levels must equal. The writer test depends on its order of calls: open, write, repeat,
 * finalise, and only then read the file back.
 */
#include "engine/compute/fondu_octets.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "diaporama/diaporama_projet.h"
#include "engine/compute/simd.h"
#include "export/video_writer.h"
#include "tests/export/export_test_support.h"

namespace vantorel::diaporama_fondu_test {
namespace {

using engine::fondreOctets;
using engine::poidsFondu;

const engine::simd::Niveau kNiveauxFondu[] = {engine::simd::Niveau::scalaire, engine::simd::Niveau::sse,
                                              engine::simd::Niveau::avx2};

TEST(DiaporamaFondu, WeightsFollowTheFractionAndStayInRange) {
    // The weight is the fraction times 256, so 0.25 gives 64. Fractions outside 0 to 1 stop at the
    // nearer end, and NaN gives 0, which leaves the first image alone.
    const struct {
        double t;
        int poids;
    } cas[] = {{0, 0}, {1, 256}, {0.5, 128}, {0.25, 64}, {-3, 0}, {7, 256}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cas) EXPECT_EQ(poidsFondu(c.t), c.poids) << c.t;
}

TEST(DiaporamaFondu, BytesAreBlendedAndTheEndsAreExact) {
    // The blend is (a * (256 - weight) + b * weight) / 256, rounded to nearest with halves going
    // up: 10 and 20 at weight 64 give 3200 / 256 = 12.5, hence 13. Truncation would turn the 0,
    // 255, weight 1 case into 0.
    const struct {
        std::uint8_t a, b;
        int poids;
        std::uint8_t attendu;
    } cas[] = {{200, 0, 0, 200}, {200, 0, 256, 0}, {200, 0, 128, 100}, {255, 255, 77, 255},
               {0, 255, 1, 1},   {10, 20, 64, 13}, {255, 0, 255, 1},   {0, 0, 300, 0}};
    for (const auto& c : cas)
        for (const engine::simd::Niveau n : kNiveauxFondu) {
            // Long enough for every vector width and a tail.
            std::vector<std::uint8_t> a(37, c.a), b(37, c.b), s(37, 7);
            // The output starts filled with 7, a value no case expects, so a byte that the blend
            // skips fails the loop below.
            fondreOctets(a.data(), b.data(), s.data(), s.size(), c.poids, n);
            for (const std::uint8_t o : s) ASSERT_EQ(int(o), int(c.attendu)) << int(c.a) << ' ' << int(c.b) << ' ' << c.poids;
        }
}

TEST(DiaporamaFondu, EveryVectorLevelGivesTheScalarBytes) {
    // The fixed seed gives the same bytes on each run, so a failure can be reproduced.
    std::mt19937 alea(164);
    std::uniform_int_distribution<int> octet(0, 255);
    // The lengths cover an empty run, runs shorter than a 16-byte vector, and long runs with a
    // remainder: 1000 is 62 * 16 + 8 and 4099 is 256 * 16 + 3.
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(1000), std::size_t(4099)}) {
        std::vector<std::uint8_t> a(n), b(n);
        for (std::size_t i = 0; i < n; ++i) a[i] = std::uint8_t(octet(alea)), b[i] = std::uint8_t(octet(alea));
        for (const int poids : {0, 1, 99, 128, 255, 256}) {
            std::vector<std::uint8_t> attendu(n), s(n);
            fondreOctets(a.data(), b.data(), attendu.data(), n, poids, engine::simd::Niveau::scalaire);
            for (const engine::simd::Niveau niveau : kNiveauxFondu) {
                fondreOctets(a.data(), b.data(), s.data(), n, poids, niveau);
                EXPECT_EQ(s, attendu) << n << ' ' << poids << ' ' << int(niveau);
            }
            // In place over a.
            std::vector<std::uint8_t> surA = a;
            // Output and first input are the same memory, so bytes of a must be read before they
            // are overwritten. The level is left to its default here.
            fondreOctets(surA.data(), b.data(), surA.data(), n, poids);
            EXPECT_EQ(surA, attendu);
        }
    }
}

TEST(DiaporamaFondu, TheFadedFrameReusesItsPixelsUnlessShared) {
    QImage a(40, 30, QImage::Format_RGB32), b(40, 30, QImage::Format_RGB32);
    a.fill(qRgb(200, 100, 0));
    b.fill(qRgb(0, 100, 200));
    QImage sortie;
    diaporama::diaporamaImageFonduDans(a, b, 0.25, sortie);
    ASSERT_EQ(sortie.size(), a.size());
    // A fraction of 0.25 keeps three quarters of a: red 200 * 0.75 = 150, blue 200 * 0.25 = 50.
    EXPECT_EQ(sortie.pixel(5, 5), qRgb(150, 100, 50));
    // constBits does not detach the image, so the address can be compared after the next call to
    // show that the buffer was reused.
    const uchar* pixels = sortie.constBits();
    diaporama::diaporamaImageFonduDans(a, b, 0.75, sortie);
    EXPECT_EQ(sortie.constBits(), pixels);
    EXPECT_EQ(sortie.pixel(39, 29), qRgb(50, 100, 150));
    // A copy held elsewhere keeps its pixels.
    const QImage gardee = sortie;
    // sortie and gardee share one pixel buffer here. Writing in place would change both, so the
    // fade must first give sortie pixels of its own.
    diaporama::diaporamaImageFonduDans(a, b, 0, sortie);
    EXPECT_EQ(gardee.pixel(0, 0), qRgb(50, 100, 150));
    EXPECT_EQ(sortie.pixel(0, 0), qRgb(200, 100, 0));
    // Other formats and sizes give the same colours.
    const QImage etroite = a.convertToFormat(QImage::Format_RGB888).copy(0, 0, 13, 7);
    const QImage bEtroite = b.convertToFormat(QImage::Format_ARGB32).copy(0, 0, 13, 7);
    // The inputs now differ in bytes per pixel, and a 13-pixel RGB888 row has 39 bytes of pixels
    // in a 40-byte line, so rows cannot be treated as one continuous run.
    diaporama::diaporamaImageFonduDans(etroite, bEtroite, 0.5, sortie);
    ASSERT_EQ(sortie.size(), QSize(13, 7));
    EXPECT_EQ(sortie.pixel(12, 6), qRgb(100, 100, 100));
}

TEST(DiaporamaFondu, TheWriterRepeatsItsLastFrame) {
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString c = dossier.filePath(QStringLiteral("r.mp4"));
    video::EcrivainVideo e;
    QString erreur;
    ASSERT_TRUE(e.ouvrir(c, 64, 48, 10, &erreur)) << erreur.toStdString();
    // There is no earlier frame to repeat yet, so the call must fail with a message and add
    // nothing to the count checked below.
    EXPECT_FALSE(e.repeterImage(&erreur));
    EXPECT_EQ(erreur, QStringLiteral("Aucune image à répéter."));
    QImage vert(64, 48, QImage::Format_RGB32), rouge(64, 48, QImage::Format_RGB32);
    vert.fill(qRgb(0, 255, 0));
    rouge.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(e.ecrireImage(vert, &erreur)) << erreur.toStdString();
    ASSERT_TRUE(e.ecrireImage(rouge, &erreur)) << erreur.toStdString();
    // One green frame, one red frame and eight repeats make 10 images, or 1.0 s at 10 images per
    // second.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(e.repeterImage(&erreur)) << erreur.toStdString();
    EXPECT_EQ(e.imagesEcrites(), 10);
    ASSERT_TRUE(e.finaliser(&erreur)) << erreur.toStdString();
    EXPECT_FALSE(e.repeterImage(&erreur));  // closed
    const video::InfosVideo infos = video::lireInfosVideo(c);
    ASSERT_TRUE(infos.ok) << infos.erreur.toStdString();
    EXPECT_EQ(infos.nombreImages, 10);
    // The tolerance is just over one frame, 0.1 s.
    EXPECT_NEAR(infos.duree, 1.0, 0.11);

    const QString ffmpeg = testexport::outil("ffmpeg");
    if (ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg absent";
    const testexport::Sortie s = testexport::lancer(
        ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), c, QStringLiteral("-f"),
                 QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
    ASSERT_EQ(s.sortie.size(), 10 * 64 * 48 * 3);
    for (int f = 0; f < 10; ++f) {
        // Points at the centre pixel, row 24 and column 32, of frame f, with three bytes per
        // pixel.
        const auto* p = reinterpret_cast<const uchar*>(s.sortie.constData()) + (f * 64 * 48 + 24 * 64 + 32) * 3;
        const int r = f == 0 ? 0 : 255, g = f == 0 ? 255 : 0;
        // Encoding is lossy, so the colours are compared with a margin. Frame 0 is green and the
        // repeats must show red, the last frame written.
        EXPECT_NEAR(p[0], r, 16) << f;
        EXPECT_NEAR(p[1], g, 16) << f;
        EXPECT_NEAR(p[2], 0, 16) << f;
    }
}

}  // namespace
}  // namespace vantorel::diaporama_fondu_test
