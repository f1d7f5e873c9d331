#include "ui/library/views/image_affichee.h"

#include <QPainter>

#include "ui/shell/widgets/calque_bandes.h"

#include "tests/ui/library/views/vues_test_support.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// A picture with detail everywhere, so that a shifted or missing row shows.
QImage motif(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 5) & 255, (x ^ y) & 255));
    return image;
}

class ImageAfficheeTest : public VuesTest {};

// Drawn in bands, a picture gives the bytes of one plain 1:1 drawImage, at
// full and at partial opacity, on heights around the band's 64 rows.
TEST_F(ImageAfficheeTest, BandsGiveThePlainDrawsBytes) {
    for (int h : {1, 63, 64, 65, 200}) {
        for (qreal opacite : {1.0, 0.35}) {
            SCOPED_TRACE(testing::Message() << h << " rows, opacity " << opacite);
            const QImage image = motif(97, h);
            QImage attendu(130, h + 20, QImage::Format_ARGB32_Premultiplied);
            attendu.fill(qRgb(20, 30, 40));
            QImage obtenu = attendu;
            {
                QPainter p(&attendu);
                p.setOpacity(opacite);
                p.drawImage(QPoint(11, 7), image);
            }
            {
                QPainter p(&obtenu);
                p.setOpacity(opacite);
                bandes::melanger(p, QPointF(11, 7), image, {image.rect()});
            }
            EXPECT_EQ(obtenu, attendu);
        }
    }
}

// The copy is made once for a source and a size: the same source at the same
// size gives the same copy back, a new size or source a new copy, a source
// already at the size is itself, and a ratio of 2 doubles the pixels.
TEST_F(ImageAfficheeTest, TheCopyIsMadeAgainOnlyForANewSourceSizeOrRatio) {
    const QImage source = motif(400, 300);
    affichage::ImageAffichee cache;
    const QImage premiere = cache.pour(source, QSize(200, 150), 1.0);
    EXPECT_EQ(premiere.size(), QSize(200, 150));
    EXPECT_EQ(premiere, source.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    EXPECT_EQ(cache.pour(source, QSize(200, 150), 1.0).cacheKey(), premiere.cacheKey());

    EXPECT_EQ(cache.pour(source, QSize(100, 75), 1.0).size(), QSize(100, 75));
    const QImage autre = motif(400, 300);
    EXPECT_NE(cache.pour(autre, QSize(100, 75), 1.0).cacheKey(), cache.pour(source, QSize(100, 75), 1.0).cacheKey());

    EXPECT_EQ(cache.pour(source, QSize(400, 300), 1.0).cacheKey(), source.cacheKey());
    // 24-bit pixels at their size come back as 32-bit ones, the same colours.
    const QImage rvb = source.convertToFormat(QImage::Format_RGB888);
    const QImage rvb32 = cache.pour(rvb, QSize(400, 300), 1.0);
    EXPECT_EQ(rvb32.format(), QImage::Format_RGB32);
    EXPECT_EQ(rvb32, source);
    const QImage double_ = cache.pour(source, QSize(100, 75), 2.0);
    EXPECT_EQ(double_.size(), QSize(200, 150));
    EXPECT_EQ(double_.devicePixelRatio(), 2.0);

    // A copy made elsewhere is taken as it is.
    const QImage faite = motif(50, 40);
    cache.poser(source, QSize(50, 40), 1.0, faite);
    EXPECT_TRUE(cache.contient(source, QSize(50, 40), 1.0));
    EXPECT_EQ(cache.pour(source, QSize(50, 40), 1.0).cacheKey(), faite.cacheKey());
    EXPECT_FALSE(cache.contient(source, QSize(50, 41), 1.0));
    cache.vider();
    EXPECT_FALSE(cache.contient(source, QSize(50, 40), 1.0));
}

}  // namespace
}  // namespace vantorel
