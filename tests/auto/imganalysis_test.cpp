// The picture measures on pictures built in code: hash bits of known
// patterns, exact variances of a checkerboard, the sizes the measures work
// at, clipping of regions, the rounding-noise correction never below 0, and
// the heat map's words.
#include "auto/imganalysis.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vantorel::imganalysis {
namespace {

// A grey picture whose sample at (x, y) is f(x, y): R = G = B gives that grey exactly.
QImage mesureGris(int w, int h, const std::function<int(int, int)>& f) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = f(x, y);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

// The plain Laplacian variance of a grey plane, for the sizes the measures choose.
double mesureVarianceReference(const std::vector<std::uint8_t>& g, int w, int h) {
    double s1 = 0, s2 = 0, n = 0;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const double l = 4.0 * g[y * w + x] - g[y * w + x - 1] - g[y * w + x + 1] - g[(y - 1) * w + x] -
                             g[(y + 1) * w + x];
            s1 += l;
            s2 += l * l;
            ++n;
        }
    return s2 / n - (s1 / n) * (s1 / n);
}

TEST(ImageMeasures, HashBitsOfKnownPatterns) {
    // A bright diagonal: sample (y, y) is brighter than its right neighbour on every row.
    EXPECT_EQ(dHash(mesureGris(9, 8, [](int x, int y) { return x == y ? 255 : 0; })), 0x8040201008040201ull);
    // White at the left edge to black at the right: every reduced column beats the next.
    const QImage rampe = mesureGris(300, 64, [](int x, int) { return 255 - x * 255 / 299; });
    EXPECT_EQ(dHash(rampe), ~0ull);
    EXPECT_EQ(dHash(rampe.mirrored(true, false)), 0ull);
    EXPECT_EQ(dHash(mesureGris(40, 40, [](int, int) { return 90; })), 0ull);
    EXPECT_EQ(dHash(QImage()), 0ull);

    const unsigned long long h = 0x0123456789ABCDEFull;
    EXPECT_EQ(hammingDistance(h, h), 0);
    EXPECT_EQ(hammingDistance(h, ~h), 64);
    EXPECT_EQ(hammingDistance(0, 0x7), 3);
}

TEST(ImageMeasures, ColourAndAlphaReduceToTheSpecifiedGrey) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 255));
    image.setPixel(1, 0, qRgba(10, 250, 90, 0));  // alpha ignored
    const std::vector<std::uint8_t> g = grayResized(image, 2, 1);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0], (77 * 200 + 150 * 100 + 29 * 50) >> 8);
    EXPECT_EQ(g[1], (77 * 10 + 150 * 250 + 29 * 90) >> 8);
    EXPECT_EQ(grayResized(QImage(), 3, 2), std::vector<std::uint8_t>(6, 0));
    EXPECT_TRUE(grayResized(image, 0, 4).empty());
}

TEST(ImageMeasures, CheckerboardVariancesAreExact) {
    const QImage damier = mesureGris(256, 256, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    // Every interior Laplacian is ±4·255, half of each.
    EXPECT_EQ(laplacianVariance(damier), 1040400.0);
    EXPECT_EQ(laplacianVarianceRegion(damier, QRectF(0, 0, 1, 1)), 1040398.3333333334);
    EXPECT_NEAR(laplacianVarianceCentrePonderee(damier), 1040398.3333333334, 1e-6);
}

TEST(ImageMeasures, EachMeasureWorksAtItsSpecifiedSize) {
    const QImage bruit = mesureGris(3000, 2000, [](int x, int y) { return (x * 7919 + y * 104729 + x * y) % 251; });
    // Global: long side 256, here 256 × 171.
    EXPECT_DOUBLE_EQ(laplacianVariance(bruit), mesureVarianceReference(grayResized(bruit, 256, 171), 256, 171));
    // A region of 3000 × 1500 pixels is measured at 1024 × 512.
    const QRectF moitie(0, 0.25, 1, 0.75);
    const std::vector<std::uint8_t> g = grayResized(bruit.copy(0, 500, 3000, 1500), 1024, 512);
    EXPECT_DOUBLE_EQ(laplacianVarianceRegion(bruit, moitie), mesureVarianceReference(g, 1024, 512) - 5.0 / 3.0);
    // A narrow picture is enlarged to 5 × 256 for the global measure.
    const QImage etroite = mesureGris(2, 100, [](int x, int y) { return (x * 50 + y * 3) % 256; });
    EXPECT_DOUBLE_EQ(laplacianVariance(etroite), mesureVarianceReference(grayResized(etroite, 5, 256), 5, 256));
    EXPECT_EQ(laplacianVarianceCentrePonderee(etroite), -1.0);
    EXPECT_TRUE(focusHeatmap(etroite).isNull());
}

TEST(ImageMeasures, RegionsAreClippedAndSmallOnesCannotBeMeasured) {
    const QImage image = mesureGris(200, 100, [](int x, int y) { return (x * 37 + y * 11) % 256; });
    const double dedans = laplacianVarianceRegion(image, QRectF(0.5, 0, 0.5, 1));
    struct Cas {
        const char* nom;
        QRectF region;
        double attendu;
    };
    const Cas cas[] = {
        {"partly outside, clipped", QRectF(0.5, -1, 2, 3), dedans},
        {"wholly outside", QRectF(1.5, 0, 0.5, 1), -1.0},
        {"7 pixels wide once clipped", QRectF(-0.5, 0, 0.5325, 1), -1.0},
        {"7 pixels high", QRectF(0, 0, 1, 0.065), -1.0},
        {"empty", QRectF(0.2, 0.2, 0, 0.5), -1.0},
        {"not a number", QRectF(std::nan(""), 0, 1, 1), -1.0},
        {"far-off coordinates", QRectF(-1e300, -1e300, 2e300, 2e300), laplacianVarianceRegion(image, QRectF(0, 0, 1, 1))},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(laplacianVarianceRegion(image, c.region), c.attendu);
    }
    EXPECT_GT(dedans, 0.0);
    EXPECT_EQ(laplacianVarianceRegion(QImage(), QRectF(0, 0, 1, 1)), -1.0);
}

TEST(ImageMeasures, NullAndUniformPictures) {
    EXPECT_EQ(laplacianVariance(QImage()), 0.0);
    EXPECT_EQ(laplacianVarianceCentrePonderee(QImage()), -1.0);
    EXPECT_TRUE(focusHeatmap(QImage()).isNull());
    const QImage uni = mesureGris(120, 80, [](int, int) { return 140; });
    EXPECT_EQ(laplacianVariance(uni), 0.0);
    EXPECT_EQ(laplacianVarianceRegion(uni, QRectF(0, 0, 1, 1)), 0.0);
    EXPECT_EQ(laplacianVarianceCentrePonderee(uni), 0.0);
    const QImage carte = focusHeatmap(uni);
    ASSERT_FALSE(carte.isNull());
    for (int y = 0; y < carte.height(); ++y)
        for (int x = 0; x < carte.width(); ++x) ASSERT_EQ(carte.pixel(x, y), 0u);
}

TEST(ImageMeasures, SharpnessBelowTheRoundingNoiseIsZeroNeverNegative) {
    // One sample a step above a flat field: raw variance 20 / 254², far below 5/3.
    const QImage bosse = mesureGris(256, 256, [](int x, int y) { return x == 100 && y == 90 ? 129 : 128; });
    EXPECT_DOUBLE_EQ(laplacianVariance(bosse), 20.0 / (254.0 * 254.0));
    EXPECT_EQ(laplacianVarianceRegion(bosse, QRectF(0, 0, 1, 1)), 0.0);
    EXPECT_EQ(laplacianVarianceCentrePonderee(bosse), 0.0);
    // A constant Laplacian (g = 3·x²): the weighted sums leave a variance of
    // about −7e-15, which must not read as "cannot measure" (−1, below 0).
    const QImage parabole = mesureGris(5, 6, [](int x, int) { return 3 * x * x; });
    EXPECT_EQ(laplacianVarianceCentrePonderee(parabole), 0.0);
    const QImage parabole5 = mesureGris(5, 11, [](int x, int) { return 5 * x * x; });
    EXPECT_EQ(laplacianVarianceCentrePonderee(parabole5), 0.0);
}

TEST(ImageMeasures, HeatMapOfASplitIsExactlyTheSpecifiedWords) {
    const QImage moitie = mesureGris(64, 64, [](int x, int) { return x < 32 ? 0 : 255; });
    const QImage carte = focusHeatmap(moitie);
    ASSERT_EQ(carte.size(), moitie.size());
    EXPECT_EQ(carte.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool bord = (x == 31 || x == 32) && y >= 1 && y <= 62;
            ASSERT_EQ(carte.pixel(x, y), bord ? 0xC8C87500u : 0u) << x << "," << y;
        }
}

TEST(ImageMeasures, LargeHeatMapsGiveTheWordsOfSmallOnes) {
    // Above 65536 pixels the words come from a table by squared magnitude:
    // a map of ten by ten copies of a tile equals the tile's own map inside
    // it. The spike in each tile gives both maps the same maximum.
    const auto motif = [](int x, int y) {
        const int u = x % 40, v = y % 40;
        return u == 20 && v == 20 ? 255 : 50 + (u * v) % 23;
    };
    const QImage grande = mesureGris(400, 400, motif);
    const QImage petite = grande.copy(0, 0, 40, 40);
    const QImage carteGrande = focusHeatmap(grande), cartePetite = focusHeatmap(petite);
    ASSERT_FALSE(carteGrande.isNull());
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 39; ++x) ASSERT_EQ(carteGrande.pixel(x, y), cartePetite.pixel(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace vantorel::imganalysis
