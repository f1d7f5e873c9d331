// The blurred window background behind the develop view and its cache.

#include <QPainter>
#include <QSignalSpy>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "ui/develop/develop_view.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;

QImage moitiees(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter(&img).fillRect(0, 0, w / 2, h, Qt::white);
    return img;
}

TEST(FondFlou, SizeFormatVeilAndSoftness) {
    EXPECT_TRUE(DevelopCanvas::flouFond(QImage(), 100, 100, 1).isNull());
    EXPECT_TRUE(DevelopCanvas::flouFond(moitiees(10, 10), 0, 100, 1).isNull());

    // A uniform source keeps its colour under the blur, then takes the veil.
    QImage uni(900, 600, QImage::Format_ARGB32);
    uni.fill(QColor(40, 80, 120));
    const QImage f = DevelopCanvas::flouFond(uni, 1600, 1000, 1.0);
    ASSERT_EQ(f.size(), QSize(1600, 1000));
    EXPECT_EQ(f.format(), QImage::Format_RGB32);
    const QColor c = f.pixelColor(800, 500);
    auto voile = [](int v) { return v + (255 - v) * 71 / 255; };
    EXPECT_NEAR(c.red(), voile(40), 2);
    EXPECT_NEAR(c.green(), voile(80), 2);
    EXPECT_NEAR(c.blue(), voile(120), 2);

    // A hard edge comes out as a slow ramp: neighbours a few pixels apart
    // differ little, and the middle is grey.
    const QImage g = DevelopCanvas::flouFond(moitiees(1000, 500), 800, 400, 2.0);
    ASSERT_EQ(g.size(), QSize(800, 400));
    const int milieu = qGray(g.pixel(400, 200));
    EXPECT_GT(milieu, 90);
    EXPECT_LT(milieu, 220);
    EXPECT_LT(std::abs(qGray(g.pixel(396, 200)) - qGray(g.pixel(404, 200))), 12);
    EXPECT_GT(qGray(g.pixel(5, 200)), qGray(g.pixel(795, 200)) + 60);
}

TEST_F(DevTest, WindowBackgroundOnlyInTheLightStudioThemeAndCached) {
    DevelopView vue;
    vue.resize(800, 600);
    QImage toile(800, 600, QImage::Format_RGB32);
    QPainter p(&toile);
    const int theme = theme::detail::gTheme;
    arl_dev::poserImageEcran(vue, moitiees(300, 200), 1, 1);
    vue.setFondFlouActif(true);

    theme::detail::gTheme = 1;
    EXPECT_FALSE(vue.peindreFondFenetre(p, &vue));
    theme::detail::gTheme = 2;
    QWidget etranger;
    EXPECT_FALSE(vue.peindreFondFenetre(p, &etranger));
    QSignalSpy change(&vue, &DevelopView::fondFenetreChange);
    EXPECT_TRUE(vue.peindreFondFenetre(p, &vue));
    EXPECT_TRUE(vue.peindreFondFenetre(p, &vue));
    EXPECT_EQ(vue.canvas().reconstructionsFondFlou(), 1);
    EXPECT_EQ(change.count(), 0);  // queued, never from inside the paint
    QCoreApplication::processEvents();
    EXPECT_EQ(change.count(), 1);

    // While a gesture preview is shown, the last blur stays; a finished render rebuilds it.
    arl_dev::poserImageEcran(vue, moitiees(300, 200), 1, 2);
    EXPECT_TRUE(vue.peindreFondFenetre(p, &vue));
    EXPECT_EQ(vue.canvas().reconstructionsFondFlou(), 1);
    arl_dev::poserImageEcran(vue, moitiees(300, 200), 2, 2);
    EXPECT_TRUE(vue.peindreFondFenetre(p, &vue));
    EXPECT_EQ(vue.canvas().reconstructionsFondFlou(), 2);

    vue.setFondFlouActif(false);
    EXPECT_FALSE(vue.peindreFondFenetre(p, &vue));
    theme::detail::gTheme = theme;
}

}  // namespace
}  // namespace vantorel
