// The 16-bit output's change of transfer function: every level where the
// exact curves put it, every level of the render kept apart, and the
// pictures it must leave to Qt left untouched.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QColorTransform>
#include <QFileInfo>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "export/output_render.h"
#include "export/source_decoding.h"
#include "export/transfert_sortie.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter::detail {
namespace {

using namespace testexport;

// Every 16-bit level once in each channel, the channels in different orders.
QImage rampeComplete(QImage::Format format, const QColorSpace& espace) {
    QImage image(256, 256, format);
    for (int y = 0; y < 256; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(image.scanLine(y));
        for (int x = 0; x < 256; ++x, p += 4) {
            const int i = y * 256 + x;
            p[0] = uint16_t(i);
            p[1] = uint16_t(65535 - i);
            p[2] = uint16_t((i * 7919) & 0xffff);
            p[3] = 65535;
        }
    }
    image.setColorSpace(espace);
    return image;
}

std::size_t niveauxVert(const QImage& image) {
    std::set<uint16_t> vus;
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) vus.insert(p[4 * x + 1]);
    }
    return vus.size();
}

TEST(TransfertSortie, EachLevelGoesWhereTheExactCurvesPutIt) {
    const struct {
        engine::PrimairesSortie primaires;
        int profil;
    } cas[] = {{engine::PrimairesSortie::AdobeRgb, 2}, {engine::PrimairesSortie::ProPhoto, 3}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.profil);
        const QColorSpace depuis = espaceDeSortie(c.primaires);
        const QColorSpace vers = espaceNommeDeSortie(c.profil);
        ASSERT_NE(depuis, vers);
        const QImage source = rampeComplete(QImage::Format_RGBX64, depuis);
        QImage image = source;
        ASSERT_TRUE(convertirTransfert16(image, vers));
        EXPECT_EQ(image.colorSpace(), vers);
        // Qt's float transform of a grey evaluates the curves themselves
        // (on colours its round trip through the white point leaks a little
        // between channels); each channel must follow the greys' curve alone.
        const QColorTransform exacte = depuis.transformationToColorSpace(vers);
        std::vector<int> gris(65536);
        for (int i = 0; i < 65536; ++i) gris[std::size_t(i)] = exacte.map(QColor::fromRgba64(i, i, i)).rgba64().green();
        int ecartMax = 0;
        for (int y = 0; y < 256; ++y) {
            const auto* a = reinterpret_cast<const uint16_t*>(source.constScanLine(y));
            const auto* b = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            for (int x = 0; x < 256; ++x) {
                for (int k = 0; k < 3; ++k)
                    ecartMax = std::max(ecartMax, std::abs(int(b[4 * x + k]) - gris[a[4 * x + k]]));
                ASSERT_EQ(b[4 * x + 3], 65535);
            }
        }
        EXPECT_LE(ecartMax, 1);
        // Of the 65,536 levels in, nearly all stay apart: the curves' slopes
        // merge neighbours only where they are below one.
        EXPECT_GT(niveauxVert(image), 50000u);
        // The source picture shared before the call is not written through.
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(source.constScanLine(100))[1], 65535 - 100 * 256);
    }
}

TEST(TransfertSortie, LeavesToQtWhatItCannotDoExactly) {
    const QColorSpace adobe = espaceNommeDeSortie(2);
    const QColorSpace adobeSrgb = espaceDeSortie(engine::PrimairesSortie::AdobeRgb);
    // Eight bits, other primaries, no colour space, premultiplied samples.
    QImage huit(4, 4, QImage::Format_RGB888);
    huit.fill(Qt::gray);
    huit.setColorSpace(adobeSrgb);
    QImage autres = rampeComplete(QImage::Format_RGBX64, QColorSpace(QColorSpace::SRgb));
    QImage sansEspace = rampeComplete(QImage::Format_RGBX64, QColorSpace());
    QImage premultiplie = rampeComplete(QImage::Format_RGBX64, adobeSrgb).convertToFormat(
        QImage::Format_RGBA64_Premultiplied);
    for (QImage* image : {&huit, &autres, &sansEspace, &premultiplie}) {
        const QImage avant = image->copy();
        EXPECT_FALSE(convertirTransfert16(*image, adobe));
        EXPECT_EQ(*image, avant);
        EXPECT_EQ(image->colorSpace(), avant.colorSpace());
    }
}

// A real RAW exported to a 16-bit Adobe RGB picture keeps the levels of its
// render: the end conversion used to leave about 2,700 of them.
TEST(TransfertSortie, SixteenBitAdobeRgbExportOfARealRawKeepsItsLevels) {
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    const PhotoRecord photo = recordDe(raw);
    const DecodedSource source = decodeAndParse(photo, nullptr);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    for (const int profil : {2, 3}) {
        SCOPED_TRACE(profil);
        ExportSettings s;
        s.format = ExportSettings::Tiff;
        s.depth = 16;
        s.profile = profil;
        RenduBrut brut = rendreImageBrute(photo, s, *source.image, source.params, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(brut.image.format(), QImage::Format_RGBX64);
        const std::size_t rendus = niveauxVert(brut.image);
        const QImage fin = finirImageSortie(std::move(brut), s, source.params, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        ASSERT_EQ(fin.format(), QImage::Format_RGBX64);
        EXPECT_EQ(fin.colorSpace(), espaceNommeDeSortie(profil));
        EXPECT_GT(rendus, 10000u);
        // ProPhoto's flatter curve merges some neighbours in the highlights.
        EXPECT_GT(niveauxVert(fin), rendus * 8 / 10) << rendus;
    }
}

}  // namespace
}  // namespace vantorel::exporter::detail
