// The output's change of transfer function: at 16 bits every level where
// the exact curves put it, every level of the render kept apart, and the
// pictures it must leave to Qt left untouched; at 8 bits a float render
// quantised once in the named space's curve, a real RAW's levels all kept
// and its chart's colours where the sRGB export puts them.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QColorTransform>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "export/output_render.h"
#include "export/source_decoding.h"
#include "export/transfert_sortie.h"
#include "tests/engine/support/mire_couleur.h"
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
    std::vector<bool> vus(65536);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) vus[p[4 * x + 1]] = true;
    }
    return std::size_t(std::count(vus.begin(), vus.end(), true));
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

// The colour chart RAW decoded for export, once per process (the cases only
// read it); not `presente` when the test material is absent.
struct MireDecodee {
    PhotoRecord photo;
    DecodedSource source;
    bool presente = false;
};

const MireDecodee& decoderMire() {
    applicationGraphique();
    static const MireDecodee mire = [] {
        MireDecodee m;
        const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
        if (!QFileInfo::exists(raw)) return m;
        m.photo = recordDe(raw);
        m.source = decodeAndParse(m.photo, nullptr);
        m.presente = true;
        return m;
    }();
    return mire;
}

// A real RAW exported to a 16-bit Adobe RGB picture keeps the levels of its
// render: the end conversion used to leave about 2,700 of them.
TEST(TransfertSortie, SixteenBitAdobeRgbExportOfARealRawKeepsItsLevels) {
    const MireDecodee& mire = decoderMire();
    if (!mire.presente) GTEST_SKIP() << "absent: raw/colorchart.dng";
    ASSERT_TRUE(imageSourceUtilisable(mire.source.image)) << mire.source.error.toStdString();
    const PhotoRecord& photo = mire.photo;
    const DecodedSource& source = mire.source;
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

// The export picture of a 16-bit render in a named space, whose change of
// transfer function may run in the quantisation pass, has every sample and
// the colour space of the two steps run apart; with a sharpening or a frame
// after the render, the change stays at the end.
TEST(TransfertSortie, SixteenBitNamedSpacePictureIsTheSameWhereverItsTransferRuns) {
    const MireDecodee& mire = decoderMire();
    if (!mire.presente) GTEST_SKIP() << "absent: raw/colorchart.dng";
    ASSERT_TRUE(imageSourceUtilisable(mire.source.image)) << mire.source.error.toStdString();
    const struct {
        int profil, nettete, cadre;
    } cas[] = {{2, 0, 0}, {3, 0, 0}, {2, 40, 0}, {3, 0, 6}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.profil << " " << c.nettete << " " << c.cadre);
        ExportSettings s;
        s.format = ExportSettings::Tiff;
        s.depth = 16;
        s.profile = c.profil;
        s.outputSharpening = c.nettete;
        s.borderWidth = c.cadre;
        const ImageBuffer& source = *mire.source.image;
        RenduBrut brut = rendreImageBrute(mire.photo, s, source, mire.source.params, nullptr, nullptr, nullptr, nullptr);
        const QImage separes =
            finirImageSortie(std::move(brut), s, mire.source.params, nullptr, nullptr, nullptr, nullptr, nullptr);
        QString erreur;
        const QImage ensemble =
            renderToOutputImage(mire.photo, s, source, mire.source.params, nullptr, &erreur, nullptr, nullptr, nullptr);
        ASSERT_FALSE(ensemble.isNull()) << erreur.toStdString();
        ASSERT_EQ(separes.format(), QImage::Format_RGBX64);
        ASSERT_EQ(ensemble.format(), separes.format());
        ASSERT_EQ(ensemble.size(), separes.size());
        EXPECT_EQ(ensemble.colorSpace(), espaceNommeDeSortie(c.profil));
        EXPECT_EQ(ensemble.colorSpace(), separes.colorSpace());
        std::size_t differents = 0;
        for (int y = 0; y < separes.height(); ++y)
            differents += std::memcmp(separes.constScanLine(y), ensemble.constScanLine(y),
                                      std::size_t(separes.width()) * 8) != 0;
        EXPECT_EQ(differents, 0u);
    }
}

// The exact curves written out apart from the code under test: sRGB decoded,
// then Adobe RGB's gamma 563/256 or ProPhoto's 1.8 with its linear foot.
double niveauAttendu(int profil, float x) {
    const double c = x > 0.0f ? (x < 1.0f ? double(x) : 1.0) : 0.0;
    const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    const double e = profil == 2 ? std::pow(l, 256.0 / 563.0) : (l < 1.0 / 512.0 ? 16.0 * l : std::pow(l, 1.0 / 1.8));
    return e * 255.0;
}

TEST(TransfertSortie, EightBitLevelsAreTheNearestOfTheExactCurves) {
    // Every 1/65536 step of [0, 1], the floats either side of each step,
    // and what the clamp must take: below 0, above 1, NaN, infinities.
    std::vector<float> x;
    for (int i = 0; i <= 65536; ++i) {
        const float v = float(i) / 65536.0f;
        x.push_back(v);
        x.push_back(std::nextafter(v, 0.0f));
        x.push_back(std::nextafter(v, 2.0f));
    }
    for (const float v : {-0.5f, -0.0f, 1.5f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e-30f})
        x.push_back(v);
    while (x.size() % 3 != 0) x.push_back(0.25f);
    engine::ImageF32 image;
    image.width = int(x.size() / 3);
    image.height = 1;
    image.data.assign(x.begin(), x.end());
    for (const auto& [primaires, profil] : {std::pair{engine::PrimairesSortie::AdobeRgb, 2},
                                            std::pair{engine::PrimairesSortie::ProPhoto, 3}}) {
        SCOPED_TRACE(profil);
        engine::OctetsRendu octets;
        ASSERT_TRUE(quantifierTransfert8(image, espaceDeSortie(primaires), espaceNommeDeSortie(profil), octets));
        ASSERT_EQ(octets.size(), x.size());
        std::set<int> niveaux;
        int faux = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double y = niveauAttendu(profil, x[i]);
            // Exactly the nearest level, away from the half-levels where the
            // two evaluations of the same curves may round apart.
            const double reste = std::abs(y - std::floor(y) - 0.5);
            if (reste > 1e-6 && octets[i] != int(std::lround(y))) ++faux;
            EXPECT_LE(std::abs(octets[i] - y), 0.5 + 1e-6) << "x = " << x[i];
            niveaux.insert(octets[i]);
        }
        EXPECT_EQ(faux, 0);
        EXPECT_EQ(niveaux.size(), 256u);  // the ramp reaches every level
    }
    // Other primaries, an unknown curve or a short image: false, untouched.
    engine::OctetsRendu garde(3, 7);
    EXPECT_FALSE(quantifierTransfert8(image, QColorSpace(QColorSpace::SRgb), espaceNommeDeSortie(2), garde));
    EXPECT_FALSE(quantifierTransfert8(image, espaceDeSortie(engine::PrimairesSortie::AdobeRgb), QColorSpace(), garde));
    engine::ImageF32 courte = image;
    courte.data.pop_back();
    EXPECT_FALSE(quantifierTransfert8(courte, espaceDeSortie(engine::PrimairesSortie::AdobeRgb),
                                      espaceNommeDeSortie(2), garde));
    EXPECT_EQ(garde, engine::OctetsRendu(3, 7));
}

// The green levels missing between the darkest and the brightest.
std::set<int> vertsManquants(const QImage& image) {
    std::array<bool, 256> vus{};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) vus[p[3 * x + 1]] = true;
    }
    std::set<int> manquants;
    const auto premier = std::find(vus.begin(), vus.end(), true);
    if (premier == vus.end()) return manquants;
    const int bas = int(premier - vus.begin());
    const int haut = 255 - int(std::find(vus.rbegin(), vus.rend(), true) - vus.rbegin());
    for (int v = bas; v <= haut; ++v)
        if (!vus[std::size_t(v)]) manquants.insert(v);
    return manquants;
}

QImage exporter8(const PhotoRecord& photo, const DecodedSource& source, int profil, ExportSettings::Format format) {
    ExportSettings s;
    s.format = format;
    s.depth = 8;
    s.profile = profil;
    QString erreur;
    const QImage image = renderToOutputImage(photo, s, *source.image, source.params, nullptr, &erreur, nullptr,
                                             nullptr, nullptr);
    EXPECT_FALSE(image.isNull()) << erreur.toStdString();
    return image;
}

// An 8-bit Adobe RGB or ProPhoto export of a real RAW used to be quantised
// twice (the render's bytes, then the end conversion) and missed 16 green
// levels that its sRGB export has.
TEST(TransfertSortie, EightBitWideGamutExportsOfARealRawMissNoLevel) {
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/Canon_EOS_D30.CRW");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    const PhotoRecord photo = recordDe(raw);
    const DecodedSource source = decodeAndParse(photo, nullptr);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    const QImage srgb = exporter8(photo, source, 0, ExportSettings::Png);
    ASSERT_FALSE(srgb.isNull());
    const std::set<int> manquantsSrgb = vertsManquants(srgb);
    for (const int profil : {2, 3}) {
        SCOPED_TRACE(profil);
        const QImage image = exporter8(photo, source, profil, ExportSettings::Png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_EQ(image.colorSpace(), espaceNommeDeSortie(profil));
        std::string liste;
        for (const int v : vertsManquants(image))
            if (!manquantsSrgb.count(v)) liste += std::to_string(v) + " ";
        EXPECT_TRUE(liste.empty()) << "levels missing: " << liste;
    }
}

// A real ColorChecker shot exported to 8-bit Adobe RGB: back in linear sRGB
// its patches are those of the sRGB export, and within the colour-accuracy
// bounds of the reference colours.
TEST(TransfertSortie, EightBitAdobeRgbChartKeepsItsColours) {
    using namespace testmire;
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/Canon_PowerShot_G2_CRW_0305.CRW");
    const auto reference = lireReferenceLab(ARL_TESTDATA_DIR "/../data/colorchecker-24-lab-d50.csv");
    if (!QFileInfo::exists(raw) || !reference) GTEST_SKIP() << "test material absent";
    const PhotoRecord photo = recordDe(raw);
    const DecodedSource source = decodeAndParse(photo, nullptr);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    const QImage srgb = exporter8(photo, source, 0, ExportSettings::Jpeg);
    const QImage adobe = exporter8(photo, source, 2, ExportSettings::Jpeg);
    ASSERT_FALSE(srgb.isNull());
    ASSERT_FALSE(adobe.isNull());
    ASSERT_EQ(adobe.size(), srgb.size());
    const QImage s8 = srgb.convertToFormat(QImage::Format_RGB888);
    const QImage a8 = adobe.convertToFormat(QImage::Format_RGB888);
    ImageLineaire depuisSrgb, depuisAdobe;
    for (ImageLineaire* im : {&depuisSrgb, &depuisAdobe}) {
        im->largeur = s8.width();
        im->hauteur = s8.height();
        im->rvb.resize(std::size_t(s8.width()) * s8.height() * 3);
    }
    // Adobe RGB (1998): gamma 563/256, then its primaries to sRGB's (D65).
    // Each 8-bit level's linear value once, by the same formulas.
    double srgbLineaire[256], adobeLineaire[256];
    for (int v = 0; v < 256; ++v) {
        srgbLineaire[v] = srgbVersLineaire(v / 255.0);
        adobeLineaire[v] = std::pow(v / 255.0, 563.0 / 256.0);
    }
    for (int y = 0; y < s8.height(); ++y) {
        const uchar* ps = s8.constScanLine(y);
        const uchar* pa = a8.constScanLine(y);
        for (int x = 0; x < s8.width(); ++x) {
            float* ds = depuisSrgb.rvb.data() + (std::size_t(y) * s8.width() + x) * 3;
            float* da = depuisAdobe.rvb.data() + (std::size_t(y) * s8.width() + x) * 3;
            double l[3];
            for (int c = 0; c < 3; ++c) {
                ds[c] = float(srgbLineaire[ps[3 * x + c]]);
                l[c] = adobeLineaire[pa[3 * x + c]];
            }
            da[0] = float(1.3983557 * l[0] - 0.3983557 * l[1]);
            da[1] = float(l[1]);
            da[2] = float(-0.0429289 * l[1] + 1.0429289 * l[2]);
        }
    }
    const auto ps = mesurerPatches(depuisSrgb, kMireG2);
    const auto pa = mesurerPatches(depuisAdobe, kMireG2);
    const double gain = gainPourL(ps[kNeutre5], (*reference)[kNeutre5].L);
    const Ecarts entre = ecarts(labs(ps, gain), labs(pa, gain), pa);
    EXPECT_LE(entre.maximum, 0.5) << entre.moyenne;
    const Ecarts e = ecarts(*reference, labs(pa, gainPourL(pa[kNeutre5], (*reference)[kNeutre5].L)), pa);
    EXPECT_LE(e.moyenne, 5.45) << e.maximum;
    EXPECT_LE(e.maximum, 8.75) << e.moyenne;
}

// The base picture of an HDR JPEG in Adobe RGB or ProPhoto is quantised once,
// in the named space's curve, as on the road without a gain map: it used to
// be quantised in the sRGB curve, then again at the end, losing levels.
TEST(TransfertSortie, AGainMapJpegInANamedSpaceHasTheBytesOfTheRoadWithout) {
    const MireDecodee& mire = decoderMire();
    if (!mire.presente) GTEST_SKIP() << "absent: raw/colorchart.dng";
    ASSERT_TRUE(imageSourceUtilisable(mire.source.image)) << mire.source.error.toStdString();
    const PhotoRecord& photo = mire.photo;
    const DecodedSource& source = mire.source;
    for (const int profil : {2, 3}) {
        SCOPED_TRACE(profil);
        ExportSettings s;
        s.format = ExportSettings::Jpeg;
        s.depth = 8;
        s.profile = profil;
        const RenduBrut sans = rendreImageBrute(photo, s, *source.image, source.params, nullptr, nullptr, nullptr,
                                                nullptr);
        ASSERT_FALSE(sans.image.isNull());
        s.hdrGainMap = true;
        GainMapSortie gain;
        const RenduBrut avec = rendreImageBrute(photo, s, *source.image, source.params, nullptr, nullptr, &gain,
                                                nullptr);
        ASSERT_TRUE(gain.presente);
        ASSERT_FALSE(avec.image.isNull());
        EXPECT_EQ(avec.image.colorSpace(), espaceNommeDeSortie(profil));
        ASSERT_EQ(avec.image.size(), sans.image.size());
        ASSERT_EQ(avec.image.format(), sans.image.format());
        int differents = 0;
        for (int y = 0; y < sans.image.height(); ++y)
            if (std::memcmp(avec.image.constScanLine(y), sans.image.constScanLine(y),
                            std::size_t(sans.image.width()) * 3) != 0)
                ++differents;
        EXPECT_EQ(differents, 0) << "rows of the base differing from the picture without a gain map";
    }
}

}  // namespace
}  // namespace vantorel::exporter::detail
