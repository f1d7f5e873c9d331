// The edit page's section order: the stored order and hidden list, the two
// groups, the AI tab's and the end-of-panel sections, the customisation
// dialog's three outcomes, the one-time reset and the interface mode.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/ordre_sections.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// Checks the grouping as a pure function of a list of ids, with no panel. In the scattered case
// tons and profil come out first, in the order they were given and not the default one; courbe and
// detail follow, and negatif and harmonisation close the list.
TEST(OrdreSections, GroupingOpensWithTheBaseAndClosesWithTheAdvancedGroup) {
    struct Cas {
        const char* nom;
        QStringList entree;
        QStringList sortie;
    };
    const Cas cas[] = {
        {"default order",
         DevelopView::ordreSectionsParDefaut(),
         {"edition-profil", "edition-balance-des-blancs", "edition-tons", "edition-presence", "edition-courbe",
          "edition-couleur", "edition-detail", "edition-optique", "edition-vignettage", "edition-grain",
          "edition-diffusion", "edition-halation", "edition-etalonnage", "edition-debruitage-ia", "edition-deflou",
          "edition-harmonisation", "edition-couleur-ciblee", "edition-negatif", "edition-version-rendu"}},
        // The user's order inside each group is kept.
        {"members scattered",
         {"edition-courbe", "edition-negatif", "edition-tons", "edition-detail", "edition-profil",
          "edition-harmonisation"},
         {"edition-tons", "edition-profil", "edition-courbe", "edition-detail", "edition-negatif",
          "edition-harmonisation"}},
        {"no member", {"edition-courbe", "edition-detail"}, {"edition-courbe", "edition-detail"}},
        {"empty", {}, {}},
    };
    for (const Cas& c : cas) {
        // Names the failing row, since all the cases share one expectation.
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(DevelopView::regrouperOrdre(c.entree), c.sortie);
    }
    EXPECT_TRUE(DevelopView::sectionDeBase(QStringLiteral("edition-tons")));
    EXPECT_FALSE(DevelopView::sectionDeBase(QStringLiteral("edition-negatif")));
    // The essential mode is off when nothing has been set.
    EXPECT_FALSE(DevelopView::modeEssentielSections());
}

// The view's lists are the panel's own.
TEST(OrdreSections, TheViewListsAreThePanelLists) {
    // The view's functions have to give the same lists as the panel's, so that callers of either
    // agree on the order, the groups and the reserved sections.
    EXPECT_EQ(DevelopView::ordreSectionsParDefaut(), ordre_sections::parDefaut());
    EXPECT_EQ(DevelopView::ordreSectionsParDefaut().size(), 19);
    EXPECT_EQ(DevelopView::groupesSectionsParDefaut(), ordre_sections::groupesParDefaut());
    EXPECT_EQ(DevelopView::sectionsReserveesOngletIA(), ordre_sections::reserveesOngletIA());
    EXPECT_EQ(DevelopView::sectionsFinDePanneau(), QStringList({"edition-debruitage-ia", "edition-deflou"}));
    const QStringList ordre = {"edition-negatif", "edition-courbe", "edition-presence"};
    // An order that needs regrouping is used: presence comes last here but belongs to the base, so
    // a view that returned its input unchanged would differ.
    EXPECT_EQ(DevelopView::regrouperOrdre(ordre), ordre_sections::regrouper(ordre));
}

// A panel put together by hand, with no view: plain widgets as sections,
// the base group, and the column laid out from the stored order.
class PanneauSeulTest : public arl_dev::DevTest {
protected:
    // Builds the least a panel needs: a page, its column, one group and six sections. Nothing is
    // laid out yet, so each test starts from the bare order of registration.
    void SetUp() override {
        DevTest::SetUp();
        pe.page = &page;
        pe.colonne = new QVBoxLayout(&page);
        auto* groupe = new CollapsibleSection(QStringLiteral("edition-base"), QStringLiteral("Base"), &page, false);
        auto* contenu = new QWidget(groupe);
        auto* l = new QVBoxLayout(contenu);
        groupe->setContent(contenu);
        // A group is registered with its id, its section and the layout that its members are moved
        // into when the panel is laid out.
        pe.groupes.append({QStringLiteral("edition-base"), groupe, l});
        // This order differs on purpose from every expected one: the deblur, which must end up
        // last, is registered first, and the profile, which must come first, is fourth.
        for (const char* id : {"edition-deflou", "edition-courbe", "edition-tons", "edition-profil",
                               "edition-couleur-ciblee", "edition-detail"}) {
            const QString titre = QLatin1String(id).toString().toUpper();
            // Each section gets one label holding its id in capitals, which lets a test find the
            // row again inside the section's content.
            pe.ajouterSection(QLatin1String(id), titre, {new QLabel(titre)});
        }
    }
    // Hidden for good: not shown with its parent.
    static bool cachee(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }
    // Looks a section up by id; an unknown id gives null.
    QWidget* section(const char* id) const { return pe.section(QLatin1String(id)); }
    // Declared before the panel, so it is destroyed after it. The page is the parent of the
    // widgets that the panel points to.
    QWidget page;
    PanneauEdition pe;
};

TEST_F(PanneauSeulTest, LaysTheColumnOutWithoutAView) {
    // Only three of the six ids are stored, with the deblur in the middle, so one layout shows
    // both how missing ids are filled in and that a stored place doesn't move an end-of-panel
    // section.
    QSettings().setValue("panneau/ordre", QStringList({"edition-detail", "edition-deflou", "edition-courbe"}));
    pe.appliquerDisposition();
    // The profile and the base group first, then the stored order, the
    // missing ones in registration order, the end-of-panel section last.
    EXPECT_EQ(pe.idsSectionsDansLOrdre(),
              QStringList({"edition-profil", "edition-tons", "edition-detail", "edition-courbe",
                           "edition-couleur-ciblee", "edition-deflou"}));
    // The column's first item is the group, not the profile: the profile and tons now sit in the
    // group's own layout, which is why it counts two.
    EXPECT_EQ(pe.colonne->itemAt(0)->widget(), pe.groupes[0].section);
    EXPECT_EQ(pe.groupes[0].contenu->count(), 2);
    // The targeted colour is always hidden at first; the others are not.
    EXPECT_TRUE(cachee(section("edition-couleur-ciblee")));
    // An ordinary section and the group are checked as well, so that hiding everything couldn't
    // pass.
    EXPECT_FALSE(cachee(section("edition-courbe")));
    EXPECT_FALSE(cachee(pe.groupes[0].section));

    // Both base members hidden: their group goes too.
    QSettings().setValue("panneau/masques", QStringList({"edition-tons", "edition-profil"}));
    // Writing the setting changes nothing on screen; the hidden list is read when the layout is
    // applied.
    pe.appliquerDisposition();
    EXPECT_TRUE(cachee(pe.groupes[0].section));
    EXPECT_TRUE(cachee(section("edition-tons")));
    // A section outside the group stays, so the group goes because its members are hidden and not
    // because any list is stored.
    EXPECT_FALSE(cachee(section("edition-detail")));
}

TEST_F(PanneauSeulTest, SectionsAreMadeInTheColumnOrInTheOneOpenedAhead) {
    // The six sections made by SetUp, before anything is added here.
    ASSERT_EQ(pe.sections.size(), 6);
    auto* courbe = qobject_cast<CollapsibleSection*>(section("edition-courbe"));
    ASSERT_NE(courbe, nullptr);
    EXPECT_EQ(courbe->objectName(), QStringLiteral("section-edition-courbe"));
    // No layout has been applied, so the place is that of registration: the deblur at 0, the curve
    // at 1.
    EXPECT_EQ(pe.colonne->indexOf(courbe), 1);
    const auto* libelle = courbe->content()->findChild<QLabel*>();
    ASSERT_NE(libelle, nullptr);
    EXPECT_EQ(libelle->text(), QStringLiteral("EDITION-COURBE"));
    EXPECT_EQ(section("edition-inconnue"), nullptr);

    // Opened ahead, its rows made in its content: the same section is registered.
    pe.ouvrirSection(QStringLiteral("edition-grain"), QStringLiteral("Grain"));
    // Kept now because registering the section clears the panel's pointer; the test then compares
    // the two to prove that no second section was made.
    CollapsibleSection* ouverte = pe.sectionOuverte;
    // While a section is open, new rows take its content as their parent.
    auto* ligne = new QLabel(QStringLiteral("ligne"), pe.parentLignes());
    // Made in the same place but left out of the list below, to see what becomes of a row that
    // nobody claims.
    auto* egaree = new QLabel(QStringLiteral("ailleurs"), pe.parentLignes());
    pe.ajouterSection(QStringLiteral("edition-grain"), QStringLiteral("Grain"), {ligne});
    EXPECT_EQ(section("edition-grain"), ouverte);
    EXPECT_EQ(pe.sectionOuverte, nullptr);
    EXPECT_EQ(ligne->parentWidget(), ouverte->content());
    // A row made there but not given goes back to the page.
    EXPECT_EQ(egaree->parentWidget(), &page);
}

// Applying the layout to a panel with no page has to do nothing, even with sections registered in
// it.
TEST_F(PanneauSeulTest, NothingIsLaidOutBeforeThePageIsBuilt) {
    PanneauEdition vide;
    // The copy gives the empty panel something it could lay out. Both panels now point to the same
    // widgets, so a layout applied by mistake would show in the other one's column.
    vide.sections = pe.sections;
    vide.appliquerDisposition();
    EXPECT_TRUE(vide.idsSectionsDansLOrdre().isEmpty());
    // The hand-made column keeps its order of registration.
    EXPECT_EQ(pe.colonne->itemAt(0)->widget(), section("edition-deflou"));
}

class OrdrePanneauTest : public PanneauTest {
protected:
    // Lists the ids in panel order without the hidden ones. It asks isHidden and not isVisible, so
    // the answer depends on each section's own state and not on whether its tab or window is
    // showing.
    QStringList visibles() {
        QStringList ids;
        for (const QString& id : vue->panneauEdition().idsSectionsDansLOrdre())
            if (!vue->panneauEdition().section(id)->isHidden()) ids << id;
        return ids;
    }
    // Finds a section's widget, groups included, by object name: the id behind the prefix
    // "section-".
    CollapsibleSection* groupe(const char* id) {
        return vue->findChild<CollapsibleSection*>(QStringLiteral("section-") + QLatin1String(id));
    }
    // Runs the dialog; `reponse` gets its list and buttons once it shows.
    void personnaliser(const std::function<void(QDialog&, QListWidget&, QDialogButtonBox&)>& reponse) {
        bool vu = false;
        // The dialog is modal and holds the call below until it closes, so the answer is queued
        // first; the zero timer fires inside the dialog's own event loop. The captured locals are
        // still alive then, as this function hasn't returned.
        QTimer::singleShot(0, vue.get(), [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // Set only once the dialog has been found, so the check after the call fails if it
            // never came up.
            vu = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Personnaliser le panneau"));
            EXPECT_GE(d->minimumWidth(), 340);
            auto* liste = d->findChild<QListWidget*>(QStringLiteral("personnaliserListe"));
            auto* boutons = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(liste, nullptr);
            ASSERT_NE(boutons, nullptr);
            // The callback has to press a button that closes the dialog, or the call below would
            // not return.
            reponse(*d, *liste, *boutons);
        });
        vue->openPanelCustomize();
        EXPECT_TRUE(vu);
    }
};

TEST_F(OrdrePanneauTest, StoredOrderProfileFirstAndHiddenGroups) {
    QSettings s;
    // The profile is stored last and the white balance left out, so the expected order can't be a
    // mere copy of the stored one.
    s.setValue("panneau/ordre", QStringList({"edition-presence", "edition-tons", "edition-profil"}));
    vue->panneauEdition().appliquerDisposition();
    // The missing white balance comes after; the profile is always first.
    EXPECT_EQ(vue->panneauEdition().idsSectionsDansLOrdre().mid(0, 4),
              QStringList({"edition-profil", "edition-presence", "edition-tons", "edition-balance-des-blancs"}));

    s.setValue("panneau/masques", QStringList({"edition-tons"}));
    vue->panneauEdition().appliquerDisposition();
    EXPECT_EQ(visibles().mid(0, 3), QStringList({"edition-profil", "edition-presence", "edition-balance-des-blancs"}));
    EXPECT_FALSE(visibles().contains("edition-tons"));
    // Three of the four base members are still shown, so their group stays.
    EXPECT_FALSE(groupe("edition-base")->isHidden());

    const QStringList base = {"edition-profil", "edition-balance-des-blancs", "edition-tons", "edition-presence"};
    s.setValue("panneau/masques", base);
    vue->panneauEdition().appliquerDisposition();
    for (const QString& id : base) EXPECT_FALSE(visibles().contains(id)) << id.toStdString();
    // Hiding the whole base group must not empty the rest of the panel.
    EXPECT_FALSE(visibles().isEmpty());
    EXPECT_TRUE(groupe("edition-base")->isHidden());
}

// Opens the dialog three times in a row, each pass starting from the settings left by the one
// before.
TEST_F(OrdrePanneauTest, TheDialogAppliesResetsOrLeavesTheLayout) {
    // Apply: the list's order and its unchecked items.
    personnaliser([](QDialog&, QListWidget& liste, QDialogButtonBox& boutons) {
        // The column's sections, the effects tab's left out.
        ASSERT_EQ(liste.count(), 15);
        EXPECT_EQ(liste.item(0)->text(), QStringLiteral("Profil"));
        EXPECT_EQ(liste.item(2)->data(Qt::UserRole).toString(), QStringLiteral("edition-tons"));
        EXPECT_TRUE(liste.toolTip().startsWith(QStringLiteral("Cochez les sections à afficher\u00a0;")));
        EXPECT_EQ(boutons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("Appliquer"));
        // Item 3 is presence; taken out and put back at 1 it gives profil, presence, balance des
        // blancs, tons. Index 2 in the next line is therefore the white balance, not tons.
        liste.insertItem(1, liste.takeItem(3));
        liste.item(2)->setCheckState(Qt::Unchecked);
        boutons.button(QDialogButtonBox::Ok)->click();
    });
    QSettings s;
    const QStringList ordre = {"edition-profil", "edition-presence", "edition-balance-des-blancs", "edition-tons"};
    EXPECT_EQ(s.value("panneau/ordre").toStringList().mid(0, 4), ordre);
    // The hidden list holds only the unchecked id, while the stored order above still has it in
    // its place, so showing it again brings it back there.
    EXPECT_EQ(s.value("panneau/masques").toStringList(), QStringList({"edition-balance-des-blancs"}));
    EXPECT_EQ(vue->panneauEdition().idsSectionsDansLOrdre().mid(0, 4), ordre);
    const QStringList apres = {"edition-profil", "edition-presence", "edition-tons"};
    EXPECT_EQ(visibles().mid(0, 3), apres);

    // Cancel: nothing changes, even with the list edited.
    personnaliser([](QDialog&, QListWidget& liste, QDialogButtonBox& boutons) {
        // The dialog opens on the stored state: the white balance is still third and unchecked.
        EXPECT_EQ(liste.item(2)->checkState(), Qt::Unchecked);
        // An edit made before the cancel, which must not reach the settings.
        liste.item(0)->setCheckState(Qt::Unchecked);
        boutons.button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(s.value("panneau/ordre").toStringList().mid(0, 4), ordre);
    EXPECT_EQ(visibles().mid(0, 3), apres);

    // Reset: both keys go, the default order and every section are back.
    personnaliser([](QDialog& d, QListWidget&, QDialogButtonBox& boutons) {
        boutons.button(QDialogButtonBox::Reset)->click();
        // A result of its own for the reset, apart from Qt's 0 for rejected and 1 for accepted.
        EXPECT_EQ(d.result(), 2);
    });
    // The keys are removed rather than rewritten with the defaults, so the panel is back to having
    // nothing stored.
    EXPECT_FALSE(s.contains("panneau/ordre"));
    EXPECT_FALSE(s.contains("panneau/masques"));
    EXPECT_EQ(visibles().mid(0, 4), QStringList({"edition-profil", "edition-balance-des-blancs", "edition-tons",
                                                 "edition-presence"}));
}

// Covers two rules about stored state: the order is dropped once and never again, and the
// interface mode changes only the sections whose state was not stored.
TEST_F(OrdrePanneauTest, TheOneTimeResetAndTheInterfaceMode) {
    QSettings s;
    s.setValue("panneau/ordre", QStringList({"edition-tons"}));
    s.setValue("panneau/masques", QStringList({"edition-presence"}));
    DevelopView::adopterOrdreLightroom();
    EXPECT_FALSE(s.contains("panneau/ordre"));
    // The reset drops the order alone; the sections the user has hidden stay hidden.
    EXPECT_EQ(s.value("panneau/masques").toStringList(), QStringList({"edition-presence"}));
    // An order chosen after the reset has to survive the second call, otherwise the user's own
    // layout would be lost each time the function runs.
    s.setValue("panneau/ordre", QStringList({"edition-tons"}));
    DevelopView::adopterOrdreLightroom();
    EXPECT_EQ(s.value("panneau/ordre").toStringList(), QStringList({"edition-tons"}));

    // Sections with a stored state keep it; the others close, unstored.
    auto* tons = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section("edition-tons"));
    auto* presence = qobject_cast<CollapsibleSection*>(vue->panneauEdition().section("edition-presence"));
    // The two sections are both open but differ in one thing: the first call stores the state, the
    // second does not.
    tons->setExpanded(true);
    presence->setExpandedSansPersister(true);
    vue->panneauEdition().appliquerModeInterface();
    EXPECT_TRUE(tons->isExpanded());
    EXPECT_FALSE(presence->isExpanded());
    // Closing a section this way must not store it: a stored state would make the section count as
    // the user's choice at the next change of mode.
    EXPECT_FALSE(s.contains("sections/edition-presence"));
}

}  // namespace
}  // namespace vantorel
