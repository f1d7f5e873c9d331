/*
 * Checks the geometry behind editing a free page: pulling a moved or resized rectangle onto nearby
 * lines, aligning and distributing cells, and finding overlapping ones. The tests are mostly
 * tables of rectangles in millimetres, with no drawing or file involved. Snapping treats the two
 * axes separately and reports a guide for each line it used, vertical before horizontal. Default
 * print settings supply the A4 sheet and the 10 mm margin that the expected numbers rest on.
 */
#include "print/free_snap.h"

#include <gtest/gtest.h>

namespace vantorel::print {
namespace {

FreeCell celluleAimant(double x, double y, double w, double h) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    return c;
}

struct Guide {
    Qt::Orientation o;
    double position;
};

TEST(FreeSnap, CandidatesProbesAndTies) {
    // A4 portrait, 10 mm margin: vertical lines 10, 200, 105; horizontal 10, 287, 148.5.
    struct Cas {
        const char* nom;
        QRectF rect;
        unsigned edges;
        // The other cells of the page, whose edges are candidates after the page's own lines.
        QList<FreeCell> autres;
        // Index in autres of the cell being dragged, which must not attract itself. An index
        // outside the list, such as 5 with one cell, excludes nothing.
        int exclue;
        double tolerance;
        QRectF attendu;
        std::vector<Guide> guides;
    };
    // In a move the left, centre and right (or top, middle and bottom) are compared with the lines
    // and the smallest distance wins, the size staying fixed. In "centre" the left edge is 1.5
    // from 10, the middle 105.5 is 0.5 from 105, and the right edge 202.5 is out of reach, so x
    // goes from 8.5 to 8. A distance equal to the tolerance still snaps. In a resize the opposite
    // edge stays put: moving 7.5 to 10 with the right edge at 10.5 would leave 0.5 mm, so it is
    // refused.
    const Cas cas[] = {
        // Left edge 1.5 mm off the margin, centre 0.5 mm off the page centre: the centre wins.
        {"centre", QRectF(8.5, 40, 194, 50), kDeplacement, {}, -1, 2, QRectF(8, 40, 194, 50), {{Qt::Vertical, 105}}},
        // Both axes, the other bits ignored in a move.
        {"deux axes", QRectF(11, 286, 20, 0.5), kDeplacement | kBordGauche, {}, -1, 2, QRectF(10, 286.5, 20, 0.5),
         {{Qt::Vertical, 10}, {Qt::Horizontal, 287}}},
        // Nothing within the tolerance.
        {"loin", QRectF(30, 40, 20, 20), kDeplacement, {}, -1, 2, QRectF(30, 40, 20, 20), {}},
        // A tie: the margin before a cell edge.
        {"marge d'abord", QRectF(11, 40, 20, 20), kDeplacement, {celluleAimant(0, 200, 12, 5)}, 5, 1, QRectF(10, 40, 20, 20),
         {{Qt::Vertical, 10}}},
        // A tie between cells: the lower index first.
        {"indice bas", QRectF(51, 40, 20, 20), kDeplacement, {celluleAimant(0, 200, 52, 5), celluleAimant(50, 250, 5, 5)}, -1, 1,
         QRectF(52, 40, 20, 20), {{Qt::Vertical, 52}}},
        // A tie between probes: the left-edge pair before the right-edge one.
        {"bord gauche d'abord", QRectF(11, 40, 49, 20), kDeplacement, {celluleAimant(61, 200, 5, 5)}, -1, 1,
         QRectF(10, 40, 49, 20),
         {{Qt::Vertical, 10}}},
        // The excluded cell is no reference; -1 lets it be its own.
        {"exclue", QRectF(30.5, 40, 20, 20), kDeplacement, {celluleAimant(30, 40, 20, 20)}, 0, 1, QRectF(30.5, 40, 20, 20), {}},
        {"pas exclue", QRectF(30.5, 40, 20, 20), kDeplacement, {celluleAimant(30, 40, 20, 20)}, -1, 1, QRectF(30, 40, 20, 20),
         {{Qt::Vertical, 30}, {Qt::Horizontal, 40}}},
        // Resizes: each edge on its own, the others stay.
        {"bord droit", QRectF(30, 40, 168.8, 20), kBordDroit, {}, -1, 2, QRectF(30, 40, 170, 20), {{Qt::Vertical, 200}}},
        {"coin", QRectF(11, 40, 20, 246), kBordGauche | kBordBas, {}, -1, 2, QRectF(10, 40, 21, 247),
         {{Qt::Vertical, 10}, {Qt::Horizontal, 287}}},
        {"bord haut", QRectF(30, 149, 20, 20), kBordHaut, {}, -1, 2, QRectF(30, 148.5, 20, 20.5),
         {{Qt::Horizontal, 148.5}}},
        // A snap that would leave 1 mm or less is not made.
        {"trop étroit", QRectF(7.5, 40, 3, 20), kBordGauche, {}, -1, 3, QRectF(7.5, 40, 3, 20), {}},
        {"exactement 1 mm", QRectF(9, 40, 2, 20), kBordGauche, {}, -1, 3, QRectF(9, 40, 2, 20), {}},
        {"haut trop court", QRectF(30, 285.5, 20, 2), kBordHaut, {}, -1, 3, QRectF(30, 285.5, 20, 2), {}},
    };
    PrintSettings s;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        FreePage page;
        page.cells = c.autres;
        // Starts with a bogus guide to show that the call empties the list, including when nothing
        // snaps. An edge already on a line, like y 40 in "pas exclue", still yields its guide.
        QList<SnapGuide> guides{{Qt::Horizontal, -99}};
        const QRectF r = snapRect(c.rect, c.edges, page, c.exclue, s, c.tolerance, &guides);
        EXPECT_NEAR(r.x(), c.attendu.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.attendu.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.attendu.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.attendu.height(), 1e-9);
        // Checked with ASSERT because the loop below indexes guides by the expected count.
        ASSERT_EQ(guides.size(), qsizetype(c.guides.size()));
        for (size_t i = 0; i < c.guides.size(); ++i) {
            EXPECT_EQ(guides[i].orientation, c.guides[i].o);
            EXPECT_DOUBLE_EQ(guides[i].position, c.guides[i].position);
        }
    }
    // No guide list asked for: the same rectangle.
    EXPECT_EQ(snapRect(QRectF(8.5, 40, 194, 50), kDeplacement, {}, -1, s, 2, nullptr), QRectF(8, 40, 194, 50));
}

TEST(FreeSnap, ExtraLinesAreCandidates) {
    PrintSettings s;
    LignesSupplementaires fond;
    fond.verticales = {-3, 213};
    fond.horizontales = {-3, 300};
    // Out of reach of the page's own lines at a tolerance of 1: the middles, 107.5 and 150.1, are
    // 2.5 and 1.6 away from 105 and 148.5. Any snap must therefore come from the extra lines.
    const QRectF bord(-2.5, -2.4, 220, 305);
    QList<SnapGuide> guides;
    EXPECT_EQ(snapRect(bord, kDeplacement, {}, -1, s, 1, &guides), bord);
    EXPECT_TRUE(guides.isEmpty());
    // The left edge moves from -2.5 and the top from -2.4, both to -3. Lines beyond the sheet's
    // edge are accepted as they are.
    const QRectF r = snapRect(bord, kDeplacement, {}, -1, s, 1, &guides, &fond);
    EXPECT_NEAR(r.x(), -3, 1e-9);
    EXPECT_NEAR(r.y(), -3, 1e-9);
    ASSERT_EQ(guides.size(), 2);
    EXPECT_EQ(guides[0].position, -3);
    // Extra lines serve resizes too: the right edge goes from 212.5 to 213.
    const QRectF droite = snapRect(QRectF(100, 100, 112.5, 20), kBordDroit, {}, -1, s, 1, &guides, &fond);
    EXPECT_NEAR(droite.right(), 213, 1e-9);
}

TEST(FreeAlign, AlignAndDistribute) {
    PrintSettings s;
    struct Cas {
        const char* nom;
        QList<QRectF> cellules;
        QList<int> indices;
        // Several cells align on the box around the selection, a single one on the page content:
        // alone, the second cell goes right to 200 - 20 = 180, but with the first their common
        // right edge stays 70.
        Align align;
        // Expected corners of all the cells, so that those outside the selection are seen not to
        // move.
        QList<QPointF> positions;
    };
    const QList<QRectF> trois{QRectF(10, 5, 20, 10), QRectF(50, 30, 20, 40), QRectF(100, 0, 30, 10)};
    // Distributing keeps the outer cells and evens the gaps, in order of position and not of
    // selection. Horizontally the span is 120 and the widths add up to 70, so each gap is 25 and
    // the middle cell starts at 30 + 25 = 55. Vertically the order is third, first, second: 70
    // less 60 gives gaps of 5, and the first cell moves to 15. Duplicate and out-of-range indices
    // are dropped before counting, and fewer than three cells stay where they are.
    const Cas cas[] = {
        {"distribue", trois, {0, 1, 2}, Align::DistributeH, {{10, 5}, {55, 30}, {100, 0}}},
        {"distribue dans le désordre", trois, {2, 0, 1}, Align::DistributeH, {{10, 5}, {55, 30}, {100, 0}}},
        {"deux ne se distribuent pas", trois, {0, 1}, Align::DistributeH, {{10, 5}, {50, 30}, {100, 0}}},
        {"doublons ignorés", trois, {0, 0, 1, 7, -1}, Align::DistributeH, {{10, 5}, {50, 30}, {100, 0}}},
        {"distribue en hauteur", trois, {0, 1, 2}, Align::DistributeV, {{10, 15}, {50, 30}, {100, 0}}},
        {"une à droite de la marge", trois, {1}, Align::Right, {{10, 5}, {180, 30}, {100, 0}}},
        {"deux à droite", trois, {0, 1}, Align::Right, {{50, 5}, {50, 30}, {100, 0}}},
        {"centre horizontal", trois, {0, 2}, Align::CenterH, {{60, 5}, {50, 30}, {55, 0}}},
        {"haut", trois, {0, 1, 2}, Align::Top, {{10, 0}, {50, 0}, {100, 0}}},
        {"centre vertical seul", trois, {2}, Align::CenterV, {{10, 5}, {50, 30}, {100, 143.5}}},
        {"bas", trois, {0, 1}, Align::Bottom, {{10, 60}, {50, 30}, {100, 0}}},
        {"gauche", trois, {2, 1}, Align::Left, {{10, 5}, {50, 30}, {50, 0}}},
        {"rien", trois, {9}, Align::Left, {{10, 5}, {50, 30}, {100, 0}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        FreePage page;
        for (const QRectF& r : c.cellules) page.cells.append(celluleAimant(r.x(), r.y(), r.width(), r.height()));
        alignCells(page, c.indices, c.align, s);
        for (int i = 0; i < c.positions.size(); ++i) {
            EXPECT_DOUBLE_EQ(page.cells[i].rect.x(), c.positions[i].x()) << i;
            EXPECT_DOUBLE_EQ(page.cells[i].rect.y(), c.positions[i].y()) << i;
            // Aligning moves cells and must not resize them.
            EXPECT_EQ(page.cells[i].rect.size(), c.cellules[i].size()) << i;
        }
    }
}

TEST(FreeOverlaps, MoreThanAThousandthOnBothAxes) {
    FreeLayout l;
    l.pages.resize(3);
    // The third cell reaches 0.002 mm into both neighbours, over the 0.001 threshold; the first
    // two only share an edge. The zero-sized cell lies inside the first but covers nothing.
    l.pages[0].cells = {celluleAimant(0, 0, 100, 50), celluleAimant(100, 0, 50, 50), celluleAimant(99.998, 49.998, 10, 10),
                        celluleAimant(20, 20, 0, 0)};
    // The middle cell covers each of the others by 0.0005 mm, under the threshold, so only the
    // identical pair counts. The next page repeats the same rectangle to show that pages are not
    // compared with each other.
    l.pages[1].cells = {celluleAimant(0, 0, 10, 10), celluleAimant(9.9995, 0, 10, 10), celluleAimant(0, 0, 10, 10)};
    l.pages[2].cells = {celluleAimant(0, 0, 10, 10)};
    const QList<CellOverlap> o = overlappingCells(l);
    ASSERT_EQ(o.size(), 3);
    // Pairs come ordered by page, then by lower and higher cell index. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::tuple{o[0].page, o[0].cellA, o[0].cellB}), (std::tuple{0, 0, 2}));
    EXPECT_EQ((std::tuple{o[1].page, o[1].cellA, o[1].cellB}), (std::tuple{0, 1, 2}));
    EXPECT_EQ((std::tuple{o[2].page, o[2].cellA, o[2].cellB}), (std::tuple{1, 0, 2}));
}

}  // namespace
}  // namespace vantorel::print
