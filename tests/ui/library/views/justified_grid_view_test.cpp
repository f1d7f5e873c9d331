/*
 * Drives a real JustifiedGridView, shown in a window, with synthetic mouse, key and tooltip
 * events, and checks its layout, selection, signals and painted pixels. Rows go into the
 * LibraryModel, a deferred relayout turns them into cells, and a paint makes the model ask the
 * recording loader for thumbnails. Arriving thumbnails are then scaled away from the paint and
 * kept in batches, which the later tests follow. Most waits matter: events must be processed after
 * listing rows, and preparation must reach zero before pixmaps are read. Caches of scaled and
 * brightened pictures are shared state that the tests empty before they compare paints.
 */
#include "ui/library/views/justified_grid_view.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/preview/faithful_preview.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/generatif.h"
#include "ui/library/renfort.h"
#include "tests/support/ecart_images.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using arl_vignettes::ChargeurEnregistreur;

// Gives a test a shown grid over a model that has no rows yet. The pixel positions written into
// the tests rest on the viewport size set here, 1000 by 600, so changing it shifts rows and breaks
// numbers such as the 502 in the keyboard test.
class GrilleTest : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        grille = std::make_unique<JustifiedGridView>();
        // The bar is kept visible whatever the content, so that the viewport's width doesn't
        // change when a listing becomes tall enough to scroll.
        grille->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The bar's width is added on top of 1000, which leaves 1000 for the cells whatever the
        // platform's style makes the bar measure.
        grille->resize(1000 + grille->verticalScrollBar()->sizeHint().width(), 600);
        grille->setModel(&modele);
        grille->show();
        // Painting and mouse events need an exposed window; a test whose window doesn't appear
        // stops here instead of failing later on a wrong pixel.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grille.get()));
    }
    void TearDown() override {
        // The view goes first, while the model it observes is still alive and before the base
        // class undoes its own set-up.
        grille.reset();
        VuesTest::TearDown();
    }
    // The relayout after a change of rows is deferred to the event loop, so the events are
    // processed here; without that, visualRect and ratios could still describe the previous
    // listing.
    void lister(const std::vector<PhotoRecord>& lignes) {
        modele.setRows(PhotoFilter{}, lignes);
        QCoreApplication::processEvents();
    }
    // Viewport point of the centre of an item.
    QPoint centre(int item) { return grille->visualRect(modele.index(item)).center(); }
    void survoler(int item) { QTest::mouseMove(grille->viewport(), centre(item)); }
    // Rows are sorted because the selection model returns its indexes in no promised order; the
    // tests can then compare plain lists.
    QList<int> choisis() {
        QList<int> l;
        for (const QModelIndex& i : grille->selectionModel()->selectedIndexes()) l << i.row();
        std::sort(l.begin(), l.end());
        return l;
    }
    // A null point, which for QPoint means (0, 0), stands for the item's centre. A click at
    // exactly (0, 0) can't be asked for this way, and the item number is ignored when a point is
    // given.
    void cliquer(int item, Qt::KeyboardModifiers mods = {}, QPoint point = {}) {
        if (point.isNull()) point = centre(item);
        QTest::mouseClick(grille->viewport(), Qt::LeftButton, mods, point);
    }

    // Declaration order counts: members are destroyed in reverse, so the loader outlives the model
    // that holds its address, and the model outlives the grid.
    ChargeurEnregistreur chargeur;
    LibraryModel modele{&chargeur};
    std::unique_ptr<JustifiedGridView> grille;
};

TEST_F(GrilleTest, UnknownRatiosWaitForTheirThumbnails) {
    lister(photos({{0, 0}, {0, 0}, {0, 0}, {6000, 4000}}));
    // Photos without a size take the ratio 1.5. The fourth has real sides, 6000 / 4000, which
    // happen to give the same value.
    EXPECT_EQ(grille->ratios(), (std::vector<double>{1.5, 1.5, 1.5, 1.5}));
    // Both pictures lie beyond the limits: 3000 / 200 = 15 is brought down to 10, and 20 / 1000 =
    // 0.02 is raised to 0.1.
    modele.recevoirVignette(1, uni(3000, 200, qRgb(1, 1, 1)), 0, 360);
    modele.recevoirVignette(2, uni(20, 1000, qRgb(1, 1, 1)), 0, 360);
    QCoreApplication::processEvents();  // one deferred relayout
    EXPECT_EQ(grille->ratios()[0], 10.0);
    EXPECT_EQ(grille->ratios()[1], 0.1);

    // A pixmap that arrives with a change of another role is not measured...
    modele.rangerPixmap(3, uni(100, 100, qRgb(1, 1, 1)), 360);
    // The square pixmap is already stored at this point, so a ratio that stays at 1.5 shows that
    // the role list decides, not the lack of a picture.
    emit modele.dataChanged(modele.index(2), modele.index(2), {LibraryModel::RatingRole});
    EXPECT_EQ(grille->ratios()[2], 1.5);
    // ...a change of every role measures it.
    emit modele.dataChanged(modele.index(2), modele.index(2), {});
    EXPECT_EQ(grille->ratios()[2], 1.0);
}

TEST_F(GrilleTest, ATurnedPhotoGetsAPortraitCell) {
    testsupport::TempDir dir;
    std::string erreur;
    std::shared_ptr<Catalog> cat(Catalog::open(dir.file("c.vtcat"), &erreur).release());
    ASSERT_TRUE(cat) << erreur;
    for (const char* nom : {"a.jpg", "b.jpg"}) {
        PhotoRecord r;
        r.file_path = dir.path().string() + "/" + nom;
        r.file_name = nom;
        r.ext = "jpg";
        r.width = 6000;
        r.height = 4000;
        ASSERT_TRUE(cat->addPhoto(r, &erreur)) << erreur;
    }
    modele.setCatalog(cat);
    QCoreApplication::processEvents();
    ASSERT_EQ(modele.rowCount(), 2);
    EXPECT_EQ(grille->ratios(), (std::vector<double>{1.5, 1.5}));
    const qint64 id = modele.index(0).data(LibraryModel::IdRole).toLongLong();
    engine::DevelopParams tournee;
    tournee.geometry.quarterTurns = 1;
    ASSERT_TRUE(cat->setDevelopParams(id, engine::toJson(tournee)));
    // The row is read again from the catalogue, where the quarter turn has just been written. The
    // turn swaps the sides, and the ratio goes from 1.5 to about 0.667.
    modele.refreshRow(0);
    QCoreApplication::processEvents();  // one deferred relayout
    EXPECT_NEAR(grille->ratios()[0], 4000.0 / 6000.0, 1e-9);
    const QRect cellule = grille->visualRect(modele.index(0));
    EXPECT_LT(cellule.width(), cellule.height());
    // The model belongs to the fixture and outlives this body, so it lets go of the catalogue
    // before the temporary directory holding the file is removed.
    modele.setCatalog(nullptr);
}

// A listing made while the catalogue was busy carries every text (masks
// included): the shapes of its 20,000 cells come without the interface
// thread stalling, and a turned photo still gets its portrait cell.
TEST_F(GrilleTest, AListingWithEveryTextInHandKeepsTheInterfaceResponsive) {
    testsupport::TempDir dir;
    testsupport::SyntheticLibrary forme;
    forme.photos = 20000;
    forme.keywordLinks = 0;
    std::string erreur;
    ASSERT_TRUE(testsupport::generateCatalog(dir.file("c.vtcat"), forme, &erreur)) << erreur;
    std::shared_ptr<Catalog> cat(Catalog::open(dir.file("c.vtcat"), &erreur).release());
    ASSERT_TRUE(cat) << erreur;
    std::vector<PhotoRecord> lignes = cat->listPhotos(PhotoFilter{});
    ASSERT_EQ(lignes.size(), 20000u);
    std::size_t edites = 0;
    // Calling str() on each record brings its text into memory before the measurement starts.
    // Texts longer than two characters, more than a bare "{}", count as edited.
    for (const PhotoRecord& r : lignes) edites += r.develop_params.str().size() > 2;  // read now
    ASSERT_GT(edites, 5000u);
    engine::DevelopParams tournee;
    tournee.geometry.quarterTurns = 1;
    lignes[7].develop_params = engine::toJson(tournee);
    // The same orientation on both rows leaves the quarter turn as the reason for their different
    // shapes: row 7 must give height / width, row 8 width / height.
    lignes[7].orientation = lignes[8].orientation = 1;

    // The longest wait between two turns of the event loop.
    QElapsedTimer depuis;
    qint64 plusLongue = 0;
    // A timer of interval zero fires once per turn of the event loop, so the time between two
    // timeouts shows how long the loop was held.
    QTimer tic;
    tic.setInterval(0);
    QObject::connect(&tic, &QTimer::timeout, [&] {
        plusLongue = std::max(plusLongue, depuis.restart());
    });
    depuis.start();
    tic.start();
    // The rows are set from inside the loop, not directly from the test, so that the cost of
    // setRows falls between two ticks and is counted.
    QTimer::singleShot(0, &modele, [&] { modele.setRows(PhotoFilter{}, lignes); });
    ASSERT_TRUE(arl_attente::attendreQue([&] { return grille->ratios().size() == lignes.size(); }));
    // Two more turns, so that the turn which installed the rows is measured.
    int tours = 0;
    // This second slot is connected after the measuring one and so runs after it in a tick: once
    // two turns are counted, the longest wait already includes them.
    QObject::connect(&tic, &QTimer::timeout, [&] { ++tours; });
    ASSERT_TRUE(arl_attente::attendreQue([&] { return tours >= 2; }));
    tic.stop();
    // Parsing each text here took seconds.
    EXPECT_LT(plusLongue, 500) << "longest block of the event loop, ms";
    EXPECT_NEAR(grille->ratios()[7], double(lignes[7].height) / double(lignes[7].width), 1e-9);
    EXPECT_NEAR(grille->ratios()[8], double(lignes[8].width) / double(lignes[8].height), 1e-9);
}

TEST_F(GrilleTest, TargetRowHeightAndItsLimits) {
    struct Case {
        int demande, cible, mini, maxi;
    };
    // The request is held between 80 and 480. The limits then follow the held value: 200 gives 0.6
    // x 200 = 120 and 1.6 x 200 = 320. At 80 the lower one would be 48, but the expected value is
    // 64.
    for (const Case c : {Case{50, 80, 64, 128}, Case{1000, 480, 288, 768}, Case{200, 200, 120, 320}}) {
        grille->setTargetRowHeight(c.demande);
        EXPECT_EQ(grille->targetRowHeight(), c.cible);
        EXPECT_EQ(grille->minRowHeight(), c.mini);
        EXPECT_EQ(grille->maxRowHeight(), c.maxi);
    }
}

TEST_F(GrilleTest, GeometryQueriesAndEmptyModel) {
    EXPECT_EQ(grille->verticalScrollBar()->maximum(), 0);
    // The empty range is (0, -1), so that a loop from first to last runs zero times without a
    // special case.
    EXPECT_EQ(grille->plageAffichee(), std::make_pair(0, -1));
    lister(photos(std::vector<std::pair<int, int>>(60, {6000, 4000})));
    EXPECT_TRUE(grille->visualRect(QModelIndex()).isNull());
    const QRect a = grille->visualRect(modele.index(0)), b = grille->visualRect(modele.index(1));
    ASSERT_EQ(a.y(), b.y());
    // right() is the last pixel inside the cell, so two more to the right is the second pixel of
    // the gap, where no photo may be found.
    EXPECT_FALSE(grille->indexAt(QPoint(a.right() + 2, a.center().y())).isValid());
    EXPECT_EQ(grille->indexAt(a.center()).row(), 0);
    // Every row starting at or above the viewport's bottom edge is in view.
    const auto [premier, dernier] = grille->plageAffichee();
    EXPECT_EQ(premier, 0);
    int attendu = -1;
    // The scroll is still zero here, so a row's y in the content can be compared directly with the
    // viewport's height of 600.
    for (const justify::Row& r : grille->rangees())
        if (r.y <= 600) attendu = r.firstItem + r.count - 1;
    EXPECT_EQ(dernier, attendu);
    EXPECT_GT(grille->verticalScrollBar()->maximum(), 0);
}

TEST_F(GrilleTest, SquareDispositionKeepsTheCurrentOrTheFirstVisiblePhoto) {
    lister(photos(std::vector<std::pair<int, int>>(200, {6000, 4000})));
    grille->verticalScrollBar()->setValue(1500);
    // Read before the change of disposition, since afterwards the same scroll position would show
    // other photos.
    const int premier = grille->plageAffichee().first;
    grille->setDisposition(JustifiedGridView::Disposition::Carree);
    // visualRect is relative to the viewport; adding the scroll gives the position in the content.
    // The equality says that the photo's top sits exactly at the viewport's top.
    EXPECT_EQ(grille->scrollY(), grille->visualRect(modele.index(premier)).y() + grille->scrollY());
    EXPECT_EQ(grille->visualRect(modele.index(premier)).y(), 0);

    grille->setDisposition(JustifiedGridView::Disposition::Photo);
    const auto [debut, fin] = grille->plageAffichee();
    // A photo from the middle of the visible range is made current, so that keeping the first
    // visible photo instead would not be an obvious substitute.
    const int courant = (debut + fin) / 2;
    grille->selectionModel()->setCurrentIndex(modele.index(courant), QItemSelectionModel::ClearAndSelect);
    grille->setDisposition(JustifiedGridView::Disposition::Carree);
    const QRect r = grille->visualRect(modele.index(courant));
    EXPECT_GE(r.top(), 0);
    EXPECT_LE(r.bottom(), grille->viewport()->height());
}

TEST_F(GrilleTest, ClicksShiftAndCommand) {
    lister(photos(std::vector<std::pair<int, int>>(20, {6000, 4000})));
    // Shift without an anchor selects the photo alone and anchors there.
    cliquer(4, Qt::ShiftModifier);
    EXPECT_EQ(choisis(), QList<int>{4});
    EXPECT_EQ(grille->anchorItem(), 4);
    cliquer(7, Qt::ShiftModifier);
    EXPECT_EQ(choisis(), (QList<int>{4, 5, 6, 7}));
    EXPECT_EQ(grille->currentIndex().row(), 7);
    // Command toggles.
    cliquer(5, Qt::ControlModifier);
    EXPECT_EQ(choisis(), (QList<int>{4, 6, 7}));
    // A plain press on a selected photo waits for the release.
    QTest::mousePress(grille->viewport(), Qt::LeftButton, {}, centre(6));
    // The press alone leaves the selection of three untouched, and the release reduces it to one.
    // Selecting on the press would lose the set before a drag could carry it.
    EXPECT_EQ(choisis(), (QList<int>{4, 6, 7}));
    QTest::mouseRelease(grille->viewport(), Qt::LeftButton, {}, centre(6));
    EXPECT_EQ(choisis(), QList<int>{6});
    // A press in the gap between two photos clears the selection.
    const QRect a = grille->visualRect(modele.index(0));
    // The -1 isn't looked up, because the point given replaces the item's centre.
    cliquer(-1, {}, QPoint(a.right() + 2, a.center().y()));
    EXPECT_TRUE(choisis().isEmpty());
}

TEST_F(GrilleTest, OverlayRatesFlagsAndTogglesTheBadge) {
    auto lignes = photos({{6000, 4000}, {6000, 4000}, {6000, 4000}});
    lignes[0].rating = 3;
    lignes[1].rating = 2;
    lignes[2].flag = 1;
    lister(lignes);
    QSignalSpy notes(grille.get(), &JustifiedGridView::ratingRequested);
    QSignalSpy drapeaux(grille.get(), &JustifiedGridView::flagRequested);
    auto zones = [&](int item) {
        // The zones are computed from the cell's rectangle in the viewport, so their points can be
        // clicked as they are, with no conversion.
        return JustifiedGridView::cellZones(grille->visualRect(modele.index(item)), false, QSize());
    };
    auto troisiemeEtoile = [&](int item) {
        const QRect e = zones(item).etoiles;
        // Five stars share the width, two tenths apiece; the third runs from 4/10 to 6/10 and its
        // centre is at 5/10.
        return QPoint(e.left() + e.width() * 5 / 10, e.center().y());
    };
    // Stars are clickable only on the hovered photo.
    cliquer(0, {}, troisiemeEtoile(0));
    EXPECT_TRUE(notes.isEmpty());
    survoler(0);
    cliquer(0, {}, troisiemeEtoile(0));
    survoler(1);
    cliquer(1, {}, troisiemeEtoile(1));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0][0].toInt(), 0);  // the current rating clicked again clears it
    EXPECT_EQ(notes[1][0].toInt(), 3);
    // A click on a star also selects its photo alone: photo 0, clicked before, is no longer in the
    // selection.
    EXPECT_EQ(choisis(), QList<int>{1});

    survoler(2);
    cliquer(2, {}, zones(2).drapeau.center());
    survoler(1);
    cliquer(1, {}, zones(1).drapeau.center());
    ASSERT_EQ(drapeaux.size(), 2);
    EXPECT_EQ(drapeaux[0][0].toInt(), -1);  // picked -> rejected
    EXPECT_EQ(drapeaux[1][0].toInt(), 1);   // none -> picked

    // Photo 1 is the one last hovered and selected. The badge of photo 0 answers all the same, and
    // adds its photo without clearing the other.
    cliquer(0, {}, zones(0).badge.center());
    EXPECT_EQ(choisis(), (QList<int>{0, 1}));
}

TEST_F(GrilleTest, CommandRubberBandAddsToTheSelection) {
    // A full row of four, then a short row of two.
    lister(photos(std::vector<std::pair<int, int>>(6, {6000, 4000})));
    cliquer(0, Qt::ControlModifier);
    // Start in the empty space right of and below the short row, with Command.
    const QPoint vide(900, grille->visualRect(modele.index(5)).bottom() + 20);
    ASSERT_FALSE(grille->indexAt(vide).isValid());
    QTest::mousePress(grille->viewport(), Qt::LeftButton, Qt::ControlModifier, vide);
    // The move is built by hand so that it carries the held left button and the modifier, which
    // the band needs to know it is still being dragged.
    QMouseEvent glisse(QEvent::MouseMove, QPointF(centre(5)), grille->viewport()->mapToGlobal(QPointF(centre(5))),
                       Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(grille->viewport(), &glisse);
    const QList<int> avec = choisis();
    EXPECT_EQ(avec, (QList<int>{0, 5}));
    // Back near its start the band no longer touches photo 5, which must leave the selection,
    // while photo 0 stays: the band adds to what was selected at the press, not to its own earlier
    // result.
    QMouseEvent retour(QEvent::MouseMove, QPointF(vide + QPoint(2, 0)), grille->viewport()->mapToGlobal(QPointF(vide)),
                       Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(grille->viewport(), &retour);
    EXPECT_EQ(choisis(), QList<int>{0});
    EXPECT_TRUE(grille->rubberBanding());
    QTest::mouseRelease(grille->viewport(), Qt::LeftButton, Qt::ControlModifier, vide);
    EXPECT_FALSE(grille->rubberBanding());
}

TEST_F(GrilleTest, KeyboardMovesBetweenRows) {
    // A wide panorama over two normal photos in the row below.
    lister(photos({{6000, 1000}, {6000, 4000}, {6000, 4000}, {6000, 4000}, {6000, 4000}}));
    grille->setCurrentIndex(modele.index(0));
    QTest::keyClick(grille.get(), Qt::Key_Up);
    EXPECT_EQ(grille->currentIndex().row(), 0);
    QTest::keyClick(grille.get(), Qt::Key_Down);
    // The panorama's centre (x 0 + 1000 / 2) falls in the gap between the
    // second and third photos below (502 starts the third): the nearest by
    // centre is the third (625 against 374).
    ASSERT_EQ(grille->visualRect(modele.index(3)).left(), 502);
    EXPECT_EQ(grille->currentIndex().row(), 3);
    QTest::keyClick(grille.get(), Qt::Key_Right);
    // Right has gone to photo 4, the last of its row; above it the panorama is the sole choice, so
    // Up returns to 0.
    QTest::keyClick(grille.get(), Qt::Key_Up);
    EXPECT_EQ(grille->currentIndex().row(), 0);
    QTest::keyClick(grille.get(), Qt::Key_End);
    EXPECT_EQ(grille->currentIndex().row(), 4);
    // End has left photo 4 as the anchor, so Shift+Home extends from there back to the first photo
    // and takes all five.
    QTest::keyClick(grille.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(choisis(), (QList<int>{0, 1, 2, 3, 4}));
    QSignalSpy active(grille.get(), &JustifiedGridView::activated);
    QTest::keyClick(grille.get(), Qt::Key_Return);
    EXPECT_EQ(active.size(), 1);
}

TEST_F(GrilleTest, PageDownMovesByTheRowsThatFit) {
    lister(photos(std::vector<std::pair<int, int>>(100, {6000, 4000})));
    grille->setCurrentIndex(modele.index(0));
    QTest::keyClick(grille.get(), Qt::Key_PageDown);
    // 600 / (200 + 4 + 1) = 2 rows down.
    EXPECT_EQ(grille->rowOfItem(grille->currentIndex().row()), 2);
}

TEST_F(GrilleTest, TooltipOverAGapHidesAndIsIgnored) {
    lister(photos({{6000, 4000}, {6000, 4000}, {6000, 4000}}));
    const QRect a = grille->visualRect(modele.index(0));
    QHelpEvent ecart(QEvent::ToolTip, QPoint(a.right() + 2, a.center().y()),
                     grille->viewport()->mapToGlobal(QPoint(a.right() + 2, a.center().y())));
    // The event starts accepted, so the refusal checked below must come from the view's own
    // handling.
    ecart.accept();
    QCoreApplication::sendEvent(grille->viewport(), &ecart);
    EXPECT_FALSE(ecart.isAccepted());
    EXPECT_FALSE(QToolTip::isVisible());
}

// In square cells the generative mark is painted in the fitted photo: its
// tooltip zone is taken there, not from the cell's corner.
TEST_F(GrilleTest, GenerativeTooltipZoneFollowsThePaintedMark) {
    engine::DevelopParams p;
    engine::DevelopParams::GenFill couche;
    couche.side = 1;
    couche.px = {1, 2, 3};
    couche.ws = 0.5;
    p.genFills.push_back(couche);
    auto lignes = photos({{4000, 6000}, {4000, 6000}});
    lignes[0].develop_params = engine::toJson(p);
    lister(lignes);
    // The fingerprint is computed from the very text stored in the record, so the thumbnail
    // matches the photo's settings.
    modele.recevoirVignette(1, uni(200, 300, qRgb(90, 90, 90)), empreinteReglages(lignes[0].develop_params, nullptr), 360);
    grille->setDisposition(JustifiedGridView::Disposition::Carree);
    const QRect R = grille->visualRect(modele.index(0));
    // Cell data, fitted rectangle and mark zone are obtained through the grid's own helpers, in
    // that order: the pixmap's size decides the fitted rectangle, and that rectangle decides where
    // the mark lies.
    const detail::DonneesCellule d = JustifiedGridView::buildCellData(&modele, grille->selectionModel(), 0, false);
    const QRect cible = JustifiedGridView::cibleCellule(R, true, d.pixmap.size());
    const QRect marque = detail::zoneMarqueGenerative(cible, d);
    ASSERT_FALSE(marque.isNull());
    // A precondition for the last check: the point tried there is 12 pixels from the cell's right
    // edge, so a mark ending more than 20 pixels from it cannot contain that point.
    ASSERT_LT(marque.right(), R.right() - 20);  // the portrait photo is narrower than its cell

    // Sends one tooltip event at a point and returns the text on view afterwards, or an empty
    // string when no tooltip is visible.
    auto infobulle = [&](const QPoint& pos) {
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, pos, grille->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(grille->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(infobulle(marque.center()), QString::fromUtf8(kLibelleRetoucheGenerative));
    const QPoint coin(R.right() - 12, R.top() + 12);  // the corner zone of justified cells
    EXPECT_NE(infobulle(coin), QString::fromUtf8(kLibelleRetoucheGenerative));
    QToolTip::hideText();
}

TEST_F(GrilleTest, ZonesOfNarrowAndSquareCells) {
    const JustifiedGridView::ZonesCellule etroite = JustifiedGridView::cellZones(QRect(0, 0, 40, 100), false, {});
    // No room is left for stars in a cell 40 wide. The width must be exactly 0, not negative:
    // grown by two on both sides, as checked next, it then measures 4.
    EXPECT_EQ(etroite.etoiles.width(), 0);
    EXPECT_EQ(etroite.etoiles.adjusted(-2, 0, 2, 0).width(), 4);
    const JustifiedGridView::ZonesCellule large = JustifiedGridView::cellZones(QRect(0, 0, 200, 150), false, {});
    // QRect corners are inclusive: 6 to 105 is 100 pixels, 20 per star, and 121 to 144 is 24 high.
    // The flag, 170 to 193, ends 6 pixels before the cell's last column, 199.
    EXPECT_EQ(large.etoiles, QRect(QPoint(6, 121), QPoint(105, 144)));
    EXPECT_EQ(large.drapeau, QRect(QPoint(170, 121), QPoint(193, 144)));
    EXPECT_EQ(large.badge, QRect(QPoint(175, 8), QPoint(194, 27)));
    // A portrait photo fitted below the name strip: stars and flag follow the
    // fitted picture's bottom corners, the badge stays at the cell's corner.
    const JustifiedGridView::ZonesCellule carree =
        JustifiedGridView::cellZones(QRect(0, 0, 200, 200), true, QSize(400, 600));
    EXPECT_EQ(carree.image, QRect(0, 24, 200, 176));
    const int w = 116;  // 174 high at 2:3 inside 198 x 174
    // Whole divisions, as in centring on pixels: 199 / 2 - 116 / 2 = 99 - 58 = 41. The stars then
    // start at 47 and the flag ends at 41 + 116 - 1 - 6 = 150.
    const int gauche = 199 / 2 - w / 2;
    EXPECT_EQ(carree.etoiles.left(), gauche + 6);
    EXPECT_EQ(carree.drapeau.right(), gauche + w - 1 - 6);
    EXPECT_EQ(carree.badge, QRect(QPoint(175, 2), QPoint(194, 21)));
}

TEST_F(GrilleTest, PaintingSetsTheTierAndRoundsTheGridsCorners) {
    const double ratio = grille->devicePixelRatioF();
    // A run that is meant to test a given screen ratio names it in the environment; the assertion
    // stops the test if the window really has another one, instead of passing on the wrong branch.
    if (qEnvironmentVariableIsSet("ARL_RATIO_ATTENDU")) {
        ASSERT_EQ(ratio, qEnvironmentVariableIntValue("ARL_RATIO_ATTENDU"));
    }
    lister(photos({{6000, 4000}, {6000, 4000}, {6000, 4000}, {6000, 4000}, {6000, 4000}}));
    for (int id = 1; id <= 5; ++id)
        modele.recevoirVignette(id, uni(360, 240, qRgb(250, 250, 250)), empreinteReglages("{}", nullptr), 1152);
    struct Case {
        int hauteur, palier1, palier2;
    };
    // The figures fit the long side of a 3:2 photo: 200 high is 300 wide, within 360, and doubled
    // is 600, within 720. At 250 it is 375, which calls for 720, and doubled 750, which calls for
    // 1152.
    for (const Case c : {Case{200, 360, 720}, Case{250, 720, 1152}}) {
        grille->setTargetRowHeight(c.hauteur);
        // The grab must come before the tier is read, since painting is what sets it.
        const QImage image = grille->viewport()->grab().toImage();
        EXPECT_EQ(modele.palierVignette(), ratio > 1.5 ? c.palier2 : c.palier1);
        // The last photo, alone in a shorter last row, has the rounded bottom-right corner.
        const QRect dernier = grille->visualRect(modele.index(4));
        ASSERT_LT(dernier.right(), grille->viewport()->width() - 50);
        // Cells are in logical pixels and the grabbed image in device pixels, hence the factor.
        // The exact corner must show the background, and a point 12 pixels inside the photo's own
        // grey.
        const QPoint coin = QPointF(dernier.bottomRight() * ratio).toPoint();
        const QPoint dedans = QPointF((dernier.bottomRight() - QPoint(12, 12)) * ratio).toPoint();
        EXPECT_EQ(image.pixelColor(coin), theme::detail::gJetons.deep);
        EXPECT_EQ(image.pixelColor(dedans), QColor(250, 250, 250));
        const QRect premier = grille->visualRect(modele.index(1));  // square corners inside the grid
        EXPECT_EQ(image.pixelColor(QPointF((premier.topLeft() + QPoint(1, 1)) * ratio).toPoint()), QColor(250, 250, 250));
    }
}

TEST_F(GrilleTest, PaintingAsksTheLoaderForThePaintedCellsInOrder) {
    lister(photos(std::vector<std::pair<int, int>>(500, {6000, 4000})));
    grille->verticalScrollBar()->setValue(3000);
    QCoreApplication::processEvents();
    // Requests made while listing and scrolling are dropped here, so that the record holds those
    // of the single paint below.
    chargeur.effacer();
    grille->viewport()->grab();
    const auto [premier, dernier] = grille->plageAffichee();
    ASSERT_GT(dernier, premier);
    std::vector<qint64> attendus;
    for (int i = premier; i <= dernier; ++i) attendus.push_back(modele.recordAt(i)->id);
    std::vector<qint64> demandes;
    for (const auto& d : chargeur.demandes) demandes.push_back(d.id);
    // Comparing whole lists checks the order, and also that no photo is missing, asked twice or
    // taken from outside the visible range.
    EXPECT_EQ(demandes, attendus);
}

// A picture whose smooth scale differs from any cheaper one.
QImage texturee(int w, int h, int graine) {
    QImage i(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The seed makes pictures of the same size differ: at (5, 7) seed 0 gives (126 ^ 35) =
            // 93 and seed 1 gives (157 ^ 35) = 190. As 31 is odd, seeds 0 to 255 all give
            // different blues at one pixel.
            const int b = ((x * 7 + y * 13 + graine * 31) ^ (x * y)) & 255;
            i.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, b));
        }
    return i;
}

TEST_F(GrilleTest, ArrivingThumbnailsAreScaledForTheirCellsBeforeTheyShow) {
    const std::vector<std::pair<int, int>> tailles = {{6000, 4000}, {4000, 6000}, {5000, 5000}, {6000, 3000},
                                                      {3000, 4500}, {6000, 4000}, {4500, 3000}};
    // Listed in the order of the sizes above and with the same ratios, so that an arrival doesn't
    // change the shape of a cell and cause a new layout.
    const QSize vignettes[] = {{360, 240}, {240, 360}, {360, 360}, {360, 180}, {240, 360}, {360, 240}, {360, 240}};
    const int n = int(tailles.size());
    qint64 premierId = 0;
    for (const bool lumineuses : {false, true}) {
        for (const auto disposition : {JustifiedGridView::Disposition::Photo, JustifiedGridView::Disposition::Carree}) {
            SCOPED_TRACE(testing::Message() << "brightened " << lumineuses << " square " << int(disposition));
            renfort::etat() = lumineuses;
            renfort::cachePixmaps().clear();
            grille->setDisposition(disposition);
            std::vector<PhotoRecord> lignes = photos(tailles);
            // Four passes of seven photos use ids 1 to 7, then 8 to 14, and so on; a pixmap kept
            // from an earlier pass can't stand in for one of this pass.
            for (PhotoRecord& r : lignes) r.id += premierId;  // photos never shown yet
            lister(lignes);
            // A first paint before the arrivals gives the photos cells on screen, whose sizes the
            // scaled copies are made for.
            grille->viewport()->grab();
            // Emptied after that paint, so that the count checked later covers just the copies
            // made for these arrivals.
            detail::vignettesALEchelle().clear();
            for (int i = 0; i < n; ++i)
                modele.accueillirVignette(lignes[size_t(i)].id, texturee(vignettes[i].width(), vignettes[i].height(), i),
                                          empreinteReglages("{}", nullptr), 360);
            // Nothing shows before its scaled copy is made; no paint waits for one.
            EXPECT_GT(modele.vignettesEnPreparation(), 0);
            grille->viewport()->grab();
            // The copies are finished through the event loop, so the test has to let it run; the
            // limit of 60000 ms is there for slow machines and isn't a measure of speed.
            ASSERT_TRUE(arl_attente::attendreQue([&] { return modele.vignettesEnPreparation() == 0; }, 60000));
            for (int i = 0; i < n; ++i) {  // each photo keeps its own picture
                const QPixmap pm = modele.index(i).data(Qt::DecorationRole).value<QPixmap>();
                ASSERT_EQ(pm.size(), vignettes[i]) << i;
                EXPECT_EQ(pm.toImage().pixel(5, 7), texturee(vignettes[i].width(), vignettes[i].height(), i).pixel(5, 7))
                    << i;
            }
            // Each cell's scaled copy is there: the paint scales nothing.
            EXPECT_EQ(detail::vignettesALEchelle().count(), n);
            const QImage preparee = grille->viewport()->grab().toImage();
            EXPECT_EQ(detail::vignettesALEchelle().count(), n);
            // The same pixels as the paint's own scale.
            detail::vignettesALEchelle().clear();
            // The brightened pixmaps are emptied along with the scaled ones, so that the second
            // paint has to produce its pictures itself and the comparison means something.
            renfort::cachePixmaps().clear();
            const QImage peinte = grille->viewport()->grab().toImage();
            EXPECT_EQ(detail::vignettesALEchelle().count(), n);
            EXPECT_LE(tests::ecartCanaux(preparee, peinte), 1);
            // Two blank grids would also be equal; a pixel that differs from the background shows
            // that photos were really painted.
            EXPECT_NE(preparee.pixel(centre(0) * grille->devicePixelRatioF()), theme::detail::gJetons.deep.rgb());
            premierId += n;
        }
    }
}

TEST_F(GrilleTest, ArrivalsOfOnePhotoKeepTheirOrderAndWithoutACellShowAtOnce) {
    lister(photos({{6000, 4000}, {6000, 4000}}));
    grille->viewport()->grab();
    const quint64 fp = empreinteReglages("{}", nullptr);
    // A real thumbnail, then an interim one: the interim one never replaces it.
    modele.accueillirVignette(1, texturee(360, 240, 1), fp, 360);
    // Flipping the interim bit of the same fingerprint marks the smaller picture as provisional.
    // It arrives second, while the first may still be in preparation, so order of arrival alone
    // must not decide.
    modele.accueillirVignette(1, texturee(120, 80, 2), fp ^ LibraryModel::kBitInterim, 360);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return modele.vignettesEnPreparation() == 0; }, 60000));
    EXPECT_EQ(modele.empreinteStockee(1), fp);
    EXPECT_EQ(modele.index(0).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(360, 240));
    // Without a view drawing the photos, an arrival is kept at once.
    modele.retirerCibleVignettes(grille.get());
    modele.accueillirVignette(2, texturee(360, 240, 3), fp, 360);
    // Checked without running the event loop: with no target registered for scaling, the pixmap is
    // already there when the call returns.
    EXPECT_TRUE(modele.aPixmap(2));
    EXPECT_EQ(modele.vignettesEnPreparation(), 0);
}

TEST_F(GrilleTest, ScaledArrivalsAreKeptInBoundedBatchesWithOneSignalPerRun) {
    // Two full batches plus five arrivals: with at most kLotVignettes per batch, the work can't
    // end in fewer than three.
    const int n = 2 * LibraryModel::kLotVignettes + 5;
    lister(photos(std::vector<std::pair<int, int>>(size_t(n), {6000, 4000})));
    grille->viewport()->grab();
    const quint64 fp = empreinteReglages("{}", nullptr);
    // What each dataChanged saw: the photos kept so far, its rows, the batch.
    struct Signal {
        // The last field is the count of batches applied so far; two signals with the same number
        // therefore come from the same batch.
        int gardees, debut, fin, lot, numero;
    };
    std::vector<Signal> signaux;
    QObject::connect(&modele, &QAbstractItemModel::dataChanged, grille.get(),
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         int gardees = 0;
                         // Counted over the whole listing inside the signal, so that the growth
                         // between two signals shows how many photos a batch has added.
                         for (int i = 0; i < n; ++i) gardees += modele.aPixmap(modele.recordAt(i)->id);
                         signaux.push_back({gardees, a.row(), b.row(), modele.dernierLot(), modele.lotsAppliques()});
                     });
    for (int i = 0; i < n; ++i) modele.accueillirVignette(i + 1, texturee(360, 240, i), fp, 360);
    // Photo 1 now has two arrivals under the same fingerprint; the check below expects seed 99, so
    // the earlier one must not overwrite it, whichever is scaled first.
    modele.accueillirVignette(1, texturee(360, 240, 99), fp, 360);  // a second one for the first photo
    ASSERT_TRUE(arl_attente::attendreQue([&] { return modele.vignettesEnPreparation() == 0; }, 60000));
    // All kept, each photo its own picture, the first one's second arrival last.
    for (int i = 0; i < n; ++i) {
        const QPixmap pm = modele.index(i).data(Qt::DecorationRole).value<QPixmap>();
        EXPECT_EQ(pm.toImage().pixel(5, 7), texturee(360, 240, i == 0 ? 99 : i).pixel(5, 7)) << i;
    }
    // Batches of at most their bound, a paint's chance between them: with
    // more arrivals than two batches hold, at least three batches.
    ASSERT_FALSE(signaux.empty());
    std::vector<bool> signalee(size_t(n), false);
    int lots = 1;
    for (size_t k = 0; k < signaux.size(); ++k) {
        const Signal& s = signaux[k];
        EXPECT_GE(s.lot, 1);
        EXPECT_LE(s.lot, LibraryModel::kLotVignettes);
        for (int r = s.debut; r <= s.fin; ++r) signalee[size_t(r)] = true;
        // Nothing was kept before the first signal, so its total is itself bound by one batch;
        // there is no earlier signal to compare with.
        if (k == 0) {
            EXPECT_LE(s.gardees, LibraryModel::kLotVignettes);
            continue;
        }
        const Signal& avant = signaux[k - 1];
        // Neighbouring rows share a signal, so two runs of one batch leave at least one row
        // between them: rows 0 to 3 and row 5 make two runs, rows 0 to 4 a single one.
        if (s.numero == avant.numero) {
            // The same batch: runs of rows apart, in order.
            EXPECT_GT(s.debut, avant.fin + 1) << k;
        } else {
            ++lots;
            EXPECT_GT(s.numero, avant.numero) << k;
            EXPECT_LE(s.gardees - avant.gardees, LibraryModel::kLotVignettes) << k;
        }
    }
    EXPECT_GE(lots, 3);
    // Batches may split the rows in several ways, but a row left without a signal would keep its
    // old look on screen.
    for (int i = 0; i < n; ++i) EXPECT_TRUE(signalee[size_t(i)]) << i;
    // Settled, the grid paints what the paint's own scale would.
    const QImage preparee = grille->viewport()->grab().toImage();
    detail::vignettesALEchelle().clear();
    renfort::cachePixmaps().clear();
    EXPECT_LE(tests::ecartCanaux(preparee, grille->viewport()->grab().toImage()), 1);
}

TEST_F(GrilleTest, ARenderedThumbnailKeepsThePixmapBitsOfItsPicture) {
    lister(photos({{6000, 4000}}));
    grille->viewport()->grab();
    detail::vignettesALEchelle().clear();
    // The rendered thumbnails' 24-bit RGB, converted by the worker.
    const QImage rgb = texturee(360, 240, 5).convertToFormat(QImage::Format_RGB888);
    modele.accueillirVignette(1, rgb, empreinteReglages("{}", nullptr), 360);
    // Still absent right after the call: the picture is stored once its conversion and scaling are
    // done, not before.
    EXPECT_FALSE(modele.aPixmap(1));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return modele.vignettesEnPreparation() == 0; }, 60000));
    // The pixmap is compared with what QPixmap::fromImage makes of the same RGB picture, so
    // converting it beforehand must change neither the pixels nor the result's format.
    EXPECT_EQ(modele.index(0).data(Qt::DecorationRole).value<QPixmap>().toImage(), QPixmap::fromImage(rgb).toImage());
    EXPECT_EQ(detail::vignettesALEchelle().count(), 1);
    const QImage preparee = grille->viewport()->grab().toImage();
    detail::vignettesALEchelle().clear();
    renfort::cachePixmaps().clear();
    EXPECT_LE(tests::ecartCanaux(preparee, grille->viewport()->grab().toImage()), 1);
}

TEST_F(GrilleTest, DragCarriesTheSelectedIds) {
    lister(photos({{6000, 4000}, {6000, 4000}, {6000, 4000}}));
    grille->selectionModel()->select(QItemSelection(modele.index(0), modele.index(1)), QItemSelectionModel::Select);
    // mimeData hands a new object to its caller, so the test owns it and frees it.
    std::unique_ptr<QMimeData> donnees(modele.mimeData(grille->selectionModel()->selectedIndexes()));
    ASSERT_TRUE(donnees);
    QList<qint64> ids = LibraryModel::decodePhotoIds(donnees->data(LibraryModel::photoIdsMime()));
    std::sort(ids.begin(), ids.end());
    // Rows 0 and 1 were selected, and the drag carries the photos' ids, 1 and 2, not their row
    // numbers.
    EXPECT_EQ(ids, (QList<qint64>{1, 2}));
}

}  // namespace
}  // namespace vantorel
