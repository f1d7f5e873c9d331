/*
 * Checks the brightening curve as a bare table, as applied to one image, and as served through the
 * two caches, one for pixmaps and one for images. The on/off state and both caches are shared by
 * the tests and reached through functions whose results can be changed in place. Each cache test
 * therefore sets the state before asking for a picture, and the fixture restores it afterwards.
 */
#include "ui/library/renfort.h"

#include <QSettings>

#include "tests/ui/library/vignettes_test_support.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

TEST(Renfort, TableLiftsMidTonesAndKeepsTheEnds) {
    const auto& t = renfort::table();
    struct Case {
        int entree, sortie;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{64, 71}, Case{128, 141}, Case{192, 211}, Case{251, 255},
                         Case{255, 255}}) {
        SCOPED_TRACE(c.entree);
        EXPECT_EQ(t[size_t(c.entree)], c.sortie);
    }
    // Equal neighbours are allowed because the top of the curve is flat: 251 and 255 both give
    // 255.
    for (int i = 1; i < 256; ++i) EXPECT_GE(t[size_t(i)], t[size_t(i - 1)]);
}

TEST(Renfort, CurveKeepsAlphaAndTheFormat) {
    QImage a(2, 1, QImage::Format_ARGB32);
    a.setPixel(0, 0, qRgba(128, 0, 255, 128));
    a.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const QImage b = renfort::appliquerCourbe(a);
    EXPECT_EQ(b.format(), QImage::Format_ARGB32);
    // The format is not premultiplied, so the stored red of 128 goes straight to 141 whatever the
    // alpha.
    EXPECT_EQ(b.pixel(0, 0), qRgba(141, 0, 255, 128));
    EXPECT_EQ(b.pixel(1, 0), qRgba(255, 255, 255, 255));
    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(64, 128, 192));
    const QImage c = renfort::appliquerCourbe(rgb);
    // The 24-bit input comes back as 32-bit RGB, with each channel looked up by itself: 64 gives
    // 71, 128 gives 141, 192 gives 211.
    EXPECT_EQ(c.format(), QImage::Format_RGB32);
    EXPECT_EQ(c.pixel(0, 0), qRgb(71, 141, 211));
    EXPECT_TRUE(renfort::appliquerCourbe(QImage()).isNull());
}

class RenfortTest : public VignettesTest {
protected:
    void TearDown() override {
        renfort::etat() = true;
        renfort::cachePixmaps().clear();
        renfort::cacheImages().clear();
        VignettesTest::TearDown();
    }
};

TEST_F(RenfortTest, PixmapsAreBrightenedOnceAndOnlyWhenOn) {
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(qRgb(128, 128, 128));
    const QPixmap pm = QPixmap::fromImage(source);

    renfort::etat() = false;
    // An equal key means the very same pixel data came back, not a copy that looks alike.
    EXPECT_EQ(renfort::renforcerPixmap(pm).cacheKey(), pm.cacheKey());
    EXPECT_EQ(renfort::renforcerImage(source).cacheKey(), source.cacheKey());

    renfort::etat() = true;
    const QPixmap premier = renfort::renforcerPixmap(pm);
    EXPECT_EQ(premier.toImage().pixel(3, 3), qRgb(141, 141, 141));
    EXPECT_EQ(renfort::renforcerPixmap(pm).cacheKey(), premier.cacheKey());  // from the cache
    EXPECT_EQ(renfort::renforcerImage(source).pixel(0, 0), qRgb(141, 141, 141));

    // Switched by the preferences: caches emptied, nothing made under the old state is reused.
    renfort::etat() = false;
    renfort::cachePixmaps().clear();
    EXPECT_EQ(renfort::renforcerPixmap(pm).toImage().pixel(3, 3), qRgb(128, 128, 128));
}

TEST_F(RenfortTest, CopiesLargerThanTheCacheAreNotKept) {
    renfort::etat() = true;
    // At 4 bytes a pixel this is 67,125,248 bytes, 16 KiB more than 64 MiB.
    QImage grand(4096, 4097, QImage::Format_RGB32);
    grand.fill(Qt::gray);
    const QPixmap pm = QPixmap::fromImage(grand);
    const QPixmap a = renfort::renforcerPixmap(pm);
    EXPECT_FALSE(renfort::cachePixmaps().contains(pm.cacheKey()));
    // A new key on the second call shows that the copy was made again.
    EXPECT_NE(renfort::renforcerPixmap(pm).cacheKey(), a.cacheKey());
}

}  // namespace
}  // namespace vantorel
