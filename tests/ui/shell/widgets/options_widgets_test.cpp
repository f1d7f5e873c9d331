// The shared widgets' switches as each value of the environment gives them,
// read again at each call.

#include "ui/shell/widgets/options_widgets.h"

#include <gtest/gtest.h>

#include "tests/support/variable_environnement.h"

#include <QtGlobal>

#include <optional>

using Variable = arl_essai::VariableEnvironnement;

namespace ow = vantorel::options_widgets;

// The four variables get the same value in each row, so a row shows how differently the switches
// read it: "01" turns affichageNonGere on but leaves verreHorsEcran off.
TEST(OptionsWidgets, EachSwitchFollowsItsVariableFromOneCallToTheNext) {
    struct Cas {
        const char* valeur;
        bool nonGere;  // an integer equal to 1, in any base
        bool verre;    // exactly "1"
    };
    const Cas cas[] = {{nullptr, false, false}, {"", false, false},       {"1", true, true},
                       {"01", true, false},     {"0x1", true, false},     {"2", false, false},
                       {"true", false, false},  {"compact", false, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur != nullptr ? c.valeur : "unset");
        // Set again on each pass, so a switch that kept its first reading would fail on a later
        // row.
        Variable panneau("ARL_PREUVE_PANNEAU_AUTO", c.valeur);
        Variable nonGere("ARL_AFFICHAGE_NON_GERE", c.valeur);
        Variable densite("ARL_DENSITY", c.valeur);
        Variable verre("ARL_VERRE", c.valeur);
        const QString donne = QString::fromLocal8Bit(c.valeur != nullptr ? c.valeur : "");
        EXPECT_EQ(ow::preuvePanneauAuto(), donne);
        EXPECT_EQ(ow::affichageNonGere(), c.nonGere);
        // Unset and empty differ here, as no value and an empty string; preuvePanneauAuto gives an
        // empty string for both.
        EXPECT_EQ(ow::densite(), c.valeur != nullptr ? std::optional<QString>(donne) : std::nullopt);
        EXPECT_EQ(ow::verreHorsEcran(), c.verre);
    }
}
