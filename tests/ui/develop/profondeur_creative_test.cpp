// The creative depth blocks with a ramp depth model: the four entries and
// the atmosphere block's controls, the atmosphere group kept canonical and
// rendered, the swatch by theme, the shared state table with the eighteen
// controls it enables, and the estimate action of both blocks.

#include "tests/ui/develop/profondeur_creative_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

#include "ui/develop/color_wheel.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel::creatif {
namespace {

// Each member of the tool is compared with the widget found by name in the view, which ties the
// object names to the very controls that the tool drives.
TEST_F(Creatif, BlocksAreBuiltOnceWithTheirNamedControls) {
    ASSERT_NE(el().blocLumiere, nullptr);
    EXPECT_EQ(el().blocLumiere->objectName(), QStringLiteral("lumiereProfondeurBloc"));
    EXPECT_EQ(el().blocAtmosphere, nomme<QWidget>("atmosphereBloc"));
    EXPECT_EQ(el().estimerAtmosphere, nomme<QPushButton>("atmosphereBlocEstimer"));
    EXPECT_EQ(el().densite, nomme<SliderRow>("atmosphereDensite"));
    EXPECT_EQ(el().portee, nomme<SliderRow>("atmospherePortee"));
    EXPECT_EQ(el().brume, nomme<QCheckBox>("atmosphereBrume"));
    EXPECT_EQ(el().boutonCouleur, nomme<QToolButton>("atmosphereCouleur"));
    EXPECT_EQ(el().legende, nomme<QLabel>("atmosphereCouleurLegende"));
    ASSERT_EQ(el().pipette, nomme<QPushButton>("atmospherePipette"));
    EXPECT_TRUE(el().pipette->isCheckable());
    // The wheel lives in the colour button's menu.
    ASSERT_NE(el().boutonCouleur->menu(), nullptr);
    // value(0) gives null for an empty menu, so the ASSERT fails cleanly instead of reading past
    // the list.
    auto* action = qobject_cast<QWidgetAction*>(el().boutonCouleur->menu()->actions().value(0));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->defaultWidget(), el().roue);
    EXPECT_EQ(el().boutonCouleur->popupMode(), QToolButton::InstantPopup);

    // Texts built with a placeholder carry a no-break space before the colon
    // or semicolon.
    struct Aide {
        // The words expected right before the no-break space: "Pipette" has to be followed by
        // U+00A0, and an ordinary space fails the check.
        const char* nom;
        const char* avant;
    } const aides[] = {{"atmospherePortee", "premier plan"}, {"atmospherePipette", "Pipette"},
                       {"atmosphereRoue", "Double-clic"}, {"atmosphereBrume", "depuis le sol"}};
    for (const Aide& a : aides) {
        SCOPED_TRACE(a.nom);
        auto* w = nomme<QWidget>(a.nom);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->toolTip().contains(QString::fromUtf8(a.avant) + QChar(0x00a0)));
    }
}

TEST_F(Creatif, PipetteTogglesTheCrossCursor) {
    // The map goes in first because the pipette is enabled only when there is one.
    carteRampe();
    el().pipette->setChecked(true);
    EXPECT_EQ(vue->cursor().shape(), Qt::CrossCursor);
    el().pipette->setChecked(false);
    EXPECT_NE(vue->cursor().shape(), Qt::CrossCursor);
}

TEST_F(Creatif, AtmosphereStaysCanonicalAndIsRendered) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    carteRampe();
    // The last requested revision is noted before the edit. A greater number afterwards shows that
    // the slider asked for a render, without waiting for its result.
    const auto demandees = vue->scheduler().revisions().demandee;
    glisser(el().densite, 40);
    EXPECT_GT(vue->scheduler().revisions().demandee, demandees);
    EXPECT_EQ(vue->effectiveRenderParams().atmosphere.densite, 40);
    EXPECT_EQ(atmo().carte, attendu());
    // The settings keep the map's fingerprint beside its path, and both are filled by the edit
    // that makes the density positive.
    EXPECT_EQ(atmo().empreinteCarte, ai::empreinteCarteProfondeur(attendu()));
    EXPECT_EQ(derniere(), "Atmosphère");

    // Back to 0 with every other field at its default: the group and its map go.
    glisser(el().densite, 0);
    EXPECT_EQ(atmo(), engine::DevelopParams::Atmosphere{});

    // Density 0 and another colour: the map strings are neither filled nor emptied.
    struct Cas {
        // An empty path has to stay empty and a foreign one has to stay as it is, since at density
        // 0 the edit has no reason to touch the map.
        const char* nom;
        std::string carte;
    } const cas[] = {{"none", ""}, {"kept", "/ailleurs/carte.png"}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        atmo() = {};
        atmo().carte = k.carte;
        // setValues places the wheel, and the signal emitted by hand then stands for the user's
        // change.
        el().roue->setValues(30, 50);
        emit el().roue->changed();
        EXPECT_EQ(atmo().teinte, 30);
        EXPECT_EQ(atmo().saturation, 50);
        EXPECT_EQ(atmo().carte, k.carte);
    }

    // The ground fog commits at once and names the map once the fog is dense.
    atmo() = {};
    // The gesture is left open, and the steps are counted after it. The increase of one below
    // therefore belongs to the check box alone.
    glisser(el().densite, 10, false);
    const std::size_t avant = pas();
    el().brume->setChecked(true);
    EXPECT_TRUE(atmo().brume);
    EXPECT_EQ(pas(), avant + 1);
    EXPECT_EQ(atmo().carte, attendu());

    // Edits with no photo are ignored.
    DevelopView sansPhoto;
    // The blocks are built late, after the view itself. Finishing the construction here makes sure
    // that the check box exists before it is used.
    sansPhoto.construction().avancerTout(true);
    sansPhoto.outil<OutilProfondeurCreative>().brume->setChecked(true);
    EXPECT_FALSE(sansPhoto.session().params().atmosphere.brume);
}

TEST_F(Creatif, SwatchOutlineFollowsTheTheme) {
    // The theme is a global of the whole process, so its value is kept here and put back after the
    // last case.
    const int ancien = theme::detail::gTheme;
    struct Cas {
        int theme;
        int rouge;   // the outline's colour where only the pen covers
        bool opaque;
    } const cas[] = {{0, 150, true}, {1, 255, false}, {2, 0, false}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.theme);
        theme::detail::gTheme = k.theme;
        // Changing the global does not redraw anything, so the swatch is asked for again before
        // its icon is read.
        vue->outil<OutilProfondeurCreative>().majPastilleBrouillard();
        const QImage img = el().boutonCouleur->icon().pixmap(20, 20).toImage();
        ASSERT_EQ(img.size(), QSize(20, 20));
        // Column 0 at mid height is where the disc touches the edge of the 20 x 20 icon, so the
        // outline shows there without the fill. The corner (0, 0) lies outside the disc.
        const QColor bord = img.pixelColor(0, 10);
        EXPECT_NEAR(bord.red(), k.rouge, 2);
        // Opaque means an alpha above 60 here: theme 0 has a solid outline, while the other two
        // have a faint white or black one.
        EXPECT_EQ(bord.alpha() > 60, k.opaque) << bord.alpha();
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);  // transparent outside the disc
    }
    theme::detail::gTheme = ancien;
}

TEST_F(Creatif, StateTableAndTheEighteenControls) {
    // Built anew at each call from the tool's current pointers; a null entry makes the check below
    // fail.
    auto dix_huit = [&] {
        const OutilProfondeurCreative& e = el();
        return QList<QWidget*>{e.avantPlan, e.arrierePlan, e.limitePlans, e.fonduPlans, e.chaleurAvant, e.intensite,
                               e.douceur, e.chaleur, e.porteeImage, e.porteeProfondeur, e.pave, e.densite, e.portee,
                               e.roue, e.boutonCouleur, e.pipette, e.legende, e.brume};
    };
    // Each control's own state: the pad sits in the depth section's head,
    // which the masks page disables without a depth mask.
    auto tousActifs = [&](bool voulu) {
        // WA_ForceDisabled is set only on a widget disabled in its own right, whereas isEnabled()
        // is also false under a disabled parent. tousActifs(false) asks for every control to be
        // disabled; it is not the mere opposite of tousActifs(true).
        for (QWidget* w : dix_huit())
            if (w == nullptr || w->testAttribute(Qt::WA_ForceDisabled) == voulu) return false;
        return true;
    };
    const QString absent = QStringLiteral(
        "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le depuis la section Flou d'objectif, "
        "une fois (92 Mo).");
    // No factory is installed yet, so the first row of the table applies: no model. The steps
    // below add the model, then the map, then a running estimation.
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(el().etatAtmosphere->text(), absent);
    EXPECT_EQ(el().estimerAtmosphere->text(), QStringLiteral("Installer le modèle (92 Mo)"));
    EXPECT_TRUE(tousActifs(false));

    ai::installerFabriqueOutilsIA(&fabrique);
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(el().etatLumiere->text(), QStringLiteral("Estimez d'abord la profondeur de la photo\u00a0: une seconde environ."));
    EXPECT_EQ(el().estimerAtmosphere->text(), QStringLiteral("Estimer la profondeur"));
    EXPECT_TRUE(tousActifs(false));
    EXPECT_EQ(el().pave->carte(), nullptr);

    carteRampe();
    EXPECT_EQ(el().etatAtmosphere->text(), QStringLiteral("Carte de profondeur prête."));
    EXPECT_TRUE(tousActifs(true));
    ASSERT_NE(el().pave->carte(), nullptr);
    // 4 is the default height of carteRampe(), which shows that the pad received this map.
    EXPECT_EQ(el().pave->carte()->hauteur, 4);

    // The settings come back into the controls without an edit.
    lumiere().avant = 1.25;
    // These values go straight into the live settings, with no commit. The refresh has to copy
    // them into the controls without the controls answering with an edit, which would raise the
    // step count.
    atmo().densite = 33;
    atmo().brume = true;
    const std::size_t avant = pas();
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(el().avantPlan->value(), 1.25);
    EXPECT_EQ(el().densite->value(), 33);
    EXPECT_TRUE(el().brume->isChecked());
    EXPECT_EQ(pas(), avant);

    // A running estimation disables everything again.
    poserBase();
    // Holding the estimator keeps the estimation running for as long as the test needs to look at
    // the state in progress.
    fabrique.estimateur->retenir = true;
    vue->outil<OutilProfondeur>().lancerEstimationProfondeur();
    ASSERT_TRUE(vue->outil<OutilProfondeur>().estimationLancee);
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(el().etatLumiere->text(), QStringLiteral("Estimation de la profondeur en cours…"));
    EXPECT_TRUE(tousActifs(false));
    fabrique.estimateur->retenir = false;
    // The launch flag falls once the estimation is over. The refresh is then called by hand, and
    // the controls come back because a map is at the expected path.
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilProfondeur>().estimationLancee; }));
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_TRUE(tousActifs(true));

    // An unreadable map counts as none.
    std::ofstream(attendu(), std::ios::binary | std::ios::trunc) << "pas une carte";
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(el().etatLumiere->text(), QStringLiteral("Estimez d'abord la profondeur de la photo\u00a0: une seconde environ."));
    EXPECT_TRUE(tousActifs(false));

    // With no photo the message asks for one, even though the model is installed at this point.
    DevelopView sansPhoto;
    sansPhoto.construction().avancerTout(true);
    sansPhoto.outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(sansPhoto.outil<OutilProfondeurCreative>().etatAtmosphere->text(),
              QStringLiteral("Ouvrez une photo pour estimer sa profondeur."));
}

TEST_F(Creatif, EstimateButtonsShowOnlyInTheEffectsTabAndNeverSwitchTheBlurOn) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    // The tab is not active yet, so all four stay hidden although the model is there and the map
    // is not. isHidden() reads the widget's own state, whereas isVisible() would also depend on
    // its parents.
    for (QWidget* w : {static_cast<QWidget*>(el().estimerLumiere), static_cast<QWidget*>(el().estimerAtmosphere),
                       static_cast<QWidget*>(el().etatLumiere), static_cast<QWidget*>(el().etatAtmosphere)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    auto* onglet = vue->findChild<OngletIA*>();
    ASSERT_NE(onglet, nullptr);
    // Activating the tab is not enough on its own: the refresh that follows applies it. Of the
    // four widgets, only the atmosphere button then appears.
    onglet->setActif(true);
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_FALSE(el().estimerAtmosphere->isHidden());
    EXPECT_TRUE(el().estimerLumiere->isHidden());
    EXPECT_TRUE(el().etatAtmosphere->isHidden());

    el().estimerAtmosphere->click();
    // Waits for the flag to fall and for the phase to return to 0. The phase pointer is tested
    // before it is read, as it may still be null.
    ASSERT_TRUE(arl_dev::attendre([&] {
        return !vue->outil<OutilProfondeur>().estimationLancee && vue->outil<OutilProfondeur>().phase &&
               vue->outil<OutilProfondeur>().phase->load() == 0;
    }));
    // The estimation starts from the atmosphere block, so the lens blur has to stay off even
    // though both use the same map. It still leaves a history step of its own.
    EXPECT_FALSE(vue->session().params().flouObjectif.actif);
    EXPECT_EQ(derniere(), "Profondeur estimée");
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_TRUE(el().estimerAtmosphere->isHidden());  // the map is there
    EXPECT_TRUE(el().densite->isEnabled());
    onglet->setActif(false);
}

}  // namespace
}  // namespace vantorel::creatif
