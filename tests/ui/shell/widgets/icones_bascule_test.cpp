/*
 * Renders the icons of the toggle buttons to images and compares them: with symbol icons in themes
 * 1 and 2, with one another in the classic theme, and with the icons the buttons hold after a
 * refresh. The theme has to be set before an icon is asked for, since both the drawing and the
 * colours in gJetons follow it. The classic test sets no theme and relies on the state
 * ApparenceTest starts from.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/icones_bascule.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/symboles_sf.h"

#include <QPushButton>
#include <QSettings>
#include <QToolButton>

using arl_test::ApparenceTest;

namespace vantorel::theme {
namespace {

// The ratio is fixed at 2, so the comparison does not depend on the screen: 20 x 20 becomes 40 x
// 40 pixels.
QImage basculeImage(const QIcon& icone) { return icone.pixmap(QSize(20, 20), 2.0).toImage(); }

TEST_F(ApparenceTest, ToggleIconsInTheStudioThemes) {
    struct Case {
        const char* nom;
        int theme;
        const char* symbole;
        bool accent;
    };
    const Case cases[] = {
        {"topSearchToggle", 1, "magnifyingglass", false}, {"appearanceTheme", 1, "sun.max", false},
        {"appearanceTheme", 2, "moon", false},            {"volet.reglages", 2, "gearshape", false},
        {"volet.dossiers", 1, "folder", true},            {"topPanel", 1, "sidebar.left", false},
        {"volet.sourcesGaleries", 1, "photo.stack", true}, {"autreChose", 2, "photo.stack", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        poserTheme(c.theme);
        // Read after poserTheme, because the tokens change with the theme.
        const QColor couleur = c.accent ? detail::gJetons.acc : detail::gJetons.txtdim;
        EXPECT_EQ(basculeImage(iconeDeBascule(c.nom)),
                  basculeImage(sf::iconeSf(c.symbole, 15, sf::Graisse::Regular, couleur)));
    }
}

TEST_F(ApparenceTest, ToggleIconsInTheClassicTheme) {
    // 20 x 20 drawings at ratio 2, one per name; any other name the default.
    const QImage dossiers = basculeImage(iconeDeBascule("volet.dossiers"));
    EXPECT_EQ(dossiers.size(), QSize(40, 40));
    EXPECT_NE(dossiers, basculeImage(iconeDeBascule("volet.reglages")));
    EXPECT_NE(dossiers, basculeImage(iconeDeBascule("topPanel")));
    EXPECT_EQ(basculeImage(iconeDeBascule("volet.sourcesGaleries")), basculeImage(iconeDeBascule("inconnu")));
    // Drawn in txtdim: the folder's top-left corner (2, 4) -> (4, 8) at ratio 2.
    EXPECT_GT(qAlpha(dossiers.pixel(4, 8)), 0);
}

// The refresh finds its buttons by object name, whether QPushButton or QToolButton. The panel
// button starts with no icon and must still receive one, while "volet.autre" shows that the prefix
// alone is not enough.
TEST_F(ApparenceTest, TheRefreshGivesTheToggleButtonsTheirIconAgain) {
    appliquerStyleApplication(&arl_test::application(), 0, false);
    QWidget fenetre;
    auto* reglages = new QPushButton(&fenetre);
    reglages->setObjectName("volet.reglages");
    reglages->setIcon(iconeDeBascule("volet.reglages"));
    auto* panneau = new QToolButton(&fenetre);
    panneau->setObjectName("topPanel");
    auto* autre = new QPushButton(&fenetre);
    autre->setObjectName("volet.autre");
    QSettings().setValue("apparence/mode", "jour");
    poserTheme(2);
    rafraichirApparence(false);
    // The expected icon is drawn now, in theme 2, so a button that kept its icon from theme 0
    // would fail.
    EXPECT_EQ(basculeImage(reglages->icon()), basculeImage(iconeDeBascule("volet.reglages")));
    EXPECT_EQ(basculeImage(panneau->icon()), basculeImage(iconeDeBascule("topPanel")));
    EXPECT_TRUE(autre->icon().isNull());
    poserTheme(0);
    rafraichirApparence(false);
}

}  // namespace
}  // namespace vantorel::theme
