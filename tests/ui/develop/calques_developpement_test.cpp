// The overlays on their own, with a canvas and a scheduler and no view: what
// a paint draws over the photo and where the fades aim, the overlay dropped
// once it faded out, and a clipping result of the previous photo that never
// lands.

#include "tests/ui/develop/core_support.h"

#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/render_scheduler.h"

#include <QCoreApplication>

namespace vantorel {
namespace {

QImage uniCalque(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

class CalquesDeveloppementTest : public arl_dev::DevTest {
protected:
    DevelopCanvas toile;
    RenderScheduler rendus;
    int repeints = 0;
    CalquesDeveloppement calques{toile, rendus, [this] { ++repeints; }};
};

TEST_F(CalquesDeveloppementTest, WhatAPaintDrawsAndWhereTheFadesAim) {
    struct Cas {
        const char* nom;
        bool ecretage, focus, geste, avant, recadrage, vueDefauts;
        bool dessineEcretage, dessineFocus, dessineGeste;
    } cas[] = {
        {"all on, plain view", true, true, true, false, false, false, true, true, true},
        {"before image shown", true, true, true, true, false, false, false, false, false},
        {"crop mode", true, true, true, false, true, false, false, false, false},
        {"defects view keeps the overlays, not the threshold view", true, true, true, false, false, true, true, true,
         false},
        {"all off", false, false, false, false, false, false, false, false, false},
    };
    const QImage masque = uniCalque(40, 30, qRgba(255, 0, 0, 255));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        calques.fonduClip().poser(0.0);
        calques.fonduFocus().poser(0.0);
        calques.poserEcretage(c.ecretage, c.ecretage ? masque : QImage());
        calques.poserFocus(c.focus, QImage());
        toile.poserMasqueFocus(c.focus ? masque : QImage());
        calques.poserCoteGeste(c.geste ? ecretage::HautesLumieres : ecretage::Aucun);

        const CalquesDeveloppement::Dessin d = calques.preparerPeinture(c.avant, c.recadrage, c.vueDefauts);
        EXPECT_EQ(d.ecretage, c.dessineEcretage);
        EXPECT_EQ(d.focus, c.dessineFocus);
        EXPECT_EQ(d.geste, c.dessineGeste);
        // A drawn overlay fades in; a hidden one aims at 0.
        EXPECT_EQ(calques.fonduClip().cible(), c.dessineEcretage ? 1.0 : 0.0);
        EXPECT_EQ(calques.fonduFocus().cible(), c.dessineFocus ? 1.0 : 0.0);
    }
}

TEST_F(CalquesDeveloppementTest, AnOverlayTurnedOffIsDrawnWhileItFadesThenDropped) {
    const QImage masque = uniCalque(40, 30, qRgba(0, 0, 255, 255));
    calques.poserEcretage(false, masque);
    calques.fonduClip().poser(0.5);
    EXPECT_TRUE(calques.preparerPeinture(false, false, false).ecretage);
    EXPECT_FALSE(toile.masqueEcretage().isNull());
    EXPECT_EQ(calques.fonduClip().cible(), 0.0);

    calques.fonduClip().poser(0.0);
    EXPECT_FALSE(calques.preparerPeinture(false, false, false).ecretage);
    EXPECT_TRUE(toile.masqueEcretage().isNull());

    // Focus likewise: off and faded out, its map leaves the canvas.
    calques.poserFocus(true, QImage());
    toile.poserMasqueFocus(masque);
    calques.poserFocus(false, QImage());
    calques.fonduFocus().poser(0.0);
    EXPECT_FALSE(calques.preparerPeinture(false, false, false).focus);
    EXPECT_TRUE(toile.masqueFocus().isNull());
}

TEST_F(CalquesDeveloppementTest, AResultOfThePreviousPhotoNeverLands) {
    calques.poserEcretage(true, QImage());
    calques.lancerEcretage(uniCalque(2000, 1500, qRgba(255, 255, 255, 255)));
    calques.oublierResultats();
    ASSERT_TRUE(arl_dev::attendre([&] { return !rendus.calquesEnCours(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toile.masqueEcretage().isNull());

    // The next request lands as usual.
    const int avant = repeints;
    calques.lancerEcretage(uniCalque(20, 10, qRgba(0, 0, 0, 255)));
    ASSERT_TRUE(arl_dev::attendre([&] { return !toile.masqueEcretage().isNull(); }, 5000));
    EXPECT_EQ(toile.masqueEcretage().size(), QSize(20, 10));
    EXPECT_GT(repeints, avant);
}

}  // namespace
}  // namespace vantorel
