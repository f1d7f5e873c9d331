#include "ui/shell/widgets/tool_rail.h"

#include <QPainter>

#include "tests/ui/shell/widgets/application_de_test.h"
#include "ui/shell/widgets/symboles_sf.h"

namespace vantorel {
namespace {

using arl_test::ApparenceTest;

// The icon painted in white on a transparent 48 x 48 image at `ratio`.
QImage peindreIcone(int icone, double ratio = 1.0) {
    QImage image(QSize(48, 48) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ToolRail::paintToolIcon(p, ToolRail::Icon(icone), QRectF(0, 0, 48, 48), Qt::white);
    return image;
}

int pixelsPeints(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

class ToolRailTest : public ApparenceTest {};

TEST_F(ToolRailTest, ClassicThemeDrawsTheViewIconsAsStrokes) {
    for (const int icone : {0, 27, 28, 29, 30, 1, 2, 12, 17, 18, 19}) {
        SCOPED_TRACE(icone);
        const QImage image = peindreIcone(icone);
        EXPECT_GT(pixelsPeints(image), 60);
        // The strokes stay in the rectangle and leave its centre area partly empty.
        EXPECT_LT(pixelsPeints(image), 48 * 48 / 2);
    }
    // The grid of four squares is symmetric about the vertical centre line.
    const QImage grille = peindreIcone(ToolRail::Grid);
    for (int y = 0; y < 48; y += 3)
        for (int x = 0; x < 24; x += 3) EXPECT_EQ(qAlpha(grille.pixel(x, y)) > 0, qAlpha(grille.pixel(47 - x, y)) > 0);
    EXPECT_EQ(pixelsPeints(peindreIcone(68)), 0);
    EXPECT_EQ(pixelsPeints(peindreIcone(-1)), 0);
}

TEST_F(ToolRailTest, StudioThemesShowTheSymbol) {
    theme::detail::gTheme = 1;
    EXPECT_EQ(ToolRail::symboleSf(ToolRail::Masks), "circle.dashed.inset.filled");
    EXPECT_EQ(ToolRail::symboleSf(ToolRail::Heal), ToolRail::symboleSf(ToolRail::HealSpot));
    EXPECT_EQ(ToolRail::symboleSf(ToolRail::Grid), ToolRail::symboleSf(ToolRail::BackToGrid));
    EXPECT_EQ(ToolRail::symbolesSf(ToolRail::Icon(68)), QStringList());
    EXPECT_EQ(ToolRail::symbolesSf(ToolRail::Invert),
              (QStringList{"circle.righthalf.filled.inverse", "circle.righthalf.filled"}));
    const QImage studio = peindreIcone(ToolRail::Grid);
    theme::detail::gTheme = 0;
    const QImage classique = peindreIcone(ToolRail::Grid);
    EXPECT_GT(pixelsPeints(studio), 0);
    EXPECT_NE(studio, classique);
}

TEST_F(ToolRailTest, SymbolPainterRendersAtLeastAtRatioTwo) {
    // On a device of ratio 1 the symbol is rendered at ratio 2 and drawn at its logical size.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        sf::peindreSf(p, QStringLiteral("star.fill"), QRectF(0, 0, 64, 64), Qt::white, sf::Graisse::Regular, 20);
    }
    int gauche = 64, droite = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                gauche = std::min(gauche, x);
                droite = std::max(droite, x);
            }
    ASSERT_GE(droite, gauche);
    EXPECT_GE(gauche, 22 - 1);   // centred, within its 20-point square
    EXPECT_LE(droite, 42);
    // A symbol of no size renders nothing, so nothing is drawn.
    QImage vide(16, 16, QImage::Format_ARGB32_Premultiplied);
    vide.fill(Qt::transparent);
    {
        QPainter p(&vide);
        sf::peindreSf(p, QStringLiteral("star"), QRectF(0, 0, 16, 16), Qt::white, sf::Graisse::Regular, 0);
    }
    EXPECT_EQ(pixelsPeints(vide), 0);
}

}  // namespace
}  // namespace vantorel
