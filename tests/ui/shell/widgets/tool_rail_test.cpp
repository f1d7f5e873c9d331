/*
 * Covers the rail's icon painting, then the rail widget itself. Icons are painted on transparent
 * images and judged by their painted pixels, as strokes in the classic theme and as symbols in the
 * studio ones. The widget tests send mouse events directly and read back the geometry, the active
 * id, the order and the emitted signals. A press selects at once, and a left drag to another cell
 * reorders on release. The last test walks the same cells through the accessibility interface,
 * whose children must stay usable after their tools are removed.
 */
#include "ui/shell/widgets/tool_rail.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QPainter>

#include <vector>

#include "tests/ui/shell/widgets/application_de_test.h"
#include "ui/shell/widgets/symboles_sf.h"

namespace vantorel {
namespace {

using arl_test::ApparenceTest;

// The icon painted in white on a transparent 48 x 48 image at `ratio`.
QImage peindreIcone(int icone, double ratio = 1.0) {
    // The pixel size grows with the ratio while the painter keeps working in 48 x 48 logical
    // units.
    QImage image(QSize(48, 48) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it must be cleared before anything is counted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The cast lets a test pass numbers that match no icon, such as -1.
    ToolRail::paintToolIcon(p, ToolRail::Icon(icone), QRectF(0, 0, 48, 48), Qt::white);
    return image;
}

int pixelsPeints(const QImage& image) {
    int n = 0;
    // Any alpha above zero counts, so antialiased edges are included and the bounds used below are
    // loose.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

class ToolRailTest : public ApparenceTest {};

TEST_F(ToolRailTest, ClassicThemeDrawsTheViewIconsAsStrokes) {
    // Each icon must paint more than 60 and fewer than 48 x 48 / 2 = 1152 pixels, which rules out
    // both an empty image and a filled block.
    for (const int icone : {0, 27, 28, 29, 30, 1, 2, 12, 17, 18, 19}) {
        SCOPED_TRACE(icone);
        const QImage image = peindreIcone(icone);
        EXPECT_GT(pixelsPeints(image), 60);
        // The strokes stay in the rectangle and leave its centre area partly empty.
        EXPECT_LT(pixelsPeints(image), 48 * 48 / 2);
    }
    // The grid of four squares is symmetric about the vertical centre line.
    const QImage grille = peindreIcone(ToolRail::Grid);
    // Column x mirrors to 47 - x. Every third pixel is sampled, and only painted or not painted is
    // compared.
    for (int y = 0; y < 48; y += 3)
        for (int x = 0; x < 24; x += 3) EXPECT_EQ(qAlpha(grille.pixel(x, y)) > 0, qAlpha(grille.pixel(47 - x, y)) > 0);
    // Unknown numbers paint nothing at all, not even a placeholder.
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
        // Drawing must be repeatable, otherwise the pairwise comparison below could find
        // differences that say nothing about the icons.
        EXPECT_EQ(images.back(), peindreIcone(icone));  // the same drawing every time
    }
    // Compares each pair once, so two icons that share a drawing by mistake are reported with both
    // indices.
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
    // The invert icon's arrows: up on the left, down on the right, mirror images.
    const QImage inverse = peindreIcone(ToolRail::Invert);
    // The two columns read are mirror images, 43 = 47 - 4. The opposite end of each is empty,
    // which tells an arrow head from a line running the full height.
    EXPECT_GT(qAlpha(inverse.pixel(4, 12)), 0);   // the up arrow's head
    EXPECT_EQ(qAlpha(inverse.pixel(4, 40)), 0);
    EXPECT_GT(qAlpha(inverse.pixel(43, 37)), 0);  // the down arrow's head
    EXPECT_EQ(qAlpha(inverse.pixel(43, 8)), 0);
}

TEST_F(ToolRailTest, StudioThemesShowTheSymbol) {
    // Sets the theme number alone, without filling the token table, since the choice between
    // strokes and symbols is what is tested.
    theme::detail::gTheme = 1;
    EXPECT_EQ(ToolRail::symboleSf(ToolRail::Masks), "circle.dashed.inset.filled");
    // Several icons may share a symbol in the studio themes, though the classic theme can draw
    // them separately.
    EXPECT_EQ(ToolRail::symboleSf(ToolRail::Heal), ToolRail::symboleSf(ToolRail::HealSpot));
    EXPECT_EQ(ToolRail::symboleSf(ToolRail::Grid), ToolRail::symboleSf(ToolRail::BackToGrid));
    EXPECT_EQ(ToolRail::symbolesSf(ToolRail::Icon(68)), QStringList());
    EXPECT_EQ(ToolRail::symbolesSf(ToolRail::Invert),
              (QStringList{"circle.righthalf.filled.inverse", "circle.righthalf.filled"}));
    const QImage studio = peindreIcone(ToolRail::Grid);
    // Must be set back before the second drawing, or both images would show the symbol.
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
        // The inner block destroys the painter, and so ends painting, before the pixels are read.
        QPainter p(&image);
        sf::peindreSf(p, QStringLiteral("star.fill"), QRectF(0, 0, 64, 64), Qt::white, sf::Graisse::Regular, 20);
    }
    // Start values outside the image: if nothing is painted, droite stays below gauche and the
    // assertion stops the test.
    int gauche = 64, droite = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                gauche = std::min(gauche, x);
                droite = std::max(droite, x);
            }
    ASSERT_GE(droite, gauche);
    // A 20-point square centred in 64 runs from (64 - 20) / 2 = 22 to 42; one pixel is allowed on
    // the left for antialiasing.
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

// ---- The rail widget

// The develop view's seven tools.
QList<ToolRail::Tool> septOutils() {
    // Each entry gives the id, the label, the shortcut and the icon. The empty shortcuts are used
    // by the tooltip and accessibility tests.
    return {{"presets", "Presets", "", ToolRail::Presets}, {"edit", "Édition", "E", ToolRail::Edit},
            {"crop", "Recadrage", "R", ToolRail::Crop},    {"heal", "Correcteur", "H", ToolRail::Heal},
            {"masks", "Masques", "K", ToolRail::Masks},    {"history", "Historique", "", ToolRail::History},
            {"export", "Exporter", "A", ToolRail::Export}};
}

void souris(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButton bouton, Qt::MouseButtons tenus) {
    // bouton is the button that caused the event and tenus those held down. A move therefore
    // carries NoButton with the held button, and a release carries its button with none held.
    QMouseEvent e(type, QPointF(p), QPointF(w.mapToGlobal(p)), bouton, tenus, Qt::NoModifier);
    // sendEvent delivers before it returns, so callers can check the result on the next line.
    QApplication::sendEvent(&w, &e);
}

// Press at a, move to b with `bouton` held, release at b.
void glisser(ToolRail& rail, QPoint a, QPoint b, Qt::MouseButton bouton = Qt::LeftButton, int* ligne = nullptr) {
    souris(rail, QEvent::MouseButtonPress, a, bouton, bouton);
    // A stop halfway makes the drag arrive in two steps, as a real one would. When a equals b the
    // pointer never moves and the gesture is a plain click.
    souris(rail, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, bouton);
    souris(rail, QEvent::MouseMove, b, Qt::NoButton, bouton);
    // Read before the release, because ending the drag resets the drop index to -1.
    if (ligne != nullptr) *ligne = rail.dropIndex();
    souris(rail, QEvent::MouseButtonRelease, b, bouton, Qt::NoButton);
}

TEST_F(ApparenceTest, RailGeometryInBothOrientations) {
    ToolRail vide;
    // An empty rail keeps the size of a rail with one tool: 6 + 31 + 6 = 43 high.
    EXPECT_EQ(vide.sizeHint(), QSize(37, 43));
    EXPECT_EQ(vide.indexAt(QPoint(10, 10)), -1);
    // With no cell to clamp to, the answer is still -1, so callers must be ready for it.
    EXPECT_EQ(vide.clampedIndexAt(QPoint(10, 10)), -1);
    vide.setHorizontal(true);
    EXPECT_EQ(vide.sizeHint(), QSize(46, 36));

    ToolRail vertical;
    vertical.setTools(septOutils());
    // Seven cells of 31, six gaps of 14 and two margins of 6: 217 + 84 + 12 = 313.
    EXPECT_EQ(vertical.sizeHint(), QSize(37, 313));
    EXPECT_EQ(vertical.width(), 37);
    EXPECT_EQ(vertical.height(), 313);
    struct Cas {
        QPoint p;
        int index;
        int depot;
    };
    // indexAt is strict and gives -1 in a gap, a margin or outside. clampedIndexAt follows y alone
    // and answers with a cell: y = 40, in the gap after cell 0 (rows 6 to 36), gives 0, and y =
    // 400 gives 6.
    const Cas casVerticaux[] = {
        {{10, 6}, 0, 0},   {{10, 36}, 0, 0},  {{10, 40}, -1, 0}, {{10, 51}, 1, 1}, {{10, 96}, 2, 2},
        {{10, 306}, 6, 6}, {{10, 312}, -1, 6}, {{10, 400}, -1, 6}, {{-1, 10}, -1, 0}, {{37, 10}, -1, 0}, {{10, -50}, -1, 0},
    };
    for (const Cas& c : casVerticaux) {
        SCOPED_TRACE(testing::Message() << "vertical " << c.p.x() << "," << c.p.y());
        EXPECT_EQ(vertical.indexAt(c.p), c.index);
        EXPECT_EQ(vertical.clampedIndexAt(c.p), c.depot);
    }
    // Cells start every 31 + 14 = 45 pixels, so cell 1 begins at 6 + 45 = 51. QRect built from two
    // points includes both corners, hence 81.
    EXPECT_EQ(vertical.cellRect(1), QRect(QPoint(3, 51), QPoint(33, 81)));

    ToolRail horizontal;
    horizontal.setTools(septOutils());
    horizontal.setHorizontal(true);
    // 3 + 7 x 40 + 3 = 286, the exact width of seven cells, so the positions below hold without
    // spare room.
    horizontal.resize(286, 36);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(horizontal.cellRect(i), QRect(QPoint(3 + 40 * i, 3), QPoint(42 + 40 * i, 32)));
        EXPECT_EQ(horizontal.indexAt(QPoint(3 + 40 * i, 10)), i);
        // Horizontal cells touch: cell 0 ends at 42 and cell 1 begins at 43, so no position
        // between them is lost.
        EXPECT_EQ(horizontal.indexAt(QPoint(42 + 40 * i, 32)), i);
        // The height of 100 lies far below the rail; only x matters when clamping.
        EXPECT_EQ(horizontal.clampedIndexAt(QPoint(20 + 40 * i, 100)), i);
    }
    EXPECT_EQ(horizontal.indexAt(QPoint(100, 1)), -1);
    EXPECT_EQ(horizontal.clampedIndexAt(QPoint(-100, 10)), 0);
    EXPECT_EQ(horizontal.clampedIndexAt(QPoint(900, 10)), 6);
    EXPECT_EQ(horizontal.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(horizontal.height(), 36);
}

TEST_F(ApparenceTest, RailPressSelectsAndDragReorders) {
    ToolRail rail;
    rail.setTools({{"a", "A", "", ToolRail::Edit}, {"b", "B", "", ToolRail::Crop}, {"c", "C", "", ToolRail::Heal}});
    QSignalSpy choisis(&rail, &ToolRail::toolSelected);
    QSignalSpy ordres(&rail, &ToolRail::orderChanged);
    // Reads the rectangle at each call. The centres belong to positions, not to tools, so they
    // stay right after a reorder.
    const auto centre = [&](int i) { return rail.cellRect(i).center(); };

    // Clicking the active tool announces it again.
    glisser(rail, centre(1), centre(1));
    glisser(rail, centre(1), centre(1));
    ASSERT_EQ(choisis.count(), 2);
    EXPECT_EQ(choisis.at(1).at(0).toString(), "b");
    // The rail moves its own highlight on a mouse press.
    EXPECT_EQ(rail.activeId(), "b");

    // A right button activates but never drags.
    glisser(rail, centre(0), centre(2), Qt::RightButton);
    EXPECT_EQ(rail.activeId(), "a");
    EXPECT_EQ(ordres.count(), 0);
    EXPECT_EQ(rail.orderedIds(), QStringList({"a", "b", "c"}));

    // First onto third, then back; the line index is read while dragging.
    int ligne = -2;
    glisser(rail, centre(0), centre(2), Qt::LeftButton, &ligne);
    EXPECT_EQ(ligne, 2);
    ASSERT_EQ(ordres.count(), 1);
    // The tool is taken out and inserted at the target position: "a" leaves [a, b, c] and enters
    // [b, c] at index 2.
    EXPECT_EQ(ordres.at(0).at(0).toStringList(), QStringList({"b", "c", "a"}));
    EXPECT_EQ(rail.orderedIds(), QStringList({"b", "c", "a"}));
    // The active id follows the tool and not its position; the press that began the drag made "a"
    // active.
    EXPECT_EQ(rail.activeId(), "a");
    EXPECT_EQ(rail.dropIndex(), -1);
    glisser(rail, centre(2), centre(0), Qt::LeftButton, &ligne);
    EXPECT_EQ(ligne, 0);
    EXPECT_EQ(rail.orderedIds(), QStringList({"a", "b", "c"}));
    ASSERT_EQ(ordres.count(), 2);

    // A drag released over its own cell, and a press between cells.
    glisser(rail, centre(1), centre(1) + QPoint(0, 12));
    EXPECT_EQ(ordres.count(), 2);
    const int avant = choisis.count();
    // Row 40 lies in the gap between cells 0 and 1, so the press selects nothing.
    glisser(rail, QPoint(10, 40), QPoint(10, 40));
    EXPECT_EQ(choisis.count(), avant);
}

TEST_F(ApparenceTest, RailActiveIdFollowsTheTools) {
    ToolRail rail;
    rail.setTools(septOutils());
    rail.setActive("crop");
    rail.setTools({});
    // An empty list keeps the active id, which is what lets a rail be cleared and refilled without
    // losing the selection.
    EXPECT_EQ(rail.activeId(), "crop");
    rail.setTools(septOutils());
    EXPECT_EQ(rail.activeId(), "crop");
    rail.setTools({{"edit", "Édition", "E", ToolRail::Edit}});
    // A list that has tools but not the active one clears the id.
    EXPECT_EQ(rail.activeId(), "");
    EXPECT_EQ(rail.height(), 43);
    // An index outside the list gives an empty text, on either side.
    EXPECT_EQ(rail.idAt(1), "");
    EXPECT_EQ(rail.labelAt(-1), "");
}

TEST_F(ApparenceTest, RailTooltipNamesTheToolAndItsShortcut) {
    ToolRail rail;
    rail.setTools(septOutils());
    rail.show();
    struct Cas {
        int index;
        const char* texte;
    };
    // The shortcut goes in parentheses after the label; a tool without one shows no empty pair.
    for (const Cas& c : {Cas{4, "Masques (K)"}, Cas{5, "Historique"}}) {
        const QPoint p = rail.cellRect(c.index).center();
        QHelpEvent aide(QEvent::ToolTip, p, rail.mapToGlobal(p));
        EXPECT_TRUE(QApplication::sendEvent(&rail, &aide));
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.texte));
    }
    // A gap between two cells. The event is still handled there, and the tooltip shown by the loop
    // above must go away.
    const QPoint trou(10, 40);
    QHelpEvent aide(QEvent::ToolTip, trou, rail.mapToGlobal(trou));
    EXPECT_TRUE(QApplication::sendEvent(&rail, &aide));
    // Hiding fades out; it ends within a second.
    QElapsedTimer t;
    // The loop needs the event loop to run for the tooltip to close. The limit of 5000 ms turns a
    // tooltip that stays into a failure instead of a hang.
    t.start();
    while (QToolTip::isVisible() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(ApparenceTest, RailIsAToolBarOfCheckableButtons) {
    QWidget fenetre;
    // The parent deletes the rail, so it is not freed here.
    auto* rail = new ToolRail(&fenetre);
    rail->setTools(septOutils());
    rail->setActive("edit");
    // The window has to be shown for the cells to count as visible, which is checked below.
    fenetre.show();
    QAccessibleInterface* barre = QAccessible::queryAccessibleInterface(rail);
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->role(), QAccessible::ToolBar);
    ASSERT_EQ(barre->childCount(), 7);
    EXPECT_EQ(barre->child(7), nullptr);
    EXPECT_EQ(barre->child(-1), nullptr);
    QAccessibleInterface* recadrage = barre->child(2);
    ASSERT_NE(recadrage, nullptr);
    // The same pointer comes back for the same cell. indexOfChild and childAt are compared by
    // address, so a new object on each call would break them.
    EXPECT_EQ(barre->child(2), recadrage);
    EXPECT_EQ(barre->indexOfChild(recadrage), 2);
    EXPECT_EQ(recadrage->parent(), barre);
    EXPECT_EQ(recadrage->role(), QAccessible::Button);
    EXPECT_EQ(recadrage->text(QAccessible::Name), "Recadrage");
    EXPECT_EQ(recadrage->text(QAccessible::Accelerator), "R");
    EXPECT_EQ(barre->child(5)->text(QAccessible::Accelerator), "");
    // Accessible rectangles are in screen coordinates, so the cell's corner is mapped while its
    // size stays unchanged.
    EXPECT_EQ(recadrage->rect(), QRect(rail->mapToGlobal(rail->cellRect(2).topLeft()), rail->cellRect(2).size()));
    EXPECT_TRUE(recadrage->state().checkable);
    EXPECT_FALSE(recadrage->state().checked);
    EXPECT_TRUE(barre->child(1)->state().checked);
    EXPECT_FALSE(recadrage->state().invisible);
    const QPoint trou = rail->mapToGlobal(QPoint(10, 40));
    // Gaps belong to no button, in agreement with indexAt.
    EXPECT_EQ(barre->childAt(trou.x(), trou.y()), nullptr);
    const QPoint cellule = rail->mapToGlobal(rail->cellRect(3).center());
    EXPECT_EQ(barre->childAt(cellule.x(), cellule.y()), barre->child(3));

    QSignalSpy choisis(rail, &ToolRail::toolSelected);
    QAccessibleActionInterface* action = recadrage->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionNames(), QStringList({QAccessibleActionInterface::pressAction()}));
    // Pressing through accessibility emits toolSelected but leaves the highlight on "edit", unlike
    // a mouse press, which also makes the tool active.
    action->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(choisis.count(), 1);
    EXPECT_EQ(choisis.at(0).at(0).toString(), "crop");
    EXPECT_EQ(rail->activeId(), "edit");

    rail->hide();
    EXPECT_TRUE(recadrage->state().invisible);
    // Kept across the removal on purpose: an assistive client may still hold this pointer after
    // its tool has gone.
    QAccessibleInterface* dernier = barre->child(6);
    // Keeps the first three tools, so index 6 no longer exists.
    rail->setTools(septOutils().mid(0, 3));
    EXPECT_EQ(barre->childCount(), 3);
    // The old interface must still be callable and answer as invalid, with an empty name and a
    // null rectangle, rather than reach for a tool past the end of the list.
    EXPECT_TRUE(dernier->state().invalid);
    EXPECT_FALSE(dernier->isValid());
    EXPECT_EQ(dernier->text(QAccessible::Name), "");
    EXPECT_TRUE(dernier->rect().isNull());
}

}  // namespace
}  // namespace vantorel
