/*
 * Builds develop views offscreen with no photo and checks what construction alone leaves behind:
 * hidden widgets, actions, idle timers, stored settings and the parent of each row. The fixture
 * clears QSettings before each test, so the one-time migrations find no mark and run afresh. The
 * settings tests first plant values, then build a view or ask the rail for its order, and read the
 * store back. The last test counts parent changes through an event filter on the application,
 * which has to be in place before the view exists.
 */
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/render_scheduler.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "tests/ui/develop/core_support.h"
#include "ui/shell/widgets/slider_row.h"
#include "tests/ui/develop/environnement_support.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;

TEST_F(DevTest, ConstructedViewHasNoPhotoAndItsShell) {
    DevelopView vue;
    EXPECT_FALSE(vue.idPhotoAffichee().has_value());
    EXPECT_EQ(vue.session().photoGen(), 0u);
    EXPECT_EQ(vue.session().catalog(), nullptr);
    EXPECT_EQ(vue.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(vantorel::taches::fils(vue.scheduler().poolDecodage()), 3);
    EXPECT_EQ(vue.session().params(), engine::DevelopParams());

    // The view is never shown, so isVisible() would be false for all its children; isHidden()
    // tells whether this one was itself hidden. Lookups go by object name, so renaming one breaks
    // the test.
    auto* indicateur = vue.findChild<QWidget*>(QStringLiteral("indicateurChargement"));
    ASSERT_NE(indicateur, nullptr);
    EXPECT_TRUE(indicateur->isHidden());
    auto* stop = vue.findChild<QPushButton*>(QStringLiteral("chargementStopBtn"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isHidden());
    EXPECT_TRUE(stop->property("arAnnuler").toBool());
    auto* bandeau = vue.findChild<QLabel*>(QStringLiteral("bandeauApercuDynamique"));
    ASSERT_NE(bandeau, nullptr);
    EXPECT_TRUE(bandeau->isHidden());
    // The whole text is compared, including the no-break space before the colon; an ordinary space
    // there fails.
    EXPECT_EQ(bandeau->text(), QStringLiteral("Original introuvable\u00a0: retouche sur l'aperçu dynamique"));

    auto* pile = vue.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->count(), 7);
    EXPECT_EQ(pile->widget(5)->objectName(), QStringLiteral("pagePresetsDeplacee"));
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("devPanelHost")), nullptr);
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("devPresetsHost")), nullptr);
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("filmstripPanel")), nullptr);

    // The two tabs of the edit page, undo, redo, the four zoom actions and
    // the depth view, all limited to the view.
    QStringList textes;
    // actions() gives the order in which they were added, so the list below pins that order as
    // well as the labels.
    for (QAction* a : vue.actions()) {
        EXPECT_EQ(a->shortcutContext(), Qt::WidgetWithChildrenShortcut) << a->text().toStdString();
        textes << a->text();
    }
    // (The depth view's action comes with the masks page, built first.)
    EXPECT_EQ(textes, QStringList({"Carte de profondeur", "Édition standard", "Effets", "Annuler le réglage",
                                   "Rétablir le réglage", "Zoom avant", "Zoom arrière", "Ajuster à la fenêtre",
                                   "Zoom 100 %"}));
    // No timer runs after construction without the render diagnostics.
    for (QTimer* t : vue.findChildren<QTimer*>()) EXPECT_FALSE(t->isActive());
}

TEST_F(DevTest, RenderDiagnosticsTickEverySecondOnlyWhenAsked) {
    {
        // Declared before the view so that it is in place when the constructor runs, and is
        // destroyed after it.
        arl_dev::Env diag("ARL_DIAG_RENDU", "");
        DevelopView vue;
        int actifs = 0;
        for (QTimer* t : vue.findChildren<QTimer*>())
            if (t->isActive()) {
                ++actifs;
                EXPECT_EQ(t->interval(), 1000);
            }
        EXPECT_EQ(actifs, 1);
    }
}

TEST_F(DevTest, FoldedStatesAreResetOnceByTheMigration) {
    {
        QSettings s;
        s.setValue("sections/edition-ton", true);
        s.setValue("sections/autre", true);
        s.setValue("develop/carteIA/debruitage", true);
    }
    { DevelopView vue; }
    {
        QSettings s;
        // An absent key also reads as false here, so this accepts a removed value as well as a
        // stored false.
        EXPECT_FALSE(s.value("sections/edition-ton").toBool());
        EXPECT_TRUE(s.value("sections/autre").toBool());
        // The default is true, so this passes only if false was really stored; a removed key would
        // fail.
        EXPECT_FALSE(s.value("develop/carteIA/debruitage", true).toBool());
        EXPECT_TRUE(s.value("develop/repliModules-2026-10-28").toBool());
        // Folded again after the mark is set: the second view must leave it alone, which shows the
        // reset does not run twice.
        s.setValue("sections/edition-ton", true);
    }
    { DevelopView vue; }
    EXPECT_TRUE(QSettings().value("sections/edition-ton").toBool());
}

TEST_F(DevTest, RailOrderPutsPresetsFirstOnce) {
    // Traced: "annotations" becomes "export", "presets" goes in front, giving presets, export,
    // crop. The missing edit, heal, masks and history are then appended in their default order.
    QSettings().setValue("railOutils/ordre", QStringList({"annotations", "crop"}));
    EXPECT_EQ(RailOutils::ordre(), QStringList({"presets", "export", "crop", "edit", "heal", "masks", "history"}));
    // Reading the order rewrites the store, but only with the migrated three entries; the appended
    // tools are not saved.
    EXPECT_EQ(QSettings().value("railOutils/ordre").toStringList(), QStringList({"presets", "export", "crop"}));
    EXPECT_TRUE(QSettings().value("railOutils/presetsEnTeteR16").toBool());
    // Once marked, a stored order without presets keeps it at its own place.
    QSettings().setValue("railOutils/ordre", QStringList({"history", "inconnu", "crop"}));
    // The unknown name is dropped, history and crop keep their places, and the missing tools
    // follow in default order, presets among them.
    EXPECT_EQ(RailOutils::ordre(), QStringList({"history", "crop", "presets", "edit", "heal", "masks", "export"}));
    QSettings().remove("railOutils/ordre");
    EXPECT_EQ(RailOutils::ordre(), QStringList({"presets", "edit", "crop", "heal", "masks", "history", "export"}));
}


// Counts the parent changes each widget goes through: one is its birth, any
// other a move that restyles it.
class CompteParents : public QObject {
public:
    QHash<const QObject*, int> changements;
    bool eventFilter(QObject* objet, QEvent* e) override {
        // A first event starts from 0 and gives 1. A widget never seen reads as 0 later, so it
        // fails the checks for 1 too.
        if (e->type() == QEvent::ParentChange) ++changements[objet];
        // False lets the event go on to its widget; true would swallow it and change what is being
        // measured.
        return false;
    }
};

TEST_F(DevTest, EditRowsAndReservedSectionsAreMadeInPlace) {
    CompteParents compte;
    // Filtering on the application reaches widgets that do not exist yet, which a filter on the
    // view could not do during its constructor.
    qApp->installEventFilter(&compte);
    DevelopView vue;
    // Rows made after the first frame are made in place too.
    for (const char* id : {"edition-tons", "edition-presence", "edition-detail", "edition-grain", "edition-vignettage"})
        vue.construction().terminerLignes(QLatin1String(id));
    // Removed before the checks, so the counts cover only construction and the completed rows.
    qApp->removeEventFilter(&compte);

    auto* reserve = vue.findChild<QWidget*>(QStringLiteral("reserveOngletIA"));
    ASSERT_NE(reserve, nullptr);
    int lignes = 0;
    for (const char* id : {"edition-tons", "edition-presence", "edition-detail", "edition-grain", "edition-vignettage"}) {
        auto* section = vue.findChild<QWidget*>(QStringLiteral("section-") + QLatin1String(id));
        ASSERT_NE(section, nullptr) << id;
        auto* contenu = section->findChild<QWidget*>(QStringLiteral("sectionContent-") + QLatin1String(id));
        ASSERT_NE(contenu, nullptr) << id;
        // Direct children only: a row nested in another container inside the section is not
        // counted.
        const auto rangees = contenu->findChildren<SliderRow*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_GE(rangees.size(), 2) << id;
        for (SliderRow* r : rangees) {
            EXPECT_EQ(compte.changements.value(r), 1) << id << " " << r->objectName().toStdString();
            ++lignes;
        }
        // The tab's reserved sections are made in its reserve.
        if (DevelopView::sectionsReserveesOngletIA().contains(QLatin1String(id))) {
            EXPECT_EQ(section->parentWidget(), reserve) << id;
            EXPECT_EQ(compte.changements.value(section), 1) << id;
        }
    }
    // A floor over the five sections together, so the loop cannot pass by finding only a few rows.
    EXPECT_GE(lignes, 20);
    // A row's label and value are made in the strip that holds them.
    for (auto* libelle : vue.findChildren<QLabel*>(QStringLiteral("sliderRowLabel"))) {
        QWidget* zone = libelle->parentWidget();
        ASSERT_NE(zone, nullptr);
        // The strip is checked as well as the label: a label born in a strip that was itself moved
        // later would still have a count of 1.
        EXPECT_EQ(compte.changements.value(zone), 1);
        EXPECT_EQ(compte.changements.value(libelle), 1);
    }
}

}  // namespace
}  // namespace vantorel
