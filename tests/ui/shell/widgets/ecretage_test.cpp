/*
 * Checks the two clipping displays of an image, the permanent overlay and the view shown during a
 * gesture, on images small enough to work out by hand. Both functions take a high and a low
 * threshold, here 250 and 4, and both thresholds are inclusive. The overlay marks a pixel when one
 * channel is clipped, while the gesture view keeps the channels apart and shows which of them are
 * clipped on the chosen side.
 */
#include "ui/shell/widgets/ecretage.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace vantorel::ecretage;

namespace {

constexpr unsigned int kRouge = 0xFFFF0000u, kBleu = 0xFF0000FFu;

// RGB32 carries no alpha, so the source pixel counts as opaque.
QImage unPixel(int r, int g, int b) {
    QImage im(1, 1, QImage::Format_RGB32);
    im.setPixel(0, 0, qRgb(r, g, b));
    return im;
}

}  // namespace

TEST(Ecretage, PermanentOverlayColoursHighlightsFirstThenShadows) {
    struct Cas {
        int r, g, b;
        unsigned int attendu;
    };
    const Cas cas[] = {
        {250, 10, 10, kRouge},   // largest channel at the high threshold
        {255, 0, 0, kRouge},     // both sides hold: highlights win
        {249, 4, 200, kBleu},    // smallest channel at the low threshold
        {249, 5, 200, 0u},       // neither: transparent
        {0, 0, 0, kBleu},
        {128, 128, 128, 0u},
    };
    for (const Cas& c : cas) {
        const QImage m = masquePermanent(unPixel(c.r, c.g, c.b), kRouge, kBleu, 250, 4);
        // The format matters for the transparent rows: QImage::pixel on an RGB32 image reports
        // alpha 255, so a transparent 0 would read back as 0xFF000000.
        ASSERT_EQ(m.format(), QImage::Format_ARGB32);
        EXPECT_EQ(m.pixel(0, 0), c.attendu) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Ecretage, PermanentOverlayIgnoresSourceAlphaAndKeepsSize) {
    QImage im(7, 3, QImage::Format_ARGB32);
    im.fill(qRgba(255, 255, 255, 0));  // fully transparent white is still clipped
    const QImage m = masquePermanent(im, kRouge, kBleu, 250, 4);
    EXPECT_EQ(m.size(), im.size());
    // The last pixel of the 7 x 3 image, so a loop that stops short in either direction is caught.
    EXPECT_EQ(m.pixel(6, 2), kRouge);
    EXPECT_TRUE(masquePermanent(QImage(), kRouge, kBleu, 250, 4).isNull());
}

TEST(Ecretage, GestureViewShowsClippedChannelsOfOneSide) {
    struct Cas {
        Cote cote;
        int r, g, b;
        QRgb attendu;
    };
    const Cas cas[] = {
        {HautesLumieres, 255, 250, 249, qRgb(255, 255, 0)},  // yellow: red and green clipped
        {HautesLumieres, 255, 255, 255, qRgb(255, 255, 255)},
        {HautesLumieres, 10, 20, 30, qRgb(0, 0, 0)},
        {BassesLumieres, 0, 0, 0, qRgb(0, 0, 0)},          // clipped in all three: black
        {BassesLumieres, 4, 100, 100, qRgb(0, 255, 255)},  // red clipped: cyan
        {BassesLumieres, 5, 5, 5, qRgb(255, 255, 255)},    // none clipped: white
    };
    for (const Cas& c : cas) {
        const QImage m = masqueGeste(unPixel(c.r, c.g, c.b), c.cote, 250, 4);
        ASSERT_EQ(m.format(), QImage::Format_RGB32);
        EXPECT_EQ(m.pixel(0, 0), c.attendu) << int(c.cote) << ": " << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Ecretage, GestureViewOfNoSideOrNoImageIsNullAndOtherSidesLeaveThePixel) {
    EXPECT_TRUE(masqueGeste(unPixel(255, 255, 255), Aucun, 250, 4).isNull());
    EXPECT_TRUE(masqueGeste(QImage(), HautesLumieres, 250, 4).isNull());
    // Alpha 0x80 tells the two outcomes apart: an unknown side returns the pixel with its alpha
    // intact, a real side returns alpha 0xFF.
    const unsigned int p = 0x80123456u;
    EXPECT_EQ(pixelGeste(p, static_cast<Cote>(3), 250, 4), p);
    EXPECT_EQ(pixelGeste(p, HautesLumieres, 250, 4) >> 24, 0xFFu);  // opaque whatever the source alpha
    const QImage m = masqueGeste(unPixel(1, 2, 3), static_cast<Cote>(7), 250, 4);
    EXPECT_EQ(m.pixel(0, 0), qRgb(1, 2, 3));
}
