/*
 * Builds the application's style sheets for a set of theme variants and looks for the exact rules,
 * colours and metrics expected in the text. Each case first puts the shared theme state in place
 * through poserVariante, then asks for a sheet, because the sheet functions take at most a density
 * and read the rest from that state. One case goes further and paints a real menu with the sheet
 * to count pixels. The order matters: a string already built keeps its contents when the theme
 * changes afterwards, but a new call follows the new state.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/feuilles_style.h"

#include <QActionGroup>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>

using namespace vantorel::theme;
using arl_test::ApparenceTest;

namespace {

// One look of the application. The theme number alone does not identify it: black, grey and both
// glass rows use theme 1 and differ by mode or by the transparency flag.
struct VariantFeuille {
    const char* nom;
    const char* mode;
    int theme;
    bool transparent;  // glass drawn translucent
};

// The mode and the opacity flag are written before poserTheme, so the theme switch never runs with
// the values of the preceding variant.
void poserVariante(const VariantFeuille& v) {
    QSettings().setValue("apparence/mode", v.mode);
    vantorel::verre::detail::gOpaque = !v.transparent;
    poserTheme(v.theme);
}

// The tests pick rows by position: 0 classic, 1 black, 2 grey, 3 light, 4 translucent glass, 5
// opaque glass. A row inserted before the end would silently change what they check.
const VariantFeuille kVariantes[] = {
    {"classic", "classique", 0, false}, {"black", "nuit", 1, false}, {"grey", "gris", 1, false},
    {"light", "jour", 2, false},        {"glass", "verre", 1, true}, {"glass opaque", "verre", 1, false},
};

class FeuillesTest : public ApparenceTest {
protected:
    void TearDown() override {
        // The flag is a global that outlives the test. Without this reset, a test ending on
        // translucent glass would hand its state to the next one.
        vantorel::verre::detail::gOpaque = true;
        ApparenceTest::TearDown();
    }
};

} // namespace

TEST_F(FeuillesTest, EverySheetIsFullyFilledAtEveryDensity) {
    for (const VariantFeuille& v : kVariantes) {
        for (int densite : {0, 1, 2}) {
            SCOPED_TRACE(std::string(v.nom) + " density " + std::to_string(densite));
            poserVariante(v);
            const QString f = feuilleStyleApplication(densite);
            // The message is built on failure only, and shows forty characters from the first
            // marker left unreplaced.
            EXPECT_FALSE(f.contains("{{")) << f.mid(f.indexOf("{{"), 40).toStdString();
            // A percent sign followed by a digit is a QString::arg placeholder that received no
            // value; a CSS percentage such as 50% does not match.
            EXPECT_FALSE(f.contains(QRegularExpression("%[1-9]")));
            EXPECT_EQ(f.count('{'), f.count('}'));
            const int minh = detail::valeurDensite(densite, "minh");
            EXPECT_TRUE(f.contains(QStringLiteral("min-height: %1px").arg(minh)));
            EXPECT_TRUE(f.contains(QStringLiteral("padding: %1px %2px")
                                       .arg(detail::valeurDensite(densite, "inpv"))
                                       .arg(detail::valeurDensite(densite, "inph"))));
            // Images named by the sheet exist at both scales.
            const QRegularExpression url(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
            int images = 0;
            for (auto it = url.globalMatch(f); it.hasNext(); ++images) {
                const QString chemin = it.next().captured(1);
                EXPECT_TRUE(QFile::exists(chemin)) << chemin.toStdString();
                EXPECT_TRUE(QFile::exists(chemin.left(chemin.size() - 7) + "@2x.arlpng")) << chemin.toStdString();
            }
            // Without this, a sheet that names no image would pass the loop above without checking
            // anything.
            EXPECT_GT(images, 0);
            // Qt reads this colour as alpha first: 0x17 is 23, a white at 23/255, or about 9 %
            // opacity. It must appear with translucent glass and with no other variant, opaque
            // glass included.
            const bool blocVerre = f.contains("#17ffffff");
            EXPECT_EQ(blocVerre, v.transparent);
            EXPECT_EQ(f.contains("QMainWindow::separator"), v.transparent);
        }
    }
}

TEST_F(FeuillesTest, ClassicDensitiesGiveTheirFieldMetrics) {
    struct Case {
        int densite;
        const char* padding;
        const char* minh;
    } const cases[] = {{0, "padding: 3px 8px", "min-height: 20px"},
                       {1, "padding: 4px 10px", "min-height: 22px"},
                       {2, "padding: 8px 12px", "min-height: 28px"}};
    poserVariante(kVariantes[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.densite);
        const QString f = feuilleTheme(c.densite);
        const int debut = f.indexOf("QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QTextEdit, QPlainTextEdit {");
        // Cuts the text from the selector to its first closing brace, so that a padding or height
        // found below belongs to the input field rule and not to another widget's.
        const QString regle = f.mid(debut, f.indexOf('}', debut) - debut);
        EXPECT_TRUE(regle.contains(c.padding)) << regle.toStdString();
        EXPECT_TRUE(regle.contains(c.minh)) << regle.toStdString();
    }
    // Lookups outside the table still return a number: density 7 gives 20 for this name, and an
    // unknown name gives 0.
    EXPECT_EQ(detail::valeurDensite(7, "gbmargin"), 20);
    EXPECT_EQ(detail::valeurDensite(1, "inconnu"), 0);
}

TEST_F(FeuillesTest, StudioPaddingCompensation) {
    poserVariante(kVariantes[1]);
    for (int densite : {0, 1, 2}) {
        const int menupv = detail::valeurDensite(densite, "menupv");
        // The first padding value, the top one, is one pixel larger in the studio sheet than the
        // density table says.
        EXPECT_TRUE(feuilleStudio(densite).contains(QStringLiteral("QMenu::item { padding: %1px 22px").arg(menupv + 1)));
        EXPECT_TRUE(feuilleStudio(densite).contains(
            QStringLiteral("QTreeView::item, QListView::item { padding: %1px 6px").arg(detail::valeurDensite(densite, "treepv") + 1)));
    }
    // Changed directly in the shared tokens, and after poserVariante, which would otherwise set
    // the theme over it. The next two calls build their sheets again and so see the new value.
    detail::gJetons.comp = 0;  // the classic face on the studio theme
    EXPECT_TRUE(feuilleStudio(1).contains("QMenu::item { padding: 6px 22px"));
    EXPECT_TRUE(feuilleStudio(1).contains("padding: 6px 14px 7px 14px"));
}

TEST_F(FeuillesTest, GreyToBlackRenamesImagesAndSelection) {
    poserVariante(kVariantes[2]);
    const QString gris = feuilleStudio(1);
    EXPECT_TRUE(gris.contains("QMenu::item:selected { background: #484848; }"));
    // Grey and black share theme 1, so the image suffix has to follow the mode: "-sombre-gris"
    // here, plain "-sombre" below. Looking for the extension right after the suffix keeps one from
    // matching the other.
    EXPECT_TRUE(gris.contains("arl-studio-case-oui-eteint-v3-sombre-gris.arlpng"));
    EXPECT_TRUE(gris.contains("arl-studio-poignee-survol-v2-sombre-gris.arlpng"));
    EXPECT_TRUE(gris.contains("arl-studio-chevron-v2-sombre-gris.arlpng"));
    poserVariante(kVariantes[1]);
    const QString noir = feuilleStudio(1);
    EXPECT_TRUE(noir.contains("QMenu::item:selected { background: #3a3a3a; }"));
    EXPECT_TRUE(noir.contains("arl-studio-case-oui-eteint-v3-sombre.arlpng"));
    EXPECT_FALSE(noir.contains("-sombre-gris"));
    poserVariante(kVariantes[3]);
    const QString clair = feuilleStudio(1);
    EXPECT_TRUE(clair.contains("arl-studio-radio-non-survol-v3-clair.arlpng"));
    EXPECT_TRUE(clair.contains("QMenu::item:selected { background: #d6d6d6; }"));
    EXPECT_FALSE(clair.contains("QGroupBox { background:"));
    // Still the string built under the black variant, although the light theme is now in place:
    // the group box fill belongs to black and is absent from light.
    EXPECT_TRUE(noir.contains("QGroupBox { background: #1c1c1c; border-radius: 12px; }"));
}

TEST_F(FeuillesTest, GlassPanelsFallBackToPanelWhenOpaque) {
    poserVariante(kVariantes[4]);
    EXPECT_TRUE(feuilleStudio(1).contains("#topBar { background: rgba(35, 35, 35, 0.800);"));
    poserVariante(kVariantes[5]);
    const QString f = feuilleStudio(1);
    EXPECT_TRUE(f.contains("#topBar { background: #1c1c1c;"));
    EXPECT_FALSE(f.contains("#17ffffff"));
    // The border stays translucent even when the panels are opaque. It is written in rgba() form,
    // so it does not conflict with the check for the hexadecimal white above.
    EXPECT_TRUE(f.contains("border-bottom: 1px solid rgba(255, 255, 255, 0.090)"));
}

TEST_F(FeuillesTest, ClassicLinksAndAutoPill) {
    poserVariante(kVariantes[0]);
    EXPECT_TRUE(feuilleLienClassique().contains("QPushButton[lien=\"true\"] { background: transparent;"));
    EXPECT_TRUE(feuilleLienClassique().contains("color: #9a9a96; text-decoration: underline;"));
    const QString pilule = feuillePiluleAuto();
    EXPECT_TRUE(pilule.contains("QToolButton#topRetoucheAuto { font-family: \"Hanken Grotesk\"; font-size: 11px;"));
    EXPECT_TRUE(pilule.contains("padding: 7px 12px 7px 12px"));
    EXPECT_TRUE(pilule.contains("QFrame#retoucheToolbar QToolButton#retoucheAuto:checked { background: #2b2b29; color: #c9ccd4; }"));
    EXPECT_TRUE(pilule.contains("padding: 4px 12px 4px 12px"));
    poserVariante(kVariantes[1]);
    // The link rules belong to the classic theme; under a studio theme the function returns an
    // empty string.
    EXPECT_TRUE(feuilleLienClassique().isEmpty());
}

TEST_F(FeuillesTest, TextFormatters) {
    EXPECT_EQ(rgbaCss(QColor("#007aff"), 0.22), "rgba(0, 122, 255, 0.220)");
    // Alpha is written with three decimals: 23 / 255 = 0.0902 gives 0.090.
    EXPECT_EQ(rgbaCss(QColor(255, 255, 255), 23.0 / 255.0), "rgba(255, 255, 255, 0.090)");
    // Pairs of stops 0.0001 apart make hard edges, so the gradient paints a solid band from a
    // quarter to half of the height and leaves the rest transparent.
    EXPECT_EQ(detail::ligneDegradee(QColor("#5A5A5A")),
              "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 transparent, stop:0.25 transparent, "
              "stop:0.2501 #5a5a5a, stop:0.5 #5a5a5a, stop:0.5001 transparent, stop:1 transparent)");
    // The middle marker starts like a known name but is not one. It must survive, which shows that
    // the whole marker is matched up to its closing braces and that unknown names are left alone.
    QString t = "a {{minh}} b {{minhx}} c {{btnph}}";
    detail::substituerDensite(t, 2);
    EXPECT_EQ(t, "a 28 b {{minhx}} c 14");
}

// An unchecked checkable menu entry paints its indicator in the studio
// themes; a plain entry paints nothing there.
TEST_F(FeuillesTest, StudioMenusShowUncheckedEntries) {
    for (const VariantFeuille& v : {kVariantes[1], kVariantes[3]}) {
        SCOPED_TRACE(v.nom);
        poserVariante(v);
        QMenu menu;
        menu.setStyleSheet(feuilleStudio(1));
        QAction* simple = menu.addAction(QStringLiteral("Ouvrir"));
        QAction* case_ = menu.addAction(QStringLiteral("Afficher les infos"));
        case_->setCheckable(true);
        QAction* radio = menu.addAction(QStringLiteral("Grille"));
        radio->setCheckable(true);
        // Declared after the menu, so it is destroyed first and leaves the menu's children before
        // the menu deletes them. Its exclusive default is what makes Qt draw the entry as a radio
        // choice.
        QActionGroup groupe(&menu);
        groupe.addAction(radio);
        // Polishing applies the sheet before the size is asked for; the menu is never shown, so
        // nothing else would have sized it.
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        // Pixels of the check column that differ from the entry's own background.
        auto marques = [&](QAction* a) {
            const QRect r = menu.actionGeometry(a);
            // Sampled 4 pixels from the right edge at mid-height, away from the check column and
            // from these short texts.
            const QColor fond = image.pixelColor(r.right() - 4, r.center().y());
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x < r.left() + 26; ++x)
                    if (image.pixelColor(x, y) != fond) ++n;
            return n;
        };
        EXPECT_EQ(marques(simple), 0);
        // More than ten differing pixels asks for a drawn outline rather than a stray pixel.
        EXPECT_GT(marques(case_), 10);
        EXPECT_GT(marques(radio), 10);
    }
}
