// Watermark, frame and subject alpha of an export: the text watermark record,
// logo sizes and positions for every anchor and margin, frame colours in
// their colour space with the picture's alpha kept, and the subject mask's
// sampling, geometry and output size.

#include "export/watermark_frame.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QColorSpace>
#include <QTemporaryDir>

#include <climits>

#include "tests/export/export_test_support.h"
#include "tests/export/output_stages_support.h"

namespace vantorel::exporter {
namespace {

class OutputWatermark : public testing::Test {
protected:
    void SetUp() override {
        // Qt can paint text only while a QGuiApplication exists, so this comes before a test
        // draws.
        testexport::applicationGraphique();
        ASSERT_TRUE(dossier.isValid());
    }
    // An opaque red logo file of w x h.
    QString logo(int w, int h) {
        // The image carries no colour space, and its size is part of the file name, so logos of
        // different sizes do not overwrite each other. The save is checked with EXPECT because
        // ASSERT cannot be used in a function that returns a value.
        QImage im(w, h, QImage::Format_ARGB32);
        im.fill(qRgb(255, 0, 0));
        const QString chemin = dossier.filePath(QStringLiteral("logo-%1x%2.png").arg(w).arg(h));
        EXPECT_TRUE(im.save(chemin, "PNG"));
        return chemin;
    }
    QTemporaryDir dossier;
};

// Bounding box of the pixels that are not `fond`.
QRect boite(const QImage& image, QRgb fond) {
    // Compares whole 32-bit pixels, alpha byte included, so the image must be in a 32-bit format.
    // Started at INT_MAX and -1, the bounds stay as they are when nothing differs, and the result
    // is then a null rectangle.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* ligne = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (ligne[x] != fond) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

TEST(OutputWatermarkRecord, TextWatermarkOfTheSettings) {
    struct Case {
        const char* what;
        int size, opacity;
        int opacite;
        bool fromWidth;
        double ratio;
        int minPoint, marginDivisor, minMargin;
    };
    // Opacity goes from percent to 0 ... 255, clamped and then cut to a whole number: 50 gives
    // 127.5, so 127; 33 gives 84.15, so 84; 150 counts as 100 and -5 as 0. The width ratios fit
    // 0.012 + size / 1000 with the size held to 100: 28 gives 0.04 and 250 gives 0.112. A size of
    // -1 turns sizeFromWidth off and takes other minimums.
    const Case cases[] = {
        {"automatic size", -1, 50, 127, false, 0.0, 12, 1, 0},
        {"size 0", 0, 100, 255, true, 0.012, 10, 2, 8},
        {"size 28", 28, 150, 255, true, 0.04, 10, 2, 8},
        {"size 250 counts as 100", 250, -5, 0, true, 0.112, 10, 2, 8},
        {"opacity 33", 10, 33, 84, true, 0.022, 10, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSettings s;
        s.watermarkText = QStringLiteral("© Ardelune");
        s.watermarkSize = c.size;
        s.watermarkOpacity = c.opacity;
        s.watermarkAnchor = 9;
        s.watermarkMargin = 10;  // never in the record
        const gallery::TextWatermark wm = watermarkOf(s);
        EXPECT_EQ(wm.text, s.watermarkText);
        EXPECT_EQ(wm.opacity, c.opacite);
        EXPECT_EQ(wm.anchor, 9);
        EXPECT_EQ(wm.sizeFromWidth, c.fromWidth);
        EXPECT_EQ(wm.heightDivisor, 45);
        EXPECT_DOUBLE_EQ(wm.widthRatio, c.ratio);
        EXPECT_EQ(wm.minPointSize, c.minPoint);
        EXPECT_EQ(wm.marginDivisor, c.marginDivisor);
        EXPECT_EQ(wm.minMargin, c.minMargin);
        EXPECT_EQ(wm.clampInside, c.fromWidth);
    }
}

// Settings that ask for no logo, text nor frame leave every pixel as it is;
// each of the three is told apart, the logo by its path alone.
TEST_F(OutputWatermark, SettingsThatDrawNothingAreToldApart) {
    const QString chemin = logo(8, 8);
    // `kind` picks the text (0) or the logo (1), and the other source is ignored even when set:
    // kind 1 with a text but no path draws nothing, nor does kind 0 with only a path.
    const struct Case {
        const char* what;
        int kind;
        bool texte, image;
        int cadre;
        bool dessine;
    } cases[] = {
        {"nothing", 0, false, false, 0, false},
        {"logo kind without a path", 1, true, false, 0, false},
        {"text kind with only a logo path", 0, false, true, 0, false},
        {"text", 0, true, false, 0, true},
        {"logo", 1, false, true, 0, true},
        {"frame", 0, false, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSettings s;
        s.watermarkKind = c.kind;
        if (c.texte) s.watermarkText = QStringLiteral("© Ardelune");
        if (c.image) s.watermarkImage = chemin;
        s.borderWidth = c.cadre;
        EXPECT_EQ(filigraneOuCadreDessine(s), c.dessine);
        QImage image(64, 48, QImage::Format_RGBX64);
        image.fill(QColor(40, 90, 160));
        const QImage avant = image.copy();
        QString message;
        EXPECT_TRUE(appliquerFiligraneEtCadre(image, s, &message));
        // The answer of filigraneOuCadreDessine() must agree with what happens to the image, both
        // ways: a change where it says true, none where it says false.
        EXPECT_EQ(image == avant, !c.dessine);
    }
}

TEST_F(OutputWatermark, LogoSizesAndPositionsForEveryAnchorAndMargin) {
    const int w = 4000, h = 1200;
    const QString large = logo(1000, 250);
    struct Taille {
        int size;
        int lw, lh;
    };
    // 20 % by default, 1 % for 0, the whole width past 100 %.
    const Taille tailles[] = {{-1, 800, 200}, {0, 40, 10}, {250, 4000, 1000}, {5, 200, 50}};
    // With anchor 0 and no margin the logo starts at the origin, so the box of changed pixels is
    // its size. The height follows the logo's 4:1 shape: 5 % of 4000 px is 200 wide and 50 high.
    for (const Taille& t : tailles) {
        ExportSettings s;
        s.watermarkKind = 1;
        s.watermarkImage = large;
        s.watermarkOpacity = 100;
        s.watermarkSize = t.size;
        s.watermarkAnchor = 0;
        s.watermarkMargin = 0;
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
        ASSERT_TRUE(appliquerFiligraneEtCadre(image, s, nullptr));
        EXPECT_EQ(boite(image, qRgb(0, 0, 0)), QRect(0, 0, t.lw, t.lh)) << t.size;
    }
    // Margins: 2 % of the width by default (80 px), at most 25 % (1000 px).
    for (int marge : {-1, 0, 3, 40}) {
        // The margin is a share of the width in both directions: 3 gives 120 px, while 40 is held
        // to 25 and gives 1000 px.
        const int m = marge < 0 ? 80 : std::min(marge, 25) * w / 100;
        for (int anchor : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}) {
            SCOPED_TRACE(testing::Message() << "margin " << marge << " anchor " << anchor);
            ExportSettings s;
            s.watermarkKind = 1;
            s.watermarkImage = large;
            s.watermarkOpacity = 100;
            s.watermarkSize = -1;
            s.watermarkAnchor = anchor;
            s.watermarkMargin = marge;
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(Qt::black);
            ASSERT_TRUE(appliquerFiligraneEtCadre(image, s, nullptr));
            // Anchors 0 to 8 run row by row over a 3 × 3 grid: 5 is column 2, row 1, so with the
            // 80 px margin x = 4000 - 800 - 80 = 3120 and y = 500. Values outside that range, here
            // 9 and -1, fall back to the top-left corner.
            const int col = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
            const int row = anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
            const int x = col == 0 ? m : col == 1 ? (w - 800) / 2 : w - 800 - m;
            // The middle row comes to (1200 + 200) / 2 - 200 = 500 whatever the margin. In the
            // bottom row a margin of 1000 px leaves y = 0.
            const int y = row == 0 ? m : row == 1 ? (h + 200) / 2 - 200 : h - m - 200;
            EXPECT_EQ(boite(image, qRgb(0, 0, 0)), QRect(x, y, 800, 200).intersected(image.rect()));
        }
    }
}

TEST_F(OutputWatermark, LogoOpacityColourSpaceAndUnreadableFile) {
    ExportSettings s;
    s.watermarkKind = 1;
    s.watermarkImage = logo(100, 100);
    s.watermarkOpacity = 50;
    // Ten percent of 200 px makes a 20 × 20 logo, centred by anchor 4 over x 90 ... 109 and y 40
    // ... 59, so the pixel read at (100, 50) is inside it.
    s.watermarkSize = 10;
    s.watermarkAnchor = 4;
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(appliquerFiligraneEtCadre(image, s, nullptr));
    EXPECT_NEAR(qRed(image.pixel(100, 50)), 128, 1);

    // A Display P3 picture gets the logo's sRGB red converted into its space.
    QImage p3(200, 100, QImage::Format_RGB32);
    p3.fill(Qt::black);
    p3.setColorSpace(QColorSpace::DisplayP3);
    QImage logoSrgb(100, 100, QImage::Format_ARGB32);
    logoSrgb.fill(qRgb(255, 0, 0));
    logoSrgb.setColorSpace(QColorSpace::SRgb);
    const QString chemin = dossier.filePath(QStringLiteral("logo-srgb.png"));
    ASSERT_TRUE(logoSrgb.save(chemin, "PNG"));
    s.watermarkImage = chemin;
    s.watermarkOpacity = 100;
    ASSERT_TRUE(appliquerFiligraneEtCadre(p3, s, nullptr));
    // Pure sRGB red is about (234, 51, 35) in the wider Display P3; copied without conversion it
    // would stay at 255 and 0.
    EXPECT_NEAR(qRed(p3.pixel(100, 50)), 234, 2);
    EXPECT_NEAR(qGreen(p3.pixel(100, 50)), 51, 3);

    // Unreadable: false with the file name, and the frame is still added.
    const QString illisible = dossier.filePath(QStringLiteral("pas-une-image.png"));
    testexport::ecrireOctets(illisible, QByteArray("ceci n'est pas une image"));
    s.watermarkImage = illisible;
    s.borderWidth = 3;
    QImage cible(20, 10, QImage::Format_RGB888);
    cible.fill(Qt::black);
    QString message;
    EXPECT_FALSE(appliquerFiligraneEtCadre(cible, s, &message));
    EXPECT_EQ(message, QStringLiteral("Filigrane non appliqué : image illisible (pas-une-image.png)."));
    EXPECT_EQ(cible.size(), QSize(26, 16));
    s.watermarkImage = dossier.filePath(QStringLiteral("absente.png"));
    EXPECT_FALSE(appliquerFiligraneEtCadre(cible, s, nullptr));

    // A FIFO or a link to a device named as the logo is refused at once,
    // and so is a file past the bound: the export goes on without the logo.
    const QString tube = dossier.filePath(QStringLiteral("tube.png"));
    // Opening a pipe that has no writer blocks, so an attempt to read this logo would hang the
    // test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    const QString zero = dossier.filePath(QStringLiteral("zero.png"));
    // /dev/zero has no end, so reading it up to the end of the file would never finish.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString geant = dossier.filePath(QStringLiteral("geant.png"));
    {
        QFile f(geant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(65) << 20));  // sparse
    }
    for (const QString& c : {tube, zero, geant}) {
        SCOPED_TRACE(c.toStdString());
        s.watermarkImage = c;
        EXPECT_FALSE(appliquerFiligraneEtCadre(cible, s, &message));
        // The message names the file as set, without its directory: zero.png, not the device the
        // link leads to.
        EXPECT_EQ(message, QStringLiteral("Filigrane non appliqué : image illisible (%1).").arg(QFileInfo(c).fileName()));
    }
}

TEST_F(OutputWatermark, TextWatermarkWithTheExportsMargin) {
    ExportSettings s;
    s.watermarkText = QStringLiteral("Ardelune");
    s.watermarkOpacity = 100;
    s.watermarkSize = 20;
    s.watermarkAnchor = 6;
    s.watermarkMargin = 5;  // 50 px on 1000
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(appliquerFiligraneEtCadre(image, s, nullptr));
    QImage attendu(1000, 500, QImage::Format_RGB32);
    attendu.fill(Qt::black);
    gallery::TextWatermark wm = watermarkOf(s);
    // The reference comes from the gallery's own painter with the two margin fields replaced; the
    // export's margin of 5 % of 1000 px must match it pixel for pixel.
    wm.marginDivisor = INT_MAX;
    wm.minMargin = 50;
    gallery::drawTextWatermark(attendu, wm);
    EXPECT_EQ(image, attendu);
    // The bound is a little below 50 because a glyph's ink may begin left of its origin.
    EXPECT_GE(boite(image, qRgb(0, 0, 0)).left(), 45);

    // Automatic margin: the painter's own.
    s.watermarkMargin = -1;
    QImage automatique(1000, 500, QImage::Format_RGB32);
    automatique.fill(Qt::black);
    ASSERT_TRUE(appliquerFiligraneEtCadre(automatique, s, nullptr));
    QImage peintre(1000, 500, QImage::Format_RGB32);
    peintre.fill(Qt::black);
    // watermarkOf() leaves the margin setting out, so -1 must give what the painter makes of the
    // unchanged record.
    gallery::drawTextWatermark(peintre, watermarkOf(s));
    EXPECT_EQ(automatique, peintre);

    // An image watermark without its file draws nothing, not even the text.
    s.watermarkKind = 1;
    // The text is still set from above, so a fallback to it would show here.
    s.watermarkImage.clear();
    QImage rien(300, 200, QImage::Format_RGB32);
    rien.fill(Qt::black);
    const QImage avant = rien;
    EXPECT_TRUE(appliquerFiligraneEtCadre(rien, s, nullptr));
    EXPECT_EQ(rien, avant);
    QImage nulle;
    EXPECT_TRUE(appliquerFiligraneEtCadre(nulle, s, nullptr));
    EXPECT_TRUE(nulle.isNull());
}

TEST_F(OutputWatermark, FrameColoursInThePicturesColourSpace) {
    struct Case {
        const char* what;
        QColorSpace espace;
        int r, g, b;  // sRGB red in that space, 8 bits
    };
    const Case cases[] = {
        {"no colour space", QColorSpace(), 255, 0, 0},
        {"sRGB", QColorSpace(QColorSpace::SRgb), 255, 0, 0},
        {"Display P3", QColorSpace(QColorSpace::DisplayP3), 234, 51, 35},
        {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb), 219, 0, 0},
    };
    for (const Case& c : cases) {
        for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_RGBX64, QImage::Format_ARGB32}) {
            SCOPED_TRACE(testing::Message() << c.what << " format " << int(f));
            QImage image(40, 30, f);
            image.fill(QColor(10, 20, 30));
            // setColorSpace() tags the image without converting a pixel, so the picture stays at
            // (10, 20, 30) in every space and the frame colour alone has to be converted.
            image.setColorSpace(c.espace);
            image.setDotsPerMeterX(11811);
            image.setDotsPerMeterY(5905);
            ExportSettings s;
            s.borderWidth = 10;
            s.borderColor = QColor(255, 0, 0, 40);  // made opaque
            ASSERT_TRUE(appliquerFiligraneEtCadre(image, s, nullptr));
            EXPECT_EQ(image.size(), QSize(60, 50));
            EXPECT_EQ(image.format(), f);
            EXPECT_EQ(image.colorSpace(), c.espace);
            EXPECT_EQ(image.dotsPerMeterX(), 11811);
            EXPECT_EQ(image.dotsPerMeterY(), 5905);
            // The 40 × 30 picture now lies at x 10 ... 49 and y 10 ... 39. Among the frame points,
            // (9, 25) is in the last column before the picture and (50, 9) is just past its
            // top-right corner.
            for (const QPoint p : {QPoint(0, 0), QPoint(59, 49), QPoint(9, 25), QPoint(50, 9), QPoint(30, 45)}) {
                const QColor v = image.pixelColor(p);
                EXPECT_NEAR(v.red(), c.r, 2) << p.x() << "," << p.y();
                EXPECT_NEAR(v.green(), c.g, 3);
                EXPECT_NEAR(v.blue(), c.b, 3);
                EXPECT_EQ(v.alpha(), 255);
            }
            EXPECT_EQ(image.pixelColor(10, 10), QColor(10, 20, 30));
            EXPECT_EQ(image.pixelColor(49, 39), QColor(10, 20, 30));
        }
    }
}

TEST_F(OutputWatermark, FrameKeepsThePicturesAlphaAndSixteenBits) {
    QImage image(4, 3, QImage::Format_RGBA64);
    image.fill(QColor::fromRgba64(1000, 2000, 3000, 65535));
    // An alpha and colours that 8 bits a channel could not hold exactly, so a detour through a
    // narrower format would show.
    image.setPixelColor(1, 1, QColor::fromRgba64(50000, 40000, 30000, 12345));
    ExportSettings s;
    s.borderWidth = 2;
    s.borderColor = QColor::fromRgba64(65535, 32768, 1, 0);
    ASSERT_TRUE(appliquerFiligraneEtCadre(image, s, nullptr));
    EXPECT_EQ(image.size(), QSize(8, 7));
    // Pixel (1, 1) moves by the 2 px frame to (3, 3), with its four components unchanged.
    EXPECT_EQ(image.pixelColor(3, 3).rgba64(), QRgba64::fromRgba64(50000, 40000, 30000, 12345));
    EXPECT_EQ(image.pixelColor(2, 2).rgba64(), QRgba64::fromRgba64(1000, 2000, 3000, 65535));
    // Bottom-left corner of the 8 × 7 result. The frame colour's alpha of 0 becomes full and its
    // blue of 1 is kept, so the colour is not multiplied by that alpha.
    EXPECT_EQ(image.pixelColor(0, 6).rgba64(), QRgba64::fromRgba64(65535, 32768, 1, 65535));

    QImage argb(3, 3, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 64));
    s.borderWidth = 1;
    s.borderColor = Qt::white;
    ASSERT_TRUE(appliquerFiligraneEtCadre(argb, s, nullptr));
    EXPECT_EQ(argb.pixel(2, 2), qRgba(10, 20, 30, 64));
    EXPECT_EQ(argb.pixel(0, 0), qRgba(255, 255, 255, 255));

    // No frame at 0 or below.
    for (int e : {0, -3}) {
        QImage im(5, 5, QImage::Format_RGB888);
        im.fill(Qt::black);
        s.borderWidth = e;
        ASSERT_TRUE(appliquerFiligraneEtCadre(im, s, nullptr));
        EXPECT_EQ(im.size(), QSize(5, 5));
    }
}

// A subject mask: the left `part` of the frame is the subject.
engine::DevelopParams avecSujet(int w, int h, double part) {
    engine::DevelopParams p;
    auto& m = p.detourage.sujet;
    m.width = w;
    m.height = h;
    m.weights.assign(std::size_t(w) * h, 0);
    // The subject covers the columns below w * part: 0 ... 29 for 60 and 0.5, 0 ... 11 for 40 and
    // 0.3.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * part; ++x) m.weights[std::size_t(y) * w + x] = 255;
    return p;
}

TEST(OutputSubjectAlpha, SamplingSizes) {
    struct Case {
        int sw, sh, ow, oh;
        int ww, wh;
    };
    // These landscape cases fit twice the output width, held between 1024 and 4096 and then to the
    // source, in the source's proportions. 1200 gives 2400; 300 gives 600, raised to 1024, and
    // 1024 × 4000 / 6000 = 682.7 rounds to 683; 6000 is cut to 4096.
    const Case cases[] = {
        {6000, 4000, 1200, 800, 2400, 1600},
        {6000, 4000, 300, 200, 1024, 683},
        {6000, 4000, 6000, 4000, 4096, 2731},
        {1000, 800, 1200, 800, 1000, 800},  // never above the source size
        {3000, 2000, 511, 300, 1024, 683},
        {3000, 2000, 512, 300, 1024, 683},
        {3000, 2000, 600, 400, 1200, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.ow << "x" << c.oh);
        int ww = 0, wh = 0;
        detail::tailleEchantillonnageSujet(c.sw, c.sh, c.ow, c.oh, ww, wh);
        EXPECT_EQ(ww, c.ww);
        EXPECT_EQ(wh, c.wh);
    }
}

TEST(OutputSubjectAlpha, MaskFollowsTheGeometryAtTheOutputSize) {
    // The left 30 of the 60 mask columns are the subject, so the edge falls at x = 600 of 1200,
    // far from the pixels read at 100 and 1100.
    const engine::DevelopParams p = avecSujet(60, 40, 0.5);
    const QImage alpha = alphaDuSujet(p, 6000, 4000, 1200, 800);
    ASSERT_FALSE(alpha.isNull());
    EXPECT_EQ(alpha.format(), QImage::Format_Grayscale16);
    EXPECT_EQ(alpha.size(), QSize(1200, 800));
    const auto valeur = [](const QImage& im, int x, int y) {
        return reinterpret_cast<const quint16*>(im.constScanLine(y))[x];
    };
    EXPECT_EQ(valeur(alpha, 100, 400), 65535);
    EXPECT_EQ(valeur(alpha, 1100, 400), 0);

    // A horizontal flip moves the subject to the right.
    engine::DevelopParams miroir = p;
    miroir.geometry.flipH = true;
    const QImage retourne = alphaDuSujet(miroir, 6000, 4000, 1200, 800);
    ASSERT_EQ(retourne.size(), QSize(1200, 800));
    EXPECT_EQ(valeur(retourne, 100, 400), 0);
    EXPECT_EQ(valeur(retourne, 1100, 400), 65535);

    // Small outputs are scaled from the 1024-pixel sampling.
    const QImage petite = alphaDuSujet(p, 6000, 4000, 300, 200);
    EXPECT_EQ(petite.size(), QSize(300, 200));
    EXPECT_EQ(valeur(petite, 10, 100), 65535);
}

// An output larger than the sampling (a source smaller than twice the
// output) is interpolated smoothly up to the output size: close to Qt's
// smooth scaling of the sampled mask, with or without geometry.
TEST(OutputSubjectAlpha, EnlargedSmoothlyToALargeOutput) {
    // The edge falls at 12 / 40 of the width: x = 900 of 3000, or 2100 once flipped.
    engine::DevelopParams p = avecSujet(40, 32, 0.3);
    const auto valeur = [](const QImage& im, int x, int y) {
        return int(reinterpret_cast<const quint16*>(im.constScanLine(y))[x]);
    };
    for (bool miroir : {false, true}) {
        SCOPED_TRACE(miroir);
        p.geometry.flipH = miroir;
        // The source holds the sampling to 1000 × 800, so this output is enlarged three times.
        const QImage grand = alphaDuSujet(p, 1000, 800, 3000, 2400);
        ASSERT_EQ(grand.size(), QSize(3000, 2400));
        ASSERT_EQ(grand.format(), QImage::Format_Grayscale16);
        const QImage echantillon = alphaDuSujet(p, 1000, 800, 1000, 800);  // the sampling itself
        const QImage qt = echantillon.scaled(3000, 2400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double somme = 0;
        int pire = 0;
        // Rows 0, 7 ... 2394 make 343, the 2400 / 7 + 1 that divides the sum below.
        for (int y = 0; y < 2400; y += 7)
            for (int x = 0; x < 3000; ++x) {
                const int d = std::abs(valeur(grand, x, y) - valeur(qt, x, y));
                somme += d;
                pire = std::max(pire, d);
            }
        // An average of 60 is under 0.1 % of the full range. The flat areas pull it down, so the
        // worst pixel has its own bound.
        EXPECT_LT(somme / (3000.0 * (2400 / 7 + 1)), 60.0);
        EXPECT_LT(pire, 65535 / 2);
        const int sujet = miroir ? 2900 : 100, fond = miroir ? 100 : 2900;
        EXPECT_EQ(valeur(grand, sujet, 1200), 65535);
        EXPECT_EQ(valeur(grand, fond, 1200), 0);
    }
}

TEST(OutputSubjectAlpha, NullWithoutAValidMaskOrSize) {
    const engine::DevelopParams sans;
    EXPECT_TRUE(alphaDuSujet(sans, 600, 400, 600, 400).isNull());
    engine::DevelopParams tronque = avecSujet(6, 4, 0.5);
    // This leaves 23 weights for a 6 × 4 mask; a count that does not match the dimensions gives a
    // null image.
    tronque.detourage.sujet.weights.pop_back();
    EXPECT_TRUE(alphaDuSujet(tronque, 600, 400, 600, 400).isNull());
    const engine::DevelopParams p = avecSujet(6, 4, 0.5);
    // A zero in the source size or in the output size gives null too. The last check uses the same
    // mask with valid sizes, so the sizes alone make the difference.
    EXPECT_TRUE(alphaDuSujet(p, 0, 400, 600, 400).isNull());
    EXPECT_TRUE(alphaDuSujet(p, 600, 400, 600, 0).isNull());
    EXPECT_FALSE(alphaDuSujet(p, 600, 400, 600, 400).isNull());
}

TEST(OutputSubjectAlpha, FormatsThatKeepAlpha) {
    // Integers from -1 to 7 are cast one by one; 1, 2 and 3 must report alpha and the others must
    // not.
    for (int f = -1; f <= 7; ++f)
        EXPECT_EQ(formatPorteAlpha(ExportSettings::Format(f)), f == 1 || f == 2 || f == 3) << f;
}

}  // namespace
}  // namespace vantorel::exporter
