// Crop mode in the view: quarter turns and mirrors committed as their own
// steps, the ratio lock across a turn and its labels, the format texts
// following the frame, leaving with and without validation (the wheel's
// pending straightening, the cropped display at once), the canvas mappings,
// and the pending tool switch.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/outils_curseur.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {
namespace {

using Geometrie = engine::DevelopParams::Geometry;

// Drives the develop view's crop tool end to end on a 3000 x 2000 photo and checks what is stored,
// shown and labelled. Tests edit the draft geometry directly, then call the tool or leave the
// mode, and compare the draft with the stored settings and the list of committed steps. Writing to
// the draft commits nothing by itself, so a new step comes from the call under test. The view is
// shared by all the rounds of one test, so loops put back the state they changed. Posted tool
// switches run only when the test processes events, which lets it act between the posting and the
// switch.
class RecadrageVue : public arl_dev::PanneauTest {
protected:
    // The 3:2 size is what the expected figures rest on: the full frame has ratio 1.5, and 0.2 of
    // the width is 600 px.
    void SetUp() override {
        PanneauTest::SetUp();
        PhotoRecord p = r;
        p.width = 3000;
        p.height = 2000;
        vue->setPhoto(p);
    }
    // The crop page's controls, the tool pages made first.
    ControlesRecadrage& pg() {
        // Pages must exist before page() is read, so each access first brings the construction up
        // to that stage; tests can call pg() at any point.
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        return vue->outil<OutilRecadrage>().page();
    }
    OutilRecadrage& outil() { return vue->outil<OutilRecadrage>(); }
    Geometrie& brouillon() { return outil().brouillon(); }
};

TEST_F(RecadrageVue, QuarterTurnsCommitTheirOwnStepAndAFullTurnNone) {
    // Turns add modulo 4: 3 + 1 gives 0, and 0 - 1 gives 3. With a single mirror on, a right turn
    // on screen runs backwards in the stored count, so 0 with flipH goes to 3, not 1. Four
    // quarters either way return to the start and must leave no step.
    const struct {
        int depart;
        bool flipH;
        int quarts;
        int attendu;
        const char* libelle;  // nullptr: no step
    } cas[] = {
        {3, false, 1, 0, "Pivoter à droite"},
        {0, true, 1, 3, "Pivoter à droite"},
        {0, false, -1, 3, "Pivoter à gauche"},
        {2, false, 4, 2, nullptr},
        {2, false, -4, 2, nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.depart) + " " + std::to_string(c.quarts));
        vue->outilsCurseur().entrerRecadrage();
        // Clears what the previous row left in the draft, its turn and mirror included.
        brouillon() = Geometrie();
        brouillon().quarterTurns = c.depart;
        brouillon().flipH = c.flipH;
        brouillon().cropLeft = 0.1;
        brouillon().cropTop = 0.2;
        brouillon().cropRight = 0.5;
        brouillon().cropBottom = 0.9;
        // Commits the starting geometry first, so that the count taken next holds it and the turn
        // alone accounts for any further step.
        vue->outil<OutilRecadrage>().validerGesteGeometrie(QStringLiteral("départ"));
        const size_t avant = etapes().size();
        vue->outil<OutilRecadrage>().rotateCrop(c.quarts);
        const Geometrie& g = stockes().geometry;
        EXPECT_EQ(g.quarterTurns, c.attendu);
        if (c.libelle == nullptr) {
            EXPECT_EQ(etapes().size(), avant);
            EXPECT_DOUBLE_EQ(g.cropLeft, 0.1);
            continue;
        }
        ASSERT_EQ(etapes().size(), avant + 1);
        EXPECT_EQ(etapes().back(), c.libelle);
        // A right turn maps left to 1 - bottom, top to left, right to 1 - top and bottom to right:
        // (0.1, 0.2, 0.5, 0.9) becomes (0.1, 0.1, 0.8, 0.5). The mirrored row expects the same
        // frame, because the crop is held in the displayed orientation.
        if (c.quarts == 1) {
            EXPECT_NEAR(g.cropLeft, 0.1, 1e-12);
            EXPECT_NEAR(g.cropTop, 0.1, 1e-12);
            EXPECT_NEAR(g.cropRight, 0.8, 1e-12);
            EXPECT_NEAR(g.cropBottom, 0.5, 1e-12);
        }
        EXPECT_TRUE(brouillon() == g) << "the draft is what was stored";
    }
}

TEST_F(RecadrageVue, MirrorsKeepTheFrameAndCommitUnderTheirLabel) {
    vue->outilsCurseur().entrerRecadrage();
    brouillon().cropLeft = 0.25;
    brouillon().angleDeg = 7;
    brouillon().rotation = 3;
    brouillon().decalageX = 12;
    brouillon().guides = {{0.2, 0.3, 0.4, 0.9}};
    vue->outil<OutilRecadrage>().flipCropAxis(false);
    Geometrie g = stockes().geometry;
    EXPECT_TRUE(g.flipH);
    // The frame stays where it is on screen while the photo flips under it; mirroring the frame
    // too would have turned left 0.25, right 1 into left 0, right 0.75.
    EXPECT_DOUBLE_EQ(g.cropLeft, 0.25);
    EXPECT_DOUBLE_EQ(g.angleDeg, -7) << "the mirrored photo stays level";
    EXPECT_DOUBLE_EQ(g.rotation, -3);
    EXPECT_DOUBLE_EQ(g.decalageX, -12);
    ASSERT_EQ(g.guides.size(), 1u);
    // Guides follow the photo, unlike the frame: x becomes 1 - x, so 0.2 gives 0.8 and 0.4 gives
    // 0.6. The vertical mirror below does the same to y, 0.9 giving 0.1.
    EXPECT_NEAR(g.guides[0].x1, 0.8, 1e-12);
    EXPECT_NEAR(g.guides[0].x2, 0.6, 1e-12);
    vue->outil<OutilRecadrage>().flipCropAxis(true);
    // g is a copy, so it has to be read again after the second mirror.
    g = stockes().geometry;
    EXPECT_TRUE(g.flipV);
    EXPECT_NEAR(g.guides[0].y2, 0.1, 1e-12);
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Retourner horizontalement", "Retourner verticalement"}));
}

// The ratio captured by the lock turns with the frame; the tooltip and the
// label write it with two decimals in the widget's locale.
TEST_F(RecadrageVue, LockedRatioFollowsAQuarterTurnInTheUsersLocale) {
    for (const auto& [locale, premier, second] :
         {std::tuple{QLocale(QLocale::French, QLocale::France), "1,50", "0,67"},
          std::tuple{QLocale::c(), "1.50", "0.67"}}) {
        SCOPED_TRACE(premier);
        // The locale is set before the click, since the click and the turn are what rewrite these
        // texts.
        pg().boutonVerrou->setLocale(locale);
        pg().infoRapport->setLocale(locale);
        vue->outilsCurseur().entrerRecadrage();
        pg().boutonVerrou->click();
        ASSERT_TRUE(pg().rapportVerrouille);
        // 3000 / 2000 = 1.5 for the full frame; after the quarter turn it is 2000 / 3000, written
        // 0.67.
        EXPECT_NEAR(pg().rapportFige, 1.5, 1e-12);
        EXPECT_EQ(pg().boutonVerrou->toolTip(),
                  QStringLiteral("Rapport figé\u00a0: %1. Cliquez pour le libérer.").arg(QLatin1String(premier)));
        vue->outil<OutilRecadrage>().rotateCrop(1);
        EXPECT_NEAR(pg().rapportFige, 2.0 / 3.0, 1e-12);
        EXPECT_NEAR(vue->outil<OutilRecadrage>().lockedCropRatio(), 2.0 / 3.0, 1e-12);
        EXPECT_EQ(pg().boutonVerrou->toolTip(),
                  QStringLiteral("Rapport figé\u00a0: %1. Cliquez pour le libérer.").arg(QLatin1String(second)));
        // One arg() call fills both %1 markers, as the current and the locked ratio are equal
        // here.
        EXPECT_EQ(pg().infoRapport->text(), QStringLiteral("Rapport actuel\u00a0: %1\u00a0: 1 · rapport figé\u00a0: %1")
                                                .arg(QLatin1String(second)));
        // Turning back and releasing the lock returns the view to 1.5 and unlocked, which the next
        // locale's round starts from.
        vue->outil<OutilRecadrage>().rotateCrop(-1);
        pg().boutonVerrou->click();
        EXPECT_FALSE(pg().rapportVerrouille);
        EXPECT_EQ(pg().boutonVerrou->toolTip(),
                  QStringLiteral("Fige les proportions du cadre quand vous tirez les poignées."));
        EXPECT_EQ(pg().infoRapport->text(), QStringLiteral("Rapport actuel\u00a0: %1\u00a0: 1").arg(QLatin1String(premier)));
    }
}

TEST_F(RecadrageVue, AFormatFollowsThePortraitFrameWithTheLockOff) {
    vue->outilsCurseur().entrerRecadrage();
    // Emitted by hand because QComboBox sends activated only for a user's choice, not when the
    // index is set from code.
    emit pg().comboRapport->activated(1);
    EXPECT_NEAR(vue->outil<OutilRecadrage>().lockedCropRatio(), 1.5, 1e-12);
    EXPECT_EQ(pg().comboRapport->itemText(1), QStringLiteral("3:2"));
    // A frame taller than wide in pixels: 600 x 1000.
    brouillon().cropLeft = 0.4;
    brouillon().cropRight = 0.6;
    // The draft was changed behind the tool's back, so the labels need an explicit refresh.
    vue->outil<OutilRecadrage>().majLibellesFormat();
    EXPECT_FALSE(pg().rapportVerrouille);
    // With the lock off the ratio comes from the chosen format, inverted for a portrait frame: 3:2
    // becomes 2:3. "Libre" and "1:1" read the same both ways.
    EXPECT_NEAR(vue->outil<OutilRecadrage>().lockedCropRatio(), 2.0 / 3.0, 1e-12);
    const QStringList attendus{QStringLiteral("Libre"), QStringLiteral("2:3"), QStringLiteral("3:4"),
                               QStringLiteral("9:16"), QStringLiteral("1:1")};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pg().comboRapport->itemText(i), attendus[i]) << i;

    // Lock on with "Libre" and no usable frame: "rapport figé" alone.
    emit pg().comboRapport->activated(0);
    // Top equal to bottom gives a frame of no height, hence no ratio to capture: the lock is on
    // but the locked ratio reads 0, and the texts leave the number out.
    brouillon().cropTop = brouillon().cropBottom = 0.5;
    pg().boutonVerrou->click();
    EXPECT_EQ(vue->outil<OutilRecadrage>().lockedCropRatio(), 0.0);
    EXPECT_EQ(pg().infoRapport->text(), QStringLiteral("rapport figé"));
    EXPECT_EQ(pg().boutonVerrou->toolTip(), QStringLiteral("Rapport figé. Cliquez pour le libérer."));
}

TEST_F(RecadrageVue, LeavingCommitsTheWheelThenTheFrameOrDropsTheDraft) {
    vue->outilsCurseur().entrerRecadrage();
    brouillon().cropRight = 0.8;
    vue->leaveCropMode(false);
    EXPECT_FALSE(outil().actif());
    EXPECT_DOUBLE_EQ(brouillon().cropRight, 1.0) << "the draft comes back from the settings";
    EXPECT_TRUE(etapes().empty());

    vue->outilsCurseur().entrerRecadrage();
    // One wheel notch straightens by 0.25 degrees and stays pending; leaving with validation
    // commits it as its own step, ahead of the frame's.
    outil().tournerMolette(1, false);
    brouillon().cropRight = 0.8;
    vue->leaveCropMode(true);
    EXPECT_EQ(etapes(), (std::vector<std::string>{"Redressement", "Recadrage"}));
    EXPECT_DOUBLE_EQ(stockes().geometry.angleDeg, 0.25);
    EXPECT_DOUBLE_EQ(stockes().geometry.cropRight, 0.8);
    EXPECT_EQ(vue->moduleActif(), QStringLiteral("edit"));

    // Only the wheel: one step.
    vue->outilsCurseur().entrerRecadrage();
    outil().tournerMolette(1, false);
    vue->leaveCropMode(true);
    // Two steps from before plus the wheel's. The frame is still the stored 0.8, so no "Recadrage"
    // step is added.
    EXPECT_EQ(etapes().size(), 3u);
    EXPECT_EQ(etapes().back(), "Redressement");
}

// The uncropped crop-mode render on screen is cropped when the mode ends; a
// frame covering the whole image leaves it as it is.
TEST_F(RecadrageVue, LeavingShowsTheCroppedPixelsAtOnce) {
    // Red holds x and green holds y, so any pixel of the cropped result tells which source
    // position it came from.
    QImage image(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) image.setPixel(x, y, qRgb(x, y, 0));
    vue->outilsCurseur().entrerRecadrage();
    arl_dev::poserImageEcran(*vue, image, 0, 0);
    QImage vue_emise;
    QObject::connect(vue.get(), &DevelopView::displayImageChanged, [&](const QImage& i) { vue_emise = i; });
    vue->leaveCropMode(true);
    EXPECT_EQ(vue->scheduler().image().size(), image.size()) << "the whole frame: unchanged";
    // A null image here means the signal was never sent, so an uncropped exit causes no repaint
    // through it.
    EXPECT_TRUE(vue_emise.isNull());

    vue->outilsCurseur().entrerRecadrage();
    arl_dev::poserImageEcran(*vue, image, 0, 0);
    brouillon().cropLeft = 0.25;
    brouillon().cropTop = 0.1;
    brouillon().cropRight = 0.755;  // 151 px: rounds half away from zero
    brouillon().cropBottom = 0.6;
    vue->leaveCropMode(true);
    const QImage& montree = vue->scheduler().image();
    // Edges fall at 50 and 151 across, 10 and 60 down, giving 101 x 50. The last pixel (100, 49)
    // is therefore source (150, 59).
    ASSERT_EQ(montree.size(), QSize(101, 50));
    EXPECT_EQ(montree.pixel(0, 0), qRgb(50, 10, 0));
    EXPECT_EQ(montree.pixel(100, 49), qRgb(150, 59, 0));
    EXPECT_EQ(vue_emise.size(), montree.size());
}

TEST_F(RecadrageVue, CanvasAndSourcePointsMapBothWays) {
    // The view needs a real layout before the image's target rectangle means anything, hence the
    // resize, show and event pass.
    vue->resize(1400, 900);
    vue->show();
    QCoreApplication::processEvents();
    vue->outilsCurseur().entrerRecadrage();
    const QRect cible = vue->imageTargetRect(vue->outil<OutilRecadrage>().tailleRepereRecadrage());
    ASSERT_FALSE(cible.isEmpty());
    EXPECT_EQ(vue->outil<OutilRecadrage>().tailleRepereRecadrage(), QSize(3000, 2000));
    double sx = 0, sy = 0;
    ASSERT_TRUE(vue->outil<OutilRecadrage>().pointEcranVersSource(QPointF(cible.left(), cible.top()), &sx, &sy));
    EXPECT_NEAR(sx, 0.0, 1e-9);
    EXPECT_NEAR(sy, 0.0, 1e-9);

    brouillon().angleDeg = 8;
    brouillon().flipH = true;
    brouillon().perspVert = 20;
    // The turn is applied on top of the angle, mirror and perspective just set, so the round trips
    // below go through all of them at once; it also swaps the reference size to 2000 x 3000.
    vue->outil<OutilRecadrage>().rotateCrop(1);
    EXPECT_EQ(vue->outil<OutilRecadrage>().tailleRepereRecadrage(), QSize(2000, 3000));
    for (const QPointF s : {QPointF(0.5, 0.5), QPointF(0.1, 0.8), QPointF(0.7, 0.3)}) {
        QPointF ecran;
        ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran(s.x(), s.y(), &ecran));
        ASSERT_TRUE(vue->outil<OutilRecadrage>().pointEcranVersSource(ecran, &sx, &sy));
        EXPECT_NEAR(sx, s.x(), 1e-9);
        EXPECT_NEAR(sy, s.y(), 1e-9);
    }
}

// A tool asked for while the geometry settles waits; leaving crop mode, the
// crop tool again or another photo gives it up.
TEST_F(RecadrageVue, APendingToolSwitchIsGivenUp) {
    vue->outilsCurseur().entrerRecadrage();
    // Stands for a geometry computation still running, which makes the tool rail hold the request
    // instead of switching.
    pg().uprightEnCours = true;
    vue->onToolRailSelected(QStringLiteral("heal"));
    EXPECT_EQ(vue->outilEnAttente(), QStringLiteral("heal"));
    EXPECT_TRUE(outil().actif());
    vue->onToolRailSelected(QStringLiteral("crop"));
    EXPECT_TRUE(vue->outilEnAttente().isEmpty());

    vue->onToolRailSelected(QStringLiteral("masks"));
    EXPECT_EQ(vue->outilEnAttente(), QStringLiteral("masks"));
    pg().uprightEnCours = false;
    // This only posts the switch to the event loop. Leaving the mode before events are processed
    // must cancel it, or "masks" would open after the user had left.
    vue->terminerTransitionGeometrieSiPrete();
    vue->leaveCropMode(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(vue->outilEnAttente().isEmpty());
    EXPECT_NE(vue->moduleActif(), QStringLiteral("masks")) << "the posted switch was dropped with the mode";

    // Another photo gives the pending switch up, posted or not.
    vue->outilsCurseur().entrerRecadrage();
    pg().uprightEnCours = true;
    vue->onToolRailSelected(QStringLiteral("masks"));
    pg().uprightEnCours = false;
    vue->terminerTransitionGeometrieSiPrete();
    // The photo changes between the posting and the event pass, so the queued switch has to find
    // its request gone.
    vue->setPhoto(photo(*c, dossier.file("b.dng")));
    QCoreApplication::processEvents();
    EXPECT_NE(vue->moduleActif(), QStringLiteral("masks"));

    // Another tool asked for meanwhile: only the last one opens.
    vue->outilsCurseur().entrerRecadrage();
    pg().uprightEnCours = true;
    vue->onToolRailSelected(QStringLiteral("masks"));
    pg().uprightEnCours = false;
    vue->terminerTransitionGeometrieSiPrete();
    pg().uprightEnCours = true;
    vue->onToolRailSelected(QStringLiteral("heal"));
    // Lowered before events run, so the busy flag cannot be what stops the stale "masks" switch;
    // it is dropped because "heal" has replaced it. "heal" itself waits for the next
    // end-of-transition call.
    pg().uprightEnCours = false;
    QCoreApplication::processEvents();
    EXPECT_EQ(vue->outilEnAttente(), QStringLiteral("heal")) << "the first posted switch was dropped";
    EXPECT_TRUE(outil().actif());
    vue->terminerTransitionGeometrieSiPrete();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vue->outilEnAttente().isEmpty());
    EXPECT_FALSE(outil().actif()) << "the switch ran once the geometry was ready";
    EXPECT_NE(vue->moduleActif(), QStringLiteral("crop"));
    EXPECT_NE(vue->moduleActif(), QStringLiteral("edit"));
}

}  // namespace
}  // namespace vantorel
