// The depth-light block and its canvas tools with a ramp depth map: the
// group kept canonical and rendered, the coupling with a selected depth
// mask, the pad's history labels, the advanced reaches, placing the light by
// a click, the brush's weights and strokes, the tabs, Escape and the erase.

#include "tests/ui/develop/profondeur_creative_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

#include "engine/model/local_mask.h"
#include "engine/ops/masks/raster_mask_poids.h"
#include "engine/ops/masks/raster_mask_sample.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel::creatif {
namespace {

using Lumiere = engine::DevelopParams::LumiereProfondeur;
using engine::LocalMask;

class Lumieres : public Creatif {
protected:
    float inclus(int i, int j) { return el().poidsInclus[std::size_t(i) * std::size_t(el().largeurTrait) + std::size_t(j)]; }
    float exclus(int i, int j) { return el().poidsExclus[std::size_t(i) * std::size_t(el().largeurTrait) + std::size_t(j)]; }
    bool filtre(QEvent::Type t, const QPointF& p) {
        QMouseEvent ev(t, p, vue->mapToGlobal(p), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                       t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        return vue->outil<OutilProfondeurCreative>().filtrerEvenementLumiere(&ev);
    }
    void echap() {
        QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(vue.get(), &ev);
    }
    // A depth mask in the list, selected.
    void masqueProfondeurChoisi() {
        LocalMask m;
        m.type = LocalMask::Type::Depth;
        m.name = "Depth";
        vue->session().params().masks.push_back(m);
        vue->outil<OutilMasques>().selectMask(int(vue->session().params().masks.size()) - 1);
    }
    LocalMask& masque() { return vue->session().params().masks.back(); }
};

TEST_F(Lumieres, GroupStaysCanonicalAndIsRendered) {
    ai::installerFabriqueOutilsIA(&fabrique);
    poserBase();
    carteRampe();
    const auto demandees = vue->scheduler().revisions().demandee;
    glisser(el().intensite, 30);
    EXPECT_GT(vue->scheduler().revisions().demandee, demandees);
    EXPECT_EQ(vue->effectiveRenderParams().lumiereProfondeur.intensite, 30);
    EXPECT_EQ(lumiere().carte, attendu());
    EXPECT_EQ(lumiere().empreinteCarte, ai::empreinteCarteProfondeur(attendu()));
    EXPECT_EQ(derniere(), "Lumière en profondeur");

    struct Cas {
        const char* nom;
        std::function<void(Lumiere&)> poser;
        bool carteGardee;
    } const cas[] = {
        {"untouched", [](Lumiere&) {}, false},
        {"moved light", [](Lumiere& l) { l.sourceX = 0.2; }, true},
        {"painted zone",
         [](Lumiere& l) {
             const float w[4] = {0.f, 1.f, 1.f, 0.f};
             l.zoneIncluse = engine::ops::rasterMaskFromWeights(w, 2, 2, 0);
         },
         true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        lumiere() = {};
        k.poser(lumiere());
        glisser(el().intensite, 30);
        glisser(el().intensite, 0);
        EXPECT_EQ(lumiere().carte, k.carteGardee ? attendu() : std::string());
        EXPECT_EQ(lumiere().empreinteCarte.empty(), !k.carteGardee);
        if (!k.carteGardee) EXPECT_EQ(lumiere(), Lumiere{});
    }

    // A change that does not light anything neither fills nor empties the map strings.
    for (const std::string& carte : {std::string(), std::string("/ailleurs/carte.png")}) {
        SCOPED_TRACE(carte);
        lumiere() = {};
        lumiere().carte = carte;
        glisser(el().douceur, 70);
        EXPECT_EQ(lumiere().douceurSource, 70);
        EXPECT_EQ(lumiere().carte, carte);
    }
}

TEST_F(Lumieres, SelectedDepthMaskFollowsTheReachesAndThePad) {
    ai::installerFabriqueOutilsIA(&fabrique);
    carteRampe();
    masqueProfondeurChoisi();
    glisser(el().porteeProfondeur, 0);
    EXPECT_DOUBLE_EQ(masque().depth.min, 0.5 - 0.005);
    EXPECT_DOUBLE_EQ(masque().depth.max, 0.5 + 0.005);
    glisser(el().porteeImage, 0);
    EXPECT_DOUBLE_EQ(masque().depth.volume.radius, 0.01);

    emit el().pave->sourceDeplacee(0.2, 0.3, 0.4);
    EXPECT_DOUBLE_EQ(masque().depth.volume.x, 0.2);
    EXPECT_DOUBLE_EQ(masque().depth.volume.y, 0.3);
    EXPECT_DOUBLE_EQ(masque().depth.min, 0.4 - 0.005);
    emit el().pave->sourceValidee();
    EXPECT_EQ(derniere(), "Masque Depth · position dans la scène");
    // A negative or undefined depth leaves the light's depth as it was.
    for (double p : {-1.0, std::nan("")}) {
        emit el().pave->sourceDeplacee(0.25, 0.3, p);
        EXPECT_DOUBLE_EQ(lumiere().sourceX, 0.25);
        EXPECT_DOUBLE_EQ(lumiere().sourceProfondeur, 0.4);
    }

    // Without a depth mask selected the pad only moves the light.
    vue->outil<OutilMasques>().selectMask(-1);
    const LocalMask avant = masque();
    emit el().pave->sourceDeplacee(0.7, 0.6, 0.1);
    emit el().pave->sourceValidee();
    EXPECT_EQ(derniere(), "Lumière en profondeur · position de la lumière");
    EXPECT_EQ(masque(), avant);

    // Choosing a depth mask with a volume reads it back into the reach sliders.
    masque().depth.min = 0.2;
    masque().depth.max = 0.6;
    masque().depth.volume.radius = 0.3;
    vue->outil<OutilMasques>().selectMask(int(vue->session().params().masks.size()) - 1);
    EXPECT_DOUBLE_EQ(el().porteeImage->value(), 30);
    EXPECT_DOUBLE_EQ(el().porteeProfondeur->value(), 40);
}

TEST_F(Lumieres, ClosingTheAdvancedRowHidesOnlyTheReaches) {
    EXPECT_TRUE(el().avances->isHidden());
    EXPECT_FALSE(el().rangeeAvances->ouverte());
    el().rangeeAvances->click();
    EXPECT_FALSE(el().avances->isHidden());
    EXPECT_TRUE(el().rangeeAvances->ouverte());
    vue->outil<OutilProfondeurCreative>().ouvrirAvancesLumiere(false);
    EXPECT_FALSE(el().porteeImage->isVisibleTo(el().blocLumiere));
    EXPECT_FALSE(el().porteeProfondeur->isVisibleTo(el().blocLumiere));
    for (SliderRow* row : {el().avantPlan, el().arrierePlan, el().limitePlans, el().fonduPlans, el().chaleurAvant})
        EXPECT_TRUE(row->isVisibleTo(el().blocLumiere)) << row->objectName().toStdString();
}

TEST_F(Lumieres, ClickPlacesTheLightOnlyWithAMapAndABase) {
    ai::installerFabriqueOutilsIA(&fabrique);
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->chargement().enCours(); }));
    carteRampe(3, 4);
    masqueProfondeurChoisi();
    const LocalMask avantMasque = masque();
    vue->outil<OutilProfondeur>().outil = 3;  // the lens blur's focus pick gives way
    {
        const QSignalBlocker b(vue->outil<OutilProfondeur>().pipette);
        vue->outil<OutilProfondeur>().pipette->setChecked(true);
    }
    el().placer->setChecked(true);
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 3);
    EXPECT_EQ(vue->outil<OutilProfondeur>().outil, 0);
    EXPECT_FALSE(vue->outil<OutilProfondeur>().pipette->isChecked());
    EXPECT_EQ(vue->cursor().shape(), Qt::CrossCursor);

    // No base image yet: the click is taken and nothing moves.
    ASSERT_EQ(vue->scheduler().base(), nullptr);
    EXPECT_TRUE(filtre(QEvent::MouseButtonPress, ecran(0.5, 0.6)));
    EXPECT_EQ(lumiere(), Lumiere{});
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 3);

    poserBase();
    const std::size_t avant = pas();
    souris(QEvent::MouseButtonPress, ecran(0.5, 0.6));
    EXPECT_NEAR(lumiere().sourceX, 0.5, 0.01);
    EXPECT_NEAR(lumiere().sourceY, 0.6, 0.01);
    EXPECT_NEAR(lumiere().sourceProfondeur, 2.0 / 3.0, 1e-6);  // rows 1 to 3 of the 4-row ramp
    EXPECT_EQ(pas(), avant + 1);
    EXPECT_EQ(derniere(), "Lumière en profondeur · position de la lumière");
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 0);
    EXPECT_FALSE(el().placer->isChecked());
    EXPECT_NE(vue->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(masque(), avantMasque);  // the click moves only the light
}

TEST_F(Lumieres, DabWeightsAndTheOtherZonesErosion) {
    // No map: the grid takes 512 cells on the long side of the displayed image.
    el().outil = 1;
    const double r = 0.2 * 0.15 * 512;  // brush 20: 15.36 cells
    vue->outil<OutilProfondeurCreative>().peindreMasqueLumiere(QPointF(100.5 / 512, 170.5 / 341), true);
    ASSERT_EQ(el().largeurTrait, 512);
    ASSERT_EQ(el().hauteurTrait, 341);
    EXPECT_FLOAT_EQ(inclus(170, 100), 1.f);
    EXPECT_FLOAT_EQ(inclus(170, 109), 1.f);  // 0.59 r
    EXPECT_GT(inclus(170, 115), 0.f);        // 15 cells: inside the rim
    EXPECT_EQ(inclus(170, 116), 0.f);
    const double cx = 200 - 0.8 * r;
    vue->outil<OutilProfondeurCreative>().peindreMasqueLumiere(QPointF((cx + 0.5) / 512, 170.5 / 341), false);
    EXPECT_NEAR(inclus(170, 200), 0.5f, 1e-4);  // 0.8 r
    ASSERT_FALSE(lumiere().zoneIncluse.weights.empty());
    EXPECT_TRUE(lumiere().zoneExclue.weights.empty());
    EXPECT_NEAR(engine::ops::sampleRasterMask(lumiere().zoneIncluse, 200.5f / 512, 170.5f / 341), 0.5f, 1.f / 255);

    // Removing over the included weights multiplies them by 1 - m.
    el().outil = 2;
    vue->outil<OutilProfondeurCreative>().peindreMasqueLumiere(QPointF((cx + 0.5) / 512, 170.5 / 341), false);
    EXPECT_NEAR(inclus(170, 200), 0.25f, 1e-4);
    EXPECT_NEAR(exclus(170, 200), 0.5f, 1e-4);
    EXPECT_FALSE(lumiere().zoneExclue.weights.empty());

    // The smallest brush on a 2 x 2 map is one cell wide.
    carteRampe(2, 2);
    el().traitEnCours = false;
    el().pinceau->setValue(1);
    el().outil = 1;
    lumiere() = {};
    vue->outil<OutilProfondeurCreative>().peindreMasqueLumiere(QPointF(0.25, 0.25), true);
    ASSERT_EQ(el().largeurTrait, 2);
    EXPECT_FLOAT_EQ(inclus(0, 0), 1.f);
    EXPECT_EQ(inclus(0, 1), 0.f);  // exactly one radius away
    EXPECT_EQ(inclus(1, 1), 0.f);
}

TEST_F(Lumieres, StrokesTabsEscapeAndErase) {
    ai::installerFabriqueOutilsIA(&fabrique);
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_FALSE(el().ajouter->isEnabled());
    EXPECT_EQ(el().etatMasque->text(), QStringLiteral("Estimez d'abord la profondeur de la photo (onglet Réglages)."));
    carteRampe(30, 20);
    ASSERT_TRUE(el().ajouter->isEnabled());
    EXPECT_EQ(el().etatMasque->text(), QStringLiteral("Aucun masque\u00a0: la lumière agit sur toute la photo."));
    EXPECT_FALSE(el().effacer->isEnabled());

    // One stroke, one step; the tool stays.
    el().ajouter->setChecked(true);
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 1);
    std::size_t avant = pas();
    souris(QEvent::MouseButtonPress, ecran(0.3, 0.5));
    souris(QEvent::MouseMove, ecran(0.4, 0.5));
    EXPECT_TRUE(filtre(QEvent::MouseMove, QPointF(-50, -50)));  // outside: taken, not painted
    souris(QEvent::MouseButtonRelease, ecran(0.4, 0.5));
    EXPECT_EQ(pas(), avant + 1);
    EXPECT_EQ(derniere(), "Lumière en profondeur · masque au pinceau");
    EXPECT_EQ(el().largeurTrait, 30);  // the map's grid
    EXPECT_FALSE(lumiere().zoneIncluse.weights.empty());
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 1);
    EXPECT_EQ(el().etatMasque->text(),
              QStringLiteral("Masque peint\u00a0: la lumière n'agit que là où il le permet."));
    EXPECT_FALSE(filtre(QEvent::MouseButtonPress, QPointF(-50, -50)));  // outside the photo: the view's

    // Retirer unchecks Ajouter; Escape during a stroke commits it and leaves the tool.
    el().retirer->setChecked(true);
    EXPECT_FALSE(el().ajouter->isChecked());
    avant = pas();
    souris(QEvent::MouseButtonPress, ecran(0.35, 0.5));
    echap();
    EXPECT_EQ(pas(), avant + 1);
    EXPECT_FALSE(el().traitEnCours);
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 0);
    EXPECT_FALSE(el().retirer->isChecked());

    // The mask tab keeps the place tool; the settings tab drops any tool and ends a stroke.
    el().placer->setChecked(true);
    vue->outil<OutilProfondeurCreative>().choisirOngletLumiere(true);
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 3);
    EXPECT_TRUE(el().pageReglages->isHidden());
    el().ajouter->setChecked(true);
    EXPECT_FALSE(el().placer->isChecked());
    souris(QEvent::MouseButtonPress, ecran(0.6, 0.5));
    avant = pas();
    vue->outil<OutilProfondeurCreative>().choisirOngletLumiere(false);
    EXPECT_EQ(pas(), avant + 1);
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 0);
    EXPECT_TRUE(el().pageMasque->isHidden());

    // Erase once: both zones go in one step; with nothing painted nothing happens.
    ASSERT_TRUE(el().effacer->isEnabled());
    el().effacer->click();
    EXPECT_TRUE(lumiere().zoneIncluse.weights.empty());
    EXPECT_TRUE(lumiere().zoneExclue.weights.empty());
    EXPECT_EQ(derniere(), "Lumière en profondeur · masque effacé");
    EXPECT_FALSE(el().effacer->isEnabled());
    EXPECT_EQ(lumiere(), Lumiere{});  // nothing else was touched: the group is back to its defaults

    // Without a map the tools go.
    el().ajouter->setChecked(true);
    std::filesystem::remove(attendu());
    vue->outil<OutilProfondeurCreative>().majEtatProfondeurCreative();
    EXPECT_EQ(vue->outil<OutilProfondeurCreative>().outil, 0);
    EXPECT_FALSE(el().ajouter->isChecked());
}

}  // namespace
}  // namespace vantorel::creatif
