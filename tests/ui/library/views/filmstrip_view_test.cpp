/*
 * Exercises a horizontal thumbnail strip and the delegate that paints its cells, through Qt events
 * sent to the list's viewport and through pixels read back from images. The base fixture owns a
 * recording loader and the library model built on it; each test lists records in that model and,
 * where needed, hands it to a strip of its own. The derived fixture adds a standalone delegate
 * that reads its state through pointers, so a test changes a member and the next painting follows
 * it. Thumbnails are delivered straight to the model by photo id, and what they teach the delegate
 * appears only once a cell is painted.
 */
#include "ui/library/views/filmstrip_view.h"

#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/filmstrip_delegate_p.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using arl_vignettes::ChargeurEnregistreur;

class BandeTest : public VuesTest {
protected:
    // Events are run after the rows are set, so anything left queued is delivered before the test
    // reads the model.
    void lister(const std::vector<PhotoRecord>& lignes) {
        modele.setRows(PhotoFilter{}, lignes);
        QCoreApplication::processEvents();
    }
    // Sends one Ctrl+wheel step, where 120 is a standard wheel notch and the sign gives the
    // direction. It goes to the viewport, where a scroll area receives its wheel events, and
    // sendEvent returns once it has been handled.
    void roue(FilmstripView& bande, int pas) {
        QWheelEvent e(QPointF(20, 20), bande.liste()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, pas), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bande.liste()->viewport(), &e);
    }
    // Must stay declared before the model, which takes its address at construction and is
    // destroyed first.
    ChargeurEnregistreur chargeur;
    LibraryModel modele{&chargeur};
};

TEST_F(BandeTest, StoredHeightIsClamped) {
    struct Case {
        int stockee, hauteur;
    };
    for (const Case c : {Case{30, 64}, Case{500, 200}, Case{124, 124}}) {
        // The setting has to be stored before the strip is built, because the test gives the strip
        // no other chance to read it. 30 is raised to 64, 500 is lowered to 200 and 124 passes
        // unchanged.
        QSettings().setValue(QStringLiteral("filmstrip/hauteurVignette"), c.stockee);
        FilmstripView bande;
        EXPECT_EQ(bande.thumbnailHeight(), c.hauteur);
        // The strip is 14 pixels taller than its thumbnails, for example 124 + 14 = 138.
        EXPECT_EQ(bande.height(), c.hauteur + 14);
    }
}

TEST_F(BandeTest, HeightChangesByCommandAndWheel) {
    FilmstripView bande;
    QSignalSpy hauteurs(&bande, &FilmstripView::hauteurVignettesChangee);
    bande.setThumbnailHeight(150);
    // Repeating the height in force emits nothing, hence a single signal for the two calls.
    bande.setThumbnailHeight(150);
    EXPECT_EQ(hauteurs.size(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("filmstrip/hauteurVignette")).toInt(), 150);
    bande.setThumbnailHeight(196);
    // From 196 one notch stops at the upper bound of 200 instead of passing it.
    roue(bande, 120);
    EXPECT_EQ(bande.thumbnailHeight(), 200);
    roue(bande, 120);
    EXPECT_EQ(bande.thumbnailHeight(), 200);
    bande.setThumbnailHeight(64);
    hauteurs.clear();
    // At the lower bound a notch down leaves 64 in place, and an unchanged height must not be
    // announced.
    roue(bande, -120);
    EXPECT_EQ(bande.thumbnailHeight(), 64);
    EXPECT_TRUE(hauteurs.isEmpty());
}

TEST_F(BandeTest, ArrowsFollowTheScrollPosition) {
    FilmstripView bande;
    bande.resize(500, bande.height());
    // Even at the smallest height a 3:2 cell is 64 x 1.5 + 8 = 104 wide, so 40 cells need at least
    // 4160 pixels and overflow a strip of 500.
    lister(photos(std::vector<std::pair<int, int>>(40, {6000, 4000})));
    bande.setModel(&modele);
    bande.show();
    // The window must really be shown: isVisible() is false for children of a hidden window, and
    // the scroll range depends on the layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bande));
    QScrollBar* barre = bande.liste()->horizontalScrollBar();
    ASSERT_GT(barre->maximum(), 0);
    barre->setValue(0);
    EXPECT_FALSE(bande.flechePrecedente()->isEnabled());
    EXPECT_FALSE(bande.flechePrecedente()->isVisible());
    EXPECT_TRUE(bande.flecheSuivante()->isEnabled());
    bande.actualiserFleches(QPoint(10, 20));  // near the left edge, but nothing to scroll there
    EXPECT_FALSE(bande.flechePrecedente()->isVisible());
    barre->setValue(barre->maximum());
    EXPECT_TRUE(bande.flechePrecedente()->isEnabled());
    EXPECT_FALSE(bande.flecheSuivante()->isEnabled());
    // The arrow is 36 wide, flush with the right edge (x = 464) and as tall as the strip.
    EXPECT_EQ(bande.flecheSuivante()->geometry(), QRect(500 - 36, 0, 36, bande.height()));
}

TEST_F(BandeTest, SelectionContextMenuAndIds) {
    FilmstripView bande;
    bande.resize(900, bande.height());
    auto lignes = photos(std::vector<std::pair<int, int>>(6, {6000, 4000}));
    lister(lignes);
    bande.setModel(&modele);
    bande.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bande));
    QItemSelectionModel* s = bande.liste()->selectionModel();
    // Ids start at 1 while rows start at 0, so rows 1 and 2 answer with ids 2 and 3.
    s->select(QItemSelection(modele.index(1), modele.index(2)), QItemSelectionModel::Select);
    EXPECT_EQ(bande.selectedRows(), (QList<int>{1, 2}));
    EXPECT_EQ(bande.selectedIds(), (QList<qint64>{2, 3}));

    QSignalSpy clics(&bande, &FilmstripView::photoClicked);
    QSignalSpy menus(&bande, &FilmstripView::menuContextuelDemande);
    // Sends a right-click at the centre of a row. visualRect is already in viewport coordinates,
    // so the point serves as the local position and only the global one is mapped.
    auto menu = [&](int ligne) {
        const QPoint p = bande.liste()->visualRect(modele.index(ligne)).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, bande.liste()->viewport()->mapToGlobal(p));
        QCoreApplication::sendEvent(bande.liste()->viewport(), &e);
    };
    menu(2);  // inside the selection: kept
    EXPECT_EQ(bande.selectedRows(), (QList<int>{1, 2}));
    EXPECT_TRUE(clics.isEmpty());
    menu(4);  // outside: made current and selected alone
    EXPECT_EQ(bande.selectedRows(), QList<int>{4});
    ASSERT_EQ(clics.size(), 1);
    EXPECT_EQ(clics[0][0].toInt(), 4);
    // Both right-clicks ask for a menu, although only the one outside the selection also counted
    // as a photo click.
    EXPECT_EQ(menus.size(), 2);

    // setCurrentRow keeps a multiple selection that holds the row.
    s->select(QItemSelection(modele.index(0), modele.index(3)), QItemSelectionModel::ClearAndSelect);
    bande.setCurrentRow(2);
    // Rows 0 to 3 stay selected; selecting row 2 alone would have left one.
    EXPECT_EQ(bande.selectedRows().size(), 4);
    EXPECT_EQ(bande.currentRow(), 2);

    // A selected row without an id empties the whole answer.
    QStandardItemModel sansId(3, 1);
    // Only row 0 receives an id, so the selection of rows 0 and 1 below mixes a known photo with
    // an unknown one.
    sansId.setData(sansId.index(0, 0), qint64(5), LibraryModel::IdRole);
    // Setting a model gives the list a new selection model, so the pointer taken earlier no longer
    // applies and the next line asks again.
    bande.setModel(&sansId);
    bande.liste()->selectionModel()->select(QItemSelection(sansId.index(0, 0), sansId.index(1, 0)),
                                            QItemSelectionModel::Select);
    EXPECT_TRUE(bande.selectedIds().isEmpty());
}

TEST_F(BandeTest, HoverMagnifiesWithAShortAnimation) {
    FilmstripView bande;
    bande.survoler(2);
    // The magnification runs from 0 to 1. A value below 1 just after the call shows that it did
    // not jump.
    EXPECT_LT(bande.grossissement(2), 1.0);
    EXPECT_TRUE(arl_attente::attendreQue([&] { return bande.grossissement(2) == 1.0; }, 5000));
    bande.survoler(3);
    // The two rows are awaited together: the row left must shrink fully back while the new one
    // reaches full size.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return bande.grossissement(2) == 0.0 && bande.grossissement(3) == 1.0; }, 5000));
}

TEST_F(BandeTest, ReducedAnimationsMagnifyAtOnce) {
    // Kept alive for the whole test and created before the strip; under it the magnification takes
    // its end value within the call, with no waiting.
    ArgumentPreuve preuve;
    FilmstripView bande;
    bande.survoler(2);
    EXPECT_EQ(bande.grossissement(2), 1.0);
    bande.survoler(3);
    EXPECT_EQ(bande.grossissement(2), 0.0);
    EXPECT_EQ(bande.grossissement(3), 1.0);
    // Row -1 means that no row is hovered, which releases the last one.
    bande.survoler(-1);
    EXPECT_EQ(bande.grossissement(3), 0.0);
}

// The strip's state that its delegate reads, and a painting of one cell.
class DelegueTest : public BandeTest {
protected:
    // Paints one cell at the origin of a transparent image, so image coordinates are cell
    // coordinates and alpha shows exactly what was drawn. The cell size is asked before painting:
    // a ratio learned during the call changes the next cell, not this one. The widest cell, 4 x
    // 124 + 8 = 504, fits in the image.
    QImage peindre(int ligne, QStyle::State etat = QStyle::State_None) {
        QImage image(QSize(600, 160), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), delegue.sizeHint(option, modele.index(ligne)));
        option.state = etat;
        QPainter p(&image);
        delegue.paint(&p, option, modele.index(ligne));
        return image;
    }
    int courante = -1;
    int hauteur = 124;
    bool exif = false;
    QHash<int, double> grossissements;
    // Declared last because it keeps the addresses of the four members above, which must outlive
    // it.
    ThumbDelegate delegue{&courante, &hauteur, &exif, &grossissements, nullptr};
};

TEST_F(DelegueTest, RatiosAreLearnedFromThumbnailsAndClamped) {
    lister(photos({{0, 0}, {0, 0}, {9000, 1000}}));
    EXPECT_EQ(delegue.sizeHint({}, modele.index(0)), QSize(186 + 8, 134));  // 1.5 until a thumbnail
    EXPECT_EQ(delegue.rapport(modele.index(2)), 4.0);
    QSignalSpy tailles(&delegue, &ThumbDelegate::sizeHintChanged);
    // 500 x 100 gives a ratio of 5, cut to 4; 100 x 1000 below gives 0.1, raised to 0.25. Both are
    // measured during painting, and each announces one size change.
    modele.recevoirVignette(1, uni(500, 100, qRgb(1, 1, 1)), 0, 360);
    modele.recevoirVignette(2, uni(100, 1000, qRgb(1, 1, 1)), 0, 360);
    peindre(0);
    peindre(1);
    EXPECT_EQ(tailles.size(), 2);
    EXPECT_EQ(delegue.rapport(modele.index(0)), 4.0);
    EXPECT_EQ(delegue.rapport(modele.index(1)), 0.25);
    EXPECT_EQ(delegue.sizeHint({}, modele.index(0)).width(), 4 * 124 + 8);
    peindre(0);
    EXPECT_EQ(tailles.size(), 2);  // nothing new: no relayout
}

// The measured ratios belong to one listing: a model reset forgets them.
TEST_F(DelegueTest, MeasuredRatiosAreForgottenWhenTheModelResets) {
    FilmstripView bande;
    lister(photos({{0, 0}, {0, 0}}));
    bande.setModel(&modele);
    modele.recevoirVignette(1, uni(500, 100, qRgb(1, 1, 1)), 0, 360);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 134);
    QImage image(200, 134, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends the painter before the image is left alone and the count is read.
        QPainter p(&image);
        bande.delegue()->paint(&p, option, modele.index(0));
    }
    EXPECT_EQ(bande.delegue()->nombreRapports(), 1);
    lister(photos({{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(bande.delegue()->nombreRapports(), 0);
}

TEST_F(DelegueTest, PlaceholderRejectedStripAndFrame) {
    // Cells of 194 x 134: the box of a 1.5 photo is 186 x 124 at (3, 4).
    auto lignes = photos({{6000, 4000}, {6000, 4000}, {6000, 4000}});
    lignes[1].flag = -1;
    // Only this photo has a capture value, so only its strip has something to show.
    lignes[1].iso = 400;
    lister(lignes);
    modele.recevoirVignette(1, uni(600, 400, qRgb(255, 255, 255)), 0, 360);
    modele.recevoirVignette(2, uni(600, 400, qRgb(255, 255, 255)), 0, 360);

    // A hovered thumbnail grows by 4 %: 124 x 1.04 = 128.96 -> 129 rows.
    grossissements.insert(0, 1.0);
    const QImage survolee = peindre(0);
    int rangs = 0;
    // Counts the white rows in one column through the thumbnail, which gives its painted height.
    for (int y = 0; y < survolee.height(); ++y) rangs += survolee.pixelColor(100, y) == QColor(255, 255, 255);
    EXPECT_EQ(rangs, 129);
    grossissements.clear();

    // A missing file without a thumbnail: the placeholder and its state.
    emit chargeur.echecVignette(3, 1);
    QCoreApplication::processEvents();
    const QImage attente = peindre(2);
    const QColor fond = theme::detail::gJetons.raised;
    EXPECT_EQ(attente.pixelColor(10, 10), fond);
    bool texte = false;
    // Looks for one pixel that differs from the fill, which proves that text was drawn without
    // depending on a font's exact shapes.
    for (int x = 20; x < 170 && !texte; ++x)
        for (int y = 40; y < 90 && !texte; ++y) texte = attente.pixelColor(x, y) != fond;
    EXPECT_TRUE(texte);

    // The rejected photo at 55 %; its EXIF strip (bottom 11 rows of the box) on top at its own strength.
    exif = true;
    const QImage rejetee = peindre(1);
    // 0.55 x 255 = 140.25, read where only the photo is painted.
    EXPECT_NEAR(rejetee.pixelColor(100, 40).alpha(), 140, 2);
    // Strip and photo combine to 1 - 0.4 x 0.45 = 0.82, and 0.82 x 255 = 209. Fading the strip
    // with the photo would give a lower alpha.
    EXPECT_NEAR(qAlpha(rejetee.pixel(30, 124)), 209, 3);  // 0.6 over 0.55

    // The current row gets the 0.9 frame even when selected; a selected one the 0.45 frame.
    modele.recevoirVignette(1, uni(600, 400, qRgb(0, 0, 0)), 0, 360);
    courante = 0;
    // Over a black thumbnail the red channel is the frame's opacity times the red of the text
    // colour, so 0.9 and 0.45 can be told apart.
    const int txt = theme::detail::gJetons.txt.red();
    EXPECT_NEAR(peindre(0, QStyle::State_Selected).pixelColor(100, 4).red(), int(0.9 * txt), 3);
    courante = -1;
    EXPECT_NEAR(peindre(0, QStyle::State_Selected).pixelColor(100, 4).red(), int(0.45 * txt), 3);
    // An empty capture strip draws nothing.
    EXPECT_EQ(peindre(0).pixelColor(30, 124), QColor(0, 0, 0));
}

}  // namespace
}  // namespace vantorel
