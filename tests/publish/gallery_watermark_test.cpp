// The gallery watermark: options to record, the watermarked copy and the
// signature kept by published sets.

#include "publish/gallery_watermark.h"

#include "tests/publish/gui_application.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace vantorel::gallery {
namespace {

// Follows the watermark options of a gallery through three results: the drawing record from
// watermarkOf(), the text signature and the marked copy of an image. The first two are plain
// computations on a GalleryConfig, checked on values inside and outside their ranges. The last one
// draws text, so its test calls this function first to have the Qt GUI application in place.
QGuiApplication& galleryApp() { return testing_tools::guiApplication(); }

TEST(GalleryWatermark, Record) {
    const struct {
        int opacity, size, position;
        int alpha;
        double ratio;
    } cases[] = {{45, 28, 8, 115, 0.04}, {100, 100, 9, 255, 0.112}, {0, 0, -1, 0, 0.012}, {150, -20, 4, 255, 0.012}};
    // The opacity is a percentage turned into an alpha value: 45 gives 114.75, rounded to 115, and
    // 150 is held at 100, hence 255. The ratios fit 0.012 + size / 1000, so 28 gives 0.04, and a
    // size of -20 counts as 0. The position passes through unchanged, even -1 or 9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        GalleryConfig config;
        config.watermarkText = QStringLiteral("©");
        config.watermarkOpacity = c.opacity, config.watermarkSize = c.size, config.watermarkPosition = c.position;
        const TextWatermark wm = watermarkOf(config);
        EXPECT_EQ(wm.text, QStringLiteral("©"));
        EXPECT_EQ(wm.opacity, c.alpha);
        EXPECT_EQ(wm.anchor, c.position);
        EXPECT_TRUE(wm.sizeFromWidth);
        EXPECT_EQ(wm.heightDivisor, 45);
        EXPECT_NEAR(wm.widthRatio, c.ratio, 1e-12);
        EXPECT_EQ(wm.minPointSize, 10);
        EXPECT_EQ(wm.marginDivisor, 2);
        EXPECT_EQ(wm.minMargin, 8);
        EXPECT_TRUE(wm.clampInside);
    }
}

TEST(GalleryWatermark, Signature) {
    GalleryConfig config;
    config.watermarkEnabled = true;
    EXPECT_EQ(watermarkSignature(config), QString());  // no text
    config.watermarkText = QStringLiteral("©");
    EXPECT_EQ(watermarkSignature(config), QStringLiteral("t=©|o=45|p=8|s=28"));
    config.watermarkOpacity = 150, config.watermarkSize = -3, config.watermarkPosition = 12;
    // The signature holds the limited values, not the typed ones: an opacity of 150 reads as 100
    // and a size of -3 as 0, so settings that draw the same mark do not look different. The
    // position is kept as given.
    EXPECT_EQ(watermarkSignature(config), QStringLiteral("t=©|o=100|p=12|s=0"));
    config.watermarkText = QStringLiteral("%2 %1");
    // A text containing Qt's own place markers must come out literally; chained arg() calls that
    // insert the text first would replace its "%1" with a later value.
    EXPECT_EQ(watermarkSignature(config), QStringLiteral("t=%2 %1|o=100|p=12|s=0"));
    config.watermarkEnabled = false;
    EXPECT_EQ(watermarkSignature(config), QString());
}

TEST(GalleryWatermark, AppliedCopy) {
    // Text drawing with Qt needs a QGuiApplication for its fonts, so it must exist before the
    // first mark is drawn.
    galleryApp();
    QImage photo(800, 500, QImage::Format_RGB32);
    photo.fill(qRgb(40, 60, 80));
    GalleryConfig config;
    config.watermarkText = QStringLiteral("© Studio");
    // Off, or without text: an unchanged copy.
    EXPECT_EQ(applyWatermark(photo, config), photo);
    config.watermarkEnabled = true;
    config.watermarkText.clear();
    EXPECT_EQ(applyWatermark(photo, config), photo);
    // A null image comes back null instead of being painted on.
    EXPECT_TRUE(applyWatermark(QImage(), config).isNull());

    config.watermarkText = QStringLiteral("© Studio");
    QImage at72 = photo, at300 = photo;
    // 2835 and 11811 dots per metre are about 72 and 300 dots per inch. A font sized in points
    // would grow with this value.
    at72.setDotsPerMeterX(2835), at72.setDotsPerMeterY(2835);
    at300.setDotsPerMeterX(11811), at300.setDotsPerMeterY(11811);
    const QImage a = applyWatermark(at72, config), b = applyWatermark(at300, config);
    EXPECT_EQ(a.format(), QImage::Format_ARGB32_Premultiplied);
    // The photo is opaque, so converting back to RGB32 loses nothing and a difference can only
    // come from the drawn text.
    EXPECT_NE(a.convertToFormat(QImage::Format_RGB32), photo);
    EXPECT_EQ(b.dotsPerMeterX(), 11811);
    EXPECT_EQ(b.dotsPerMeterY(), 11811);
    // The same pixels whatever resolution the file declared.
    QImage b72 = b;
    b72.setDotsPerMeterX(2835), b72.setDotsPerMeterY(2835);
    EXPECT_EQ(a, b72);
    // Bottom right by default: the top-left quarter is untouched.
    EXPECT_EQ(a.copy(0, 0, 400, 250).convertToFormat(QImage::Format_RGB32), photo.copy(0, 0, 400, 250));
}

}  // namespace
}  // namespace vantorel::gallery
