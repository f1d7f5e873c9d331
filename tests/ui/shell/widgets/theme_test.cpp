/*
 * Checks how poserTheme turns a theme number, the mode and the system accent into the global token
 * table. Theme 0 has fixed colours, while themes 1 and 2 start from neutral tables and have their
 * accents derived from the system colour. The mode is read during the call, so each test stores it
 * before calling poserTheme. Results are read back through the globals gJetons, gNuit and gVerre,
 * which the next call overwrites, and the palette is built from the same tokens.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/theme.h"

#include <QSettings>

using namespace vantorel::theme;
using arl_test::ApparenceTest;

namespace {

// Includes the alpha, which QColor::name() leaves out by default; the glass colour needs it.
QString hexJeton(const QColor& c) { return c.name(QColor::HexArgb); }

} // namespace

TEST_F(ApparenceTest, ThemesFillTheirTablesAndDeriveTheSystemAccent) {
    struct Case {
        const char* mode;
        int theme;
        const char* fond;
        const char* panel;
        const char* bordhi;
        const char* txtdim;
        const char* acc;
        // Null means the value is derived from the system accent and is worked out in the loop.
        const char* acchi;
        // In the studio rows this is the midpoint of accent and panel. For "nuit", #007aff and
        // #1c1c1c give (0 + 28) / 2 = 14, (122 + 28) / 2 = 75 and (255 + 28) / 2 = 141, that is
        // #0e4b8d.
        const char* accmix;
        const char* accencre;
        const char* verre;  // #aarrggbb
        int fontbase, fontcmd, rayonpetit, comp;
    };
    const QColor a(0, 122, 255);
    // The hover accent moves away from the background: lighter on the dark theme, darker on the
    // light one.
    const QString lighter = a.lighter(118).name(), darker = a.darker(112).name();
    const Case cases[] = {
        {"classique", 0, "#1a1a1a", "#1e1e1d", "#3a3a37", "#9a9a96", "#c9ccd4", "#e4e6ec", "#7a7d85", "#161615",
         "#ff1e1e1d", 13, 14, 2, 0},
        {"nuit", 1, "#000000", "#1c1c1c", "#5a5a5a", "#999999", "#007aff", nullptr, "#0e4b8d", "#ffffff",
         "#cc232323", 12, 13, 4, 1},
        {"gris", 1, "#1c1c1c", "#2c2c2c", "#666666", "#9f9f9f", "#007aff", nullptr, "#165395", "#ffffff",
         "#cc303030", 12, 13, 4, 1},
        {"jour", 2, "#f4f4f4", "#e8e8e8", "#777777", "#636363", "#007aff", nullptr, "#74b1f3", "#ffffff",
         "#adf4f4f4", 12, 13, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QSettings().setValue("apparence/mode", c.mode);
        poserTheme(c.theme);
        const Jetons& j = detail::gJetons;
        EXPECT_EQ(j.fond.name(), c.fond);
        EXPECT_EQ(j.panel.name(), c.panel);
        EXPECT_EQ(j.bordhi.name(), c.bordhi);
        EXPECT_EQ(j.txtdim.name(), c.txtdim);
        EXPECT_EQ(j.acc.name(), c.acc);
        EXPECT_EQ(j.brand.name(), c.theme == 0 ? "#4a7a8f" : c.acc);
        EXPECT_EQ(j.accfocus.name(), c.acc);
        EXPECT_EQ(j.acchi.name(), c.acchi ? QString(c.acchi) : c.theme == 2 ? darker : lighter);
        EXPECT_EQ(j.brandhi.name(), c.theme == 0 ? "#5d94ac" : j.acchi.name());
        EXPECT_EQ(j.accmix.name(), c.accmix);
        EXPECT_EQ(j.accencre.name(), c.accencre);
        EXPECT_EQ(hexJeton(j.verre), c.verre);
        EXPECT_EQ(j.fontbase, c.fontbase);
        EXPECT_EQ(j.fontcmd, c.fontcmd);
        EXPECT_EQ(j.rayonpetit, c.rayonpetit);
        EXPECT_EQ(j.comp, c.comp);
    }
}

// The neutral accmix values are midpoints too: #f4f4f4 with the night panel #1c1c1c gives (244 +
// 28) / 2 = 136, or #888888.
TEST_F(ApparenceTest, StudioTablesHoldNeutralAccentsBeforeDerivation) {
    EXPECT_EQ(jetonsStudioSombre(0).acc.name(), "#f4f4f4");
    EXPECT_EQ(jetonsStudioSombre(0).accmix.name(), "#888888");
    EXPECT_EQ(jetonsStudioSombre(1).accmix.name(), "#909090");
    EXPECT_EQ(jetonsStudioSombre(1).accencre.name(), "#1c1c1c");
    EXPECT_EQ(jetonsStudioClair().acc.name(), "#303030");
    EXPECT_EQ(jetonsStudioClair().acchi.name(), "#181818");
    EXPECT_EQ(jetonsStudioClair().accmix.name(), "#8c8c8c");
}

TEST_F(ApparenceTest, ClassicIgnoresTheSystemAccentAndRestoresEveryColour) {
    detail::gAccentSysteme = QColor(200, 30, 90);
    QSettings().setValue("apparence/mode", "nuit");
    poserTheme(1);
    EXPECT_EQ(detail::gJetons.acc, QColor(200, 30, 90));
    // Going from 1 to 0 must replace the whole table, since a partial update would leave the
    // derived accent or the 12 px base size behind.
    poserTheme(0);
    EXPECT_EQ(detail::gJetons.acc.name(), "#c9ccd4");
    EXPECT_EQ(detail::gJetons.accencre.name(), "#161615");
    EXPECT_EQ(detail::gJetons.fontbase, 13);
}

// In theme 1, "gris" sets gNuit to 1, while "nuit" and "verre" set it to 0. "jour" and "classique"
// name no dark variant, so the previous value is kept. Glass needs both the mode "verre" and theme
// 1.
TEST_F(ApparenceTest, StoredModeChoosesTheNightVariantAndGlass) {
    struct Case {
        const char* mode;
        int nuitAvant;
        int theme;
        int nuit;
        bool verre;
    } const cases[] = {
        {"gris", 0, 1, 1, false}, {"nuit", 1, 1, 0, false}, {"verre", 1, 1, 0, true},
        {"jour", 1, 1, 1, false}, {"jour", 0, 1, 0, false}, {"verre", 0, 2, 0, false},
        {"classique", 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " theme " + std::to_string(c.theme));
        QSettings().setValue("apparence/mode", c.mode);
        // Set before each call, because some cases expect this very value to survive.
        detail::gNuit = c.nuitAvant;
        poserTheme(c.theme);
        EXPECT_EQ(detail::gNuit, c.nuit);
        EXPECT_EQ(detail::gVerre, c.verre);
        // gNuit at 1 selects the grey panel and 0 the darker night panel.
        if (c.theme == 1) { EXPECT_EQ(detail::gJetons.panel.name(), c.nuit == 1 ? "#2c2c2c" : "#1c1c1c"); }
    }
}

TEST_F(ApparenceTest, SessionModeWinsOverTheStoredOne) {
    QSettings().setValue("apparence/mode", "nuit");
    // This value selects the grey variant for the session although "nuit" is stored, and the
    // stored mode is left as it was.
    detail::gModeSession = 2;
    poserTheme(1);
    EXPECT_EQ(detail::gNuit, 1);
    EXPECT_EQ(QSettings().value("apparence/mode").toString(), "nuit");
}

TEST_F(ApparenceTest, PaletteFollowsTheTokens) {
    QSettings().setValue("apparence/mode", "jour");
    poserTheme(2);
    const QPalette p = paletteDuTheme();
    const Jetons& j = detail::gJetons;
    EXPECT_EQ(p.color(QPalette::Active, QPalette::HighlightedText), j.deep);
    // The highlight keeps the accent in an inactive window, so a selection stays visible when
    // focus moves elsewhere.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), j.acc);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), j.deep);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Base), j.input);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::PlaceholderText), j.txtdim);
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), j.txtdis);
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), j.txtdis);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), j.txt);
}
