// Tool pages: the rail above them, choosing tools and the modes they leave,
// the presets column toggle, the jump to a setting, the pending tool of a
// geometry change settling in crop mode.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include "ui/develop/rail_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Tool choices are driven from outside, by emitting the rail's signals or calling the view's own
// methods, and read back in three places: the rail's active id, the view's active module and the
// index of the page stack. The three have to agree, since emitting a signal changes nothing by
// itself and the view must pass the choice on. The test of the pending tool needs no real render:
// it moves the requested and shown revision numbers by hand. Results that should outlast the view,
// such as the rail's order, are read back from QSettings.
class OutilsTest : public PanneauTest {
protected:
    // The stack is found by object name at the time of the call, so the page checks depend on the
    // view keeping that name.
    QStackedWidget* pages() { return vue->findChild<QStackedWidget*>(QStringLiteral("retoucheModules")); }
};

TEST_F(OutilsTest, TheRailShowsTheSevenToolsAndSwitchesPages) {
    ToolRail* rail = vue->findChild<ToolRail*>(QStringLiteral("barreModules"));
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail, vue->railOutils());
    EXPECT_TRUE(rail->isHorizontal());
    EXPECT_EQ(rail->orderedIds(), RailOutils::ordre());
    EXPECT_EQ(rail->activeId(), QStringLiteral("edit"));

    struct Cas {
        const char* outil;
        int page;
        const char* actif;
    };
    // The loop starts away from "edit", which is already active, and returns to it last, so each
    // step is a real change of page. Page numbers are not positions in the rail.
    for (const Cas& c : {Cas{"history", 4, "history"}, Cas{"masks", 3, "masks"}, Cas{"export", 6, "export"},
                         Cas{"edit", 0, "edit"}}) {
        SCOPED_TRACE(c.outil);
        emit rail->toolSelected(QString::fromLatin1(c.outil));
        EXPECT_EQ(pages()->currentIndex(), c.page);
        EXPECT_EQ(vue->moduleActif(), QString::fromLatin1(c.actif));
        EXPECT_EQ(rail->activeId(), QString::fromLatin1(c.actif));
    }
    // "genfill" shares page 2 with "heal", and the rail marks "heal" for it. An id nobody knows,
    // as in the next call, falls back to page 0 instead of leaving the current page.
    vue->selectToolUi(QStringLiteral("genfill"));
    EXPECT_EQ(rail->activeId(), QStringLiteral("heal"));
    EXPECT_EQ(pages()->currentIndex(), 2);
    vue->selectToolUi(QStringLiteral("inconnu"));
    EXPECT_EQ(pages()->currentIndex(), 0);

    // The mapping is also checked without the view, which covers ids the steps above leave out:
    // "annotations" shares page 6 with "export", and the unknown "autre" gives 0.
    const std::pair<const char*, int> pagesOutils[] = {{"edit", 0},    {"crop", 1},   {"heal", 2},
                                                       {"genfill", 2}, {"masks", 3},  {"history", 4},
                                                       {"presets", 5}, {"export", 6}, {"annotations", 6},
                                                       {"autre", 0}};
    for (const auto& [outil, page] : pagesOutils) EXPECT_EQ(RailOutils::page(QString::fromLatin1(outil)), page) << outil;

    const QStringList nouvelOrdre = {"edit", "presets", "crop", "heal", "masks", "history", "export"};
    emit rail->orderChanged(nouvelOrdre);
    EXPECT_EQ(QSettings().value("railOutils/ordre").toStringList(), nouvelOrdre);
}

TEST_F(OutilsTest, PresetsToggleTheColumnAndLeaveThePage) {
    // Starting from "history" gives the presets button a page to leave alone: index 4 must still
    // be current after both presses.
    vue->onToolRailSelected(QStringLiteral("history"));
    QWidget* colonne = vue->findChild<QWidget*>(QStringLiteral("devPresetsHost"));
    ASSERT_NE(colonne, nullptr);
    // isHidden() reads the column's own flag, so the result does not depend on the view being on
    // screen.
    const bool avant = !colonne->isHidden();
    QSignalSpy colonnes(vue.get(), &DevelopView::colonnePresetsVisibleChange);
    vue->onToolRailSelected(QStringLiteral("presets"));
    EXPECT_EQ(!colonne->isHidden(), !avant);
    vue->onToolRailSelected(QStringLiteral("presets"));
    EXPECT_EQ(!colonne->isHidden(), avant);
    EXPECT_EQ(colonnes.count(), 2);
    EXPECT_EQ(pages()->currentIndex(), 4);
    EXPECT_EQ(vue->railOutils()->activeId(), QStringLiteral("history"));
}

TEST_F(OutilsTest, OpeningASettingShowsItsPageSectionAndControl) {
    // The view is shown because the test ends up reading the application's focus widget, which
    // needs a window on screen.
    vue->resize(1400, 900);
    vue->show();
    vue->onToolRailSelected(QStringLiteral("history"));
    ASSERT_TRUE(vue->ouvrirReglage(QStringLiteral("tons-ombres")));
    EXPECT_EQ(pages()->currentIndex(), 0);
    auto* tons = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section("edition-tons"));
    auto* base = vue->findChild<CollapsibleSection*>(QStringLiteral("section-edition-base"));
    EXPECT_TRUE(tons->isExpanded());
    EXPECT_TRUE(base->isExpanded());
    EXPECT_TRUE(QSettings().value("sections/edition-tons").toBool());
    // Pending events run before the focus is read, so that window activation or a posted focus
    // change can take effect.
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // isAncestorOf() is false for the widget itself, so focus on the row needs its own comparison
    // beside focus on one of its children.
    EXPECT_TRUE(pe().ligne("shadows")->isAncestorOf(focus) || focus == pe().ligne("shadows"));

    ASSERT_TRUE(vue->ouvrirReglage(QStringLiteral("masques")));
    EXPECT_EQ(pages()->currentIndex(), 3);
    // Setting ids are case-sensitive: "tons-ombres" opened above, this spelling is refused, and
    // the refusal leaves page 3 in place.
    EXPECT_FALSE(vue->ouvrirReglage(QStringLiteral("Tons-Ombres")));
    EXPECT_EQ(pages()->currentIndex(), 3);
    // A row whose section is not built yet opens only its page.
    EXPECT_TRUE(vue->ouvrirReglage(QStringLiteral("courbe")));
    EXPECT_EQ(pages()->currentIndex(), 0);
}

// A tool chosen while a crop's render is still on its way waits for it; a
// second "crop" drops it; the replay runs once the render is shown.
TEST_F(OutilsTest, AToolWaitsForTheGeometryChangeToSettle) {
    vue->outil<OutilRecadrage>().poserEtat(true, vue->session().params().geometry);
    RevisionsRendu& rev = vue->scheduler().revisions();
    // A requested revision one ahead of the shown one means a render is still due: with 7 shown, 8
    // is requested. Making the two equal further down is what counts as settled.
    rev.demandee = rev.affichee + 1;
    vue->onToolRailSelected(QStringLiteral("masks"));
    EXPECT_EQ(vue->outilEnAttente(), QStringLiteral("masks"));
    EXPECT_NE(vue->moduleActif(), QStringLiteral("masks"));
    vue->onToolRailSelected(QStringLiteral("crop"));
    EXPECT_TRUE(vue->outilEnAttente().isEmpty());
    EXPECT_TRUE(vue->outil<OutilRecadrage>().actif());

    vue->onToolRailSelected(QStringLiteral("history"));
    ASSERT_EQ(vue->outilEnAttente(), QStringLiteral("history"));
    vue->terminerTransitionGeometrieSiPrete();  // still settling: nothing
    // Running the loop here would expose a replay queued too early by the call above.
    QCoreApplication::processEvents();
    EXPECT_EQ(vue->outilEnAttente(), QStringLiteral("history"));
    rev.affichee = rev.demandee;
    vue->terminerTransitionGeometrieSiPrete();
    EXPECT_NE(vue->moduleActif(), QStringLiteral("history"));  // on the next turn of the loop
    QCoreApplication::processEvents();
    EXPECT_TRUE(vue->outilEnAttente().isEmpty());
    EXPECT_EQ(vue->moduleActif(), QStringLiteral("history"));
    EXPECT_EQ(pages()->currentIndex(), 4);
    EXPECT_FALSE(vue->outil<OutilRecadrage>().actif());
}

TEST_F(OutilsTest, TheFilmstripBandTogglesItsArrowAndSetting) {
    EXPECT_EQ(vue->margesBandeau(), QMargins(12, 2, 12, 4));
    EXPECT_EQ(vue->margesRangeeHaut(), QMargins(12, 5, 12, 7));
    auto* fleche = vue->findChild<QToolButton*>(QStringLiteral("filmstripToggle"));
    ASSERT_NE(fleche, nullptr);
    const bool avant = vue->filmstripVisible();
    QSignalSpy bascules(vue.get(), &DevelopView::filmstripVisibleChanged);
    // The first value is the opposite of the starting state and the second restores it. A band
    // that starts visible goes through false then true, ends as it began, and emits two signals.
    for (bool attendu : {!avant, avant}) {
        vue->toggleFilmstrip();
        EXPECT_EQ(vue->filmstripVisible(), attendu);
        EXPECT_EQ(QSettings().value("develop/filmstripVisible").toBool(), attendu);
        EXPECT_EQ(fleche->arrowType(), attendu ? Qt::DownArrow : Qt::UpArrow);
        // The arrow type alone draws the button, so no icon may be set beside it.
        EXPECT_TRUE(fleche->icon().isNull());
    }
    EXPECT_EQ(bascules.count(), 2);
}

}  // namespace
}  // namespace vantorel
