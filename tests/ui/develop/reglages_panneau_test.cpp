// The edit panel's settings rows on a panel built by hand, with no view: a
// row made from the settings table in the section opened ahead, its edits
// and commits through the panel's links, the activity marks and the
// black-and-white states.

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

class PanneauReglagesSeul : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        pe.page = &page;
        pe.colonne = new QVBoxLayout(&page);
        pe.reglages.session = &session;
        pe.reglages.synchronisation = &synchronisation;
        pe.reglages.modifier = [this] { ++modifications; };
        pe.reglages.valider = [this](const QString& libelle) { validations << libelle; };
        section("edition-tons", "Tons", {"exposure", "contrast"});
        section("edition-presence", "Présence", {"saturation", "vibrance"});
    }
    // Section `id` opened ahead, its rows made in it from the table.
    void section(const char* id, const char* titre, std::initializer_list<const char*> lignes) {
        pe.titreEnCours = QString::fromUtf8(titre);
        pe.ouvrirSection(QLatin1String(id), pe.titreEnCours);
        QList<QWidget*> faites;
        for (const char* ligne : lignes) faites << pe.creerLigneEdition(ligne);
        pe.ajouterSection(QLatin1String(id), pe.titreEnCours, faites);
    }
    CollapsibleSection* sectionTons() const {
        return qobject_cast<CollapsibleSection*>(pe.section(QStringLiteral("edition-tons")));
    }
    QWidget page;
    PanneauEdition pe;
    DevelopSession session;
    bool synchronisation = false;
    int modifications = 0;
    QStringList validations;
};

TEST_F(PanneauReglagesSeul, RowsAreMadeInTheirSectionAndCommitUnderItsTitle) {
    SliderRow* exposition = pe.ligne("exposure");
    ASSERT_NE(exposition, nullptr);
    ASSERT_NE(sectionTons(), nullptr);
    EXPECT_TRUE(sectionTons()->content()->isAncestorOf(exposition));
    EXPECT_EQ(pe.lignes.size(), 4);
    // An id with no panel row in the table: nothing is registered.
    EXPECT_THROW(pe.creerLigneEdition("pas.une.ligne"), std::invalid_argument);
    EXPECT_EQ(pe.lignes.size(), 4);

    // No photo open: a moved row renders nothing.
    exposition->setValue(0.5);
    EXPECT_EQ(modifications, 0);
    Q_EMIT exposition->editingFinished();
    Q_EMIT pe.ligne("saturation")->editingFinished();
    EXPECT_EQ(validations, QStringList({QStringLiteral("Tons"), QStringLiteral("Présence")}));
}

// The tools' part of a section's sync is covered with the view; here the
// marks, and a section not registered, which moves nothing.
TEST_F(PanneauReglagesSeul, TheTonesMarkFollowsTheSessionAndAnUnknownSectionMovesNothing) {
    engine::DevelopParams& p = session.params();
    struct Cas {
        const char* nom;
        double engine::DevelopParams::*champ;
        double valeur;
        bool marquee;
    };
    const Cas cas[] = {{"exposure", &engine::DevelopParams::exposure, 1.25, true},
                       {"blacks", &engine::DevelopParams::blacks, -10, true},
                       {"saturation only", &engine::DevelopParams::saturation, 30, false},
                       {"at rest", &engine::DevelopParams::exposure, 0, false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        p = engine::DevelopParams{};
        p.*c.champ = c.valeur;
        pe.majActiviteSections();
        EXPECT_EQ(sectionTons()->hasActivity(), c.marquee);
    }
    p.saturation = 30;
    EXPECT_NO_THROW(pe.montrerLignesSection(QStringLiteral("edition-inconnue")));
    EXPECT_DOUBLE_EQ(pe.ligne("saturation")->value(), 0);
    EXPECT_FALSE(synchronisation);
}

TEST_F(PanneauReglagesSeul, BlackAndWhiteTurnsTheColourRowsAndAutoOff) {
    QCheckBox noirEtBlanc(&page);
    QPushButton autoBlancs(&page);
    pe.noirEtBlanc = &noirEtBlanc;
    pe.balance.autoBlancs = &autoBlancs;
    for (const bool nb : {true, false}) {
        SCOPED_TRACE(nb);
        noirEtBlanc.setChecked(nb);
        pe.majEtatNoirEtBlanc();
        EXPECT_EQ(pe.ligne("saturation")->isEnabled(), !nb);
        EXPECT_EQ(pe.ligne("vibrance")->isEnabled(), !nb);
        EXPECT_EQ(autoBlancs.isEnabled(), !nb);
        EXPECT_EQ(autoBlancs.toolTip().startsWith(QStringLiteral("Sans effet")), nb);
    }
    // A busy Auto button is left as it is.
    pe.occupes.boutonsOccupes.append(&autoBlancs);
    noirEtBlanc.setChecked(true);
    pe.majEtatNoirEtBlanc();
    EXPECT_TRUE(autoBlancs.isEnabled());
    EXPECT_FALSE(pe.ligne("saturation")->isEnabled());
}

}  // namespace
}  // namespace vantorel
