#include "ui/shell/widgets/tool_rail.h"

#include <QPainter>

#include <vector>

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
    for (const int icone : {0, 27, 28, 29, 30}) {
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

TEST_F(ToolRailTest, ClassicThemeDrawsTheMaskIconsEachItsOwnWay) {
    // The mask panel's component, invert and add-menu icons.
    const int icones[] = {ToolRail::LinearGradient, ToolRail::RadialGradient, ToolRail::Brush,
                          ToolRail::LuminanceRange, ToolRail::ColourRange,   ToolRail::Invert,
                          ToolRail::SmartSelect,    ToolRail::LensBlur};
    std::vector<QImage> images;
    for (const int icone : icones) {
        SCOPED_TRACE(icone);
        images.push_back(peindreIcone(icone));
        EXPECT_GT(pixelsPeints(images.back()), 60);
        EXPECT_LT(pixelsPeints(images.back()), 48 * 48 * 3 / 4);
        EXPECT_EQ(images.back(), peindreIcone(icone));  // the same drawing every time
    }
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
    // The invert icon's arrows: up on the left, down on the right, mirror images.
    const QImage inverse = peindreIcone(ToolRail::Invert);
    EXPECT_GT(qAlpha(inverse.pixel(4, 12)), 0);   // the up arrow's head
    EXPECT_EQ(qAlpha(inverse.pixel(4, 40)), 0);
    EXPECT_GT(qAlpha(inverse.pixel(43, 37)), 0);  // the down arrow's head
    EXPECT_EQ(qAlpha(inverse.pixel(43, 8)), 0);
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
