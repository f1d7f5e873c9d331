// Scenarios run when a photo is opened: each environment variable drives the
// freshly opened photo into its prepared state, read byte for byte.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/environnement_support.h"

#include "tests/ui/develop/preuves/scenarios_ouverture.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/tools/masques/outil_masques.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "engine/model/local_mask.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

using arl_dev::attendre;
using arl_dev::CaptureErreur;
using arl_dev::DevTest;
using arl_dev::Env;
using vantorel::DevelopView;

namespace {

// Each test sets its variable first and then calls ouvrir(), because the scenarios run during the
// opening; the zoom sequence alone launches them directly. Results are read back through p() or
// the view's tools.
class Scenarios : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        // Nothing in this fixture writes this file, and the gradient test at the end needs a photo
        // that never renders.
        r = photo(*c, dossier.file("absente.dng"));
        vue = std::make_unique<DevelopView>();
        // The gradient drag gives up after half a second here, not ten.
        vantorel::ScenariosOuverture::brancher(*vue, kPatienceDegradeMs);
        vue->resize(1400, 900);
        vue->show();
        vue->setCatalog(c);
    }
    static constexpr int kPatienceDegradeMs = 500;
    // Opens the same record each time, so a test can call it repeatedly with a different variable.
    void ouvrir() { vue->setPhoto(r); }
    // Reads the session's current parameters rather than the catalogue, so edits a scenario has
    // not committed are visible here.
    const vantorel::engine::DevelopParams& p() const { return vue->session().params(); }

    // Members are destroyed in reverse order: the view, declared last, goes before the record and
    // this catalogue reference.
    std::shared_ptr<vantorel::Catalog> c;
    vantorel::PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

}  // namespace

TEST_F(Scenarios, ZoomValuesPickALevelOrAContinuousFactorOrNothing) {
    struct Cas {
        const char* valeur;
        int niveau;
        double continu;
    };
    // A zoom lands either in a level or in a continuous factor, and the other stays at 0: 200
    // gives level 2, while 150 gives 1.5. Both limits are included: 5 and 400 are accepted,
    // whereas 4, 401 and text leave the view unzoomed.
    const Cas cas[] = {{"150", 0, 1.5}, {"200", 2, 0.0}, {"100", 1, 0.0}, {"400", 3, 0.0},
                       {"5", 0, 0.05},  {"4", 0, 0.0},   {"401", 0, 0.0}, {"abc", 0, 0.0}};
    for (const Cas& k : cas) {
        // Clears the zoom of the previous case; otherwise a refused value could show a leftover
        // instead of 0.
        vue->zoom().setZoom(0);
        Env e("ARL_DEVELOP_ZOOM", k.valeur);
        ouvrir();
        EXPECT_EQ(vue->canvas().niveauZoom(), k.niveau) << k.valeur;
        EXPECT_NEAR(vue->canvas().zoomContinu(), k.continu, 1e-12) << k.valeur;
    }
}

TEST_F(Scenarios, OnlyAnArmedViewRunsThemAndEachOpeningSaysSo) {
    Env e("ARL_DEVELOP_ZOOM", "150");
    // The product's view announces the opening and runs no scenario itself.
    DevelopView nue;
    nue.resize(1400, 900);
    nue.show();
    nue.setCatalog(c);
    // The spy must exist before setPhoto(), since the signal is counted as soon as that call
    // returns, with no wait.
    QSignalSpy ouvertes(&nue, &DevelopView::photoOuverte);
    nue.setPhoto(r);
    ASSERT_EQ(ouvertes.count(), 1);
    EXPECT_EQ(nue.canvas().zoomContinu(), 0.0);
    EXPECT_EQ(nue.canvas().niveauZoom(), 0);
    // The armed one runs them at that very signal.
    QSignalSpy armees(vue.get(), &DevelopView::photoOuverte);
    ouvrir();
    ASSERT_EQ(armees.count(), 1);
    EXPECT_NEAR(vue->canvas().zoomContinu(), 1.5, 1e-12);
}

TEST_F(Scenarios, ZoomSequenceStepsEveryPointTwoSeconds) {
    // Spaces around the commas are accepted. Unlike the single zoom value, 100 ends here as the
    // continuous factor 1.0, and 0 leaves the zoom.
    Env e("ARL_DEVELOP_ZOOM_SUITE", "100 , 0,250");
    // Run as the end of an opening does, without a photo: zooming in then
    // starts no full-resolution load of it.
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::gray);
    arl_dev::poserImageAffichee(*vue, image);
    QElapsedTimer t;
    // Started before the launch, so the measured time cannot be shorter than the real delay. Steps
    // come 1200 ms apart, the first one included: 95 % of 1200, 2400 and 3600 gives the floors
    // 1140, 2280 and 3420.
    t.start();
    vantorel::ScenariosOuverture(*vue).lancer(vantorel::optionsDeveloppement());
    ASSERT_TRUE(attendre([&] { return vue->canvas().zoomContinu() == 1.0; }, 2000));
    EXPECT_GE(t.elapsed(), 1140);  // coarse timers: 5 % early at most
    ASSERT_TRUE(attendre([&] { return !vue->zoom().zoomActive(); }, 2000));
    EXPECT_GE(t.elapsed(), 2280);
    ASSERT_TRUE(attendre([&] { return vue->canvas().zoomContinu() == 2.5; }, 2000));
    EXPECT_GE(t.elapsed(), 3420);
}

TEST_F(Scenarios, SampleHealSpotsAndTheDefectThreshold) {
    {
        Env e("ARL_DEVELOP_HEAL", "true");  // only the single character 1 counts
        ouvrir();
        EXPECT_TRUE(p().heals.empty());
    }
    {
        Env e("ARL_DEVELOP_HEAL", "1");
        // Set together with the heal variable to show that one opening runs both. The threshold of
        // 250 ends up as 100.
        Env d("ARL_DEVELOP_DEFECTS", "250");
        ouvrir();
        ASSERT_EQ(p().heals.size(), 2u);
        EXPECT_EQ(p().heals[0].mode, 1);
        EXPECT_DOUBLE_EQ(p().heals[0].cx, 0.38);
        EXPECT_EQ(p().heals[1].mode, 0);
        EXPECT_DOUBLE_EQ(p().heals[1].dx, -0.14);
        EXPECT_EQ(vue->outil<vantorel::OutilCorrecteur>().selection(), 0);
        EXPECT_TRUE(vue->outil<vantorel::OutilCorrecteur>().actif());
        EXPECT_EQ(vue->calques().seuilDefauts(), 100);
        EXPECT_TRUE(vue->calques().defautsActifs());
        EXPECT_EQ(vue->moduleActif(), QStringLiteral("heal"));
    }
    // Nothing was committed: the next opening starts from the stored settings.
    Env s("ARL_DEVELOP_SYNTH_DEMO", "1");
    ouvrir();
    // One spot, not three: the two from the opening above are gone.
    ASSERT_EQ(p().heals.size(), 1u);
    EXPECT_EQ(p().heals[0].mode, 2);
    EXPECT_EQ(vue->outil<vantorel::OutilCorrecteur>().selection(), 0);
}

TEST_F(Scenarios, TargetToolKindsAreComparedByteForByte) {
    const std::pair<const char*, int> cas[] = {{"hsl", 2}, {"curve", 1}, {"HSL", 0}, {"courbe", 0}};
    for (const auto& [valeur, outil] : cas) {
        Env e("ARL_DEVELOP_TARGET", valeur);
        ouvrir();
        EXPECT_EQ(vue->outil<vantorel::OutilPipettes>().outilCible(), outil) << valeur;
        // Called with the kind already armed, and only if there is one. The HSL case follows curve
        // and expects 0, so the curve tool must no longer be armed by then.
        if (outil != 0) vue->outilsCurseur().armerOutilCible(outil);
    }
}

TEST_F(Scenarios, MaskDemosLeaveTheirMasksSelected) {
    {
        Env e("ARL_DEVELOP_MASKS_DEMO", "1");
        ouvrir();
        ASSERT_EQ(p().masks.size(), 1u);
        EXPECT_EQ(p().masks[0].name, "Ciel sauf sujet");
        ASSERT_EQ(p().masks[0].components.size(), 2u);
        // The second component is subtracted from the first, and it is the one left selected, at
        // index 1.
        EXPECT_EQ(p().masks[0].components[1].op, vantorel::engine::LocalMask::ComponentOp::Sub);
        EXPECT_EQ(vue->outil<vantorel::OutilMasques>().selectionne(), 0);
        EXPECT_EQ(vue->outil<vantorel::OutilMasques>().composantSelectionne(), 1);
        EXPECT_TRUE(vue->outil<vantorel::OutilMasques>().modeActif());
    }
    {
        Env e("ARL_DEVELOP_MASKS_DEMO", "depth");
        ouvrir();
        ASSERT_EQ(p().masks.size(), 2u);
        EXPECT_EQ(p().masks[1].type, vantorel::engine::LocalMask::Type::Depth);
        EXPECT_DOUBLE_EQ(p().masks[1].depth.max, 0.4);
        EXPECT_EQ(vue->outil<vantorel::OutilMasques>().selectionne(), 1);
        // Here the mask is selected without any of its components, hence -1.
        EXPECT_EQ(vue->outil<vantorel::OutilMasques>().composantSelectionne(), -1);
    }
    struct Radial {
        const char* valeur;
        double plume;
    };
    // The value is a percentage held between 0 and 100: 35 gives 0.35, 150 gives 1.0 and -20 gives
    // 0. A suffix after the colon does not spoil the number, and unreadable text still creates the
    // mask, with a feather of 0.
    for (const Radial& k : {Radial{"150:glisser", 1.0}, Radial{"-20", 0.0}, Radial{"35", 0.35}, Radial{"x", 0.0}}) {
        Env e("ARL_PREUVE_MASQUE_RADIAL", k.valeur);
        ouvrir();
        ASSERT_EQ(p().masks.size(), 1u) << k.valeur;
        EXPECT_DOUBLE_EQ(p().masks[0].feather, k.plume) << k.valeur;
        EXPECT_DOUBLE_EQ(p().geometry.cropRight, 1.0);
    }
}

TEST_F(Scenarios, BrushStrokeFollowsItsArcAndPutsThePointerBesideTheCentre) {
    Env e("ARL_DEVELOP_BRUSH_DEMO", "1");
    ouvrir();
    ASSERT_EQ(p().masks.size(), 1u);
    // A reference into the live parameters, so it is read in full before the event loop runs again
    // below.
    const auto& dabs = p().masks[0].dabs;
    // Indices run from 0 to 46, which makes 23 the middle dab. Since y grows downwards, its 0.36
    // is higher in the image than the 0.62 at the end.
    ASSERT_EQ(dabs.size(), 47u);
    EXPECT_DOUBLE_EQ(dabs.front().x, 0.2);
    EXPECT_NEAR(dabs.back().x, 0.78, 1e-12);
    EXPECT_NEAR(dabs[23].y, 0.36, 1e-9);  // the top of the arc
    EXPECT_NEAR(dabs.back().y, 0.62, 1e-9);
    // The pointer is placed only after the opening has returned, so the event loop has to turn
    // before it appears.
    EXPECT_FALSE(vue->outil<vantorel::OutilCorrecteur>().pointeurPresent());
    ASSERT_TRUE(attendre([&] { return vue->outil<vantorel::OutilCorrecteur>().pointeurPresent(); }, 2000));
    // Integer division matters in the expected point: edges at 0 and 1399 give 699, then 819 with
    // the offset.
    const QRect z = vue->zoom().imageZone();
    EXPECT_EQ(vue->outil<vantorel::OutilCorrecteur>().pointeur(),
              QPointF((z.left() + z.right()) / 2 + 120, (z.top() + z.bottom()) / 2 - 40));
}

TEST_F(Scenarios, AnnotationsAreReplacedNotAccumulated) {
    Env e("ARL_DEVELOP_ANNOTATE", "1");
    ouvrir();
    // The second opening finds the strokes of the first; adding to them would give six instead of
    // three.
    ouvrir();
    ASSERT_EQ(vue->outil<vantorel::OutilAnnotations>().calque().strokes.size(), 3);
    EXPECT_EQ(vue->outil<vantorel::OutilAnnotations>().calque().strokes[2].points.size(), 4);
    EXPECT_TRUE(vue->outil<vantorel::OutilAnnotations>().actif());
}

TEST_F(Scenarios, GradientDragGivesUpSilentlyOnAPhotoThatNeverRenders) {
    CaptureErreur erreur;
    Env e("ARL_DEVELOP_GRAD_DEMO", "tirer");
    ouvrir();
    ASSERT_EQ(p().masks.size(), 1u);
    EXPECT_DOUBLE_EQ(p().masks[0].adjust.exposure, 2.4);
    // Pending writes are finished before the history is counted; a late one would otherwise look
    // like a commit made by the drag.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const size_t historique = c->developHistory(r.id, 100).size();
    // It looks for a render for its patience, then gives up.
    const QPointer<QTimer> minuteur = vue->findChild<QTimer*>(QStringLiteral("degradeTirer"));
    // Without this check a missing timer would satisfy the wait below at once, and the test would
    // prove nothing.
    ASSERT_FALSE(minuteur.isNull());
    // The timer may end by being deleted, which clears the QPointer, or by being stopped. The
    // ceiling is far above the 500 ms patience, so a slow machine does not fail here.
    ASSERT_TRUE(attendre([&] { return minuteur.isNull() || !minuteur->isActive(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(erreur.texte().find("ARL_DEVELOP_GRAD_DEMO"), std::string::npos);
    // Flushed again so that anything the drag had committed would show up in the count.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 100).size(), historique);
}
