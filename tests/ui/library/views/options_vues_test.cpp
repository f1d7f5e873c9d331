// The library views' switches as each value of the environment gives them,
// read again at each call.

#include "ui/library/views/options_vues.h"

#include <gtest/gtest.h>

#include "tests/support/variable_environnement.h"

#include <QFile>
#include <QtGlobal>

using Variable = arl_essai::VariableEnvironnement;

namespace ov = vantorel::options_vues;

TEST(OptionsVues, EachSwitchFollowsItsVariableFromOneCallToTheNext) {
    struct Cas {
        const char* valeur;
        bool un;  // exactly "1"
    };
    // Null stands for an unset variable. "01" and "1 " would pass if the value were parsed as a
    // number or trimmed; the path holds UTF-8 bytes outside ASCII.
    const Cas cas[] = {{nullptr, false}, {"", false},     {"1", true},
                       {"01", false},    {"1 ", false},   {"/tmp/catalogue \xc3\xa9t\xc3\xa9.vtcat", false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur != nullptr ? c.valeur : "unset");
        Variable accueil("ARL_ACCUEIL", c.valeur);
        Variable catalogue("ARL_METADATA_CATALOG", c.valeur);
        Variable demo("ARL_METADATA_DEMO", c.valeur);
        EXPECT_EQ(ov::accueilHorsEcran(), c.un);
        EXPECT_EQ(ov::demoMetadonnees(), c.un);
        // The catalogue is a path, not a switch: "1" comes back as the path "1", and an unset
        // variable gives the same empty string as an empty one.
        EXPECT_EQ(ov::catalogueMetadonnees(), QFile::decodeName(c.valeur != nullptr ? c.valeur : ""));
    }
}
