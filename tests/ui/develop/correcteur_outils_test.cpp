// The heal tool choice: the spot list's lines and thumbnails, the controls
// of the selected spot, a tool click changing the selected spot's mode, and
// "correcteur/outil" written only while the matching mode is on.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/outils_curseur.h"

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

class OutilsCorrecteur : public arl_dev::PanneauTest {
protected:
    std::string reglagesInitiaux() override {
        engine::DevelopParams p;
        engine::HealSpot clone;
        clone.mode = 0;
        clone.cx = 0.5;
        clone.cy = 0.4;
        clone.radius = 0.02;
        clone.render = 1;
        engine::HealSpot synthese;
        synthese.mode = 2;
        synthese.render = 1;
        engine::HealSpot trait;
        trait.mode = 1;
        trait.stroke = {{0.1, 0.1}, {0.2, 0.3}, {0.9, 0.9}};
        p.heals = {clone, synthese, trait};
        return engine::toJson(p);
    }
    // The heal page's controls, the tool pages made first.
    ControlesCorrecteur& pg() {
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        return vue->outil<OutilCorrecteur>().page();
    }
    // The page's checked tool button, the tool pages made first.
    int outilCoche() {
        pg();
        return vue->outil<OutilCorrecteur>().outilCoche();
    }
    QString valeurStockee() { return QSettings().value(QStringLiteral("correcteur/outil")).toString(); }
};

TEST_F(OutilsCorrecteur, ListLinesInTheUsersLocale) {
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    vue->outil<OutilCorrecteur>().reloadHealList();
    QLocale::setDefault(avant);
    ASSERT_EQ(pg().listeRetouches->count(), 3);
    EXPECT_EQ(pg().listeRetouches->item(0)->text(), QStringLiteral("1 · Cloner · à 50, 40 % · Ø 4,0 %"));
    EXPECT_TRUE(pg().listeRetouches->item(1)->text().startsWith(QStringLiteral("2 · Resynthèse · ")));
    // A stroke is placed at its middle point.
    EXPECT_TRUE(pg().listeRetouches->item(2)->text().startsWith(QStringLiteral("3 · Corriger · à 20, 30 % · ")));
    EXPECT_EQ(pg().listeRetouches->item(0)->toolTip(),
              QStringLiteral("La position est en % de l'image, le diamètre en % de sa largeur. Un clic sélectionne la "
                             "retouche."));
}

TEST_F(OutilsCorrecteur, ThumbnailSquaresStayInsideTheImage) {
    engine::HealSpot bord;
    bord.cx = 0.99;
    bord.cy = 0.01;
    bord.radius = 0.1;
    engine::HealSpot minuscule;
    minuscule.radius = 0.0001;
    vue->session().params().heals = {bord, minuscule};
    const QSize image(200, 100);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().carreVignetteRetouche(0, image), QRect(140, 0, 60, 60));
    EXPECT_EQ(vue->outil<OutilCorrecteur>().carreVignetteRetouche(1, image), QRect(94, 44, 12, 12));
}

TEST_F(OutilsCorrecteur, AToolClickChangesTheSelectedSpotsModeInOneStep) {
    vue->outilsCurseur().ouvrirCorrecteur();
    vue->outil<OutilCorrecteur>().choisirOutilCorrecteur(1);
    ASSERT_TRUE(vue->outil<OutilCorrecteur>().actif());
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().healSelValid());  // a tool click selects nothing
    EXPECT_EQ(outilCoche(), 1);
    EXPECT_EQ(valeurStockee(), QStringLiteral("cloner"));
    EXPECT_FALSE(pg().indiceCorrecteur->isHidden());
    EXPECT_FALSE(pg().supprimerRetouche->isEnabled());

    vue->outil<OutilCorrecteur>().selectHeal(0);  // the clone spot
    vue->outil<OutilCorrecteur>().syncHealControls();
    EXPECT_EQ(outilCoche(), 1);
    EXPECT_TRUE(pg().indiceCorrecteur->isHidden());
    EXPECT_DOUBLE_EQ(pg().tailleRetouche->value(), 2.0);
    const size_t avant = etapes().size();
    vue->outil<OutilCorrecteur>().choisirOutilCorrecteur(0);
    EXPECT_EQ(vue->session().params().heals[0].mode, 1);
    ASSERT_EQ(etapes().size(), avant + 1);
    EXPECT_EQ(etapes().back(), "Correcteur");
    EXPECT_EQ(valeurStockee(), QStringLiteral("corriger"));
    vue->outil<OutilCorrecteur>().choisirOutilCorrecteur(0);
    EXPECT_EQ(etapes().size(), avant + 1);  // same mode: nothing recorded
    vue->outil<OutilCorrecteur>().choisirOutilCorrecteur(7);
    EXPECT_EQ(outilCoche(), 0);

    // A resynthesis spot offers another proposal instead of a new source.
    vue->outil<OutilCorrecteur>().selectHeal(1);
    vue->outil<OutilCorrecteur>().syncHealControls();
    EXPECT_TRUE(pg().actualiserSource->isHidden());
    EXPECT_FALSE(pg().autreProposition->isHidden());
    EXPECT_EQ(outilCoche(), 2);
    // Two spots of the older rendering: the count with its noun in the plural.
    EXPECT_TRUE(pg().moderniserRetouches->isEnabled());
    EXPECT_EQ(pg().moderniserRetouches->toolTip(),
              QStringLiteral("Repasse 2 retouches de cette photo dans le rendu amélioré, annulable en une fois."));
}

TEST_F(OutilsCorrecteur, GenererIsStoredOnlyOnceTheFillModeIsOn) {
    vue->outilsCurseur().ouvrirCorrecteur();
    vue->outil<OutilCorrecteur>().choisirOutilCorrecteur(2);
    ASSERT_EQ(valeurStockee(), QStringLiteral("resynthese"));
    vue->outil<OutilCorrecteur>().choisirOutilCorrecteur(3);
    EXPECT_TRUE(vue->outil<OutilRemplissageGeneratif>().actif());
    EXPECT_FALSE(vue->outil<OutilCorrecteur>().actif());
    EXPECT_EQ(valeurStockee(), QStringLiteral("generer"));
    EXPECT_EQ(outilCoche(), 3);

    // Without a photo the fill mode cannot start: nothing is written.
    QSettings().setValue(QStringLiteral("correcteur/outil"), QStringLiteral("cloner"));
    DevelopView seule;
    seule.outil<OutilCorrecteur>().choisirOutilCorrecteur(3);
    EXPECT_FALSE(seule.outil<OutilRemplissageGeneratif>().actif());
    EXPECT_EQ(valeurStockee(), QStringLiteral("cloner"));
}

// The wheel's resizing of the selected spot shows in the page's size, so
// that a later move of another slider keeps it.
TEST_F(OutilsCorrecteur, AResizeOfTheSelectedSpotShowsInThePage) {
    vue->outil<OutilCorrecteur>().selectHeal(0);
    ASSERT_DOUBLE_EQ(pg().tailleRetouche->value(), 2.0);
    ASSERT_TRUE(vue->outil<OutilCorrecteur>().redimensionnerSelection(0.01));
    EXPECT_NEAR(vue->session().params().heals[0].radius, 0.03, 1e-12);
    EXPECT_NEAR(pg().tailleRetouche->value(), 3.0, 1e-9);
    pg().opaciteRetouche->setValue(50);
    emit pg().opaciteRetouche->valueChanged(50);
    EXPECT_NEAR(vue->session().params().heals[0].radius, 0.03, 1e-9) << "the opacity leaves the size";
    EXPECT_DOUBLE_EQ(vue->session().params().heals[0].opacity, 50);
}

}  // namespace
}  // namespace vantorel
