// The heal page: the tool remembered under "correcteur/outil" and what
// opening the heal tool starts, "Autre proposition" on resynthesis spots
// only, the defects switch and the spot list's selection.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include "ui/develop/calques_developpement.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

// The fixture opens the photo with two stored spots that the tests address by index: 0 is a
// resynthesis spot (mode 2, seed 7) and 1 a clone spot (mode 0, default seed). Changing their
// order or number shifts the expectations below.
class PageCorrecteur : public PanneauTest {
protected:
    std::string reglagesInitiaux() override {
        engine::DevelopParams p;
        engine::HealSpot synthese;
        synthese.mode = 2;
        synthese.seed = 7;
        engine::HealSpot clone;
        clone.mode = 0;
        p.heals = {synthese, clone};
        return engine::toJson(p);
    }
    // The heal page's controls, the tool pages made first.
    ControlesCorrecteur& pg() {
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        return vue->outil<OutilCorrecteur>().page();
    }
};

// Each case writes the setting before it builds a view of its own, so the whole path from stored
// word to opened tool runs afresh every time.
TEST_F(PageCorrecteur, TheRememberedToolDecidesWhatOpens) {
    struct Cas {
        const char* stocke;  // null: no key
        int outil;
        bool generatif;
    };
    // Three words select a retouch tool, and "generer" the generative one. No key and an unknown
    // word such as "pinceau" both fall back to tool 3.
    for (const Cas& cas : {Cas{"cloner", 1, false}, Cas{"resynthese", 2, false}, Cas{"corriger", 0, false},
                         Cas{"generer", 3, true}, Cas{nullptr, 3, true}, Cas{"pinceau", 3, true}}) {
        SCOPED_TRACE(cas.stocke ? cas.stocke : "(absent)");
        // Clearing matters for the case without a key: it follows "generer", which would otherwise
        // still be stored and give the same result.
        QSettings().clear();
        if (cas.stocke) QSettings().setValue("correcteur/outil", QString::fromLatin1(cas.stocke));
        DevelopView v;
        v.setCatalog(c);
        v.setPhoto(r);
        v.construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        ControlesCorrecteur& p = v.outil<OutilCorrecteur>().page();
        EXPECT_EQ(p.outilCorrecteur, cas.outil);
        EXPECT_TRUE(p.boutonsCorrecteur[size_t(cas.outil)]->isChecked());
        // One of the two content blocks is hidden, the other not. isHidden reads the widget's own
        // flag, so this works although the view is not shown.
        EXPECT_EQ(p.contenuRetouche->isHidden(), cas.generatif);
        EXPECT_EQ(p.contenuGeneratif->isHidden(), !cas.generatif);
        // Opening the heal tool has to start the remembered tool and leave the other one inactive.
        v.outilsCurseur().ouvrirCorrecteur();
        EXPECT_EQ(v.outil<OutilRemplissageGeneratif>().actif(), cas.generatif);
        EXPECT_EQ(v.outil<OutilCorrecteur>().actif(), !cas.generatif);
        if (!cas.generatif) EXPECT_TRUE(p.boutonsCorrecteur[size_t(cas.outil)]->isChecked());
    }
}

TEST_F(PageCorrecteur, ChoosingAToolRemembersIt) {
    pg().boutonsCorrecteur[1]->click();
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().actif());
    EXPECT_EQ(QSettings().value("correcteur/outil").toString(), QStringLiteral("cloner"));
    // Going from clone to generative must also stop the heal tool, as the two are separate tools
    // behind one row of buttons.
    pg().boutonsCorrecteur[3]->click();
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().actif());
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().actif());
    EXPECT_EQ(QSettings().value("correcteur/outil").toString(), QStringLiteral("generer"));
    EXPECT_TRUE(pg().contenuRetouche->isHidden());
}

TEST_F(PageCorrecteur, AnotherVariantOnlyForAResynthesisSpot) {
    // The three selections without a variant: no spot, the clone spot, and an index past the two
    // spots.
    for (const int selection : {-1, 1, 5}) {
        vue->outil<OutilCorrecteur>().selectionner(selection);
        // The button's state is refreshed from the selection here, before it is read.
        vue->outil<OutilCorrecteur>().syncHealControls();
        EXPECT_FALSE(pg().autreProposition->isEnabled());
        // A click on a disabled button emits nothing in Qt, so the history checked after the loop
        // must stay empty.
        pg().autreProposition->click();
    }
    EXPECT_TRUE(etapes().empty());
    vue->outil<OutilCorrecteur>().selectionner(0);
    vue->outil<OutilCorrecteur>().syncHealControls();
    // Each click advances the seed by one and commits its own step: 7 becomes 8, then 9.
    pg().autreProposition->click();
    pg().autreProposition->click();
    EXPECT_EQ(vue->session().params().heals[0].seed, 9u);
    EXPECT_EQ(stockes().heals[0].seed, 9u);
    // The clone spot keeps its default seed, which shows that only the selected spot was changed.
    EXPECT_EQ(stockes().heals[1].seed, 0u);
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Correcteur", "Correcteur"}));
}

TEST_F(PageCorrecteur, SpotSlidersEditTheSelectedSpot) {
    vue->outil<OutilCorrecteur>().selectionner(1);
    // The slider counts in hundredths: 12 is stored as a radius of 0.12.
    pg().tailleRetouche->setValue(12);
    // The signals are emitted by hand to play a drag and its release; together they must leave a
    // single history step.
    emit pg().tailleRetouche->valueChanged(12);
    emit pg().tailleRetouche->editingFinished();
    EXPECT_DOUBLE_EQ(stockes().heals[1].radius, 0.12);
    EXPECT_DOUBLE_EQ(stockes().heals[0].radius, 0.05);
    EXPECT_EQ(etapes(), std::vector<std::string>{"Correcteur"});
}

TEST_F(PageCorrecteur, DefectsSwitchEnablesItsControls) {
    // Off, the threshold is only stored.
    emit pg().seuilDefauts->valueChanged(20);
    // The value reaches the layers while the display stays off, so moving the threshold does not
    // switch it on.
    EXPECT_EQ(vue->calques().seuilDefauts(), 20);
    EXPECT_FALSE(vue->calques().defautsActifs());
    pg().afficherDefauts->setChecked(true);
    EXPECT_TRUE(vue->calques().defautsActifs());
    EXPECT_TRUE(pg().seuilDefauts->isEnabled());
    EXPECT_TRUE(pg().retoucherDefauts->isEnabled());
    // Switching off must disable both controls again, not just hide the defects layer.
    pg().afficherDefauts->setChecked(false);
    EXPECT_FALSE(vue->calques().defautsActifs());
    EXPECT_FALSE(pg().seuilDefauts->isEnabled());
    EXPECT_FALSE(pg().retoucherDefauts->isEnabled());
}

TEST_F(PageCorrecteur, ListRowsOutsideTheSpotsClearTheSelection) {
    QListWidget* liste = pg().listeRetouches;
    // There are three rows for two spots, so row 2 has no spot behind it.
    liste->addItems({"a", "b", "c"});
    // Choosing a row that has a spot selects that spot and also starts the heal tool.
    liste->setCurrentRow(1);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), 1);
    EXPECT_TRUE(vue->outil<OutilCorrecteur>().actif());
    // Row 2 is past the last spot, index 1, so the selection becomes -1 rather than keeping the
    // former spot.
    liste->setCurrentRow(2);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), -1);
}

}  // namespace
}  // namespace vantorel
