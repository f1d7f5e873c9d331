// The before view's caption: a box at the foot of the image, centred, in
// every theme, and nothing painted elsewhere.

#include <QImage>
#include <QPainter>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// Paints the caption onto a transparent image in three themes and finds the box that encloses the
// non-transparent pixels, which is then checked against the image rectangle. The theme is a
// global, so the fixture keeps its value and puts it back after the test.
class LegendeAvantTest : public arl_dev::DevTest {
protected:
    void TearDown() override {
        theme::detail::gTheme = ancien_;
        DevTest::TearDown();
    }
    DevelopSession session;
    OutilAvantApres outil{session};
    // Read when the fixture is built, before a test body can change the theme.
    int ancien_ = theme::detail::gTheme;
};

TEST_F(LegendeAvantTest, TheCaptionSitsCentredAtTheFootOfTheImage) {
    const QRectF rectImage(40, 20, 400, 300);
    for (const int th : {0, 1, 2}) {
        SCOPED_TRACE(th);
        theme::detail::gTheme = th;
        QImage image(480, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            outil.peindreLegendeAvant(p, rectImage);
        }
        // Starts empty and grows by one pixel at a time; uniting with an empty rectangle gives the
        // other one.
        QRect peint;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) peint |= QRect(x, y, 1, 1);
        ASSERT_FALSE(peint.isEmpty());
        EXPECT_NEAR(peint.center().x(), rectImage.center().x(), 1.5) << "centred";
        // The image ends at y = 320, so the last painted row may be 314 at most and the first 260
        // at least.
        EXPECT_LE(peint.bottom(), int(rectImage.bottom()) - 6) << "7 px above the foot";
        EXPECT_GE(peint.top(), int(rectImage.bottom()) - 60) << "a caption, not a band";
        EXPECT_LT(peint.width(), int(rectImage.width()) / 2);
    }
}

}  // namespace
}  // namespace vantorel
