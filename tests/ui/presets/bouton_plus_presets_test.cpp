/*
 * Checks the "plus" button that boutonPlusPresets() makes: its parent, size, cursor, tooltip and
 * classic style sheet, then the drawn icon pixel by pixel.
 */
#include "ui/presets/bouton_plus_presets.h"
#include "tests/support/application_essai.h"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ui/shell/widgets/theme.h"

namespace vantorel::plus_test {
namespace {

TEST(BoutonPlusPresets, IsASquareButtonWithAPlusIconAndTheClassicStyle) {
    arl_essai::application();
    // The expected style is read from these theme globals, so they are set before the button is
    // built and whatever an earlier test left in them does not matter.
    theme::detail::gTheme = 0;
    theme::detail::gVerre = false;
    theme::detail::gJetons = theme::jetonsClassiques();
    QWidget parent;
    QToolButton* b = boutonPlusPresets(&parent);
    EXPECT_EQ(b->parent(), &parent);
    EXPECT_EQ(b->objectName(), QStringLiteral("presetsPlusBtn"));
    EXPECT_EQ(b->size(), QSize(26, 26));
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(b->toolTip().contains(QStringLiteral(".costyle, .cube, .3dl")));
    EXPECT_TRUE(b->styleSheet().startsWith(QStringLiteral("QToolButton{background:") +
                                           theme::detail::gJetons.island.name()))
        << b->styleSheet().toStdString();
    EXPECT_FALSE(b->styleSheet().contains(QStringLiteral(":focus")));
    // The plus: strokes through the centre of the 14-point icon, corners empty.
    const QImage icone = b->icon().pixmap(QSize(14, 14), 2.0).toImage();
    ASSERT_FALSE(icone.isNull());
    const int c = icone.width() / 2;
    EXPECT_GT(qAlpha(icone.pixel(c, c)), 100);
    EXPECT_GT(qAlpha(icone.pixel(c, icone.height() / 4 + 1)), 100);
    EXPECT_EQ(qAlpha(icone.pixel(2, 2)), 0);
}

}  // namespace
}  // namespace vantorel::plus_test
