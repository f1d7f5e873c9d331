/*
 * Checks how start-up styling fills process-wide state: the theme number, the token table, the
 * glass flags, and the application's palette, font and style sheet. The styling tests store a mode
 * or set an environment variable first, then call appliquerStyleApplication, because those inputs
 * are read during the call. Its results stay in globals and in the application object, so a later
 * call has to replace what an earlier one left. The last test uses no fixture and looks only at
 * command-line arguments.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/infobulles.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/style_demarrage.h"

#include <QFontInfo>
#include <QSettings>

using namespace vantorel::theme;
using arl_test::ApparenceTest;

namespace {

// Sets a variable for the length of a scope, or removes it when valeur is null. The destructor
// removes it and does not bring back an earlier value. The name is copied, so it stays valid until
// then.
struct EnvDeTest {
    QByteArray nom;
    EnvDeTest(const char* n, const char* valeur) : nom(n) {
        if (valeur) qputenv(n, valeur);
        else qunsetenv(n);
    }
    ~EnvDeTest() { qunsetenv(nom.constData()); }
};

} // namespace

TEST_F(ApparenceTest, StartUpStyleDressesTheWholeApplication) {
    QApplication& app = arl_test::application();
    QSettings().setValue("apparence/mode", "classique");
    QSettings().setValue("interface/densite", "compact");
    appliquerStyleApplication(&app, 0, false);
    EXPECT_EQ(app.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    EXPECT_EQ(detail::gTheme, 0);
    EXPECT_EQ(app.palette().color(QPalette::Window), detail::gJetons.deep);
    EXPECT_EQ(app.font().family(), "Hanken Grotesk");
    EXPECT_EQ(app.font().pixelSize(), 13);
    EXPECT_EQ(app.styleSheet(), feuilleStyleApplication(0));
    EXPECT_EQ(apparenceNative(), SchemaCouleurs::Sombre);
    // Offscreen without ARL_VERRE: glass opaque even when the system allows it.
    EXPECT_FALSE(vantorel::verre::detail::gSysteme);
    EXPECT_TRUE(vantorel::verre::detail::gOpaque);
}

// The environment wins over the setting: "compact" (0) stored with "confortable" (2) in
// ARL_DENSITY gives 2. With neither present the result is 1, and "Compact" also gives 1 because
// the match is case-sensitive.
TEST_F(ApparenceTest, DensityComesFromTheSettingOrTheEnvironment) {
    struct Case {
        const char* stocke;  // nullptr: absent
        const char* env;     // nullptr: unset
        int densite;
    } const cases[] = {
        {nullptr, nullptr, 1},         {"compact", nullptr, 0},      {"confortable", nullptr, 2},
        {"Compact", nullptr, 1},       {"compact", "confortable", 2}, {"confortable", "", 1},
        {"normale", "compact", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stocke ? c.stocke : "-") + " / " + (c.env ? c.env : "-"));
        QSettings().clear();
        if (c.stocke) QSettings().setValue("interface/densite", c.stocke);
        // Lives until the end of the iteration, so the next case does not inherit the variable.
        EnvDeTest env("ARL_DENSITY", c.env);
        EXPECT_EQ(detail::densiteDemarrage(), c.densite);
    }
}

TEST_F(ApparenceTest, GlassStaysTranslucentOffscreenOnlyWithArlVerre) {
    QApplication& app = arl_test::application();
    QSettings().setValue("apparence/mode", "verre");
    {
        EnvDeTest env("ARL_VERRE", "1");
        appliquerStyleApplication(&app, 1, false);
        EXPECT_FALSE(vantorel::verre::detail::gOpaque);
        EXPECT_TRUE(app.styleSheet().contains("#17ffffff"));
    }
    {
        EnvDeTest env("ARL_VERRE", "true");
        // "true" does not count as "1", and the sheet must be rebuilt without the translucent
        // white of the previous call.
        appliquerStyleApplication(&app, 1, false);
        EXPECT_TRUE(vantorel::verre::detail::gOpaque);
        EXPECT_FALSE(app.styleSheet().contains("#17ffffff"));
    }
    // One filter and one guard whatever the number of calls.
    EXPECT_EQ(app.findChildren<vantorel::infobulles::Garde*>().size(), 1);
}

TEST_F(ApparenceTest, StudioHankenKeepsNeutralAccentsAndTheClassicFace) {
    QApplication& app = arl_test::application();
    QSettings().setValue("apparence/mode", "gris");
    // Pure red cannot be mistaken for the neutral #f4f4f4, so the accent tells whether the system
    // colour was applied.
    detail::gAccentSysteme = QColor(255, 0, 0);
    appliquerStyleApplication(&app, 1, true);
    const Jetons& j = detail::gJetons;
    EXPECT_EQ(j.panel.name(), "#2c2c2c");
    EXPECT_EQ(j.acc.name(), "#f4f4f4");
    EXPECT_EQ(j.fontbase, 13);
    EXPECT_EQ(j.fontcmd, 14);
    EXPECT_EQ(j.comp, 0);
    EXPECT_EQ(j.rayonpetit, 4);
    EXPECT_EQ(app.font().family(), "Hanken Grotesk");
    EXPECT_EQ(app.font().pixelSize(), 13);
    // The plain studio theme: system font at 12 px and the system accent.
    appliquerStyleApplication(&app, 1, false);
    EXPECT_EQ(detail::gJetons.acc, QColor(255, 0, 0));
    EXPECT_NE(app.font().family(), "Hanken Grotesk");
    EXPECT_EQ(app.font().pixelSize(), 12);
    appliquerStyleApplication(&app, 0, false);
}

TEST_F(ApparenceTest, NativeSchemeIsHandedOverOnlyWhenItChanges) {
    detail::gTheme = 2;
    // The result is ignored because it depends on the scheme an earlier call left. After this line
    // the scheme is known to be light.
    poserApparenceNative();
    EXPECT_EQ(apparenceNative(), SchemaCouleurs::Clair);
    EXPECT_FALSE(poserApparenceNative());
    detail::gTheme = 1;
    EXPECT_TRUE(poserApparenceNative());
    EXPECT_EQ(apparenceNative(), SchemaCouleurs::Sombre);
    // Themes 1 and 0 are both dark, so the theme changes while the native scheme does not, and the
    // call returns false.
    detail::gTheme = 0;
    EXPECT_FALSE(poserApparenceNative());
}

// An option counts only as a whole argument in its exact case: "--snapshot" does,
// "--snapshot=fenetre.png" and "--SELFTEST" do not.
TEST(Preuve, OnlyWholeProofArgumentsCount) {
    struct Case {
        std::vector<const char*> args;
        bool preuve;
    } const cases[] = {
        {{}, false},
        {{"--snapshot", "fenetre.png"}, true},
        {{"--snapshot-widget", "accueil"}, true},
        {{"--selftest", "photo.CR2"}, true},
        {{"--snapshot=fenetre.png"}, false},
        {{"--SELFTEST"}, false},
        {{"--render", "a.CR2"}, false},
        {{"--bench"}, false},
        {{"export", "--out", "x"}, false},
    };
    for (const Case& c : cases) {
        arl_test::Arguments args(c.args);
        EXPECT_EQ(vantorel::modePreuveActif(), c.preuve) << (c.args.empty() ? "" : c.args[0]);
    }
}
