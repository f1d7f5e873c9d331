/*
 * Feeds fixed settings and sizes to the print geometry functions and compares the results with
 * literal numbers. Paper, orientation and margin give the page and its content rectangle, a layout
 * gives photos per page and from that the page count, and an image size with a cell gives the
 * target and source rectangles. The last test paints a small image and reads the pixels back, so
 * it also checks the state in which the painter is left.
 */
#include "print/print_settings.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace vantorel::print {
namespace {

// The tolerance lets expected values be written with three decimals: 200/3 stands as 66.667, about
// 0.0003 off.
void expectRect(const QRectF& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-3);
    EXPECT_NEAR(r.y(), y, 1e-3);
    EXPECT_NEAR(r.width(), w, 1e-3);
    EXPECT_NEAR(r.height(), h, 1e-3);
}

TEST(PrintGeometry, PageAndContentRectangles) {
    struct Case {
        QPageSize paper;
        int orientation;
        double margin;
        double w, h;
        QRectF content;
    };
    // Orientation 1 turns A4 to landscape, while 0 and 2 keep the paper's own width and height. A
    // margin of 60 acts as 50 and leaves 197 x 110 of a 297 x 210 page, and -5 acts as 0. On 100 x
    // 150 paper a margin of 50 uses up the whole width, so the content width is 0.
    const Case cases[] = {
        {QPageSize(QPageSize::A4), 1, 10, 297, 210, QRectF(10, 10, 277, 190)},
        {QPageSize(QPageSize::A4), 0, 10, 210, 297, QRectF(10, 10, 190, 277)},
        {QPageSize(QPageSize::A4), 1, 60, 297, 210, QRectF(50, 50, 197, 110)},
        {QPageSize(QPageSize::A4), 1, -5, 297, 210, QRectF(0, 0, 297, 210)},
        {QPageSize(QSizeF(100, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch), 0, 50, 100, 150,
         QRectF(50, 50, 0, 50)},
        {QPageSize(QSizeF(100, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch), 2, 0, 100, 150,
         QRectF(0, 0, 100, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.margin);
        PrintSettings s;
        s.paper = c.paper;
        s.orientation = c.orientation;
        s.margin = c.margin;
        EXPECT_NEAR(pageSizeMm(s).width(), c.w, 1e-6);
        EXPECT_NEAR(pageSizeMm(s).height(), c.h, 1e-6);
        expectRect(contentRectMm(s), c.content.x(), c.content.y(), c.content.width(), c.content.height());
    }
}

TEST(PrintGeometry, PhotosPerPageAndPageCounts) {
    struct Case {
        PageLayoutMode layout;
        int cols, rows, photos;
        int parPage, pages;
    };
    // Only the contact sheet depends on cols and rows, and both are bounded: 0 x 20 gives 12
    // photos and 20 x 20 gives 144, so 145 photos need a second page. A count of zero or less
    // gives no pages.
    const Case cases[] = {
        {OnePerPage, 5, 6, 3, 1, 3},       {TwoByTwo, 5, 6, 5, 4, 2},         {ContactSheet, 0, 20, 13, 12, 2},
        {ContactSheet, 5, 6, 30, 30, 1},   {ContactSheet, 5, 6, 31, 30, 2},   {Free, 5, 6, 4, 1, 4},
        {TwoByTwo, 5, 6, 0, 4, 0},         {TwoByTwo, 5, 6, -3, 4, 0},        {ContactSheet, 20, 20, 145, 144, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " " << c.cols << "x" << c.rows << " " << c.photos);
        PrintSettings s;
        s.layout = c.layout;
        s.cols = c.cols;
        s.rows = c.rows;
        EXPECT_EQ(photosPerPage(s), c.parPage);
        EXPECT_EQ(pageCountFor(c.photos, s), c.pages);
    }
}

TEST(PrintGeometry, PlacementFitAndFill) {
    const QRectF cellule(10, 20, 100, 100);
    // The wider side decides: 3000 is scaled to 100, 2000 becomes 66.667, and the 33.333 left over
    // is split above and below, hence y = 20 + 16.667.
    const Placement fit = computePlacement(QSizeF(3000, 2000), cellule, Fit);
    expectRect(fit.target, 10, 36.667, 100, 66.667);
    expectRect(fit.source, 0, 0, 3000, 2000);
    // Fill keeps the whole cell and crops the image instead: a square cell takes 2000 x 2000,
    // centred at x = (3000 - 2000) / 2 = 500.
    const Placement fill = computePlacement(QSizeF(3000, 2000), cellule, Fill);
    expectRect(fill.target, 10, 20, 100, 100);
    expectRect(fill.source, 500, 0, 2000, 2000);
    // Any value but 0 fills.
    const Placement autre = computePlacement(QSizeF(3000, 2000), cellule, FitMode(7));
    expectRect(autre.source, 500, 0, 2000, 2000);
    // Empty image or cell: the cell and the whole image.
    const Placement vide = computePlacement(QSizeF(0, 0), cellule, Fit);
    expectRect(vide.target, 10, 20, 100, 100);
    expectRect(vide.source, 0, 0, 0, 0);
    const Placement plate = computePlacement(QSizeF(300, 200), QRectF(5, 5, 0, 40), Fill);
    expectRect(plate.target, 5, 5, 0, 40);
    expectRect(plate.source, 0, 0, 300, 200);
}

TEST(PrintGeometry, FillCoveringAreaStaysInsideAndRestoresTheClip) {
    // A 40 x 20 image of four vertical colour bands painted over a 20 x 20
    // area: the two middle bands cover it, nothing outside moves.
    QImage image(40, 20, QImage::Format_RGB32);
    const QRgb bandes[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, bandes[x / 10]);
    QImage toile(60, 60, QImage::Format_RGB32);
    toile.fill(qRgb(9, 9, 9));
    {
        QPainter p(&toile);
        // A clip set beforehand shows that the call puts the caller's own clip back, rather than
        // leaving its own or none.
        p.setClipRect(QRect(0, 0, 50, 50));
        paintFillCoveringArea(p, image, QRectF(20, 20, 20, 20));
        EXPECT_TRUE(p.hasClipping());
        EXPECT_EQ(p.clipBoundingRect().toRect(), QRect(0, 0, 50, 50));
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool dedans = x >= 20 && x < 40 && y >= 20 && y < 40;
            if (!dedans) {
                ASSERT_EQ(toile.pixel(x, y), qRgb(9, 9, 9)) << x << "," << y;
            } else if (x < 29) {
                // The two bands meet at x = 30. Columns 29 and 30 are left unchecked because
                // smoothing may blend the colours there.
                ASSERT_EQ(toile.pixel(x, y), bandes[1]) << x << "," << y;
            } else if (x > 30) {
                ASSERT_EQ(toile.pixel(x, y), bandes[2]) << x << "," << y;
            }
        }
}

}  // namespace
}  // namespace vantorel::print
