/*
 * Tests how the stored appearance mode is defaulted, migrated and turned into a theme. A name
 * under apparence/mode becomes a mode from 0 to 4, and themeDuMode turns that into the theme
 * number given to poserTheme. Reading the mode is not passive: lireModeApparence also converts and
 * removes older keys, so each test fills the settings before its first read. migrerJourParDefaut
 * is a separate step that must take effect only once.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/modes_apparence.h"

#include <QSettings>

using namespace vantorel::theme;
using arl_test::ApparenceTest;

TEST_F(ApparenceTest, FirstStartStoresGlassAndStartsStudioDark) {
    migrerJourParDefaut();
    QSettings r;
    EXPECT_EQ(r.value("apparence/mode").toString(), "verre");
    EXPECT_TRUE(r.value("apparence/jourParDefaut").toBool());
    EXPECT_EQ(lireModeApparence(), 4);
    poserTheme(themeDuMode(lireModeApparence()));
    // Glass (mode 4) shares theme 1 with night, so the flag gVerre is needed to tell them apart.
    EXPECT_EQ(detail::gTheme, 1);
    EXPECT_TRUE(detail::gVerre);
}

TEST_F(ApparenceTest, OneTimeDayDefaultRewritesNightOnce) {
    QSettings().setValue("apparence/mode", "nuit");
    migrerJourParDefaut();
    EXPECT_EQ(QSettings().value("apparence/mode").toString(), "jour");
    EXPECT_EQ(themeDuMode(lireModeApparence()), 2);
    // The user picks night afterwards: it stays.
    QSettings().setValue("apparence/mode", "nuit");
    // The first call left its mark in the settings, so this one must not touch a night chosen
    // since.
    migrerJourParDefaut();
    EXPECT_EQ(QSettings().value("apparence/mode").toString(), "nuit");
    EXPECT_EQ(lireModeApparence(), 1);
}

// The rewrite targets "nuit" itself, not dark modes in general: grey also leads to a stored mode
// but is left alone.
TEST_F(ApparenceTest, OtherStoredModesSurviveTheDayDefault) {
    QSettings().setValue("apparence/mode", "gris");
    migrerJourParDefaut();
    EXPECT_EQ(QSettings().value("apparence/mode").toString(), "gris");
}

TEST_F(ApparenceTest, OlderKeysMigrateOnceAndDisappear) {
    struct Case {
        const char* nom;
        std::vector<std::pair<const char*, QVariant>> cles;
        bool systemeSombre;
        const char* attendu;
    };
    // The system's state counts only with the automatic theme: "auto dark grey" takes the night
    // variant because the system is dark. "peut-etre" is no valid boolean and counts as off,
    // although QVariant::toBool would call it true; the automatic path with a light system would
    // have given "jour" instead of "gris".
    const Case cases[] = {
        {"auto light system", {{"apparence/theme", "studio"}, {"apparence/themeAutomatique", true}}, false, "jour"},
        {"auto dark grey",
         {{"apparence/theme", "studio"}, {"apparence/themeAutomatique", true}, {"apparence/nuit", "gris"}},
         true,
         "gris"},
        {"classic", {{"apparence/theme", "classique"}, {"apparence/fondVerre", true}}, true, "classique"},
        {"glass background", {{"apparence/theme", "studio"}, {"apparence/fondVerre", true}}, false, "nuit"},
        {"light theme", {{"apparence/theme", "studio-clair"}}, true, "jour"},
        {"no mode reads as day", {{"apparence/nuit", "noir"}}, true, "jour"},
        {"black night", {{"apparence/mode", "nuit"}, {"apparence/nuit", "noir"}}, true, "nuit"},
        {"unreadable boolean",
         {{"apparence/theme", "studio"}, {"apparence/themeAutomatique", "peut-etre"}, {"apparence/nuit", "gris"}},
         false,
         "gris"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QSettings().clear();
        detail::gSystemeSombre = c.systemeSombre;
        {
            QSettings r;
            for (const auto& [cle, valeur] : c.cles) r.setValue(cle, valeur);
        }
        // This read performs the migration, so it has to come before the checks on what was
        // written and removed.
        EXPECT_EQ(nomDuMode(lireModeApparence()), c.attendu);
        QSettings r;
        EXPECT_EQ(r.value("apparence/mode").toString(), c.attendu);
        for (const char* cle : {"apparence/theme", "apparence/themeAutomatique", "apparence/nuit", "apparence/fondVerre"})
            EXPECT_FALSE(r.contains(cle)) << cle;
    }
}

// Migrating "classique" would replace the glass mode; the current key wins, and the older one is
// still removed.
TEST_F(ApparenceTest, GlassModeDropsOlderKeysWithoutMigrating) {
    QSettings().setValue("apparence/mode", "verre");
    QSettings().setValue("apparence/theme", "classique");
    EXPECT_EQ(lireModeApparence(), 4);
    EXPECT_FALSE(QSettings().contains("apparence/theme"));
}

// The two functions read different sets of names. "jour" is mode 0 but no theme name, so it falls
// to theme 1, while "studio-clair" is theme 2 but no mode name, so it falls to mode 1. Case
// counts: "Jour" is unknown.
TEST_F(ApparenceTest, ModeAndThemeNames) {
    struct Case {
        const char* nom;
        int mode;
        int theme;
    } const cases[] = {
        {"jour", 0, 1},    {"nuit", 1, 1},         {"gris", 2, 1},      {"classique", 3, 0},
        {"verre", 4, 1},   {"studio-clair", 1, 2}, {"studio", 1, 1},    {"Jour", 1, 1},
        {"", 1, 1},        {"studio-hanken", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(modeDepuisNom(c.nom), c.mode);
        EXPECT_EQ(themeDepuisNom(c.nom), c.theme);
    }
    EXPECT_EQ(nomDuMode(7), "nuit");
    EXPECT_EQ(nomDuMode(-1), "nuit");
    QSettings().setValue("apparence/mode", "sépia");
    // An unknown name reads as night, unlike a missing one, which the migration above turns into
    // day.
    EXPECT_EQ(lireModeApparence(), 1);
}
