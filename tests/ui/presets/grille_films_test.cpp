/*
 * Checks a film grid without its panel: where cells and headers are laid out, and how mouse,
 * keyboard, focus and painting turn into signals. Most tests fill the grid with the same four
 * films in two nested groups, so the pixel positions worked out in the layout test also explain
 * the click and hover points used later. Folding is saved in QSettings under one shared key, which
 * is why the settings are cleared around each test. Thumbnails go the other way: painting finds
 * the missing ones, a later signal asks for them, and setVignette() supplies them.
 */
#include "ui/presets/grille_films.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// Returns the application already running if there is one, keeping its settings location.
// Otherwise it builds one on the first call and leaves it alive until the process ends, since it
// is never deleted.
QApplication& application() {
    if (auto* deja = qobject_cast<QApplication*>(QCoreApplication::instance())) return *deja;
    static QApplication* app = [] {
        // The platform is read when QApplication is constructed, so it has to be chosen before
        // that. A value set by the user wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir dossier;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path());
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // have to be static and not locals of the lambda.
        static int argc = 1;
        static char nom[] = "vt_ui_presets_tests";
        static char* argv[] = {nom, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("presets"));
        return a;
    }();
    return *app;
}

// Grids built with the same key share their folded groups through QSettings; the folding test
// depends on it.
const QString kCle = QStringLiteral("simulations/groupesReplies");

// The title is the id up to its first dot, so "TriX.png" is shown as "TriX".
CaseFilm film(const char* id, const char* infobulle = "") {
    return {QString::fromUtf8(id), QString::fromUtf8(id).section(QLatin1Char('.'), 0, 0), QString::fromUtf8(infobulle)};
}

class GrilleFilmsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        // Cleared on both sides of a test: a group left folded in the stored list would hide cells
        // and shift every position below it.
        QSettings().clear();
        theme::detail::gTheme = 0;
        theme::detail::gJetons = theme::jetonsClassiques();
    }
    void TearDown() override { QSettings().clear(); }
};

// Two loose films, then "Kodak" with one film and a nested "Noir" group.
void remplir(GrilleFilms& g) {
    // The inner group is built first because it is placed by value in the outer one. Its key
    // carries the whole path, "Kodak/Noir", while its title is just "Noir".
    GroupeFilms noir{QStringLiteral("Kodak/Noir"), QStringLiteral("Noir"), {film("TriX.png")}, {}};
    GroupeFilms kodak{QStringLiteral("Kodak"), QStringLiteral("Kodak"), {film("Portra.png", "Kodak Portra 400")}, {noir}};
    g.definir({film("A.png"), film("B.png")}, {kodak});
}

TEST_F(GrilleFilmsTest, LayoutStacksCellsAndHeadersWithIndentedNestedGroups) {
    GrilleFilms vide(kCle);
    // With a null list, disposer() just returns the height; further down it is given a list to
    // fill with zones.
    EXPECT_EQ(vide.disposer(300, nullptr), 0);
    EXPECT_EQ(vide.sizeHint(), QSize(120, 0));
    GrilleFilms g(kCle);
    // The height of 10 is deliberately irrelevant: the layout follows the width and runs past the
    // bottom of the widget.
    g.resize(300, 10);
    remplir(g);
    struct Attendu {
        bool entete;
        QRect rect;
    };
    // QRect built from two points includes both. Cells are 54 high with 2 between them: 0–53, then
    // 56–109. A header starts 6 below the last cell, at 116, is 22 high, and its first cell comes
    // 4 lower: 116 + 22 + 4 = 142. Nested cells start 8 further right, at 12, but the nested
    // header still spans the full width.
    const Attendu attendus[] = {
        {false, QRect(QPoint(4, 0), QPoint(295, 53))},      {false, QRect(QPoint(4, 56), QPoint(295, 109))},
        {true, QRect(QPoint(0, 116), QPoint(299, 137))},    {false, QRect(QPoint(4, 142), QPoint(295, 195))},
        {true, QRect(QPoint(0, 202), QPoint(299, 223))},    {false, QRect(QPoint(12, 228), QPoint(295, 281))},
    };
    ASSERT_EQ(g.zones().size(), qsizetype(std::size(attendus)));
    for (qsizetype i = 0; i < g.zones().size(); ++i) {
        EXPECT_EQ(g.zones()[i].entete, attendus[i].entete) << i;
        EXPECT_EQ(g.zones()[i].rect, attendus[i].rect) << i;
    }
    EXPECT_EQ(g.zones()[4].niveau, 1);
    // The last cell ends at 281, so the content is 282 high, plus 6 below it: 288.
    EXPECT_EQ(g.heightForWidth(300), 288);
    // Narrow widths are laid out at 120.
    QList<GrilleFilms::Zone> etroites;
    g.disposer(50, &etroites);
    // Cells stop 4 pixels short of the right edge: width 120 has its last column at 119, hence
    // 115.
    EXPECT_EQ(etroites[0].rect.right(), 115);
    EXPECT_EQ(g.titreEntete(QStringLiteral("Kodak/Noir")), QStringLiteral("Noir"));
    EXPECT_EQ(g.titreEntete(QStringLiteral("absent")), QString());
    EXPECT_EQ(g.rectCase(QStringLiteral("absent")), QRect());
}

TEST_F(GrilleFilmsTest, ThumbnailSizeFollowsTheClampedRatio) {
    GrilleFilms g(kCle);
    g.resize(300, 10);
    remplir(g);
    // Each row holds the requested ratio, the ratio kept, and the thumbnail's width and height; 0
    // stands for no request. Thumbnails fit a box of 80 × 48: a request of 5 is held to 2.2, so 80
    // / 2.2 gives 36 high, and 0.1 is held to 0.6, so 48 × 0.6 gives 29 wide. A negative ratio
    // falls back to 1.5.
    const std::tuple<double, double, int, int> cas[] = {
        {0, 1.5, 72, 48}, {5, 2.2, 80, 36}, {0.1, 0.6, 29, 48}, {1.505, 1.5, 72, 48}, {-1, 1.5, 72, 48}};
    for (const auto& [demande, ratio, t, u] : cas) {
        if (demande != 0) g.setRatio(demande);
        // Each request starts from 1.5. This matters for 1.505, which is too close to the current
        // ratio to count as a change and leaves 1.5 in place.
        g.setRatio(1.5);
        if (demande != 0) g.setRatio(demande);
        EXPECT_DOUBLE_EQ(g.ratio(), ratio) << demande;
        const QRect v = g.rectVignette(QStringLiteral("A.png"));
        EXPECT_EQ(v.size(), QSize(t, u)) << demande;
        EXPECT_EQ(v.left(), 7);
        // The thumbnail is centred in the 54-high cell with integer division: a height of 29 gives
        // (54 - 29) / 2 = 12.
        EXPECT_EQ(v.top(), (54 - u) / 2);
        g.setRatio(1.5);
    }
}

TEST_F(GrilleFilmsTest, FoldingIsStoredAndSurvivesANewContent) {
    GrilleFilms g(kCle);
    g.resize(300, 10);
    remplir(g);
    g.basculer(QStringLiteral("Kodak"));
    EXPECT_FALSE(g.estDeplie(QStringLiteral("Kodak")));
    // Folding the outer group also hides the nested header and its film, not just the cells
    // directly under it.
    EXPECT_EQ(g.idsAffiches(), (QList<QString>{QStringLiteral("A.png"), QStringLiteral("B.png")}));
    EXPECT_EQ(g.clesEntetes(), QStringList{QStringLiteral("Kodak")});
    // The folded header still takes its 22 pixels plus 4 below it, starting at 116.
    EXPECT_EQ(g.heightForWidth(300), 116 + 26);
    // The stored list names the folded groups, so an empty list means everything is open.
    EXPECT_EQ(QSettings().value(kCle).toStringList(), QStringList{QStringLiteral("Kodak")});
    // A film of a folded group can be made current; an arrow key then goes
    // to the first laid-out cell.
    g.setCourant(QStringLiteral("TriX.png"));
    EXPECT_EQ(g.courant(), QStringLiteral("TriX.png"));
    QSignalSpy survols(&g, &GrilleFilms::caseSurvolee);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.courant(), QStringLiteral("A.png"));
    // A move by keyboard previews the film through the same signal as the pointer does, once per
    // move.
    ASSERT_EQ(survols.size(), 1);
    // A new grid with the same key reads the folding back; unfolding removes it.
    GrilleFilms autre(kCle);
    autre.resize(300, 10);
    remplir(autre);
    EXPECT_FALSE(autre.estDeplie(QStringLiteral("Kodak")));
    autre.basculer(QStringLiteral("Kodak"));
    EXPECT_TRUE(QSettings().value(kCle).toStringList().isEmpty());
    // An empty key names no group, so nothing may be added to the stored list.
    autre.basculer(QString());
    EXPECT_TRUE(QSettings().value(kCle).toStringList().isEmpty());
    // A current film that disappears with new content is dropped.
    autre.setCourant(QStringLiteral("B.png"));
    autre.definir({film("A.png")}, {});
    EXPECT_EQ(autre.courant(), QString());
}

TEST_F(GrilleFilmsTest, ClicksChooseOrFoldOnlyWhenPressAndReleaseMeetOneZone) {
    GrilleFilms g(kCle);
    // 400 is more than the 288 the content needs, so every point used below lies inside the
    // widget.
    g.resize(300, 400);
    remplir(g);
    g.show();
    QSignalSpy choix(&g, &GrilleFilms::caseChoisie);
    // At x = 50, y = 20 is in A (0–53), y = 70 in B (56–109) and y = 120 on the Kodak header
    // (116–137).
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    ASSERT_EQ(choix.size(), 1);
    EXPECT_EQ(choix[0][0].toString(), QStringLiteral("A.png"));
    EXPECT_EQ(g.courant(), QStringLiteral("A.png"));
    // Pressing on A and releasing on B chooses neither, so a user can slide off a cell to abandon
    // a click.
    QTest::mousePress(&g, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QTest::mouseRelease(&g, Qt::LeftButton, Qt::NoModifier, QPoint(50, 70));
    EXPECT_EQ(choix.size(), 1);
    QTest::mouseClick(&g, Qt::RightButton, Qt::NoModifier, QPoint(50, 70));
    EXPECT_EQ(choix.size(), 1);
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(50, 120));
    EXPECT_FALSE(g.estDeplie(QStringLiteral("Kodak")));
    // Folding by click leaves A current, so Return chooses it again, although the header was the
    // last thing clicked.
    QTest::keyClick(&g, Qt::Key_Return);
    ASSERT_EQ(choix.size(), 2);
    EXPECT_EQ(choix[1][0].toString(), QStringLiteral("A.png"));
}

TEST_F(GrilleFilmsTest, HoverSignalsFollowThePointerBetweenCellsHeadersAndEmptySpace) {
    GrilleFilms g(kCle);
    g.resize(300, 400);
    remplir(g);
    g.show();
    QSignalSpy survols(&g, &GrilleFilms::caseSurvolee);
    QSignalSpy fins(&g, &GrilleFilms::survolHorsCase);
    QTest::mouseMove(&g, QPoint(50, 20));
    QTest::mouseMove(&g, QPoint(60, 30));  // same cell: nothing
    EXPECT_EQ(survols.size(), 1);
    // Cells end at 109 and the header starts at 116, so 112 lies in neither.
    QTest::mouseMove(&g, QPoint(50, 112));  // the gap after the run
    EXPECT_EQ(fins.size(), 1);
    // Entering a header is reported even when the pointer comes from empty space, whereas the step
    // from 139 shows that leaving a header for empty space is silent.
    QTest::mouseMove(&g, QPoint(50, 120));  // header
    EXPECT_EQ(fins.size(), 2);
    QTest::mouseMove(&g, QPoint(50, 139));  // header to empty space: nothing
    EXPECT_EQ(fins.size(), 2);
    QTest::mouseMove(&g, QPoint(50, 150));
    EXPECT_EQ(survols.size(), 2);
    EXPECT_EQ(survols[1][0].toString(), QStringLiteral("Portra.png"));
    // The pointer was on a cell, yet the grid emits nothing when left. In the panel's tests, a
    // Leave event sent to the panel is what produces hoverEnded.
    QEvent depart(QEvent::Leave);
    QApplication::sendEvent(&g, &depart);
    EXPECT_EQ(fins.size(), 2);
}

TEST_F(GrilleFilmsTest, KeyboardMovesStopAtTheEnds) {
    GrilleFilms g(kCle);
    g.resize(300, 400);
    remplir(g);
    QSignalSpy survols(&g, &GrilleFilms::caseSurvolee);
    QTest::keyClick(&g, Qt::Key_Up);  // no current film: the first cell
    EXPECT_EQ(g.courant(), QStringLiteral("A.png"));
    QTest::keyClick(&g, Qt::Key_Up);
    QTest::keyClick(&g, Qt::Key_Left);
    EXPECT_EQ(g.courant(), QStringLiteral("A.png"));
    // The order is A, B, Portra, TriX, so three steps cross both headers without stopping on them.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.courant(), QStringLiteral("TriX.png"));
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Right);
    EXPECT_EQ(g.courant(), QStringLiteral("TriX.png"));
    // One preview for the first key and three for the moves that changed film; keys pressed
    // against either end add none.
    EXPECT_EQ(survols.size(), 4);
    // Losing focus after a keyboard preview ends it.
    QSignalSpy fins(&g, &GrilleFilms::survolHorsCase);
    // The event is sent directly, so the test does not need the window system to give the grid
    // real focus.
    QFocusEvent perte(QEvent::FocusOut);
    QApplication::sendEvent(&g, &perte);
    EXPECT_EQ(fins.size(), 1);
}

TEST_F(GrilleFilmsTest, PaintAsksOnceForMissingThumbnailsAndLongSideOnceForItsValue) {
    QScrollArea zone;
    // Allocated on the heap because setWidget() makes the scroll area its owner; a stack object
    // would be deleted twice.
    auto* g = new GrilleFilms(kCle);
    QSignalSpy cotes(g, &GrilleFilms::grandCoteVignetteChange);
    zone.setWidget(g);
    zone.setWidgetResizable(true);
    zone.resize(320, 600);
    zone.show();
    remplir(*g);
    QApplication::processEvents();
    ASSERT_GT(g->width(), 200);
    ASSERT_GE(cotes.size(), 1);
    // 72 is the long side at ratio 1.5, converted to device pixels and rounded up: a scale of 1.25
    // gives 90 and 1.5 gives 108.
    EXPECT_EQ(cotes.last()[0].toInt(), int(std::ceil(g->devicePixelRatioF() * 72)));
    const int avant = int(cotes.size());
    // Laying out again with the same result must not repeat the signal, or listeners would redo
    // their thumbnails for nothing.
    g->redisposer();
    EXPECT_EQ(cotes.size(), avant);
    QImage rouge(90, 60, QImage::Format_RGB888);
    rouge.fill(Qt::red);
    g->setVignette(QStringLiteral("A.png"), rouge);
    QTest::qWait(50);  // the requests of the window's own paints go by first
    QSignalSpy attendues(g, &GrilleFilms::vignettesAttendues);
    QImage image(g->size(), QImage::Format_ARGB32_Premultiplied);
    // render() paints synchronously, so an empty spy right after it shows that the request was
    // postponed to the event loop.
    g->render(&image);
    EXPECT_TRUE(attendues.isEmpty());  // never from inside the paint
    ASSERT_TRUE(attendues.wait(2000));
    // A already has its thumbnail and is left out; the others come in layout order.
    EXPECT_EQ(attendues[0][0].value<QList<QString>>(),
              (QList<QString>{QStringLiteral("B.png"), QStringLiteral("Portra.png"), QStringLiteral("TriX.png")}));
    const QPoint centre = g->rectVignette(QStringLiteral("A.png")).center();
    // The image has the widget's logical size and the default pixel ratio, so grid coordinates
    // index it directly.
    EXPECT_EQ(image.pixelColor(centre), QColor(Qt::red));
    // A null image removes the thumbnail.
    g->setVignette(QStringLiteral("A.png"), QImage());
    g->render(&image);
    ASSERT_TRUE(attendues.wait(2000));
    EXPECT_TRUE(attendues.last()[0].value<QList<QString>>().contains(QStringLiteral("A.png")));
}

TEST_F(GrilleFilmsTest, TooltipsAndContextMenusBelongToCells) {
    GrilleFilms g(kCle);
    g.resize(300, 400);
    remplir(g);
    g.show();
    QSignalSpy menus(&g, &GrilleFilms::menuDemande);
    // The local point selects the cell and the global one is passed on for placing the menu. The
    // two are unrelated here, so mixing them up would show.
    QContextMenuEvent surCase(QContextMenuEvent::Mouse, QPoint(50, 150), QPoint(500, 650));
    QApplication::sendEvent(&g, &surCase);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0][0].toString(), QStringLiteral("Portra.png"));
    EXPECT_EQ(menus[0][1].toPoint(), QPoint(500, 650));
    QContextMenuEvent surEntete(QContextMenuEvent::Mouse, QPoint(50, 120), QPoint(500, 620));
    QApplication::sendEvent(&g, &surEntete);
    EXPECT_EQ(menus.size(), 1);
    // The tooltip is requested by a hand-made event instead of waiting for the hover delay; y =
    // 150 is in the Portra cell (142–195), the one film given a tooltip text.
    QHelpEvent aide(QEvent::ToolTip, QPoint(50, 150), g.mapToGlobal(QPoint(50, 150)));
    EXPECT_TRUE(QApplication::sendEvent(&g, &aide));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Kodak Portra 400"));
}

}  // namespace
}  // namespace vantorel
