// The targeted adjustment tool: the master curve grabbed at the tone under
// the press (through the curve), HSL bands by hue, the drag, the commit and
// the HSL tool's hint.

#include <QImage>
#include "ui/develop/outils_curseur.h"
#include <QPainter>

#include <cmath>

#include "engine/ops/tone_color/curve_tables.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

namespace vantorel {
namespace {

using Courbe = std::vector<engine::CurvePoint>;

// The picture shows tones after the curve, so the tool has to find the input that gives the shown
// output. On the line from (0, 0) to (255, 127.5) an output of 50 comes from 100, as the slope is
// one half; 200 is above anything that curve reaches, so the answer is the top input, 255.
TEST(EntreeCourbe, TheCurveIsInvertedOnItsTable) {
    struct Cas {
        const char* nom;
        Courbe courbe;
        double sortie;
        double entree;
        // Zero where the answer needs no search: an identity returns its argument and an output
        // never reached returns the end. The others allow for the table's steps.
        double tolerance;
    };
    const Cas cas[] = {
        {"empty is the identity", {}, 200, 200, 0},
        {"two-point identity", {{0, 0}, {255, 255}}, 37.5, 37.5, 0},
        {"a lifted middle", {{0, 0}, {128, 200}, {255, 255}}, 200, 128, 0.1},
        {"straight part", {{0, 0}, {255, 127.5}}, 50, 100, 0.1},
        {"never as high", {{0, 0}, {255, 127.5}}, 200, 255, 0},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_NEAR(entreeCourbeMaitre(k.courbe, k.sortie), k.entree, k.tolerance);
    }
}

// A hue halfway between two centres takes the lower band: 210 gives 4 while 211 gives 5. Hues wrap
// round the circle, so 350 and -10 are the same angle and both fall in band 0.
TEST(BandesTsl, NearestCentreAndTheLowerOnATie) {
    struct Cas {
        double teinte;
        int bande;
    };
    for (const Cas& k : {Cas{15, 0}, Cas{350, 0}, Cas{300, 6}, Cas{-10, 0}, Cas{44, 1}, Cas{46, 2}, Cas{210, 4},
                         Cas{211, 5}, Cas{262.5, 5}}) {
        SCOPED_TRACE(k.teinte);
        EXPECT_EQ(OutilPipettes::bandeDeTeinte(k.teinte), k.bande);
    }
}

class OutilCibleTest : public arl_dev::VuePipettesTest {
protected:
    // A displayed picture of one colour.
    void afficher(QRgb couleur) {
        // The whole picture is one colour, so the tone read doesn't depend on where exactly the
        // press lands.
        QImage i(80, 60, QImage::Format_RGB32);
        i.fill(couleur);
        arl_dev::poserImageEcran(*vue, i, 1, 1);
    }
    // A reference to the session's live curve, so the tests both set it and watch the tool change
    // it.
    Courbe& maitre() { return vue->session().params().master; }
};

// Follows a whole drag for each curve: the press finds or adds a point, the move lifts it, and
// only the release adds to the history.
TEST_F(OutilCibleTest, TheCurvePointMovedIsTheOneUnderTheShownTone) {
    struct Cas {
        const char* nom;
        Courbe courbe;
        int gris;            // the displayed grey
        Courbe apresAppui;   // master after the press
        size_t index;        // grabbed point
    };
    const Cas cas[] = {
        // Mid-grey shown at 200 through the lifted curve: the (128, 200) point, not a bend at 200.
        {"lifted middle", {{0, 0}, {128, 200}, {255, 255}}, 200, {{0, 0}, {128, 200}, {255, 255}}, 1},
        {"near a point", {{0, 0}, {128, 140}, {255, 255}}, 135, {{0, 0}, {128, 140}, {255, 255}}, 1},
        {"empty curve", {}, 100, {{0, 0}, {100, 100}, {255, 255}}, 1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        maitre() = k.courbe;
        afficher(qRgb(k.gris, k.gris, k.gris));
        // Arming works as a toggle, so each pass disarms at its end; otherwise this call would
        // switch the tool off on the next curve.
        vue->outilsCurseur().armerOutilCible(1);
        ASSERT_EQ(vue->outil<OutilPipettes>().outilCible(), 1);
        const size_t avant = historique();
        const QPointF appui = ecran(0.5, 0.5);
        ASSERT_TRUE(vue->outil<OutilPipettes>().appuyerCibleA(appui));
        // The size tells a grabbed point from an added one. With the middle lifted, 200 leads back
        // to input 128, where a point already is, so three remain. The empty curve gains the point
        // at 100 and its two ends.
        ASSERT_EQ(maitre().size(), k.apresAppui.size());
        for (size_t i = 0; i < maitre().size(); ++i) {
            EXPECT_NEAR(maitre()[i].x, k.apresAppui[i].x, 0.2) << i;
            EXPECT_NEAR(maitre()[i].y, k.apresAppui[i].y, 0.2) << i;
        }
        // 100 px up raises the grabbed point by 85; nothing is committed until the release.
        const double depart = maitre()[k.index].y;
        vue->outil<OutilPipettes>().glisserCibleVers(appui - QPointF(0, 100));
        // Screen y grows downwards, so moving up adds 0.85 per pixel. From 140 the point reaches
        // 225, from 100 it reaches 185, and from 200 it would reach 285 and is held at 255.
        EXPECT_NEAR(maitre()[k.index].y, std::min(255.0, depart + 85), 1e-9);
        EXPECT_EQ(historique(), avant);
        vue->outil<OutilPipettes>().relacherCible();
        EXPECT_EQ(historique(), avant + 1);
        EXPECT_EQ(dernierLibelle(), "Courbe (ajustement ciblé)");
        // A release with no drag under way must add no second history entry.
        vue->outil<OutilPipettes>().relacherCible();  // no drag left
        EXPECT_EQ(historique(), avant + 1);
        vue->outilsCurseur().armerOutilCible(1);  // the same mode again disarms
    }
    // Outside the picture the press is refused; a press without a move still commits.
    maitre().clear();
    afficher(qRgb(60, 60, 60));
    vue->outilsCurseur().armerOutilCible(1);
    // 1.2 is past the right edge of the picture, where there is no tone to read.
    EXPECT_FALSE(vue->outil<OutilPipettes>().appuyerCibleA(ecran(1.2, 0.5)));
    const size_t avant = historique();
    ASSERT_TRUE(vue->outil<OutilPipettes>().appuyerCibleA(ecran(0.5, 0.5)));
    vue->outil<OutilPipettes>().relacherCible();
    EXPECT_EQ(historique(), avant + 1);
    // The press alone has already put a point on the empty curve, next to its two ends, which is
    // why there is something to commit without a move.
    EXPECT_EQ(maitre().size(), 3u);
}

TEST_F(OutilCibleTest, TheHslDragMovesTheBandAndTheHintFollowsIt) {
    afficher(qRgb(220, 40, 30));  // red
    vue->outilsCurseur().armerOutilCible(2);
    EXPECT_EQ(vue->outil<OutilPipettes>().texteEtatTsl(), QStringLiteral("Cliquez une couleur, puis glissez vers la gauche ou la droite"));
    // A fractional start shows that the hint rounds for display, to 12, while the drag goes on
    // from the exact value.
    vue->session().params().hsl[0].sat = 12.4;
    const QPointF appui = ecran(0.5, 0.5);
    ASSERT_TRUE(vue->outil<OutilPipettes>().appuyerCibleA(appui));
    EXPECT_EQ(vue->outil<OutilPipettes>().bandeCible(), 0);
    EXPECT_EQ(vue->outil<OutilPipettes>().texteEtatTsl(), QStringLiteral("Rouge  ·  saturation 12"));
    const size_t avant = historique();
    vue->outil<OutilPipettes>().glisserCibleVers(appui + QPointF(30, 0));
    // Sideways moves count four thirds per pixel: 30 px add 40, giving 52.4. In the next move 300
    // px would add 400, and the value is held at 100.
    EXPECT_NEAR(vue->session().params().hsl[0].sat, 12.4 + 40, 1e-9);
    vue->outil<OutilPipettes>().glisserCibleVers(appui + QPointF(300, 0));
    EXPECT_DOUBLE_EQ(vue->session().params().hsl[0].sat, 100);
    // A plain drag leaves the band's luminance alone.
    EXPECT_DOUBLE_EQ(vue->session().params().hsl[0].lum, 0);
    vue->outil<OutilPipettes>().relacherCible();
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "TSL (ajustement ciblé)");

    // With the Option key at the press, the luminance moves.
    const double rouge[3] = {220, 40, 30};
    // Hands over the colour and the modifier directly, without reading the picture. The choice
    // between saturation and luminance is made here, at the press, and holds for the drag.
    ASSERT_TRUE(vue->outil<OutilPipettes>().appuyerOutilCible(appui, rouge, true));
    vue->outil<OutilPipettes>().glisserCibleVers(appui - QPointF(75, 0));
    // 75 px to the left take away exactly 100, from 0 down to the lower limit.
    EXPECT_DOUBLE_EQ(vue->session().params().hsl[0].lum, -100);
    EXPECT_EQ(vue->outil<OutilPipettes>().texteEtatTsl(), QStringLiteral("Rouge  ·  luminance -100"));
    vue->outil<OutilPipettes>().relacherCible();

    // Heal mode hides the hint while the tool stays armed.
    vue->outil<OutilCorrecteur>().poserActif(true);
    EXPECT_TRUE(vue->outil<OutilPipettes>().texteEtatTsl().isEmpty());
    // The text is empty although the tool is still armed, so an empty hint can't be read as a
    // disarmed tool.
    EXPECT_EQ(vue->outil<OutilPipettes>().outilCible(), 2);
}

// Paints the hint into an image of its own and finds the box from its pixels, so the test needs
// neither a window nor the box's computed place.
TEST_F(OutilCibleTest, TheHintStaysInsideTheImageArea) {
    afficher(qRgb(220, 40, 30));
    vue->outilsCurseur().armerOutilCible(2);
    const QRect zone(0, 0, 600, 400);
    struct Cas {
        const char* nom;
        QPointF pointeur;
        bool aGauche;
        bool auDessus;
    };
    for (const Cas& k : {Cas{"middle", {300, 200}, false, false}, Cas{"right edge", {590, 200}, true, false},
                         Cas{"bottom edge", {300, 395}, false, true}}) {
        SCOPED_TRACE(k.nom);
        vue->canvas().poserDernierPointeur(k.pointeur);
        // The hint follows the pointer, so both its last position and its presence in the image
        // area are set.
        vue->canvas().poserPointeurDansZone(true);
        QImage image(zone.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        vue->outil<OutilPipettes>().peindreEtatTsl(p, zone);
        // Ends the painting before the image's pixels are read.
        p.end();
        // The box's extent from its dark pixels.
        QRect boite;
        // Joins each dark enough pixel to the box; the first one replaces the empty rectangle. The
        // white background is 255 and stays out of it.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200) boite |= QRect(x, y, 1, 1);
        ASSERT_FALSE(boite.isEmpty());
        EXPECT_TRUE(zone.contains(boite));
        // The box lies wholly to the left when even its right side is short of the pointer. That
        // is expected at x = 590 in a width of 600, where there is no room on the right; the
        // bottom edge works the same way with y.
        EXPECT_EQ(boite.right() < k.pointeur.x(), k.aGauche);
        EXPECT_EQ(boite.bottom() < k.pointeur.y(), k.auDessus);
    }
}

}  // namespace
}  // namespace vantorel
