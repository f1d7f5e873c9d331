/*
 * Drives PrintLayoutPreview with synthetic mouse, key and drop events, then checks cell geometry,
 * selection, callbacks and painted pixels. A helper puts the widget at 400 x 600 px on a 100 x 150
 * mm paper and adds L or S to a journal for each layout or selection callback, so "LS" gives both
 * their number and their order. Tests state positions in millimetres and convert them with the
 * widget's own mapping, 3.68 px per mm at that size. Geometry is read back from the public
 * freeLayout, which some tests also write directly to set up a case without a callback.
 */
#include "ui/print/print_layout_preview.h"
#include "tests/support/application_essai.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include "ui/shell/widgets/theme.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

// The 10 mm margin leaves a content area of 80 x 130 mm. ExactMatch keeps the given size instead
// of taking a close standard format.
print::PrintSettings papier100x150() {
    print::PrintSettings s;
    s.paper = QPageSize(QSizeF(100, 150), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    s.margin = 10;
    s.layout = print::Free;
    return s;
}

// A preview that counts its callbacks.
struct Apercu {
    // Takes ownership of w, or builds a plain preview when it is null; the destructor deletes
    // either one. The callbacks capture this, so the object must stay where it was built.
    explicit Apercu(PrintLayoutPreview* w = nullptr) : vue(w != nullptr ? w : new PrintLayoutPreview) {
        vue->resize(400, 600);
        vue->onLayoutChanged = [this] { journal += 'L'; };
        vue->onSelectionChanged = [this] { journal += 'S'; };
        vue->setSettings(papier100x150());
    }
    ~Apercu() { delete vue; }
    // Rounding to a whole pixel moves a point by up to 0.5 / 3.68, about 0.14 mm on each axis.
    // Test points therefore need some distance from a cell's edge, unless they aim at a handle.
    QPoint ecran(double xmm, double ymm) const {
        const QRectF r = vue->toScreen(QRectF(xmm, ymm, 0, 0));
        return QPointF(r.x(), r.y()).toPoint();
    }
    // Refers to the live cell on the current page, with no check of i; adding or removing cells
    // may invalidate the reference.
    const QRectF& cellule(int i) const { return vue->freeLayout.pages[vue->currentPage].cells[i].rect; }
    PrintLayoutPreview* vue;
    std::string journal;
};

void expectRect(const QRectF& r, double x, double y, double w, double h, double tol = 1e-9) {
    EXPECT_NEAR(r.x(), x, tol);
    EXPECT_NEAR(r.y(), y, tol);
    EXPECT_NEAR(r.width(), w, tol);
    EXPECT_NEAR(r.height(), h, tol);
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override { arl_essai::application(); }
};

TEST_F(PreviewTest, ScreenMappingAndAddCell) {
    Apercu a;
    EXPECT_EQ(a.vue->minimumSize(), QSize(320, 400));
    EXPECT_EQ(a.vue->sizeHint(), QSize(360, 460));
    const QRectF page = a.vue->pageRectOnScreen();
    // At that scale the page is 552 px high, which fits in the 600 px of the widget, so the width
    // is the limit.
    EXPECT_NEAR(page.width(), 368, 1e-9);  // width-bound: (400 - 32) px for 100 mm
    EXPECT_NEAR(page.x(), 16, 1e-9);
    EXPECT_NEAR(a.vue->pixelsPerMm(), 3.68, 1e-9);
    // 36.8 / 3.68 = 10 mm across and 73.6 / 3.68 = 20 mm down, counted from the page corner.
    EXPECT_NEAR(a.vue->toMm(page.topLeft() + QPointF(36.8, 73.6)).x(), 10, 1e-9);
    EXPECT_NEAR(a.vue->toMm(page.topLeft() + QPointF(36.8, 73.6)).y(), 20, 1e-9);

    a.vue->addCell();
    // The layout is reported before the selection of the new cell. That nothing comes earlier also
    // shows that setSettings reports nothing.
    EXPECT_EQ(a.journal, "LS");
    ASSERT_EQ(a.vue->freeLayout.pages.size(), 1);
    // A new cell is 80 x 60 mm, centred: (100 - 80) / 2 = 10 and (150 - 60) / 2 = 45.
    expectRect(a.cellule(0), 10, 45, 80, 60);
    EXPECT_EQ(a.vue->selection, QList<int>{0});
    EXPECT_EQ(a.vue->freeLayout.pages[0].cells[0].photo, -1);
    EXPECT_EQ(a.vue->freeLayout.pages[0].cells[0].ajustement, print::Fill);

    // A content area smaller than 80 x 60 mm: the cell is that area.
    print::PrintSettings etroit = papier100x150();
    // Margins of 45 mm leave 100 - 90 = 10 mm by 150 - 90 = 60 mm, so the width shrinks and the
    // height stays.
    etroit.margin = 45;
    a.vue->setSettings(etroit);
    a.vue->addCell();
    expectRect(a.cellule(1), 45, 45, 10, 60);
    EXPECT_EQ(a.vue->cellAt(a.ecran(50, 60)), 1);  // the cell on top
    EXPECT_EQ(a.vue->cellAt(a.ecran(5, 5)), -1);

    // An invalid paper is shown with the proportions of A4.
    print::PrintSettings invalide;
    // A default-constructed QPageSize is invalid.
    invalide.paper = QPageSize();
    a.vue->setSettings(invalide);
    EXPECT_NEAR(a.vue->pageRectOnScreen().height() / a.vue->pageRectOnScreen().width(), 297.0 / 210, 1e-9);
}

TEST_F(PreviewTest, DragStopsAtThePaperEdgeAndReportsOnce) {
    Apercu a;
    a.vue->addCell();
    a.journal.clear();
    // The middle of the cell, far from its handles, so that the press starts a move and not a
    // resize.
    const QPoint depart = a.ecran(50, 75);
    QTest::mousePress(a.vue, Qt::LeftButton, {}, depart);
    EXPECT_EQ(a.vue->dragMode, print::kDeplacement);
    // 200 px are about 54 mm, which would put the cell at x = 64. It stops at 100 - 80 = 20, its
    // size unchanged.
    for (int i = 1; i <= 20; ++i) QTest::mouseMove(a.vue, depart + QPoint(10 * i, 0));
    EXPECT_EQ(a.journal, "S");  // nothing reported during the drag
    expectRect(a.cellule(0), 20, 45, 80, 60);
    // The cell's centre stays on the page's horizontal centre line: its guide.
    ASSERT_EQ(a.vue->guides.size(), 1);
    EXPECT_EQ(a.vue->guides[0].orientation, Qt::Horizontal);
    // The centre is at 45 + 60 / 2 = 75 mm, half of the 150 mm page.
    EXPECT_DOUBLE_EQ(a.vue->guides[0].position, 75);
    QTest::mouseRelease(a.vue, Qt::LeftButton, {}, depart + QPoint(200, 0));
    // S came from the press; the single L comes at the release, once for the whole drag.
    EXPECT_EQ(a.journal, "SL");
    EXPECT_EQ(a.vue->dragMode, 0u);
    EXPECT_EQ(a.vue->dragCell, -1);
    EXPECT_TRUE(a.vue->guides.isEmpty());

    // A click without movement reports no change.
    a.journal.clear();
    QTest::mouseClick(a.vue, Qt::LeftButton, {}, a.ecran(50, 75));
    // A press reports the selection even when the cell was already selected.
    EXPECT_EQ(a.journal, "S");
}

TEST_F(PreviewTest, ResizeByHandlesKeepsFiveMillimetres) {
    Apercu a;
    a.vue->addCell();  // (10, 45, 80, 60), selected
    const QPoint gauche = a.ecran(10, 75);
    EXPECT_EQ(a.vue->handleAt(gauche), int(print::kBordGauche));
    // Handles are edge flags, and a corner is the two flags of its edges combined.
    EXPECT_EQ(a.vue->handleAt(a.ecran(90, 105)), int(print::kBordDroit | print::kBordBas));
    QTest::mousePress(a.vue, Qt::LeftButton, {}, gauche);
    EXPECT_EQ(a.vue->dragMode, print::kBordGauche);
    QTest::mouseMove(a.vue, a.ecran(95, 75));
    // The pointer passes the right edge, which stays at 90. The width stops at 5 mm, so the left
    // edge ends at 85 and the cell never turns inside out.
    expectRect(a.cellule(0), 85, 45, 5, 60, 1e-6);
    // Resizing past the paper cuts the cell at its edge.
    QTest::mouseMove(a.vue, a.ecran(-20, 75));
    // Unlike a move, a resize keeps the opposite edge in place and cuts: the cell now spans 0 to
    // 90.
    EXPECT_NEAR(a.cellule(0).left(), 0, 1e-9);
    EXPECT_NEAR(a.cellule(0).right(), 90, 1e-9);
    QTest::mouseRelease(a.vue, Qt::LeftButton, {}, a.ecran(-20, 75));
    EXPECT_EQ(a.journal.back(), 'L');
}

TEST_F(PreviewTest, SelectionClicksAndPages) {
    Apercu a;
    print::FreeLayout l;
    l.pages.resize(3);
    print::FreeCell c;
    c.rect = QRectF(10, 10, 50, 50);
    l.pages[0].cells << c;
    // The cells overlap from 30 to 60 mm on both axes: (40, 40) lies in both, (15, 15) in the
    // first alone.
    c.rect = QRectF(30, 30, 50, 50);
    l.pages[0].cells << c;
    a.vue->setFreeLayout(l);
    // A layout set by code is not reported; the callbacks tell of the user's changes.
    EXPECT_EQ(a.journal, "");
    QTest::mouseClick(a.vue, Qt::LeftButton, {}, a.ecran(40, 40));
    EXPECT_EQ(a.vue->selection, QList<int>{1});  // the one drawn on top
    QTest::mouseClick(a.vue, Qt::LeftButton, Qt::ShiftModifier, a.ecran(15, 15));
    // Shift adds to the selection in click order, hence {1, 0}; a second Shift click on a selected
    // cell takes it out.
    EXPECT_EQ(a.vue->selection, (QList<int>{1, 0}));
    QTest::mouseClick(a.vue, Qt::LeftButton, Qt::ShiftModifier, a.ecran(40, 40));
    EXPECT_EQ(a.vue->selection, QList<int>{0});
    a.journal.clear();
    // This point is bare paper. With Shift the selection is kept, without Shift it is cleared.
    QTest::mouseClick(a.vue, Qt::LeftButton, Qt::ShiftModifier, a.ecran(95, 140));
    EXPECT_EQ(a.vue->selection, QList<int>{0});
    EXPECT_EQ(a.journal, "S");  // reported all the same
    QTest::mouseClick(a.vue, Qt::LeftButton, {}, a.ecran(95, 140));
    EXPECT_TRUE(a.vue->selection.isEmpty());

    a.vue->setSelection({1, 1, 7, 0});
    // The repeated 1 is dropped, as is 7 since the page has two cells; the order given is
    // otherwise kept.
    EXPECT_EQ(a.vue->selection, (QList<int>{1, 0}));
    a.journal.clear();
    a.vue->setCurrentPage(99);
    // Three pages, so 99 becomes the last index, 2. Changing page clears the selection, since its
    // indices refer to the cells of one page.
    EXPECT_EQ(a.vue->currentPage, 2);
    EXPECT_TRUE(a.vue->selection.isEmpty());
    EXPECT_EQ(a.journal, "S");
    a.vue->setCurrentPage(2);
    // Setting the page already shown does nothing, so no second S is added.
    EXPECT_EQ(a.journal, "S");

    // A shorter layout clamps the page; selections past the cells go.
    a.vue->setCurrentPage(0);
    a.vue->setSelection({0, 1});
    l.pages[0].cells.removeLast();
    l.pages.resize(1);
    a.vue->setFreeLayout(l);
    EXPECT_EQ(a.vue->currentPage, 0);
    EXPECT_EQ(a.vue->selection, QList<int>{0});
}

TEST_F(PreviewTest, KeyboardNudgesAndDeletes) {
    Apercu a;
    a.vue->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a.vue));
    a.vue->addCell();
    a.journal.clear();
    // An arrow moves the cell by 1 mm, or by 10 mm with Shift: here x goes from 10 to 20.
    QTest::keyClick(a.vue, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(a.journal, "L");
    expectRect(a.cellule(0), 20, 45, 80, 60);
    QTest::keyClick(a.vue, Qt::Key_Up);
    expectRect(a.cellule(0), 20, 44, 80, 60);
    // Off the paper: no clamping from the keyboard.
    for (int i = 0; i < 5; ++i) QTest::keyClick(a.vue, Qt::Key_Left, Qt::ShiftModifier);
    // Five steps of 10 mm from 20 give -30, where a mouse drag would have stopped at 0.
    EXPECT_NEAR(a.cellule(0).x(), -30, 1e-9);
    a.journal.clear();
    QTest::keyClick(a.vue, Qt::Key_Delete);
    EXPECT_EQ(a.journal, "LS");
    EXPECT_TRUE(a.vue->freeLayout.pages[0].cells.isEmpty());
    QTest::keyClick(a.vue, Qt::Key_Delete);  // nothing selected
    EXPECT_EQ(a.journal, "LS");

    // Outside the free mode the keys do nothing.
    a.vue->addCell();
    // Leaving the free mode keeps the free cells in memory, which is why the cell can still be
    // checked unchanged at the end.
    print::PrintSettings grille = papier100x150();
    grille.layout = print::TwoByTwo;
    a.vue->setSettings(grille);
    a.journal.clear();
    QTest::keyClick(a.vue, Qt::Key_Right);
    EXPECT_EQ(a.journal, "");
    expectRect(a.cellule(0), 10, 45, 80, 60);
}

bool deposer(PrintLayoutPreview* vue, const QPoint& pos, const QByteArray& charge,
             const QString& format = QStringLiteral("application/x-ardelune-photo-index")) {
    // The three events are sent in the order of a real drag and handled synchronously, so data on
    // the stack outlives them. A refused enter ends the sequence, as no move or drop would follow
    // it.
    QMimeData donnees;
    donnees.setData(format, charge);
    QDragEnterEvent entree(pos, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vue, &entree);
    if (!entree.isAccepted()) return false;
    QDragMoveEvent survol(pos, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vue, &survol);
    QDropEvent depot(QPointF(pos), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vue, &depot);
    return survol.isAccepted() && depot.isAccepted();
}

TEST_F(PreviewTest, DroppedPhotoIndices) {
    Apercu a;
    a.vue->addCell();
    a.vue->addCell();
    // Both cells were added at the same place, with the second on top. Moving it away leaves the
    // first alone under the drop point.
    a.vue->freeLayout.pages[0].cells[1].rect = QRectF(10, 110, 30, 30);
    a.vue->setSelection({1});
    a.journal.clear();
    // Index 3 is stored although no thumbnail has been set: the drop does not depend on the images
    // being there.
    EXPECT_TRUE(deposer(a.vue, a.ecran(50, 75), "3"));
    EXPECT_EQ(a.vue->freeLayout.pages[0].cells[0].photo, 3);
    // The drop also moves the selection from cell 1 to the cell that received the photo.
    EXPECT_EQ(a.vue->selection, QList<int>{0});
    EXPECT_EQ(a.journal, "LS");
    struct Cas {
        QPointF mm;
        QByteArray charge;
        QString format;
    };
    // In turn: a negative index, a text that is no number, a point outside the cells, and a valid
    // index under another format.
    const Cas refus[] = {{{50, 75}, "-1", "application/x-ardelune-photo-index"},
                         {{50, 75}, "x", "application/x-ardelune-photo-index"},
                         {{95, 10}, "2", "application/x-ardelune-photo-index"},
                         {{50, 75}, "2", "text/plain"}};
    for (const Cas& c : refus) {
        SCOPED_TRACE(c.charge.toStdString());
        a.journal.clear();
        EXPECT_FALSE(deposer(a.vue, a.ecran(c.mm.x(), c.mm.y()), c.charge, c.format));
        EXPECT_EQ(a.vue->freeLayout.pages[0].cells[0].photo, 3);
        EXPECT_EQ(a.vue->freeLayout.pages[0].cells[1].photo, -1);
        EXPECT_EQ(a.journal, "");
    }
}

// A page that may reach 3 mm past the paper, as a book's page with its bleed.
class ApercuAvecFond : public PrintLayoutPreview {
protected:
    // For the 100 x 150 mm paper this is (-3, -3, 106, 156), so cells may reach from -3 to 103
    // across and from -3 to 153 down.
    QRectF rectangleDeContrainte() const override {
        const QSizeF p = print::pageSizeMm(settings);
        return QRectF(-3, -3, p.width() + 6, p.height() + 6);
    }
    print::LignesSupplementaires lignesAimant() const override {
        // Snap lines at the bleed and paper edges: -3, 0, 100 and 103 across, -3, 0, 150 and 153
        // down.
        const QSizeF p = print::pageSizeMm(settings);
        return {{-3, 0, p.width(), p.width() + 3}, {-3, 0, p.height(), p.height() + 3}};
    }
};

TEST_F(PreviewTest, BleedCellKeepsItsBleedWhenTheConstraintAllowsIt) {
    for (const bool fond : {false, true}) {
        SCOPED_TRACE(fond);
        // The preview is deleted through a base pointer, which QWidget's virtual destructor
        // allows.
        Apercu a(fond ? new ApercuAvecFond : new PrintLayoutPreview);
        print::FreeLayout l;
        l.pages.resize(1);
        print::FreeCell c;
        c.rect = QRectF(-3, -3, 106, 156);
        l.pages[0].cells << c;
        a.vue->setFreeLayout(l);
        // A touch that barely moves it.
        const QPoint p = a.ecran(50, 75);
        QTest::mousePress(a.vue, Qt::LeftButton, {}, p);
        // One pixel is about 0.27 mm. The cell exactly fills the wider constraint and has no room
        // to move, so it must come back to -3. Under the paper's constraint it goes to 0 and keeps
        // its 106 x 156 size.
        QTest::mouseMove(a.vue, p + QPoint(1, 1));
        QTest::mouseRelease(a.vue, Qt::LeftButton, {}, p + QPoint(1, 1));
        if (fond)
            expectRect(a.cellule(0), -3, -3, 106, 156);
        else
            expectRect(a.cellule(0), 0, 0, 106, 156);  // the paper's clamp: the bleed is lost
        // A resize by the bottom-right handle.
        a.vue->freeLayout.pages[0].cells[0].rect = QRectF(-3, -3, 106, 156);
        a.vue->setSelection({0});
        // The cell's own corner, -3 + 106 = 103 and -3 + 156 = 153, outside the paper.
        const QPoint coin = a.ecran(103, 153);
        ASSERT_EQ(a.vue->handleAt(coin), int(print::kBordDroit | print::kBordBas));
        QTest::mousePress(a.vue, Qt::LeftButton, {}, coin);
        QTest::mouseMove(a.vue, coin + QPoint(1, 0));
        QTest::mouseRelease(a.vue, Qt::LeftButton, {}, coin + QPoint(1, 0));
        if (fond)
            expectRect(a.cellule(0), -3, -3, 106, 156);
        else
            expectRect(a.cellule(0), 0, 0, 100, 150);  // cut at the paper
    }
}

TEST_F(PreviewTest, PaintsThemeColoursSelectionOverlapsAndThumbnails) {
    for (const int th : {0, 1}) {
        SCOPED_TRACE(th);
        theme::poserTheme(th);
        Apercu a;
        a.vue->resize(400, 600);
        print::FreeLayout l;
        l.pages.resize(1);
        print::FreeCell c;
        c.rect = QRectF(10, 10, 40, 40);
        c.photo = 0;
        l.pages[0].cells << c;
        // This cell covers 40 to 80 mm and overlaps the first one between 40 and 50 on both axes.
        c.rect = QRectF(40, 40, 40, 40);
        c.photo = -1;
        l.pages[0].cells << c;
        c.rect = QRectF(60, 100, 20, 30);  // the same photo at another size
        c.photo = 0;
        l.pages[0].cells << c;
        a.vue->setFreeLayout(l);
        QImage bleu(600, 600, QImage::Format_RGB32);
        // A single flat colour: whatever the crop or scale, a pixel inside the photo is exactly
        // blue.
        bleu.fill(QColor(0, 0, 255));
        a.vue->setPhotoThumbnails({bleu});
        a.vue->setSelection({1});
        // grab renders the widget into a pixmap, so it need not be shown.
        const QImage vue = a.vue->grab().toImage();
        ASSERT_FALSE(vue.isNull());
        // Pixel (2, 2) is outside the page, whose left edge is at x = 16.
        EXPECT_EQ(vue.pixelColor(2, 2), theme::detail::gJetons.fond);
        EXPECT_EQ(vue.pixelColor(a.ecran(30, 20)), QColor(0, 0, 255));              // the thumbnail
        EXPECT_EQ(vue.pixelColor(a.ecran(70, 115)), QColor(0, 0, 255));             // twice
        EXPECT_EQ(a.vue->grab().toImage(), vue);                                    // drawn again the same
        EXPECT_EQ(vue.pixelColor(a.ecran(95, 140)), QColor(Qt::white));             // bare paper
        const QColor vide = th == 0 ? QColor(238, 239, 241) : QColor(242, 242, 242);
        EXPECT_EQ(vue.pixelColor(a.ecran(70, 60)), vide);                           // the empty cell
        // The selection outline, in the accent colour, on the cell's bottom edge.
        bool accent = false;
        // Two pixels each way absorb the rounding of ecran and the position of the line on the
        // edge. The check 6 px lower then makes sure that the outline stays thin.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                accent |= vue.pixelColor(a.ecran(50, 80) + QPoint(dx, dy)) == theme::detail::gJetons.brand;
        EXPECT_TRUE(accent);
        EXPECT_NE(vue.pixelColor(a.ecran(50, 80) + QPoint(0, 6)), theme::detail::gJetons.brand);
        // The overlap (40..50 mm) is hatched in red.
        const QColor rouge = th == 0 ? QColor(200, 40, 40) : QColor(255, 59, 48);
        int rouges = 0;
        // Staying 1 mm inside the overlap avoids the cells' borders and leaves about 29 x 29
        // pixels.
        for (int y = a.ecran(41, 41).y(); y < a.ecran(49, 49).y(); ++y)
            for (int x = a.ecran(41, 41).x(); x < a.ecran(49, 49).x(); ++x) {
                const QColor p = vue.pixelColor(x, y);
                // A margin of 60 accepts hatching blended with what lies under it. (200, 40, 40)
                // passes since 200 > 100, while the blue photo and the grey empty cell do not.
                if (p.red() > p.green() + 60 && p.red() > p.blue() + 60) ++rouges;
            }
        EXPECT_GT(rouges, 20);
        (void)rouge;
    }
    // The theme set by poserTheme outlasts this test, and the next one expects the grey of theme
    // 0.
    theme::poserTheme(0);
}

TEST_F(PreviewTest, GridModeDrawsSlotsWithThumbnails) {
    Apercu a;
    print::PrintSettings s = papier100x150();
    s.layout = print::TwoByTwo;
    a.vue->setSettings(s);
    QImage vert(300, 200, QImage::Format_RGB32);
    vert.fill(QColor(0, 200, 0));
    // Slot 1 has a null image and slot 3 lies past the end of the list; both must show the
    // placeholder.
    a.vue->setThumbnails({vert, QImage(), vert});
    const QImage vue = a.vue->grab().toImage();
    const QRectF page = a.vue->pageRectOnScreen();
    // Slot 0 (top left) and 2 (bottom left) hold the image, slot 1 a placeholder.
    const auto centre = [&](int col, int row) {
        // Slot centres lie at 25 % and 75 % of the page: across, 16 + 368 x 0.25 = 108 px and 16 +
        // 368 x 0.75 = 292 px.
        return QPoint(int(page.x() + page.width() * (0.25 + 0.5 * col)), int(page.y() + page.height() * (0.25 + 0.5 * row)));
    };
    EXPECT_EQ(vue.pixelColor(centre(0, 0)), QColor(0, 200, 0));
    // Slots are filled row by row, so column 0 of row 1 is slot 2.
    EXPECT_EQ(vue.pixelColor(centre(0, 1)), QColor(0, 200, 0));
    EXPECT_EQ(vue.pixelColor(centre(1, 0)), QColor(238, 239, 241));
    EXPECT_EQ(vue.pixelColor(centre(1, 1)), QColor(238, 239, 241));
}

}  // namespace
}  // namespace vantorel
