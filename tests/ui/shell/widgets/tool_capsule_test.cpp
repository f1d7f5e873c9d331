/*
 * Drives a horizontal tool strip with synthetic mouse, tooltip and leave events, and checks its
 * geometry, signals and painting. All tests start from the same six tools, whose flags decide
 * which cells are wider and where separators go. A press is mapped to a cell by its position, then
 * either emits toolSelected or opens the attached menu. Selecting does not move the highlight: the
 * owner does that with setActive. Expected positions are plain pixel numbers, so a change of
 * margin or cell width has to be carried through the tables.
 */
#include "ui/shell/widgets/tool_capsule.h"

#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "tests/ui/shell/widgets/application_de_test.h"

namespace vantorel {
namespace {

using arl_test::ApparenceTest;

// The develop view's six tools.
QList<ToolCapsule::Tool> sixOutils() {
    // After the icon come two flags: the first widens the cell for a menu arrow, the second asks
    // for a separator after it. "heal" sets the second although it is last, which lets the
    // painting test check that no rule follows the final cell.
    return {
        {QStringLiteral("select"), QStringLiteral("Sélection"), QStringLiteral("Échap"), ToolRail::Pointer, false, false},
        {QStringLiteral("hand"), QStringLiteral("Main (panoramique)"), QString(), ToolRail::Hand, false, true},
        {QStringLiteral("crop"), QStringLiteral("Recadrage"), QStringLiteral("R"), ToolRail::Crop, false, false},
        {QStringLiteral("rotate"), QStringLiteral("Rotation et miroirs"), QString(), ToolRail::Rotate, true, true},
        {QStringLiteral("pipette"), QStringLiteral("Pipette"), QStringLiteral("W"), ToolRail::Eyedropper, true, false},
        {QStringLiteral("heal"), QStringLiteral("Retouche locale"), QStringLiteral("H"), ToolRail::Heal, false, true},
    };
}

class ToolCapsuleTest : public ApparenceTest {};

TEST_F(ToolCapsuleTest, CellsAreLaidOutFromTheLeftWithWiderMenuCells) {
    ToolCapsule c;
    EXPECT_EQ(c.sizeHint(), QSize(10, 30));
    c.setTools(sixOutils());
    // Two margins of 5, four cells of 40 and two of 50: 10 + 160 + 100 = 270.
    EXPECT_EQ(c.sizeHint(), QSize(270, 30));
    EXPECT_EQ(c.size(), QSize(270, 30));
    const int x[] = {5, 45, 85, 125, 175, 225};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.cellRect(i), QRect(x[i], 3, i == 3 || i == 4 ? 50 : 40, 24)) << i;
    EXPECT_EQ(c.cellRect(3).right(), 174);
    // rectOutil gives only the 40 pixels of the tool, without the 10 added for the menu arrow, and
    // an unknown id gives an empty rectangle.
    EXPECT_EQ(c.rectOutil(QStringLiteral("rotate")), QRect(125, 3, 40, 24));
    EXPECT_EQ(c.rectOutil(QStringLiteral("inconnu")), QRect(0, 0, 0, 0));
    // An index outside the list falls back to the plain width.
    EXPECT_EQ(c.cellWidth(9), 40);
    // Both edges are tested: a cell covers rows 3 to 26, and the last one ends at 225 + 40 - 1 =
    // 264.
    const std::pair<QPoint, int> points[] = {{{4, 10}, -1}, {{5, 3}, 0}, {{44, 26}, 0}, {{45, 10}, 1},
                                             {{100, 2}, -1}, {{100, 27}, -1}, {{264, 10}, 5}, {{265, 10}, -1}};
    for (const auto& [p, i] : points) EXPECT_EQ(c.indexAt(p), i) << p.x() << "," << p.y();
    EXPECT_EQ(c.idAt(5), QStringLiteral("heal"));
    EXPECT_EQ(c.idAt(6), QString());
    EXPECT_EQ(c.idAt(-1), QString());
}

TEST_F(ToolCapsuleTest, ClicksSelectToolsAndOpenMenusFromTheArrowZoneOrTheRightButton) {
    ToolCapsule c;
    c.setTools(sixOutils());
    // Declared after the capsule, so it is destroyed first; the capsule must tolerate a menu that
    // goes away before it does.
    QMenu rotation;
    c.setMenu(QStringLiteral("rotate"), &rotation);
    c.show();
    QSignalSpy choix(&c, &ToolCapsule::toolSelected);
    struct Cas {
        int x;
        Qt::MouseButton bouton;
        const char* emis;  // null: nothing emitted
        bool menu;
    };
    const Cas cas[] = {
        {125 + 38, Qt::LeftButton, "rotate", false},  // last pixel before the arrow zone
        {125 + 39, Qt::LeftButton, nullptr, true},    // arrow zone
        {125 + 10, Qt::RightButton, nullptr, true},   // right button on a menu cell
        {85 + 10, Qt::RightButton, nullptr, false},   // right button, no menu
        {175 + 45, Qt::LeftButton, nullptr, false},  // pipette's arrow, no menu attached
        {85 + 10, Qt::MiddleButton, "crop", false},
        {2, Qt::LeftButton, nullptr, false},          // outside every cell
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.x);
        choix.clear();
        // A press without a release is enough for the checks below: selecting and opening both
        // happen on press.
        QTest::mousePress(&c, k.bouton, Qt::NoModifier, QPoint(k.x, 15));
        if (k.emis == nullptr) {
            EXPECT_TRUE(choix.isEmpty());
        } else {
            ASSERT_EQ(choix.size(), 1);
            EXPECT_EQ(choix[0][0].toString(), QString::fromUtf8(k.emis));
        }
        EXPECT_EQ(rotation.isVisible(), k.menu);
        // Closes the menu so that the next case starts with it hidden and its visibility belongs
        // to that case alone.
        rotation.hide();
        QTest::mouseRelease(&c, k.bouton, Qt::NoModifier, QPoint(k.x, 15));
    }
    // The highlight moves only when the owner says so.
    c.setActive(QStringLiteral("select"));
    QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_EQ(c.activeId(), QStringLiteral("select"));
    // A menu deleted elsewhere simply stops opening.
    auto* ephemere = new QMenu;
    c.setMenu(QStringLiteral("pipette"), ephemere);
    delete ephemere;
    // The check is that this press survives: the capsule must notice the deletion instead of
    // following a dangling pointer.
    QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, QPoint(175 + 45, 15));
}

TEST_F(ToolCapsuleTest, ToolsReplacedKeepOrClearTheActiveIdAndHoverFollowsThePointer) {
    ToolCapsule c;
    c.setTools(sixOutils());
    c.setActive(QStringLiteral("crop"));
    QList<ToolCapsule::Tool> sansRecadrage = sixOutils();
    sansRecadrage.removeAt(2);
    // "crop" is no longer in the list, so the active id is cleared.
    c.setTools(sansRecadrage);
    EXPECT_EQ(c.activeId(), QString());
    c.setActive(QStringLiteral("hand"));
    c.setTools({});
    // An empty list is treated differently: the id is kept, so it is still active if the tools
    // come back.
    EXPECT_EQ(c.activeId(), QStringLiteral("hand"));
    EXPECT_EQ(c.size(), QSize(10, 30));
    c.setTools(sixOutils());
    c.show();
    QTest::mouseMove(&c, QPoint(60, 15));
    EXPECT_EQ(c.hoverIndex(), 1);
    QTest::mouseMove(&c, QPoint(2, 15));
    EXPECT_EQ(c.hoverIndex(), -1);
    QTest::mouseMove(&c, QPoint(230, 15));
    EXPECT_EQ(c.hoverIndex(), 5);
    // Without handling Leave, the last cell would stay lit after the pointer has gone.
    QEvent depart(QEvent::Leave);
    QApplication::sendEvent(&c, &depart);
    EXPECT_EQ(c.hoverIndex(), -1);
}

TEST_F(ToolCapsuleTest, TooltipNamesTheToolWithItsShortcut) {
    ToolCapsule c;
    c.setTools(sixOutils());
    c.show();
    const std::pair<QPoint, QString> cas[] = {
        {{2, 15}, QString()},
        {{60, 15}, QStringLiteral("Main (panoramique)")},
        {{100, 15}, QStringLiteral("Recadrage (R)")},
    };
    for (const auto& [p, texte] : cas) {
        QHelpEvent aide(QEvent::ToolTip, p, c.mapToGlobal(p));
        // The event is reported as handled even at x = 2, where there is no cell and no tooltip is
        // shown.
        EXPECT_TRUE(QApplication::sendEvent(&c, &aide));
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), texte) << p.x();
        QToolTip::hideText();
    }
}

TEST_F(ToolCapsuleTest, ActiveToolIsPaintedInTheAccentAndSeparatorsOnlyBetweenCells) {
    ToolCapsule c;
    c.setTools(sixOutils());
    c.setActive(QStringLiteral("crop"));
    QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so pixels the capsule does not paint
    // stay transparent and the alpha checks mean something.
    c.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Counts the pixels of a zone close to a colour. The margin of 23 per channel absorbs
    // antialiasing, and the alpha test skips faint pixels.
    auto compter = [&](const QRect& zone, const QColor& couleur) {
        int n = 0;
        for (int y = zone.top(); y <= zone.bottom(); ++y)
            for (int x = zone.left(); x <= zone.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                n += p.alpha() > 60 && std::abs(p.red() - couleur.red()) < 24 && std::abs(p.green() - couleur.green()) < 24 &&
                     std::abs(p.blue() - couleur.blue()) < 24;
            }
        return n;
    };
    const QColor accent = theme::detail::gJetons.acc;
    EXPECT_GT(compter(QRect(85, 3, 40, 24), accent), 10);
    EXPECT_EQ(compter(QRect(5, 3, 40, 24), accent), 0);
    // Rules after "hand" (x 84.5) and "rotate" (x 174.5), none after the last cell.
    const QColor regle = theme::detail::gJetons.bord;
    // A one-pixel line centred on x = 84.5 fills column 84, the last column of the "hand" cell.
    EXPECT_GT(compter(QRect(84, 4, 1, 20), regle), 10);
    for (int y = 0; y < 30; ++y) EXPECT_EQ(image.pixelColor(264, y).alpha(), 0) << y;
}

}  // namespace
}  // namespace vantorel
