// The text-watermark painter: its record, sizes and margins, where the text
// lands for each anchor, its opacity and shadow, and the formats it paints on.

#include "publish/text_watermark.h"

#include "tests/publish/gui_application.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <climits>

namespace vantorel::gallery {
namespace {

// Fonts and their metrics need a living QGuiApplication, so the painter's cases go through this
// before they measure or draw.
QGuiApplication& application() { return testing_tools::guiApplication(); }

class TextWatermarkPainter : public testing::Test {
protected:
    void SetUp() override { application(); }
};

// Bounding box of the pixels that differ from `fond`; empty when none does.
QRect encre(const QImage& image, QRgb fond) {
    // The minima start above and the maxima below any pixel position, so x1 stays at -1 exactly
    // when no pixel differs.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != fond) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    // Both corners belong to the rectangle, so a single differing pixel gives a box of 1 x 1 and
    // not an empty one.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// The text's bounding rectangle as the painter measures it on `image`.
QRect mesure(const QImage& image, const TextWatermark& wm) {
    // Family, weight and size must stay equal to the painter's, or the expected positions drift
    // from the drawn ones. Measuring against the image makes the metrics use its resolution, on
    // which the pixel size of a point depends.
    QFont font(QGuiApplication::font().family());
    font.setWeight(QFont::Bold);
    font.setPointSize(pointSizeOf(wm, image.width(), image.height()));
    return QFontMetrics(font, &image).boundingRect(wm.text);
}

TEST(TextWatermarkRecord, InitialValuesAndSizes) {
    const TextWatermark wm;
    EXPECT_TRUE(wm.text.isEmpty());
    EXPECT_EQ(wm.opacity, 127);
    EXPECT_EQ(wm.anchor, 8);
    EXPECT_FALSE(wm.sizeFromWidth);
    EXPECT_EQ(wm.heightDivisor, 45);
    EXPECT_EQ(wm.widthRatio, 0.0);
    EXPECT_EQ(wm.minPointSize, 12);
    EXPECT_EQ(wm.marginDivisor, 1);
    EXPECT_EQ(wm.minMargin, 0);
    EXPECT_FALSE(wm.clampInside);

    struct Case {
        const char* what;
        bool fromWidth;
        double ratio;
        int divisor;
        int minPoint;
        int w, h;
        int point;
    };
    // The division truncates: 3000 / 45 is 66.7 and gives 66. For 300 rows it gives 6, which the
    // minimum lifts to 12. From the width, 0.04 * 1000 gives 40, while 0.012 * 500 is 6 and is
    // lifted to 10.
    const Case cases[] = {
        {"height / 45", false, 0, 45, 12, 4000, 3000, 66},
        {"at least the minimum", false, 0, 45, 12, 400, 300, 12},
        {"divisor 0 counts as 1", false, 0, 0, 12, 400, 300, 300},
        {"ratio of the width, rounded", true, 0.04, 45, 10, 1000, 10, 40},
        {"1.2 % never below 10 points", true, 0.012, 45, 10, 500, 10, 10},
        {"a minimum of 0 still gives 1", true, 0.0, 45, 0, 500, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextWatermark t;
        t.sizeFromWidth = c.fromWidth;
        t.widthRatio = c.ratio;
        t.heightDivisor = c.divisor;
        t.minPointSize = c.minPoint;
        EXPECT_EQ(pointSizeOf(t, c.w, c.h), c.point);
    }
    TextWatermark m;
    m.marginDivisor = 2;
    m.minMargin = 8;
    // 40 / 2 gives 20, above the minimum of 8; in the next call 12 / 2 gives 6 and the minimum
    // takes over.
    EXPECT_EQ(marginOf(m, 40), 20);
    EXPECT_EQ(marginOf(m, 12), 8);
    // A divisor this large brings the quotient down to 0, so the margin is just minMargin. The
    // painting cases below use this to get a fixed margin.
    m.marginDivisor = INT_MAX;
    m.minMargin = 50;
    EXPECT_EQ(marginOf(m, 40), 50);
    // A negative divisor counts as 1, so the margin is the full 40.
    m.marginDivisor = -3;
    m.minMargin = 0;
    EXPECT_EQ(marginOf(m, 40), 40);
}

// Every anchor puts the text's measured box at its edge or centre, the margin
// away from the edges; other anchors are top left.
TEST_F(TextWatermarkPainter, AnchorsPlaceTheTextAtTheirEdges) {
    const int w = 600, h = 400;
    // 0 to 8 cover the grid; 9 and -1 lie just outside it on either side and must land like 0.
    for (int anchor : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}) {
        SCOPED_TRACE(anchor);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
        TextWatermark wm;
        wm.text = QStringLiteral("Ardelune");
        wm.opacity = 255;
        wm.anchor = anchor;
        wm.sizeFromWidth = true;
        wm.widthRatio = 0.05;  // 30 points
        wm.marginDivisor = INT_MAX;
        wm.minMargin = 20;
        drawTextWatermark(image, wm);
        const QRect r = mesure(image, wm);
        // Anchors run row by row through a grid of three by three: 5 gives column 2 and row 1, the
        // middle of the right edge.
        const int col = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
        const int row = anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
        const int x = col == 0 ? 20 : col == 1 ? (w - r.width()) / 2 : w - 20 - r.width();
        // This y is the text's baseline, not its top: the measured box mostly extends above it,
        // with a negative top. The top row therefore adds the text's height to the margin.
        const int y = row == 0 ? 20 + r.height() : row == 1 ? (r.height() + h) / 2 : h - 20;
        // The ink (text and its one-pixel shadow) lies in the measured box at
        // (x, y), and reaches near its horizontal ends.
        const QRect attendu = r.translated(x, y).adjusted(-2, -2, 3, 3);
        const QRect vu = encre(image, qRgb(0, 0, 0));
        ASSERT_FALSE(vu.isNull());
        EXPECT_TRUE(attendu.contains(vu)) << vu.x() << "," << vu.y() << " " << vu.width() << "x" << vu.height();
        // Lying inside the box would also hold for a text drawn too small. Requiring ink within 6
        // pixels of both ends rules that out.
        EXPECT_LE(vu.left() - (x + r.left()), 6);
        EXPECT_LE((x + r.right()) - vu.right(), 6);
    }
}

TEST_F(TextWatermarkPainter, OpacityShadowAndClamping) {
    TextWatermark wm;
    wm.text = QStringLiteral("IIII");
    wm.anchor = 0;
    wm.heightDivisor = 4;  // 50 points on 200 rows
    wm.minMargin = 10;
    wm.marginDivisor = INT_MAX;
    // On a middle grey the white text raises the maximum and the dark shadow lowers the minimum,
    // so one pass over the pixels measures both.
    const QRgb gris = qRgb(128, 128, 128);
    // wm is captured by reference, so each call leaves its opacity behind; the narrow picture
    // below sets its own again.
    const auto peindre = [&](int opacity) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(gris);
        wm.opacity = opacity;
        drawTextWatermark(image, wm);
        int plusClair = 0, plusSombre = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                plusClair = std::max(plusClair, qRed(image.pixel(x, y)));
                plusSombre = std::min(plusSombre, qRed(image.pixel(x, y)));
            }
        return std::pair{plusClair, plusSombre};
    };
    // Full opacity: pure white text over a shadow at alpha 127.
    const auto [clair, sombre] = peindre(255);
    EXPECT_EQ(clair, 255);
    // In integers 128 * 127 / 255 is 63, so the darkest pixel should be near 65.
    EXPECT_NEAR(sombre, 128 - 128 * 127 / 255, 2);
    EXPECT_EQ(peindre(400), peindre(255));  // clamped
    // Both extremes stay at the background's grey, so at opacity 0 the shadow disappears along
    // with the text.
    EXPECT_EQ(peindre(0), (std::pair{128, 128}));
    EXPECT_EQ(peindre(-5), (std::pair{128, 128}));

    // Wider than the picture at bottom right: clamping moves the start to 0.
    QImage etroite(60, 100, QImage::Format_RGB32);
    etroite.fill(Qt::black);
    wm.text = QStringLiteral("Une ligne bien plus large que l'image");
    wm.anchor = 8;
    wm.opacity = 255;
    // 100 / 45 gives 2, so the default minimum of 12 points sets the size. The text is still far
    // wider than 60 pixels, and 60 - 10 minus its width is negative.
    wm.heightDivisor = 45;
    wm.clampInside = true;
    drawTextWatermark(etroite, wm);
    const QRect vu = encre(etroite, qRgb(0, 0, 0));
    ASSERT_FALSE(vu.isNull());
    EXPECT_LE(vu.left(), 3);
}

TEST_F(TextWatermarkPainter, NothingForAnEmptyTextOrANullImageAndEveryFormatKept) {
    QImage image(50, 40, QImage::Format_RGB888);
    image.fill(Qt::black);
    // The copy shares its pixels until one side is written to. Painting would detach the image, so
    // this one keeps the state before the call.
    const QImage avant = image;
    TextWatermark vide;
    // With full opacity, only the empty text can explain that nothing is drawn.
    vide.opacity = 255;
    drawTextWatermark(image, vide);
    EXPECT_EQ(image, avant);
    QImage nulle;
    TextWatermark wm;
    wm.text = QStringLiteral("A");
    drawTextWatermark(nulle, wm);
    EXPECT_TRUE(nulle.isNull());

    wm.opacity = 255;
    wm.anchor = 4;
    wm.minPointSize = 20;
    // QPainter cannot paint on an Indexed8 image, so that format needs a detour through another
    // one. The check on the format below shows that the caller gets its own format back.
    for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_RGBX64, QImage::Format_ARGB32_Premultiplied,
                             QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_Indexed8}) {
        SCOPED_TRACE(int(f));
        // Converting gives the Indexed8 image a colour table, which one constructed directly in
        // that format would not have.
        QImage im = QImage(80, 60, QImage::Format_RGB32).convertToFormat(f);
        // This overload writes the raw pixel value: colour index 0 for Indexed8, zero bits for the
        // others.
        im.fill(0);
        const QImage avantFormat = im;
        drawTextWatermark(im, wm);
        EXPECT_EQ(im.format(), f);
        // Keeping the format is not enough: this fails if a format is quietly left unpainted.
        EXPECT_NE(im, avantFormat);
    }
}

}  // namespace
}  // namespace vantorel::gallery
