// The colour-label entries, offscreen: their order and swatches in the
// classic and studio modes, the labels they write, and grabs of the
// Métadonnées sub-menu in both modes.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/couleurs_etiquettes.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using FA = FusionsTestAccess;

// Checks colour labels at three levels: the swatch painted for a key, the sub-menu that offers the
// labels, and the value that a triggered entry writes to the selected photos. The inherited
// fixture holds the window f, and the tests call ouvrir() to open it and choisir() to select rows
// before triggering anything. The theme is shared by the whole process, so it is set before a
// swatch or window is made, and the window is destroyed before theme 0 is put back.
class EtiquettesTest : public testsfusions::FenetreCatalogue {
protected:
    void TearDown() override {
        f.reset();
        theme::poserTheme(0);
        theme::rafraichirApparence(false);
    }
};

TEST_F(EtiquettesTest, SwatchesArePaintedAtTheThemesDensityInTheLabelsColour) {
    // cote is in device pixels: 14 logical pixels at ratio 2.0 make 28, so the swatch has the same
    // apparent size in the three themes.
    struct Cas {
        int theme;
        int cote;
        qreal ratio;
    } cas[] = {{0, 14, 1.0}, {1, 28, 2.0}, {2, 28, 2.0}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.theme);
        theme::poserTheme(k.theme);
        for (const char* cle : {"red", "yellow", "green", "blue", "purple"}) {
            const QPixmap p = ControleurEspaceBibliotheque::pastilleEtiquette(QString::fromLatin1(cle));
            EXPECT_EQ(p.size(), QSize(k.cote, k.cote));
            EXPECT_EQ(p.devicePixelRatio(), k.ratio);
            const QImage im = p.toImage();
            // The centre carries the label's colour, the margin stays clear.
            EXPECT_EQ(im.pixelColor(k.cote / 2, k.cote / 2).rgb(), couleurEtiquette(QString::fromLatin1(cle)).rgb()) << cle;
            EXPECT_EQ(im.pixelColor(0, 0).alpha(), 0);
        }
    }
}

TEST_F(EtiquettesTest, SubMenuHoldsFiveLabelsThenNoneAndEachWritesItsKey) {
    ouvrir(3);
    QMenu* menu = FA::menuLibelles(*f);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    QStringList textes;
    for (QAction* a : menu->actions()) textes << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(textes, QStringList({QStringLiteral("Rouge"), QStringLiteral("Jaune"), QStringLiteral("Vert"),
                                   QStringLiteral("Bleu"), QStringLiteral("Violet"), QStringLiteral("—"),
                                   QStringLiteral("Aucun")}));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(menu->actions()[i]->icon().isNull()) << i;
    EXPECT_TRUE(menu->actions()[6]->icon().isNull());

    // entree is an index into the menu's actions and the separator at 5 counts, which puts "Aucun"
    // at 6. Its empty key comes last so that it has the red label to clear.
    const struct {
        int entree;
        const char* cle;
    } cas[] = {{2, "green"}, {4, "purple"}, {0, "red"}, {6, ""}};
    // Row 1 stays unselected between the two chosen rows and shows that the write does not spill
    // over.
    choisir({0, 2});
    for (const auto& k : cas) {
        SCOPED_TRACE(k.cle);
        menu->actions()[k.entree]->trigger();
        EXPECT_EQ(ligne(0).color_label.str(), k.cle);  // shown before it is stored
        // The catalogue is written after the trigger returns, so the stored labels are read only
        // once no write is pending.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
        for (int l : {0, 2}) EXPECT_EQ(cat().photoById(ligne(l).id)->color_label.str(), k.cle);
        EXPECT_EQ(cat().photoById(ligne(1).id)->color_label.str(), "") << "not selected";
    }
}

TEST_F(EtiquettesTest, GrabsOfTheLabelMenuInClassicAndStudioModes) {
    QDir().mkpath(QStringLiteral("/tmp/i57shots"));
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        theme::poserTheme(mode);
        theme::rafraichirApparence(false);
        // The old window goes before the next is opened, so the menu's icons are made under the
        // new theme.
        f.reset();
        ouvrir(2, QStringLiteral("theme%1.vtcat").arg(mode));
        QMenu* menu = FA::menuLibelles(*f);
        // popup() returns at once, unlike exec(), which leaves the test free to grab the open
        // menu.
        menu->popup(f->mapToGlobal(QPoint(200, 120)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(50);
        const QString nom = QStringLiteral("/tmp/i57shots/libelle_couleur_%1.png")
                                .arg(mode == 0 ? QStringLiteral("classique") : QStringLiteral("studio"));
        EXPECT_TRUE(menu->grab().save(nom));
        const qreal ratio = mode == 0 ? 1.0 : 2.0;
        EXPECT_EQ(menu->actions()[0]->icon().availableSizes().value(0), QSize(14, 14) * ratio);
        menu->hide();
    }
}

}  // namespace
}  // namespace vantorel
