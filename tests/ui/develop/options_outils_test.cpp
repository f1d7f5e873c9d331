// The develop tools' switches: each variable lands in its field, and the
// process's record follows the environment at each call.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <string>

#include "ui/develop/options_developpement.h"

namespace vantorel {
namespace {

using Variables = std::map<std::string, std::string>;

// Runs the reader on a map in place of the environment. A missing name gives null, as getenv does,
// which keeps unset apart from set but empty. The returned pointers belong to the map's strings
// and stay valid because the map outlives the call.
OptionsOutilsDeveloppement lire(const Variables& v) {
    return lireOptionsOutilsDeveloppement([&](const char* nom) -> const char* {
        const auto it = v.find(nom);
        return it == v.end() ? nullptr : it->second.c_str();
    });
}

TEST(OptionsOutilsDeveloppement, EachVariableLandsInItsField) {
    const OptionsOutilsDeveloppement rien = lire({});
    EXPECT_TRUE(rien.magasinProfondeur.isEmpty());
    EXPECT_TRUE(rien.inactiviteIA.isEmpty());
    EXPECT_FALSE(rien.journalIA);
    EXPECT_FALSE(rien.prechargement);

    // Pairs a variable's name with a pointer to the member it should fill, so one loop can check
    // every text field.
    struct Cas {
        const char* nom;
        QByteArray OptionsOutilsDeveloppement::* champ;
    };
    const Cas textes[] = {
        {"ARL_PROFONDEUR_MAGASIN", &OptionsOutilsDeveloppement::magasinProfondeur},
        {"ARL_DETOURAGE_MAGASIN", &OptionsOutilsDeveloppement::magasinDetourage},
        {"ARL_PAYSAGE_MAGASIN", &OptionsOutilsDeveloppement::magasinPaysage},
        {"ARL_IA_INACTIVITE_S", &OptionsOutilsDeveloppement::inactiviteIA},
        {"ARL_PSD_OUT", &OptionsOutilsDeveloppement::sortiePsd},
        {"ARL_DEFLOU_APERCU_COTE", &OptionsOutilsDeveloppement::coteApercuDeflou},
        {"ARL_DEVELOP_ATTENTE_DEMO", &OptionsOutilsDeveloppement::attenteDemo},
    };
    // One variable is set at a time and all seven fields are looked at, so a name wired to the
    // wrong field fails twice: its own stays empty and another is filled.
    for (const Cas& c : textes) {
        const OptionsOutilsDeveloppement o = lire({{c.nom, "/tmp/valeur"}});
        EXPECT_EQ(o.*c.champ, QByteArray("/tmp/valeur")) << c.nom;
        // No other text field takes it.
        for (const Cas& autre : textes)
            if (autre.champ != c.champ) EXPECT_TRUE((o.*autre.champ).isEmpty()) << c.nom << " in " << autre.nom;
    }

    // The journal is on when set, whatever its text; the preload only at "1".
    EXPECT_TRUE(lire({{"ARL_IA_JOURNAL", ""}}).journalIA);
    EXPECT_TRUE(lire({{"ARL_IA_JOURNAL", "0"}}).journalIA);
    EXPECT_TRUE(lire({{"ARL_PRECHARGEMENT", "1"}}).prechargement);
    EXPECT_FALSE(lire({{"ARL_PRECHARGEMENT", "0"}}).prechargement);
    EXPECT_FALSE(lire({{"ARL_PRECHARGEMENT", "oui"}}).prechargement);
    EXPECT_FALSE(lire({{"ARL_PRECHARGEMENT", ""}}).prechargement);
}

TEST(OptionsOutilsDeveloppement, TheRecordFollowsTheEnvironmentAtEachCall) {
    // Clears whatever the shell running the tests may have set.
    qunsetenv("ARL_IA_INACTIVITE_S");
    EXPECT_TRUE(optionsOutilsDeveloppement().inactiviteIA.isEmpty());
    qputenv("ARL_IA_INACTIVITE_S", "7");
    EXPECT_EQ(optionsOutilsDeveloppement().inactiviteIA, QByteArray("7"));
    // The second value is what rules out a record kept from the first call: a cached one would
    // still say 7.
    qputenv("ARL_IA_INACTIVITE_S", "9");
    EXPECT_EQ(optionsOutilsDeveloppement().inactiviteIA, QByteArray("9"));
    // Leaves the variable unset for the tests that follow in the same process.
    qunsetenv("ARL_IA_INACTIVITE_S");
    EXPECT_TRUE(optionsOutilsDeveloppement().inactiviteIA.isEmpty());
}

}  // namespace
}  // namespace vantorel
