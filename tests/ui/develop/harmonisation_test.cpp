// Targeted colours picked on the picture, normalising to a reference zone and
// matching a model photo's look, driven through the view.

#include <QPushButton>
#include "ui/develop/outils_curseur.h"
#include <QTest>

#include <cmath>

#include "engine/ops/effects/match_look.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/tools/pipettes/harmonisation_photos.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

namespace vantorel {
namespace {

using arl_dev::base;

class HarmonisationTest : public arl_dev::VuePipettesTest {
protected:
    QString etat() const { return vue->scheduler().messageRendu(); }
    EtatHarmonisation& e() { return vue->outil<OutilPipettes>().harmonisationPhotos().etat(); }
    void ouvrirAutre(const char* nom) {
        r = photo(*c, dossier.file(nom));
        vue->setPhoto(r);
        finirTaches();
    }
};

TEST_F(HarmonisationTest, APickAddsOneTargetedColourPerArming) {
    QImage affichee(80, 40, QImage::Format_RGB32);
    affichee.fill(qRgb(40, 40, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 80; ++x) affichee.setPixel(x, y, qRgb(220, 30, 20));
    arl_dev::poserImageEcran(*vue, affichee, 1, 1);
    const size_t avant = historique();
    vue->pickTargetedColorAt(ecran(1.4, 0.5));  // off the picture
    EXPECT_TRUE(vue->session().params().targetedColors.empty());

    vue->outilsCurseur().basculerCiblee();
    ASSERT_TRUE(vue->outil<OutilPipettes>().ciblee());
    vue->pickTargetedColorAt(ecran(0.75, 0.5));
    const auto& liste = vue->session().params().targetedColors;
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_NEAR(liste[0].refR, 220 / 255.0, 1e-9);
    EXPECT_NEAR(liste[0].refG, 30 / 255.0, 1e-9);
    EXPECT_NEAR(liste[0].refB, 20 / 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(liste[0].hueRange, 30);
    EXPECT_DOUBLE_EQ(liste[0].softness, 50);
    EXPECT_FALSE(vue->outil<OutilPipettes>().ciblee());
    EXPECT_EQ(vue->outil<OutilCouleur>().cibleeSelectionnee(), 0);
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "Couleur ciblée");

    // Deleting the only entry leaves no selection and no isolation.
    vue->session().params().targetedIsolation = 0;
    vue->outil<OutilCouleur>().supprimerCibleeSelectionnee();
    EXPECT_TRUE(vue->session().params().targetedColors.empty());
    EXPECT_EQ(vue->outil<OutilCouleur>().cibleeSelectionnee(), -1);
    EXPECT_EQ(vue->session().params().targetedIsolation, -1);
    EXPECT_EQ(historique(), avant + 2);
}

// The zone is memorised on one photo (cropped) at a base point and brought
// to its target on another photo (uncropped) at the same base point.
TEST_F(HarmonisationTest, NormalisingBringsTheSameBasePlaceOfAnotherPhotoToTheTarget) {
    engine::DevelopParams::Geometry rognee;
    rognee.cropLeft = 0.5;
    poser(base(60, 40, {5000, 5000, 5000}, {24000, 24000, 24000}, 30), rognee);
    vue->session().params().exposure = 0.5;
    vue->outil<OutilPipettes>().harmonisationPhotos().appliquerNormalisation();  // nothing memorised yet
    EXPECT_TRUE(etat().isEmpty());
    vue->outilsCurseur().basculerHarmonisation();
    vue->outil<OutilPipettes>().harmonisationPhotos().choisirZoneA(ecran(0.3, 0.5));  // base column 39, on the grey
    EXPECT_FALSE(vue->outil<OutilPipettes>().harmonisation());
    ASSERT_TRUE(e().zoneMemorisee);
    EXPECT_EQ(etat(), QStringLiteral("Zone de référence mémorisée (absente.dng)"));
    EXPECT_NEAR(e().zoneX, 0.65, 1.0 / 60);
    const std::array<double, 3> cible = e().cible;

    struct Cas {
        const char* nom;
        std::array<uint16_t, 3> zone;
        const char* message;
        bool commit;
    };
    const Cas cas[] = {
        {"warm and darker", {12000, 10000, 8500}, "", true},
        {"out of reach", {300, 300, 300}, "Normalisé au mieux\u00a0: la cible dépasse la plage des curseurs, résultat approché",
         true},
        {"black", {0, 0, 0}, "Normalisation impossible (zone noire ou écrêtée\u00a0?)", false},
    };
    int i = 0;
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        ouvrirAutre(("autre" + std::to_string(i++) + ".dng").c_str());
        // The other half of this base is bright: a reading at the displayed
        // place instead of the base point would take it.
        poser(base(60, 40, {60000, 60000, 60000}, k.zone, 30), {});
        vue->scheduler().messageRendu().clear();
        const size_t avant = historique();
        vue->outil<OutilPipettes>().harmonisationPhotos().appliquerNormalisation();
        EXPECT_EQ(etat(), QString::fromUtf8(k.message));
        EXPECT_EQ(historique(), avant + (k.commit ? 1 : 0));
        if (!k.commit) continue;
        EXPECT_EQ(dernierLibelle(), "Normaliser");
        EXPECT_TRUE(vue->session().balanceMesureeAuCommit());
        const engine::DevelopParams& p = vue->session().params();
        if (std::string(k.message).empty()) {
            double mesure[3];
            ASSERT_TRUE(echantillonnerSource(*vue->scheduler().base(), p, 0.65, 0.5, true, mesure));
            double obtenu[3];
            engine::ops::normalizeTarget(mesure, p.temperature, p.tint, p.exposure, p.renderVersion > 1, obtenu);
            for (int k2 = 0; k2 < 3; ++k2) EXPECT_NEAR(obtenu[k2], cible[k2], 1e-3 * cible[k2]);
        } else {
            EXPECT_DOUBLE_EQ(p.exposure, 5.0);
        }
    }
}

class AccordTest : public HarmonisationTest {
protected:
    void SetUp() override {
        HarmonisationTest::SetUp();
        poser(base(120, 80, {8000, 14000, 30000}, {40000, 30000, 12000}, 40), {});
    }
};

TEST_F(AccordTest, TheModelAppliedToItselfGivesEqualStatistics) {
    // It makes the harmonisation rows first, its button disabled while it runs.
    vue->outil<OutilPipettes>().harmonisationPhotos().memoriserModele();
    ASSERT_NE(vue->panneauEdition().harmonisation.definirAccord, nullptr);
    EXPECT_FALSE(vue->panneauEdition().harmonisation.definirAccord->isEnabled());
    ASSERT_TRUE(arl_dev::attendre([&] { return e().modeleMemorise; }));
    EXPECT_TRUE(vue->panneauEdition().harmonisation.definirAccord->isEnabled());
    EXPECT_EQ(etat(), QStringLiteral("Modèle d'accord mémorisé (absente.dng)"));
    EXPECT_GT(e().modele.count, 0u);
    EXPECT_GT(e().modele.sdL, 1.0);  // two halves of different brightness

    const size_t avant = historique();
    vue->outil<OutilPipettes>().harmonisationPhotos().appliquerAccord();
    ASSERT_TRUE(arl_dev::attendre([&] { return historique() == avant + 1; }));
    const engine::MatchLook& m = vue->session().params().matchLook;
    EXPECT_TRUE(m.enabled);
    EXPECT_DOUBLE_EQ(m.strength, 100);
    EXPECT_EQ(m.refName, "absente.dng");
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(m.srcMean[k], m.refMean[k]);
        EXPECT_DOUBLE_EQ(m.srcStd[k], m.refStd[k]);
    }
    EXPECT_EQ(dernierLibelle(), "Accord au modèle");

    vue->outil<OutilPipettes>().harmonisationPhotos().retirerAccord();
    EXPECT_EQ(vue->session().params().matchLook, engine::MatchLook());
    EXPECT_EQ(historique(), avant + 2);
    vue->outil<OutilPipettes>().harmonisationPhotos().retirerAccord();  // nothing left to clear
    EXPECT_EQ(historique(), avant + 2);
}

TEST_F(AccordTest, OnlyTheLatestRequestActsAndStaleResultsAreDropped) {
    // A second memorise before the first result: only the second counts.
    vue->outil<OutilPipettes>().harmonisationPhotos().memoriserModele();
    vue->session().params().exposure = 2;
    vue->outil<OutilPipettes>().harmonisationPhotos().memoriserModele();
    ASSERT_TRUE(arl_dev::attendre([&] { return e().modeleMemorise; }));
    EXPECT_EQ(e().revisionModele, 1);
    const double lumineux = e().modele.meanL;
    vue->session().params().exposure = 0;

    // A model memorised while an apply waits voids the apply: the runs go
    // one after the other, so the new model lands before the apply's result.
    const size_t avant = historique();
    vue->outil<OutilPipettes>().harmonisationPhotos().memoriserModele();
    vue->outil<OutilPipettes>().harmonisationPhotos().appliquerAccord();
    finirTaches();
    EXPECT_EQ(historique(), avant);
    EXPECT_EQ(e().revisionModele, 2);
    EXPECT_LT(e().modele.meanL, lumineux);

    // An apply whose photo was switched, or whose render epoch moved, is dropped.
    vue->outil<OutilPipettes>().harmonisationPhotos().appliquerAccord();
    ouvrirAutre("autre.dng");
    EXPECT_FALSE(vue->session().params().matchLook.enabled);
    poser(base(120, 80, {8000, 14000, 30000}, {40000, 30000, 12000}, 40), {});
    vue->outil<OutilPipettes>().harmonisationPhotos().appliquerAccord();
    vue->scheduler().refuser();
    finirTaches();
    EXPECT_FALSE(vue->session().params().matchLook.enabled);
    EXPECT_TRUE(vue->panneauEdition().harmonisation.accorder->isEnabled());
    // The same request otherwise applies.
    vue->outil<OutilPipettes>().harmonisationPhotos().appliquerAccord();
    finirTaches();
    EXPECT_TRUE(vue->session().params().matchLook.enabled);
}

}  // namespace
}  // namespace vantorel
