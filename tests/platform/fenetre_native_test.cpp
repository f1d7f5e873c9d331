/*
 * Checks window helpers where no native title bar exists: a diagnostic switched on by a variable,
 * neutral answers for null and offscreen windows, and the decision to reduce animations. Where a
 * variable matters, a guard sets it for one scope and the function is called inside it. The
 * self-test cases also extend the application's arguments, while the death test needs a process
 * without an application.
 */
#include "platform/fenetre_native.h"

#include "tests/platform/application_plateforme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace vantorel;

namespace {

// A null value unsets the variable, which differs from setting it empty. The destructor unsets it
// without restoring an earlier value, so guards on the same variable must not be nested.
struct EnvFenetre {
    QByteArray nom;
    EnvFenetre(const char* n, const char* valeur) : nom(n) {
        if (valeur) qputenv(n, valeur);
        else qunsetenv(n);
    }
    ~EnvFenetre() { qunsetenv(nom.constData()); }
};

} // namespace

TEST(FenetreNative, DiagnosticsOnlyForExactlyOne) {
    struct Case {
        const char* valeur;
        bool actif;
    } const cases[] = {{nullptr, false}, {"", false}, {"1", true}, {"true", false}, {"01", false}, {"1 ", false}};
    for (const Case& c : cases) {
        EnvFenetre env("ARL_DIAG_FENETRE", c.valeur);
        EXPECT_EQ(reglages::diagnosticFenetreActif(), c.actif) << (c.valeur ? c.valeur : "unset");
    }
}

TEST(FenetreNative, DiagnosticLineWithoutNativeWindow) {
    {
        EnvFenetre env("ARL_DIAG_FENETRE", "1");
        testing::internal::CaptureStderr();
        reglages::journalFenetre(nullptr, "integration", nullptr);
        reglages::journalFenetre(nullptr, "Qt, changement d'etat", "etat=4");
        // A null detail adds nothing to the line; a given one follows after a space.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[ARL_DIAG_FENETRE] integration, pas de fenetre native\n"
                  "[ARL_DIAG_FENETRE] Qt, changement d'etat, pas de fenetre native etat=4\n");
    }
    EnvFenetre env("ARL_DIAG_FENETRE", "true");
    testing::internal::CaptureStderr();
    reglages::journalFenetre(nullptr, "integration", "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FenetreNative, WindowsGetNeutralAnswersOffMac) {
    arl_plateforme::application();
    QWindow fenetre;
    fenetre.resize(200, 100);
    fenetre.show();
    for (QWindow* w : {static_cast<QWindow*>(nullptr), &fenetre}) {
        reglages::integrerBarreTitre(w);
        EXPECT_EQ(reglages::centreFeuxDepuisHaut(w), -1.0);
        EXPECT_EQ(reglages::bordDroitFeux(w), -1.0);
        EXPECT_FALSE(verre::poserMatiereFenetre(w, true));
        EXPECT_FALSE(verre::matiereFenetrePosee(w));
        EXPECT_FALSE(verre::poserMatiereFenetre(w, false));
    }
    EXPECT_FALSE(verre::systemeReduitLaTransparence());
    EXPECT_TRUE(fenetre.isVisible());
}

TEST(FenetreNativeDeathTest, ReducedAnimationsWithoutApplicationFollowTheSystem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, no application object
    EnvFenetre env("ARL_REDUIRE_ANIMATIONS", "1");
    // The child exits with 1 if animations are reduced. Expecting 0 although the variable is "1"
    // shows that, without an application, the variable does not decide.
    EXPECT_EXIT(std::exit(reglages::reduireLesAnimations() ? 1 : 0), testing::ExitedWithCode(0), "");
}

TEST(FenetreNative, ReducedAnimationsUnderSelfTestFollowTheVariable) {
    struct Case {
        const char* valeur;
        bool reduire;
    } const cases[] = {{nullptr, true}, {"1", true}, {"00", true}, {"", true}, {"0", false}};
    {
        // The inner scope matters: the destructor brings the argument count back to 1, so this
        // separate --selftest is gone before the next set is added.
        arl_plateforme::Arguments args({"--selftest", "photo.CR2"});
        for (const Case& c : cases) {
            EnvFenetre env("ARL_REDUIRE_ANIMATIONS", c.valeur);
            // Only the exact text "0" keeps the animations; unset, empty and "00" all reduce them.
            EXPECT_EQ(reglages::reduireLesAnimations(), c.reduire) << (c.valeur ? c.valeur : "unset");
        }
    }
    // Joined to its file by an equals sign, the option does not count as the self-test switch, and
    // even "1" then reduces nothing.
    arl_plateforme::Arguments args({"--selftest=photo.CR2"});
    for (const Case& c : cases) {
        EnvFenetre env("ARL_REDUIRE_ANIMATIONS", c.valeur);
        EXPECT_FALSE(reglages::reduireLesAnimations()) << (c.valeur ? c.valeur : "unset");
    }
}
