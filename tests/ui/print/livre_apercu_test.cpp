/*
 * Checks what the book preview paints and how its cells answer the mouse, by grabbing the widget
 * and reading pixels at places computed from millimetres. ApercuLivreTest builds a book and a
 * preview sized for 2 px per mm; montrer() gives it a page, after which a test may call
 * setMesures() with the resolution, presence and name of the photos. ecran() converts page
 * millimetres to widget pixels for both the pixel readings and the drags. Colours are compared
 * with wide tolerances, because antialiasing and translucent badges mix them with what lies
 * underneath.
 */
#include "ui/print/livre_apercu.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// A preview of one page (or the flat cover) at 2 px/mm.
struct ApercuLivreTest {
    // The widget is the page at 2 px per mm plus 32 px across and 100 px down: a 200 mm square
    // page gives 432 x 500. The pixel distances in the tests, such as 6 px for a 3 mm bleed,
    // depend on that scale.
    explicit ApercuLivreTest(bool couverture = false, double fondPerdu = 3) {
        projet = print::livreNouveau(QStringLiteral("Livre"), QStringLiteral("carre-20"), 20);
        projet.fond_perdu_mm = fondPerdu;
        const QSizeF mm = couverture ? print::livreCouverturePlateMm(projet) : print::livreFormatFermeMm(projet);
        vue.resize(int(mm.width() * 2) + 32, int(mm.height() * 2) + 100);
        print::PrintSettings s;
        // ExactMatch keeps the custom size as given, where a fuzzy match could replace it with a
        // nearby standard paper.
        s.paper = QPageSize(mm, QPageSize::Millimeter, QStringLiteral("livre"), QPageSize::ExactMatch);
        s.margin = projet.marge_securite_mm;
        s.layout = print::Free;
        vue.setSettings(s);
        estCouverture = couverture;
    }
    // The same cells go in twice: as a free layout, which is what the drags modify, and inside the
    // book page with its project and cover flag.
    void montrer(const print::LivrePage& page) {
        print::FreeLayout l;
        l.pages.append(print::FreePage{page.cellules});
        vue.setFreeLayout(l);
        vue.setPageLivre(projet, estCouverture, page);
    }
    // With the page at 2 px per mm, (20, 100) lies 40 px right of and 200 px below the page's
    // corner.
    QPoint ecran(double xmm, double ymm) const {
        const QRectF r = vue.pageRectOnScreen();
        return QPointF(r.x() + xmm * vue.pixelsPerMm(), r.y() + ymm * vue.pixelsPerMm()).toPoint();
    }
    print::LivreProjet projet;
    LivreApercu vue;
    bool estCouverture = false;
};

// Pixels of a column, over `n` rows from `y`, whose colour is close to `c`
// (antialiasing blends a 1 px line over two columns).
int pixelsProches(const QImage& im, int x, int y, int n, const QColor& c, int tolerance) {
    // Two columns are read per row, so the count can reach 2n: 80 for the 40 rows used below.
    int compte = 0;
    for (int j = y; j < y + n; ++j)
        for (int dx = -1; dx <= 0; ++dx) {
            const QColor p = im.pixelColor(x + dx, j);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <= tolerance)
                ++compte;
        }
    return compte;
}

// Reddish, even blended half over the background by antialiasing.
bool rouge(const QColor& c) { return c.red() > c.green() + 30; }

class LivreApercuTest : public ::testing::Test {
protected:
    // The application object comes first, as widgets and their theme need one.
    void SetUp() override {
        arl_essai::application();
        theme::poserTheme(0);
    }
};

TEST_F(LivreApercuTest, BleedOutlineSixPixelsOutsideThePageOnlyWithABleed) {
    for (const double b : {3.0, 0.0}) {
        SCOPED_TRACE(b);
        ApercuLivreTest a(false, b);
        a.montrer({});
        ASSERT_NEAR(a.vue.pixelsPerMm(), 2, 1e-6);
        const QImage im = a.vue.grab().toImage();
        const QRectF page = a.vue.pageRectOnScreen();
        // 3 mm of bleed at 2 px per mm puts the outline 6 px left of the page. The column and its
        // left neighbour are both read, since a 1 px antialiased line can straddle them.
        const int xBord = int(std::lround(page.x() - 6));
        const int y = int(page.y() + 40);
        // Over the dark background, the dashed #d6788c shows as reddish pixels.
        int rouges = 0, ailleurs = 0;
        // The columns 4 px to the left and 3 px to the right must hold no red, which shows a thin
        // line and not a filled band.
        for (int j = y; j < y + 40; ++j) {
            if (rouge(im.pixelColor(xBord, j)) || rouge(im.pixelColor(xBord - 1, j))) ++rouges;
            if (rouge(im.pixelColor(xBord - 4, j)) || rouge(im.pixelColor(xBord + 3, j))) ++ailleurs;
        }
        EXPECT_EQ(ailleurs, 0);
        if (b > 0) {
            EXPECT_GT(rouges, 10);
            EXPECT_LT(rouges, 40);  // dashed
        } else {
            EXPECT_EQ(rouges, 0);
        }
    }
}

TEST_F(LivreApercuTest, ResolutionBadgeBlackFrom150AndWarningBelow) {
    struct Cas {
        int ppp;
        bool badge;
        bool alerte;
    };
    // 150 is the first value without a warning and 149 the last with one; 0 shows no badge at all.
    for (const Cas& c : {Cas{150, true, false}, Cas{149, true, true}, Cas{0, false, false}}) {
        SCOPED_TRACE(c.ppp);
        ApercuLivreTest a;
        print::LivrePage page;
        page.cellules.append(print::FreeCell{QRectF(20, 20, 100, 80), 0, print::Fill, QString()});
        a.montrer(page);
        a.vue.setMesures({c.ppp}, {true}, {QStringLiteral("a.jpg")});
        // The cell spans y from 20 to 100 mm, so (20, 100) is its bottom left corner; the offset
        // steps 4 px inside it.
        const QImage im = a.vue.grab().toImage();
        // Left end of the badge, clear of its centred text.
        const QColor p = im.pixelColor(a.ecran(20, 100) + QPoint(4, -4));
        if (!c.badge) {
            EXPECT_GT(p.lightness(), 200);
        } else if (c.alerte) {
            EXPECT_TRUE(rouge(p)) << p.name().toStdString();
        } else {
            EXPECT_LT(p.lightness(), 140);
            // Red and green almost equal rules out the reddish warning, which could also be dark.
            EXPECT_LT(std::abs(p.red() - p.green()), 8);
        }
    }
}

TEST_F(LivreApercuTest, MissingPhotoBannerOnlyForAPlacedPhotoNotFound) {
    struct Cas {
        int photo;
        bool trouvee;
        bool banniere;
    };
    // The last case is an empty cell: its photo counts as not found, yet without a placed photo
    // there is no banner.
    for (const Cas& c : {Cas{0, false, true}, Cas{0, true, false}, Cas{-1, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.photo << c.trouvee);
        ApercuLivreTest a;
        print::LivrePage page;
        page.cellules.append(print::FreeCell{QRectF(20, 20, 100, 80), c.photo, print::Fill, QString()});
        a.montrer(page);
        a.vue.setMesures({0}, {c.trouvee}, {QStringLiteral("absente.jpg")});
        const QImage im = a.vue.grab().toImage();
        EXPECT_EQ(rouge(im.pixelColor(a.ecran(20, 20) + QPoint(4, 4))), c.banniere);
    }
}

TEST_F(LivreApercuTest, CoverShowsTwoDottedSpineLinesInteriorPagesNone) {
    for (const bool couverture : {true, false}) {
        SCOPED_TRACE(couverture);
        ApercuLivreTest a(couverture);
        a.montrer({});
        const QImage im = a.vue.grab().toImage();
        // The spine is computed for the interior page too, so that both cases look at the same
        // columns. Twenty pages make 10 sheets of 0.12 mm, hence 1.2 mm.
        const QRectF dos = print::livreZonesCouverture(a.projet).dos;
        ASSERT_NEAR(dos.width(), 1.2, 1e-9);
        const QRectF page = a.vue.pageRectOnScreen();
        const double s = a.vue.pixelsPerMm();
        const int y = int(page.y() + 60);
        const QColor gris(0x78, 0x7a, 0x7e);
        const int gauche = pixelsProches(im, int(std::ceil(page.x() + dos.left() * s)), y, 40, gris, 150);
        const int droite = pixelsProches(im, int(std::ceil(page.x() + dos.right() * s)), y, 40, gris, 150);
        // A control column 20 px left of the spine: a match there would mean that the background
        // itself passes for the grey.
        const int temoin = pixelsProches(im, int(page.x() + dos.left() * s) - 20, y, 40, gris, 150);
        EXPECT_EQ(temoin, 0);
        if (couverture) {
            EXPECT_GT(gauche, 5);
            EXPECT_GT(droite, 5);
            EXPECT_LT(gauche, 60);  // dotted, not solid
        } else {
            EXPECT_EQ(gauche + droite, 0);
        }
    }
}

TEST_F(LivreApercuTest, FullBleedCellKeepsItsBleedWhenDragged) {
    // The cell runs from -3 to 203 mm on a 200 mm page, filling the bleed on all sides. A drag of
    // one pixel either way, or a plain click, must neither snap it to the trim nor report a
    // change.
    for (const int dx : {1, -1, 0}) {
        SCOPED_TRACE(dx);
        ApercuLivreTest a;
        print::LivrePage page;
        page.cellules.append(print::FreeCell{QRectF(-3, -3, 206, 206), -1, print::Fill, QString()});
        a.montrer(page);
        int changements = 0;
        a.vue.onLayoutChanged = [&] { ++changements; };
        const QPoint depart = a.ecran(100, 100);
        QTest::mousePress(&a.vue, Qt::LeftButton, {}, depart);
        QTest::mouseMove(&a.vue, depart + QPoint(dx, 0));
        QTest::mouseRelease(&a.vue, Qt::LeftButton, {}, depart + QPoint(dx, 0));
        const QRectF r = a.vue.freeLayout.pages[0].cells[0].rect;
        EXPECT_NEAR(r.x(), -3, 1e-9);
        EXPECT_NEAR(r.y(), -3, 1e-9);
        EXPECT_NEAR(r.width(), 206, 1e-9);
        EXPECT_EQ(changements, 0);
    }
}

TEST_F(LivreApercuTest, DraggedCellSnapsOntoTheTrimAndStopsAtTheBleed) {
    ApercuLivreTest a;
    print::LivrePage page;
    page.cellules.append(print::FreeCell{QRectF(40, 40, 50, 50), -1, print::Fill, QString()});
    a.montrer(page);
    // (65, 65) is the centre of the cell, so the press grabs its inside and not an edge.
    const QPoint depart = a.ecran(65, 65);
    QTest::mousePress(&a.vue, Qt::LeftButton, {}, depart);
    // 39 mm left: x = 1, within the 3 mm tolerance of the trim at 0.
    QTest::mouseMove(&a.vue, depart - QPoint(78, 0));
    EXPECT_NEAR(a.vue.freeLayout.pages[0].cells[0].rect.x(), 0, 1e-9);
    // Far past the paper: held by the bleed.
    QTest::mouseMove(&a.vue, depart - QPoint(200, 0));
    // 200 px are 100 mm, which would put x at -60; it stops at -3, the width of the bleed.
    EXPECT_NEAR(a.vue.freeLayout.pages[0].cells[0].rect.x(), -3, 1e-9);
    QTest::mouseRelease(&a.vue, Qt::LeftButton, {}, depart - QPoint(200, 0));
}

}  // namespace
}  // namespace vantorel
