#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/environnement_support.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;

TEST_F(DevTest, ConstructedViewHasNoPhotoAndItsShell) {
    DevelopView vue;
    EXPECT_FALSE(vue.idPhotoAffichee().has_value());
    EXPECT_EQ(vue.session().photoGen(), 0u);
    EXPECT_EQ(vue.catalog(), nullptr);
    EXPECT_EQ(vue.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(vue.scheduler().poolDecodage().maxThreadCount(), 3);
    EXPECT_EQ(vue.session().params(), engine::DevelopParams());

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
        EXPECT_FALSE(s.value("sections/edition-ton").toBool());
        EXPECT_TRUE(s.value("sections/autre").toBool());
        EXPECT_FALSE(s.value("develop/carteIA/debruitage", true).toBool());
        EXPECT_TRUE(s.value("develop/repliModules-2026-10-28").toBool());
        s.setValue("sections/edition-ton", true);
    }
    { DevelopView vue; }
    EXPECT_TRUE(QSettings().value("sections/edition-ton").toBool());
}

TEST_F(DevTest, RailOrderPutsPresetsFirstOnce) {
    QSettings().setValue("railOutils/ordre", QStringList({"annotations", "crop"}));
    EXPECT_EQ(DevelopView::ordreRail(), QStringList({"presets", "export", "crop", "edit", "heal", "masks", "history"}));
    EXPECT_EQ(QSettings().value("railOutils/ordre").toStringList(), QStringList({"presets", "export", "crop"}));
    EXPECT_TRUE(QSettings().value("railOutils/presetsEnTeteR16").toBool());
    // Once marked, a stored order without presets keeps it at its own place.
    QSettings().setValue("railOutils/ordre", QStringList({"history", "inconnu", "crop"}));
    EXPECT_EQ(DevelopView::ordreRail(), QStringList({"history", "crop", "presets", "edit", "heal", "masks", "export"}));
    QSettings().remove("railOutils/ordre");
    EXPECT_EQ(DevelopView::ordreRail(), QStringList({"presets", "edit", "crop", "heal", "masks", "history", "export"}));
}

}  // namespace
}  // namespace vantorel
