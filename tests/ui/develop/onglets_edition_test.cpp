// The edit page's two tabs: the header, the effects tab's cards in their
// fixed order, the rows they borrow only while shown, the standard tab's
// scroll position, the stored choice and the shortcuts from another page.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>

#include "ui/develop/barre_onglets.h"
#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/segment_onglet.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Ids come back in the order `cartes()` gives them, so comparing the list checks the order of the
// cards as well as which ones exist.
QStringList cles(const OngletIA& onglet) {
    QStringList l;
    for (const CarteIA* c : onglet.cartes()) l << c->id();
    return l;
}

// Shows the view at a fixed size and runs the event loop once before each test. The helpers look
// widgets up by object name on every call and return null when nothing matches. `contenuGrain()`
// is the home of the grain rows while the standard tab has them.
class OngletsTest : public PanneauTest {
protected:
    void SetUp() override {
        PanneauTest::SetUp();
        vue->resize(1400, 700);
        vue->show();
        QCoreApplication::processEvents();
    }
    QStackedWidget* pages() { return vue->findChild<QStackedWidget*>(QStringLiteral("retoucheModules")); }
    QWidget* contenuGrain() { return vue->findChild<QWidget*>(QStringLiteral("sectionContent-edition-grain")); }
};

TEST_F(OngletsTest, TheHeaderItsSegmentsAndActions) {
    auto* barre = vue->findChild<BarreOnglets*>(QStringLiteral("editionOnglets"));
    ASSERT_NE(barre, nullptr);
    auto* standard = barre->findChild<SegmentOnglet*>(QStringLiteral("ongletEditionStandard"));
    auto* effets = barre->findChild<SegmentOnglet*>(QStringLiteral("ongletEditionIA"));
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(effets, nullptr);
    EXPECT_TRUE(standard->isChecked());
    EXPECT_EQ(effets->text(), QStringLiteral("Effets"));
    // The character before the colon is a no-break space; an ordinary space there would fail the
    // comparison.
    EXPECT_EQ(effets->toolTip(), QStringLiteral("Effets\u00a0: le grain argentique et les modules d'effets"));
    const QKeySequence touche(Qt::CTRL | Qt::ALT | Qt::Key_2);
    // The expected text is built from the key sequence itself, since `NativeText` spells the
    // modifiers differently from one platform to another.
    EXPECT_EQ(effets->accessibleDescription(), QStringLiteral("Raccourci ") + touche.toString(QKeySequence::NativeText));
    auto* action = vue->findChild<QAction*>(QStringLiteral("actionOngletIA"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), touche);
    // With this context the shortcut answers only while the focus is in the widget that owns the
    // action or in one of its children. The action must therefore be added to the view itself,
    // which the next check covers.
    EXPECT_EQ(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(vue->actions().contains(action));
    // A click both switches the tab and writes the choice at once: "ia" for the effects,
    // "standard" for the other.
    effets->click();
    EXPECT_TRUE(vue->ongletEffetsChoisi());
    EXPECT_EQ(QSettings().value(QStringLiteral("develop/ongletEdition")).toString(), QStringLiteral("ia"));
    standard->click();
    EXPECT_EQ(QSettings().value(QStringLiteral("develop/ongletEdition")).toString(), QStringLiteral("standard"));
}

TEST_F(OngletsTest, CardsInTheFixedOrderComingSoonLast) {
    vue->construction().avancerTout(true);  // the atmosphere card comes with its block, after the first frame
    const OngletIA* onglet = pe().onglets.ongletIA;
    ASSERT_NE(onglet, nullptr);
    EXPECT_EQ(cles(*onglet), QStringList({"grain", "diffusion", "halation", "atmosphere", "vignettage",
                                          "grain-physique", "look-film", "overlays"}));
    // A planned effect is marked twice: by a dynamic property on the card and by a label named
    // after its id, such as `effetPrevu-overlays`.
    for (const char* cle : {"grain-physique", "look-film", "overlays"}) {
        CarteIA* carte = onglet->carte(QLatin1String(cle));
        EXPECT_TRUE(carte->property("effetPrevu").toBool()) << cle;
        EXPECT_NE(carte->findChild<QLabel*>(QStringLiteral("effetPrevu-") + QLatin1String(cle)), nullptr) << cle;
    }
    EXPECT_EQ(onglet->carte(QStringLiteral("grain"))->titre(), QStringLiteral("Grain argentique"));
    EXPECT_EQ(onglet->carte(QStringLiteral("grain"))->icone(), ToolRail::Icon(42));
    // The accent row moved into the reserve.
    EXPECT_EQ(pe().ligne("accent.intensite")->parentWidget(), pe().reserveIA);

    // Under a root without the diffusion and halation sections those cards
    // are skipped; the others keep their order, grain on its fallback rows.
    QWidget racine;
    vue->construireOngletIA(&racine);
    // The tab is read again through `pe()`, because `onglet` was taken before this second build.
    // Without diffusion and halation, the eight ids become six.
    EXPECT_EQ(cles(*pe().onglets.ongletIA), QStringList({"grain", "atmosphere", "vignettage", "grain-physique", "look-film",
                                                 "overlays"}));
}

TEST_F(OngletsTest, RowsAreBorrowedWhileTheEffectsTabIsShown) {
    // The same row pointer is followed through the whole test: the row is moved between parents,
    // not copied, so `isAncestorOf` tells which tab has it.
    SliderRow* intensite = pe().ligne("grain.amount");
    ASSERT_TRUE(contenuGrain()->isAncestorOf(intensite));
    vue->choisirOngletEdition(true);
    EXPECT_TRUE(pe().onglets.ongletIA->actif());
    EXPECT_TRUE(pe().onglets.ongletIA->carte(QStringLiteral("grain"))->isAncestorOf(intensite));
    EXPECT_TRUE(pe().ongletStandard->isHidden());
    EXPECT_FALSE(pe().onglets.ongletIA->isHidden());

    // Another page: the header hides and the rows go home; back, borrowed again.
    vue->onToolRailSelected(QStringLiteral("crop"));
    EXPECT_TRUE(pe().onglets.barreOnglets->isHidden());
    EXPECT_FALSE(pe().onglets.ongletIA->actif());
    EXPECT_TRUE(contenuGrain()->isAncestorOf(intensite));
    // The effects tab is not chosen again here: the choice outlasts the visit to the crop page,
    // and returning is enough to borrow the rows.
    vue->onToolRailSelected(QStringLiteral("edit"));
    EXPECT_FALSE(pe().onglets.barreOnglets->isHidden());
    EXPECT_TRUE(pe().onglets.ongletIA->carte(QStringLiteral("grain"))->isAncestorOf(intensite));

    vue->choisirOngletEdition(false);
    EXPECT_FALSE(pe().onglets.ongletIA->actif());
    EXPECT_TRUE(contenuGrain()->isAncestorOf(intensite));
    // The one commit path serves both: a borrowed row still commits "Grain".
    vue->choisirOngletEdition(true);
    intensite->setValue(20);
    emit intensite->editingFinished();
    // The whole list is compared, so moving the rows back and forth above must have left no step
    // of its own.
    EXPECT_EQ(etapes(), std::vector<std::string>({"Grain"}));
    EXPECT_EQ(stockes().grain.amount, 20);
    EXPECT_TRUE(pe().onglets.ongletIA->carte(QStringLiteral("grain"))->modifiee());
}

TEST_F(OngletsTest, TheStandardScrollPositionSurvivesAVisit) {
    for (auto* s : vue->findChildren<CollapsibleSection*>()) s->setExpandedSansPersister(true);
    for (auto* s : vue->findChildren<CollapsibleSection*>()) s->poserContenuImmediatement();
    QCoreApplication::processEvents();
    QScrollBar* barre = pe().zone->verticalScrollBar();
    // `setValue` clamps to the range: with a maximum of 250 the bar would stop at 250 and the
    // final check for 300 would mean nothing.
    ASSERT_GT(barre->maximum(), 300);
    barre->setValue(300);
    vue->choisirOngletEdition(true);
    QCoreApplication::processEvents();
    // Both tabs scroll with this one bar, so the effects open at the top and the standard position
    // has to be kept elsewhere.
    EXPECT_EQ(barre->value(), 0);
    // The effects tab may be short: a maximum of 200 gives 40, a maximum of 25 leaves the bar at
    // 0.
    barre->setValue(barre->maximum() > 40 ? 40 : 0);
    const int dansEffets = barre->value();
    vue->choisirOngletEdition(true);  // the same tab: nothing saved, nothing moved
    // Had the repeated call saved the position, 40 would have replaced the 300 expected at the
    // end.
    EXPECT_EQ(barre->value(), dansEffets);
    vue->choisirOngletEdition(false);
    QCoreApplication::processEvents();
    // Under load the sections may still be laid out: the position follows.
    QElapsedTimer attente;
    // The wait ends as soon as the position is back, or after two seconds; the check that follows
    // decides the result.
    attente.start();
    while (barre->value() != 300 && attente.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(barre->value(), 300);
}

TEST_F(OngletsTest, TheShortcutsChooseTheEditPageFirst) {
    vue->onToolRailSelected(QStringLiteral("crop"));
    // Index 0 is the edit page. Without this precondition, the check after the trigger could pass
    // though the page had never changed.
    ASSERT_NE(pages()->currentIndex(), 0);
    // `trigger()` runs the action directly, so the test depends on neither keyboard focus nor the
    // shortcut's context.
    vue->findChild<QAction*>(QStringLiteral("actionOngletIA"))->trigger();
    EXPECT_EQ(pages()->currentIndex(), 0);
    EXPECT_EQ(vue->moduleActif(), QStringLiteral("edit"));
    EXPECT_TRUE(vue->ongletEffetsChoisi());
    EXPECT_TRUE(pe().onglets.ongletIA->actif());
    vue->findChild<QAction*>(QStringLiteral("actionOngletStandard"))->trigger();
    EXPECT_FALSE(vue->ongletEffetsChoisi());
}

// The stored choice is read when a view is built: only "ia" opens the effects.
TEST_F(PanneauTest, TheStoredTabOpensANewView) {
    struct Cas {
        const char* valeur;
        bool effets;
    };
    // The comparison is case-sensitive: "IA" opens the standard tab.
    for (const Cas& cas : {Cas{"ia", true}, Cas{"standard", false}, Cas{"IA", false}, Cas{"", false}}) {
        SCOPED_TRACE(cas.valeur);
        // The value must be written before `autre` is constructed; the fixture's own view already
        // exists and plays no part here.
        QSettings().setValue(QStringLiteral("develop/ongletEdition"), QString::fromLatin1(cas.valeur));
        DevelopView autre;
        EXPECT_EQ(autre.ongletEffetsChoisi(), cas.effets);
        // `autre` is never shown, so `isVisible()` would be false in every case; `isHidden()`
        // reports the tab's own state.
        EXPECT_EQ(autre.panneauEdition().ongletStandard->isHidden(), cas.effets);
    }
}

}  // namespace
}  // namespace vantorel
