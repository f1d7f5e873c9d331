// The colour tool on a session without the view, over an edit panel of the
// test's own: the targeted list and the selected correction's rows follow
// the session, the rows are read back into it, the selected correction is
// deleted as one step; with no panel or no photo nothing changes; the
// harmonisation lines show the model match.

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/tools/panneau_seul_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

// uniHue is half of teinte, so a test can tell which of the two values a row shows: 12 gives
// hueShift 12 and uniHue 6, 20 gives hueShift 20 and uniHue 10. Fields not set here keep the
// defaults of TargetedColor.
engine::TargetedColor correction(const std::string& nom, double teinte, bool chair) {
    engine::TargetedColor t;
    t.name = nom;
    t.hueShift = teinte;
    t.uniHue = teinte / 2;
    t.skin = chair;
    return t;
}

// Fixture that plays the part of the section around the tool: the panel comes from the base class,
// and the links only count calls or record labels and ids. A test can therefore check how often
// the tool commits or renders without a real view.
class OutilCouleurTest : public arl_dev::PanneauSeulTest {
protected:
    void SetUp() override {
        PanneauSeulTest::SetUp();
        // The tests address these two by position: index 0 is a named colour correction, index 1
        // an unnamed skin one. Changing the order or the values breaks the expected texts and
        // numbers below.
        session.params().targetedColors = {correction("Ciel", 12, false), correction("", 20, true)};
        colonneStandard();
        couleur.poserLiens(liens());
    }
    // The links capture the fixture, so they stay tied to its counters. synchronisation is passed
    // as the address of synchro: the tool and the test share one flag, which a test can raise to
    // imitate a panel being filled.
    OutilCouleur::Liens liens() {
        return {.panneau = [this] { return &pe; },
                .synchronisation = &synchro,
                .creerLigne =
                    [this](const char* id) { return creerLigne(id); },
                .sectionDifferee = [this](const QString& id, std::function<QList<QWidget*>()> construire,
                                          std::function<void()>) { sections[id] = construire(); },
                .terminerLignes = [this](const QString& id) { terminees << id; },
                .modifier = [this] { ++modifs; },
                .valider = [this](const QString& libelle) { validees << libelle; },
                .rendre = [this] { ++rendus; }};
    }
    // The targeted colour rows, made as the section would make them.
    void lignesCiblees() {
        // The sectionDifferee link calls the builder at once instead of waiting for the section to
        // open, so the widgets exist as soon as this returns. A failed ASSERT leaves only this
        // helper, not the test that called it.
        couleur.construireSections();
        ASSERT_EQ(sections.count(QStringLiteral("edition-couleur-ciblee")), 1u);
        ASSERT_NE(pe.ciblee.listeCiblees, nullptr);
    }

    OutilCouleur couleur{ContexteOutil{session}};
    bool synchro = false;
    int modifs = 0;
    int rendus = 0;
    QStringList validees;
    QStringList terminees;
    std::map<QString, QList<QWidget*>> sections;
};

TEST_F(OutilCouleurTest, TheListAndTheSelectedRowsFollowTheSession) {
    lignesCiblees();
    couleur.rechargerListeCiblee();
    couleur.synchroniserCiblee();
    ASSERT_EQ(pe.ciblee.listeCiblees->count(), 2);
    EXPECT_EQ(pe.ciblee.listeCiblees->item(0)->text(), QStringLiteral("Ciel"));
    // With an empty name the label falls back to the position counted from one, so index 1 reads
    // Correction 2, and the skin flag adds the suffix.
    EXPECT_EQ(pe.ciblee.listeCiblees->item(1)->text(), QStringLiteral("Correction 2  ·  tons chair"));
    EXPECT_EQ(couleur.cibleeSelectionnee(), -1);
    EXPECT_FALSE(pe.ligne("targetedColor.hueShift")->isEnabled()) << "nothing selected";
    EXPECT_EQ(pe.ciblee.aideCiblee->text(), QStringLiteral("2 corrections ciblées."));

    // Each selection shows its correction: shifts for a colour, evening out
    // for skin; the sync flag is back down after it.
    struct Cas {
        // Doubles as the expected state of the skin box, since only row 1 is a skin correction.
        int ligne;
        double teinte;
        const char* visible;
        const char* cachee;
    };
    // Row 0 shows the hueShift of 12 as given; row 1 shows uniHue, 20 / 2 = 10, and not its
    // hueShift of 20.
    for (const Cas& cas : {Cas{0, 12, "targetedColor.hueShift", "targetedColor.uniHue"},
                           Cas{1, 10, "targetedColor.uniHue", "targetedColor.hueShift"}}) {
        SCOPED_TRACE(cas.ligne);
        // The list emits its selection signal during this call, so the rows have already been
        // refilled when the checks below run.
        pe.ciblee.listeCiblees->setCurrentRow(cas.ligne);
        EXPECT_EQ(couleur.cibleeSelectionnee(), cas.ligne);
        EXPECT_DOUBLE_EQ(pe.ligne(cas.visible)->value(), cas.teinte);
        EXPECT_TRUE(pe.ligne(cas.visible)->isEnabled());
        EXPECT_FALSE(pe.ligne(cas.visible)->isHidden());
        EXPECT_TRUE(pe.ligne(cas.cachee)->isHidden());
        EXPECT_EQ(pe.ciblee.tonsChair->isChecked(), cas.ligne == 1);
        EXPECT_FALSE(synchro);
    }

    // A selection made while the panel is being filled is not the user's.
    synchro = true;
    // The loop above ended on row 1. The list does move to row 0 here, but with the flag raised
    // the tool keeps 1 as its selected correction.
    pe.ciblee.listeCiblees->setCurrentRow(0);
    EXPECT_EQ(couleur.cibleeSelectionnee(), 1);
}

TEST_F(OutilCouleurTest, TheRowsAndTheIsolationAreReadBackIntoTheSelectedCorrection) {
    lignesCiblees();
    couleur.rechargerListeCiblee();
    pe.ciblee.listeCiblees->setCurrentRow(0);
    // The modifier link only counts, so the row values are read back by the explicit
    // collecterCiblee call further down.
    pe.ligne("targetedColor.hueShift")->setValue(-30);
    pe.ligne("targetedColor.softness")->setValue(80);
    pe.ciblee.isolerPlage->setChecked(true);
    // The isolation holds the index of the isolated correction, here the selected row 0, and -1
    // when nothing is isolated. It is stored on the toggle itself, before collecterCiblee runs.
    EXPECT_EQ(session.params().targetedIsolation, 0);
    EXPECT_EQ(rendus, 1) << "the isolation is rendered";
    couleur.collecterCiblee();
    const engine::TargetedColor& t = session.params().targetedColors[0];
    EXPECT_DOUBLE_EQ(t.hueShift, -30);
    EXPECT_DOUBLE_EQ(t.softness, 80);
    EXPECT_FALSE(t.skin);
    // Comparing the whole struct catches a read-back that writes to more than the selected index.
    EXPECT_EQ(session.params().targetedColors[1], correction("", 20, true)) << "the other correction is left alone";

    pe.ciblee.isolerPlage->setChecked(false);
    EXPECT_EQ(session.params().targetedIsolation, -1);
    EXPECT_EQ(rendus, 2);
}

TEST_F(OutilCouleurTest, DeletingTheSelectedCorrectionIsOneStepAndKeepsASelection) {
    lignesCiblees();
    couleur.rechargerListeCiblee();
    // Deleting the last row is the telling case: index 1 no longer exists afterwards, so the
    // selection has to move to 0, the correction that remains.
    pe.ciblee.listeCiblees->setCurrentRow(1);
    pe.ciblee.supprimerCiblee->click();
    EXPECT_EQ(terminees, QStringList{QStringLiteral("edition-couleur-ciblee")});
    ASSERT_EQ(session.params().targetedColors.size(), 1u);
    EXPECT_EQ(session.params().targetedColors[0].name, "Ciel");
    EXPECT_EQ(couleur.cibleeSelectionnee(), 0);
    EXPECT_EQ(pe.ciblee.listeCiblees->count(), 1);
    EXPECT_EQ(pe.ciblee.aideCiblee->text(), QStringLiteral("1 correction ciblée."));
    EXPECT_EQ(validees, QStringList{QStringLiteral("Couleur ciblée")});
    // Only a lower bound is set on renders, while the commit above must happen exactly once for
    // the deletion to be a single undo step.
    EXPECT_GE(rendus, 1);

    // Called directly this time, on the selection the first deletion left at 0. Emptying the list
    // takes the selection to -1 and disables the button, and the second label shows that each
    // deletion is a step of its own.
    couleur.supprimerCibleeSelectionnee();
    EXPECT_TRUE(session.params().targetedColors.empty());
    EXPECT_EQ(couleur.cibleeSelectionnee(), -1);
    EXPECT_FALSE(pe.ciblee.supprimerCiblee->isEnabled());
    EXPECT_EQ(validees.size(), 2);
}

TEST_F(OutilCouleurTest, WithoutAPanelOrAPhotoNothingChanges) {
    const auto avant = session.params().targetedColors;
    // No panel: every operation leaves the settings alone.
    couleur.poserLiens({.valider = [this](const QString& l) { validees << l; }, .rendre = [this] { ++rendus; }});
    using Operation = void (OutilCouleur::*)();
    // The links other than valider and rendre are now empty, so each operation has to notice the
    // missing panel before it touches a widget or calls a link.
    for (Operation operation : {&OutilCouleur::construireSections, &OutilCouleur::rechargerListeCiblee,
                            &OutilCouleur::synchroniserCiblee, &OutilCouleur::synchroniserIsolation,
                            &OutilCouleur::collecterCiblee, &OutilCouleur::supprimerCibleeSelectionnee,
                            &OutilCouleur::majInfoHarmonisation})
        (couleur.*operation)();
    EXPECT_EQ(session.params().targetedColors, avant);
    EXPECT_EQ(couleur.cibleeSelectionnee(), -1);

    // No photo: the selected correction stays.
    couleur.poserLiens(liens());
    lignesCiblees();
    couleur.rechargerListeCiblee();
    pe.ciblee.listeCiblees->setCurrentRow(0);
    // The photo goes only after the row is selected, so a missing selection cannot be what stops
    // the deletion.
    session.photo().reset();
    couleur.supprimerCibleeSelectionnee();
    EXPECT_EQ(session.params().targetedColors, avant);
    // The counters are not reset between the two halves, so these last checks cover the operations
    // without a panel as well.
    EXPECT_TRUE(validees.isEmpty());
    EXPECT_EQ(rendus, 0);
}

TEST_F(OutilCouleurTest, TheHarmonisationLinesShowTheModelMatch) {
    couleur.construireSections();
    ASSERT_EQ(sections.count(QStringLiteral("edition-harmonisation")), 1u);
    ASSERT_NE(pe.harmonisation.infoAccord, nullptr);
    couleur.majInfoHarmonisation();
    // Only the start of each line is compared; what follows the first sentence is left free.
    EXPECT_TRUE(pe.harmonisation.infoNormalisation->text().startsWith(QStringLiteral("Aucune zone mémorisée.")));
    EXPECT_TRUE(pe.harmonisation.infoAccord->text().startsWith(QStringLiteral("Aucun modèle mémorisé.")));
    EXPECT_FALSE(pe.harmonisation.normaliser->isEnabled());
    EXPECT_FALSE(pe.harmonisation.retirerAccord->isEnabled());
    EXPECT_FALSE(pe.ligne("matchLook.strength")->isEnabled());

    session.params().matchLook.enabled = true;
    session.params().matchLook.refName = "ref.jpg";
    // The settings were changed directly in the session, so the lines must be asked to refresh.
    couleur.majInfoHarmonisation();
    EXPECT_TRUE(pe.harmonisation.infoAccord->text().endsWith(QStringLiteral(" Accord actif (modèle ref.jpg).")));
    EXPECT_TRUE(pe.harmonisation.retirerAccord->isEnabled());
    EXPECT_TRUE(pe.ligne("matchLook.strength")->isEnabled());
    // The two buttons depend on different things: an active match can be removed even though there
    // is no memorised model to apply.
    EXPECT_FALSE(pe.harmonisation.accorder->isEnabled()) << "no model memorised";
}

}  // namespace
}  // namespace vantorel
