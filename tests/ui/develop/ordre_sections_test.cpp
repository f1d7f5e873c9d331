// The edit page's section order: the stored order and hidden list, the two
// groups, the AI tab's and the end-of-panel sections, the customisation
// dialog's three outcomes, the one-time reset and the interface mode.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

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
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(DevelopView::regrouperOrdre(c.entree), c.sortie);
    }
    EXPECT_TRUE(DevelopView::sectionDeBase(QStringLiteral("edition-tons")));
    EXPECT_FALSE(DevelopView::sectionDeBase(QStringLiteral("edition-negatif")));
    EXPECT_FALSE(DevelopView::modeEssentielSections());
}

class OrdrePanneauTest : public PanneauTest {
protected:
    QStringList visibles() {
        QStringList ids;
        for (const QString& id : vue->sectionIdsInOrder())
            if (!vue->sectionWidget(id)->isHidden()) ids << id;
        return ids;
    }
    CollapsibleSection* groupe(const char* id) {
        return vue->findChild<CollapsibleSection*>(QStringLiteral("section-") + QLatin1String(id));
    }
    // Runs the dialog; `reponse` gets its list and buttons once it shows.
    void personnaliser(const std::function<void(QDialog&, QListWidget&, QDialogButtonBox&)>& reponse) {
        bool vu = false;
        QTimer::singleShot(0, vue.get(), [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            vu = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Personnaliser le panneau"));
            EXPECT_GE(d->minimumWidth(), 340);
            auto* liste = d->findChild<QListWidget*>(QStringLiteral("personnaliserListe"));
            auto* boutons = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(liste, nullptr);
            ASSERT_NE(boutons, nullptr);
            reponse(*d, *liste, *boutons);
        });
        vue->openPanelCustomize();
        EXPECT_TRUE(vu);
    }
};

TEST_F(OrdrePanneauTest, StoredOrderProfileFirstAndHiddenGroups) {
    QSettings s;
    s.setValue("panneau/ordre", QStringList({"edition-presence", "edition-tons", "edition-profil"}));
    vue->applyPanelLayout();
    // The missing white balance comes after; the profile is always first.
    EXPECT_EQ(vue->sectionIdsInOrder().mid(0, 4),
              QStringList({"edition-profil", "edition-presence", "edition-tons", "edition-balance-des-blancs"}));

    s.setValue("panneau/masques", QStringList({"edition-tons"}));
    vue->applyPanelLayout();
    EXPECT_EQ(visibles().mid(0, 3), QStringList({"edition-profil", "edition-presence", "edition-balance-des-blancs"}));
    EXPECT_FALSE(visibles().contains("edition-tons"));
    EXPECT_FALSE(groupe("edition-base")->isHidden());

    const QStringList base = {"edition-profil", "edition-balance-des-blancs", "edition-tons", "edition-presence"};
    s.setValue("panneau/masques", base);
    vue->applyPanelLayout();
    for (const QString& id : base) EXPECT_FALSE(visibles().contains(id)) << id.toStdString();
    EXPECT_FALSE(visibles().isEmpty());
    EXPECT_TRUE(groupe("edition-base")->isHidden());
}

TEST_F(OrdrePanneauTest, TheDialogAppliesResetsOrLeavesTheLayout) {
    // Apply: the list's order and its unchecked items.
    personnaliser([](QDialog&, QListWidget& liste, QDialogButtonBox& boutons) {
        // The column's sections, the effects tab's left out.
        ASSERT_EQ(liste.count(), 15);
        EXPECT_EQ(liste.item(0)->text(), QStringLiteral("Profil"));
        EXPECT_EQ(liste.item(2)->data(Qt::UserRole).toString(), QStringLiteral("edition-tons"));
        EXPECT_TRUE(liste.toolTip().startsWith(QStringLiteral("Cochez les sections à afficher\u00a0;")));
        EXPECT_EQ(boutons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("Appliquer"));
        liste.insertItem(1, liste.takeItem(3));
        liste.item(2)->setCheckState(Qt::Unchecked);
        boutons.button(QDialogButtonBox::Ok)->click();
    });
    QSettings s;
    const QStringList ordre = {"edition-profil", "edition-presence", "edition-balance-des-blancs", "edition-tons"};
    EXPECT_EQ(s.value("panneau/ordre").toStringList().mid(0, 4), ordre);
    EXPECT_EQ(s.value("panneau/masques").toStringList(), QStringList({"edition-balance-des-blancs"}));
    EXPECT_EQ(vue->sectionIdsInOrder().mid(0, 4), ordre);
    const QStringList apres = {"edition-profil", "edition-presence", "edition-tons"};
    EXPECT_EQ(visibles().mid(0, 3), apres);

    // Cancel: nothing changes, even with the list edited.
    personnaliser([](QDialog&, QListWidget& liste, QDialogButtonBox& boutons) {
        EXPECT_EQ(liste.item(2)->checkState(), Qt::Unchecked);
        liste.item(0)->setCheckState(Qt::Unchecked);
        boutons.button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(s.value("panneau/ordre").toStringList().mid(0, 4), ordre);
    EXPECT_EQ(visibles().mid(0, 3), apres);

    // Reset: both keys go, the default order and every section are back.
    personnaliser([](QDialog& d, QListWidget&, QDialogButtonBox& boutons) {
        boutons.button(QDialogButtonBox::Reset)->click();
        EXPECT_EQ(d.result(), 2);
    });
    EXPECT_FALSE(s.contains("panneau/ordre"));
    EXPECT_FALSE(s.contains("panneau/masques"));
    EXPECT_EQ(visibles().mid(0, 4), QStringList({"edition-profil", "edition-balance-des-blancs", "edition-tons",
                                                 "edition-presence"}));
}

TEST_F(OrdrePanneauTest, TheOneTimeResetAndTheInterfaceMode) {
    QSettings s;
    s.setValue("panneau/ordre", QStringList({"edition-tons"}));
    s.setValue("panneau/masques", QStringList({"edition-presence"}));
    DevelopView::adopterOrdreLightroom();
    EXPECT_FALSE(s.contains("panneau/ordre"));
    EXPECT_EQ(s.value("panneau/masques").toStringList(), QStringList({"edition-presence"}));
    s.setValue("panneau/ordre", QStringList({"edition-tons"}));
    DevelopView::adopterOrdreLightroom();
    EXPECT_EQ(s.value("panneau/ordre").toStringList(), QStringList({"edition-tons"}));

    // Sections with a stored state keep it; the others close, unstored.
    auto* tons = qobject_cast<CollapsibleSection*>(vue->sectionWidget("edition-tons"));
    auto* presence = qobject_cast<CollapsibleSection*>(vue->sectionWidget("edition-presence"));
    tons->setExpanded(true);
    presence->setExpandedSansPersister(true);
    vue->appliquerModeInterface();
    EXPECT_TRUE(tons->isExpanded());
    EXPECT_FALSE(presence->isExpanded());
    EXPECT_FALSE(s.contains("sections/edition-presence"));
}

}  // namespace
}  // namespace vantorel
