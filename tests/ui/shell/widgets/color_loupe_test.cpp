/*
 * Checks the colour loupe from its static helpers up to the widget: averaging a square of pixels,
 * describing a colour as text, then the sample, the sizes and the placement of the floating
 * bubble. A sample goes in with a centre and a radius; the loupe keeps the part of the square
 * inside the image and derives its colour and text lines from it. The panel and bubble modes share
 * this path but differ in line layout, and only the bubble follows the pointer. The interface
 * language is a property of the shared application, so it is cleared after each test.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/color_loupe.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace vantorel {
namespace {

class ColorLoupeTest : public ::testing::Test {
protected:
    // The application must exist before a test builds a widget.
    ColorLoupeTest() { arl_test::application(); }
    // Setting an invalid QVariant removes the dynamic property, so a language chosen by one test
    // does not reach the next.
    void TearDown() override { arl_test::application().setProperty("arlLangueInterface", QVariant()); }
};

const QString kNbsp = QStringLiteral("\u00a0");

TEST_F(ColorLoupeTest, AverageRoundsSkipsTransparentPixelsAndClipsTheSquare) {
    // Only three pixels of the sixteen are not fully transparent, so each expected average can be
    // worked out by hand.
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 0));
    img.setPixel(0, 0, qRgba(10, 20, 30, 255));
    img.setPixel(1, 0, qRgba(11, 21, 31, 255));
    img.setPixel(0, 1, qRgba(100, 0, 255, 40));  // partly transparent: counted
    struct Cas {
        QPoint centre;
        int rayon;
        QColor attendu;
    } cas[] = {
        // (10+11+100)/3 = 40.33 -> 40; (20+21+0)/3 = 13.67 -> 14; (30+31+255)/3 = 105.33 -> 105
        {{0, 0}, 1, QColor(40, 14, 105)},
        // Two pixels: halves round up, (10+11)/2 = 10.5 -> 11.
        {{1, 0}, 0, QColor(11, 21, 31)},
        {{3, 3}, 0, QColor()},     // only transparent pixels
        {{-5, -5}, 2, QColor()},   // square outside the image
        {{-3, 0}, 3, QColor(55, 10, 143)},  // only column 0 is inside
        {{0, 0}, -4, QColor(10, 20, 30)},  // negative radius is 0
    };
    // Radius 0 reads the centre pixel alone. For centre (-3,0) and radius 3 the square spans
    // columns -6 to 0, which leaves pixels (0,0) and (0,1): (10+100)/2 = 55, (20+0)/2 = 10,
    // (30+255)/2 = 142.5 -> 143.
    for (const Cas& c : cas) {
        const QColor m = ColorLoupe::moyenne(img, c.centre, c.rayon);
        // Validity is compared on its own because an invalid QColor still returns an rgb() value,
        // that of black.
        EXPECT_EQ(m.isValid(), c.attendu.isValid()) << c.centre.x() << "," << c.centre.y() << " r" << c.rayon;
        if (c.attendu.isValid()) EXPECT_EQ(m.rgb(), c.attendu.rgb());
    }
    // Two pixels with a half: (10 + 11) / 2 rounds up.
    QImage deux(2, 1, QImage::Format_RGB32);
    deux.setPixel(0, 0, qRgb(10, 0, 0));
    deux.setPixel(1, 0, qRgb(11, 0, 1));
    // Radius 1 reaches both pixels once clipped to the image; blue gives (0+1)/2 = 0.5 -> 1.
    EXPECT_EQ(ColorLoupe::moyenne(deux, {0, 0}, 1).rgb(), qRgb(11, 0, 1));
    EXPECT_FALSE(ColorLoupe::moyenne(QImage(), {0, 0}, 2).isValid());
}

TEST_F(ColorLoupeTest, ReferenceDescribesTheColour) {
    const ReferenceCouleur r = ColorLoupe::reference(QColor(255, 128, 0));
    // With red highest and blue at zero, the hue is 60 * 128 / 255 = 30.1, kept as 30.
    EXPECT_EQ(r.teinte, 30);
    EXPECT_EQ(r.saturation, 100);
    EXPECT_EQ(r.luminosite, 100);
    EXPECT_EQ(r.hex, QStringLiteral("#FF8000"));
    const ReferenceCouleur gris = ColorLoupe::reference(QColor(128, 128, 128));
    // A grey has no hue: QColor reports -1, and the text shows a dash in its place.
    EXPECT_EQ(gris.teinte, -1);
    EXPECT_EQ(gris.texteTeinte(), QStringLiteral("-"));
    EXPECT_EQ(gris.luminosite, 50);  // 128 * 100 / 255 = 50.2
    const ReferenceCouleur aucune = ColorLoupe::reference(QColor());
    EXPECT_EQ(aucune.teinte, -1);
    EXPECT_TRUE(aucune.hex.isEmpty());
    EXPECT_EQ(r.texte(), QStringLiteral("Teinte 30° · Saturation 100") + kNbsp + QStringLiteral("% · #FF8000"));
}

TEST_F(ColorLoupeTest, LinesInBothModesAndBothLanguages) {
    ColorLoupe panneau(ColorLoupe::Panneau);
    ColorLoupe bulle(ColorLoupe::Bulle);
    EXPECT_EQ(panneau.lignesReference(), QStringList{QStringLiteral("Aucune couleur")});
    panneau.poserCouleur(QColor(128, 128, 128), 2);
    bulle.poserCouleur(QColor(128, 128, 128), 2);
    EXPECT_EQ(panneau.lignesReference(),
              (QStringList{QStringLiteral("Teinte -"), QStringLiteral("Saturation 0") + kNbsp + "%",
                           QStringLiteral("#808080")}));
    EXPECT_EQ(bulle.lignesReference(),
              (QStringList{QStringLiteral("Teinte - · Saturation 0") + kNbsp + "%",
                           QStringLiteral("Luminosité 50") + kNbsp + QStringLiteral("% · #808080")}));
    // The colour is not set again, so the lines must follow the language at the time of the call.
    // Only the space before the percent sign changes; the words stay French.
    arl_test::application().setProperty("arlLangueInterface", "en");
    EXPECT_EQ(bulle.lignesReference().at(1), QStringLiteral("Luminosité 50% · #808080"));
    arl_test::application().setProperty("arlLangueInterface", "fr");
    EXPECT_EQ(bulle.lignesReference().at(1), QStringLiteral("Luminosité 50") + kNbsp + QStringLiteral("% · #808080"));

    // The owner's help heads the tooltip.
    panneau.setProperty("aideLoupe", QStringLiteral("Aide"));
    panneau.effacer();
    EXPECT_EQ(panneau.toolTip(), QStringLiteral("Aide\nAucune couleur"));
}

TEST_F(ColorLoupeTest, SampleIsTheClippedSquareAndClearingKeepsTheRadius) {
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 0));
    ColorLoupe loupe(ColorLoupe::Bulle);
    // Transparent only: no colour, yet a sample to magnify.
    loupe.poserEchantillon(img, {5, 5}, 2);
    EXPECT_FALSE(loupe.couleur().isValid());
    // The side is 2 * radius + 1 = 5, and the whole square lies inside the image.
    EXPECT_EQ(loupe.echantillon().size(), QSize(5, 5));
    EXPECT_EQ(loupe.lignesReference(), QStringList{QStringLiteral("Aucune couleur")});
    img.fill(qRgb(200, 10, 10));
    loupe.poserEchantillon(img, {0, 9}, 3);
    // Around (0,9) with radius 3, columns 0 to 3 and rows 6 to 9 remain, hence 4 by 4.
    EXPECT_EQ(loupe.echantillon().size(), QSize(4, 4));
    EXPECT_EQ(loupe.couleur().rgb(), qRgb(200, 10, 10));
    loupe.poserEchantillon(img, {40, 40}, 2);
    EXPECT_TRUE(loupe.echantillon().isNull());
    EXPECT_FALSE(loupe.couleur().isValid());
    loupe.poserEchantillon(img, {4, 4}, 0);
    EXPECT_EQ(loupe.echantillon().size(), QSize(1, 1));
    loupe.effacer();
    // Clearing drops the sample and keeps the radius of the last call, here 0.
    EXPECT_EQ(loupe.rayon(), 0);
    EXPECT_TRUE(loupe.echantillon().isNull());

    // Painting a single-pixel sample: the whole square is the centre cell.
    loupe.poserEchantillon(img, {4, 4}, 0);
    loupe.resize(loupe.sizeHint());
    QImage rendu(loupe.size(), QImage::Format_ARGB32);
    rendu.fill(Qt::transparent);
    loupe.render(&rendu);
    // The magnified square is 60 pixels high and centred vertically, so t + 30 falls at its
    // mid-height.
    const int t = (loupe.height() - 60) / 2;
    EXPECT_EQ(rendu.pixel(37, t + 30), qRgb(200, 10, 10));
}

TEST_F(ColorLoupeTest, SizesFollowTheNeighbourhood) {
    ColorLoupe loupe(ColorLoupe::Panneau);
    EXPECT_FALSE(loupe.afficherVoisinage());
    EXPECT_GE(loupe.hauteurNaturelle(), 52);
    EXPECT_EQ(loupe.xTexte(), 52);
    EXPECT_EQ(loupe.minimumSizeHint(), QSize(132, loupe.hauteurNaturelle()));
    loupe.setAfficherVoisinage(true);
    EXPECT_GE(loupe.hauteurNaturelle(), 76);
    EXPECT_EQ(loupe.height(), loupe.hauteurNaturelle());
    EXPECT_EQ(loupe.xTexte(), 120);
    loupe.poserCouleur(QColor(12, 200, 40), 2);
    // Text starts at 120 with the neighbourhood shown. At width 150 there are 22 pixels for it, so
    // 8 stay free on the right. The size hint adds 134 to the text width, which leaves 6 pixels to
    // spare and no elision.
    EXPECT_EQ(loupe.sizeHint().width(), loupe.largeurTexteNaturelle() + 134);
    loupe.resize(150, loupe.height());
    EXPECT_EQ(loupe.largeurTexteDisponible(), 22);
    EXPECT_TRUE(loupe.referenceElidee());
    loupe.resize(loupe.sizeHint());
    EXPECT_FALSE(loupe.referenceElidee());
}

// Run once per screen layout (one screen, and two side by side).
TEST_F(ColorLoupeTest, BubbleFlipsAtScreenCornersAndStaysInside) {
    ColorLoupe bulle(ColorLoupe::Bulle);
    EXPECT_TRUE(bulle.isHidden());
    EXPECT_TRUE(bulle.windowFlags().testFlag(Qt::ToolTip));
    EXPECT_TRUE(bulle.testAttribute(Qt::WA_TransparentForMouseEvents));
    bulle.poserCouleur(QColor(30, 60, 90), 2);
    // The second run's configuration gives two screens side by side.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("deux_ecrans")))
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
    for (QScreen* ecran : QGuiApplication::screens()) {
        const QRect a = ecran->availableGeometry();
        const QPoint milieu = a.center();
        bulle.suivrePointeur(milieu);
        EXPECT_TRUE(bulle.isVisible());
        EXPECT_EQ(bulle.pos(), milieu + QPoint(20, 20));
        EXPECT_EQ(bulle.size(), bulle.sizeHint());
        const QPoint coin = a.bottomRight() - QPoint(2, 2);
        bulle.suivrePointeur(coin);
        // At the bottom-right corner the bubble moves to the other side of the pointer on both
        // axes, with the same gap of 20.
        EXPECT_EQ(bulle.pos(), coin - QPoint(bulle.width() + 20, bulle.height() + 20));
        // Near the top-left corner it never leaves the area.
        bulle.suivrePointeur(a.topLeft() + QPoint(a.width() - 5, 3));
        // The pointer is 3 pixels below the top and close to the right edge: the bubble has to
        // move left, but moving up as well would take it out of the area.
        EXPECT_GE(bulle.y(), a.top());
        EXPECT_LE(bulle.x() + bulle.width(), a.right());
        // Hidden again so that the visibility check on the next screen proves something.
        bulle.masquerBulle();
        EXPECT_TRUE(bulle.isHidden());
    }
    // A panel loupe never floats.
    ColorLoupe panneau(ColorLoupe::Panneau);
    panneau.suivrePointeur(QPoint(10, 10));
    EXPECT_TRUE(panneau.isHidden());
}

}  // namespace
}  // namespace vantorel
