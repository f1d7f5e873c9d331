#include "presets/libelles_presets.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace vantorel {
namespace {

// Marks every text translated in the presets' context, so a test sees which
// texts went through the translator and under which context.
class TraducteurMarqueur : public QTranslator {
public:
    QString translate(const char* contexte, const char* source, const char*, int) const override {
        if (QByteArray(contexte) != "LibellesPresets") return {};
        return QStringLiteral("EN[") + QString::fromUtf8(source) + QStringLiteral("]");
    }
    bool isEmpty() const override { return false; }
};

class LibellesPresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char nom[] = "libelles";
            static char* argv[] = {nom, nullptr};
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        ASSERT_TRUE(QCoreApplication::installTranslator(&traducteur_));
    }
    void TearDown() override { QCoreApplication::removeTranslator(&traducteur_); }

    TraducteurMarqueur traducteur_;
    std::unique_ptr<QCoreApplication> app_;
};

TEST_F(LibellesPresetsTest, DisplayNameAndFilingGroupFollowTheFirstMatchingRule) {
    struct Cas {
        const char* groupe;
        const char* nom;
        const char* libelle;  // as shown with the marking translator
        const char* rangement;
    };
    const Cas cas[] = {
        {"Looks", "Ardelune Edit", "EN[Rendu signature]", "Couleur"},
        {"Noir et blanc", "Flash noir et blanc", "EN[Charbon profond]", "Noir et blanc"},
        {"003. Stockpresets - K003", "01 - KDK - Portra", "EN[Négatif pastel 1]", "Couleur"},
        {"Stockpresets - KDK Sample", "01 - KDK - Portra", "EN[Négatif pastel 2]", "Couleur"},
        {"Fuji Emulations for Sony", "Acros", "EN[Argent fin]", "Noir et blanc"},
        // A built-in look is translated; the same name outside "Looks" is not.
        {"Looks", "Jour", "EN[Jour]", "Couleur"},
        {"Jour", "Jour", "Jour", "Couleur"},
        // Outside the tables: "Couleur" whatever the group, empty stays empty.
        {"Portraits", "Mon réglage", "Mon réglage", "Couleur"},
        {"", "Sans groupe", "Sans groupe", ""},
        // Exact matching: a trailing space or another accent misses.
        {"Jour", "Base Leica Q ", "Base Leica Q ", "Couleur"},
        {"Nuit", "Crepuscule", "Crepuscule", "Couleur"},
        {"Looks", "Ardelune edit", "Ardelune edit", "Couleur"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.groupe) + " / " + c.nom);
        EXPECT_EQ(libellePresetTraduit(c.groupe, c.nom), QString::fromUtf8(c.libelle));
        EXPECT_EQ(groupeRangementPreset(c.groupe, c.nom), c.rangement);
    }
}

TEST_F(LibellesPresetsTest, GroupLabelsTranslateOnlyTheKnownGroups) {
    EXPECT_EQ(libelleGroupePresetTraduit("Couleur"), "EN[Couleur]");
    EXPECT_EQ(libelleGroupePresetTraduit("Noir et blanc"), "EN[Noir et blanc]");
    EXPECT_EQ(libelleGroupePresetTraduit("Paramètres prédéfinis de l'utilisateur"),
              QString::fromUtf8("EN[Paramètres prédéfinis de l'utilisateur]"));
    EXPECT_EQ(libelleGroupePresetTraduit("couleur"), "couleur");
    EXPECT_EQ(libelleGroupePresetTraduit("Cinéma"), QString::fromUtf8("Cinéma"));
}

TEST_F(LibellesPresetsTest, WithoutTranslationTheFrenchSourceIsShown) {
    QCoreApplication::removeTranslator(&traducteur_);
    EXPECT_EQ(libellePresetTraduit("Nuit", "Nuit teal"), QString::fromUtf8("Nuit sarcelle"));
    EXPECT_EQ(libelleGroupePresetTraduit("Couleur"), "Couleur");
}

TEST(LibellesPresetsTables, FirstRowWinsAndPairsAreFoundInTheirOwnTable) {
    // Every pair finds its own row (none shadowed by an earlier one), and
    // the two tables share no pair.
    std::set<std::pair<std::string, std::string>> vus;
    for (const auto& r : kRangementClassics) {
        EXPECT_EQ(trouverRangementClassic(r.groupe, r.nom), &r) << r.nom;
        EXPECT_EQ(trouverAbsorptionPackTiers(r.groupe, r.nom), nullptr) << r.nom;
        EXPECT_TRUE(vus.emplace(r.groupe, r.nom).second) << r.nom;
    }
    for (const auto& r : kAbsorptionPacksTiers) {
        EXPECT_EQ(trouverAbsorptionPackTiers(r.groupe, r.nom), &r) << r.nom;
        EXPECT_TRUE(vus.emplace(r.groupe, r.nom).second) << r.nom;
    }
    EXPECT_EQ(trouverRangementClassic("Jour", "Inconnu"), nullptr);
}

}  // namespace
}  // namespace vantorel
