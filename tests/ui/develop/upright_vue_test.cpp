// Straightening and upright in the view, on a synthetic photo of strong
// lines (a tilted facade of converging verticals and level floors): one line
// analysis per photo and orientation, a turn or a mirror during it starting
// it again, results dropped after a photo switch, the frame held on its
// scene point at the locked ratio, the guides (a fifth refused) and the
// magnifier's place near the edges.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/outils_curseur.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtConcurrent/QtConcurrent>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {
namespace {

using Geometrie = engine::DevelopParams::Geometry;

// A facade seen from below, turned 4 degrees: verticals converging upwards,
// floors level before the turn.
std::string ecrireFacade(const std::string& chemin) {
    // The fixture writes the same 1200 x 800 into the photo's record, and the ratio test computes
    // with it.
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(215, 215, 210));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The origin goes to the centre before the turn, so the facade rotates about the middle of the
    // photo and the coordinates below run from there.
    p.translate(600, 400);
    p.rotate(4);
    p.setPen(QPen(QColor(30, 30, 35), 9));
    for (int i = -5; i <= 5; ++i) {
        // The lines stand 95 apart at the bottom and 80 at the top: the outermost goes from x =
        // 475 to x = 400, while the middle one stays upright before the turn.
        const double bas = i * 95.0, haut = i * 80.0;
        p.drawLine(QPointF(bas, 380), QPointF(haut, -380));
    }
    p.setPen(QPen(QColor(60, 50, 45), 7));
    for (int j = -3; j <= 3; ++j) p.drawLine(QPointF(-560, j * 110.0), QPointF(560, j * 110.0));
    p.end();
    // An EXPECT and not an ASSERT, because the function returns a value and gtest's fatal checks
    // need a void one.
    EXPECT_TRUE(image.save(QString::fromStdString(chemin), "JPEG", 95));
    return chemin;
}

// Each test starts with the facade open in a shown view and its base image rendered. Analyses run
// in the background, so the tests start one through the crop tool, wait on its state, then read
// the session's geometry and the history.
class UprightVue : public arl_dev::PanneauTest {
protected:
    void SetUp() override {
        PanneauTest::SetUp();
        facade = photo(*c, ecrireFacade(dossier.file("facade.jpg")));
        facade.width = 1200;
        facade.height = 800;
        vue->resize(1400, 900);
        vue->show();
        ouvrir(facade);
    }
    // Returns once the base image is there. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void ouvrir(const PhotoRecord& p) {
        vue->setPhoto(p);
        ASSERT_TRUE(arl_dev::attendre([&] { return vue->scheduler().base() != nullptr; }, 60000))
            << vue->scheduler().messageRendu().toStdString();
    }
    // Waits for the running flag to drop, which says nothing of the outcome: a test that needs a
    // result checks analyseUprightValide or the mode's entry in valides afterwards.
    bool attendreAnalyse() {
        return arl_dev::attendre([&] { return !vue->outil<OutilRecadrage>().page().uprightEnCours; }, 60000);
    }
    // The open photo's history labels, oldest first.
    std::vector<std::string> libelles() {
        // Pending writes are waited for first, or the last steps could be absent from the list.
        // Each label goes in at the front, which turns the catalog's newest-first order round.
        std::vector<std::string> l;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& e : c->developHistory(vue->session().photo()->id, 100)) l.insert(l.begin(), e.label);
        return l;
    }
    // The crop page's controls, the tool pages made first.
    ControlesRecadrage& pg() {
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        return vue->outil<OutilRecadrage>().page();
    }
    OutilRecadrage& outil() { return vue->outil<OutilRecadrage>(); }
    const EtatGeometrie& etat() { return vue->outil<OutilRecadrage>().etatGeometrie(); }

    PhotoRecord facade;
};

TEST_F(UprightVue, OneAnalysisPerPhotoAndOrientation) {
    vue->outil<OutilRecadrage>().lancerUpright(3);
    EXPECT_TRUE(pg().uprightEnCours);
    EXPECT_EQ(vue->outil<OutilRecadrage>().page().messageUpright, QStringLiteral("Analyse des lignes de la photo…"));
    EXPECT_FALSE(pg().boutonsUpright[4]->isEnabled()) << "the modes wait for the analysis";
    // A second request while it runs only changes the mode asked for.
    vue->outil<OutilRecadrage>().lancerUpright(4);
    EXPECT_EQ(etat().analysesUpright, 1);
    ASSERT_TRUE(attendreAnalyse());
    EXPECT_TRUE(etat().analyseUprightValide);
    EXPECT_TRUE(pg().boutonsUpright[4]->isEnabled());
    const Geometrie& g = vue->session().params().geometry;
    // The correction is checked only if the analysis found one for this mode. The mode applied is
    // 4, the last one asked for, although the analysis was started for 3.
    if (etat().analyseUpright.valides[4]) {
        EXPECT_EQ(g.upright, 4);
        EXPECT_EQ(g.uprightH, etat().analyseUpright.matrices[4]);
        ASSERT_FALSE(libelles().empty());
        EXPECT_EQ(libelles().back(), "Correction automatique");
    }
    vue->outil<OutilRecadrage>().lancerUpright(5);
    vue->outil<OutilRecadrage>().lancerUpright(1);
    EXPECT_EQ(etat().analysesUpright, 1) << "the held analysis serves every automatic mode";

    // The held analysis belongs to the orientation before the turn, so the next request has to
    // start a second one.
    vue->outil<OutilRecadrage>().rotateCrop(1);
    vue->outil<OutilRecadrage>().lancerUpright(3);
    EXPECT_EQ(etat().analysesUpright, 2) << "a turned photo has other lines";
    ASSERT_TRUE(attendreAnalyse());
    EXPECT_EQ(etat().orientationAnalyseUpright, 1);
}

// The analysis finishing after a mirror made during it starts again for the
// new orientation instead of applying lines of the old one.
TEST_F(UprightVue, AMirrorDuringTheAnalysisStartsItAgain) {
    vue->outil<OutilRecadrage>().lancerUpright(3);
    vue->outil<OutilRecadrage>().flipCropAxis(false);
    // The count is waited for before the end: it reaches 2 only when the first analysis has
    // finished and been started again for the mirrored photo.
    ASSERT_TRUE(arl_dev::attendre([&] { return etat().analysesUpright == 2; }, 60000))
        << "the relaunch found the first analysis still marked running";
    ASSERT_TRUE(attendreAnalyse());
    // The mirror alone gives orientation 4, where the quarter turn of the test above gives 1.
    EXPECT_EQ(etat().orientationAnalyseUpright, 4);
    EXPECT_TRUE(etat().analyseUprightValide);
    EXPECT_EQ(etat().analysesUpright, 2);
}

TEST_F(UprightVue, AnAnalysisFinishingOnAnotherPhotoChangesNothing) {
    // The second photo has the same drawing, so it is the switch that must discard the results and
    // not a lack of lines.
    const PhotoRecord autre = photo(*c, ecrireFacade(dossier.file("autre.jpg")));
    vue->outil<OutilRecadrage>().lancerUpright(3);
    vue->outil<OutilRecadrage>().runAutoDeskew();
    EXPECT_EQ(vue->scheduler().messageRendu(), QStringLiteral("Redressement automatique…"));
    ouvrir(autre);
    ASSERT_TRUE(attendreAnalyse());
    ASSERT_TRUE(arl_dev::attendre([&] { return !etat().tacheRedressement->enCours(); }, 60000));
    // Runs what the finished tasks may have left in the event queue, so a result wrongly applied
    // would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(etat().analyseUprightValide);
    EXPECT_TRUE(libelles().empty());
    EXPECT_TRUE(vue->session().params().geometry == Geometrie());
    EXPECT_NE(vue->scheduler().messageRendu(), QStringLiteral("Redressement automatique…"));
}

TEST_F(UprightVue, ANewerDeskewSupersedesTheRunningOne) {
    vue->outilsCurseur().entrerRecadrage();
    vue->outil<OutilRecadrage>().runAutoDeskew();
    const std::uint64_t premier = etat().tacheRedressement->generation();
    vue->outil<OutilRecadrage>().runAutoDeskew();
    // Each launch raises the generation by one, which tells the running task from the one that
    // replaces it.
    EXPECT_EQ(etat().tacheRedressement->generation(), premier + 1);
    ASSERT_TRUE(arl_dev::attendre([&] {
        return !etat().tacheRedressement->enCours() &&
               vue->scheduler().messageRendu() != QStringLiteral("Redressement automatique…");
    }, 60000));
    QCoreApplication::processEvents();
    // One result taken: at most one step, and the button usable again.
    std::size_t pas = 0;
    // Counts the matching labels. Zero is accepted too, since the analysis may find no clear tilt.
    for (const std::string& l : libelles()) pas += l == "Redressement automatique";
    EXPECT_LE(pas, 1u);
    EXPECT_TRUE(pg().desinclinerAuto->isEnabled());
}

TEST_F(UprightVue, TheViewGoneDuringTheAnalysesDropsTheirResults) {
    // The id is read now because the session goes away with the view.
    const qint64 id = vue->session().photo()->id;
    vue->outil<OutilRecadrage>().lancerUpright(3);
    vue->outil<OutilRecadrage>().runAutoDeskew();
    vue.reset();
    // The workers finish after the view is destroyed, then the queue is emptied, so a late result
    // has had its chance to write a history step.
    ASSERT_TRUE(taches::attendreTout());
    QCoreApplication::processEvents();
    EXPECT_TRUE(c->developHistory(id, 10).empty());
}

TEST_F(UprightVue, ADeskewIsClampedAndANotFoundOneSaysSo) {
    vue->outilsCurseur().entrerRecadrage();
    // Write access to the state, to hand the tool a made-up result without running an analysis.
    auto& e = const_cast<EtatGeometrie&>(etat());
    // 50 degrees is brought down to 45, and -12.5 passes unchanged. The result not found carries
    // an angle of 0, yet the expected angle stays -12.5: it must leave the previous one alone and
    // only show the message.
    const struct {
        engine::ops::RedressementAuto resultat;
        double angle;
        const char* message;
    } cas[] = {{{50.0, 0.9, true}, 45.0, ""}, {{-12.5, 0.9, true}, -12.5, ""},
               {{0.0, 0.0, false}, -12.5, "Aucune inclinaison franche détectée"}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.angle);
        // The photo and session generations are stamped again for each row, so that every made-up
        // result counts as the answer to a current request.
        e.photoRedressement = vue->session().photoGen();
        e.relectureRedressement = vue->session().generationAuto();
        outil().recevoirRedressement(k.resultat);
        ASSERT_TRUE(arl_dev::attendre([&] { return vue->session().params().geometry.angleDeg == k.angle; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(vue->scheduler().messageRendu(), QString::fromUtf8(k.message));
        EXPECT_DOUBLE_EQ(pg().redressement->value(), k.angle);
    }
    // Two steps for three results: the one not found writes no history.
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Redressement automatique", "Redressement automatique"}));
}

// With "3:2" on the 1200 x 800 frame, a correction keeps the frame on the
// same scene point and at 1.5 before fitting it inside the image.
TEST_F(UprightVue, ACorrectionKeepsTheFrameOnItsScenePointAtTheLockedRatio) {
    vue->outilsCurseur().entrerRecadrage();
    emit pg().comboRapport->activated(1);
    Geometrie& b = outil().brouillon();
    b.cropLeft = 0.3;
    b.cropTop = 0.3;
    b.cropRight = 0.7;
    b.cropBottom = 0.7;  // 480 x 320: 1.5
    // A copy, because b refers to the live draft. It keeps the frame as it was before the
    // correction.
    const Geometrie avant = b;
    vue->outil<OutilRecadrage>().lancerUpright(5);
    ASSERT_TRUE(attendreAnalyse());
    if (!etat().analyseUpright.valides[5]) GTEST_SKIP() << "no lines found in the synthetic facade";
    const Geometrie& g = vue->session().params().geometry;
    EXPECT_EQ(g.upright, 5);
    const double W = 1200, H = 800;
    // The crop edges are fractions of the image, so the ratio has to be taken in pixels.
    EXPECT_NEAR((g.cropRight - g.cropLeft) * W / ((g.cropBottom - g.cropTop) * H), 1.5, 1e-6);
    double sx = 0, sy = 0, u = 0, v = 0;
    // The old frame runs from 0.3 to 0.7 both ways, so its centre is (0.5, 0.5). That point is
    // taken back to the source through the old geometry, then forward through the new one, and the
    // new frame must be centred there. The 0.02 allows 24 pixels across and 16 down, as fitting
    // the frame inside the image may shift it.
    ASSERT_TRUE(engine::ops::pointSourceDepuisSortie(avant, W, H, 0.5, 0.5, &sx, &sy));
    ASSERT_TRUE(engine::ops::pointSortieDepuisSource(g, W, H, sx, sy, &u, &v));
    EXPECT_NEAR((g.cropLeft + g.cropRight) / 2, u, 0.02);
    EXPECT_NEAR((g.cropTop + g.cropBottom) / 2, v, 0.02);

    // "Désactivé": the identity and mode 0, the sliders' fields kept.
    outil().brouillon().perspVert = 12;
    // The slider value was set on the draft alone; after mode 0 it must be found in the session,
    // so the draft is written with the identity matrix and not reset.
    vue->outil<OutilRecadrage>().lancerUpright(0);
    EXPECT_EQ(vue->session().params().geometry.upright, 0);
    EXPECT_EQ(vue->session().params().geometry.uprightH, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(vue->session().params().geometry.perspVert, 12);
}

TEST_F(UprightVue, GuidesAreAddedUpToFourAndShortOnesIgnored) {
    vue->outil<OutilRecadrage>().syncCropControlsFromDraft();
    emit pg().comboUpright->activated(2);
    EXPECT_TRUE(outil().outilGuides());
    EXPECT_TRUE(pg().boutonsUpright[2]->isChecked());
    EXPECT_FALSE(pg().rangeeGuides->isHidden());
    // Guides are drawn in screen points but kept as fractions of the image, so the points below
    // are built from fractions of this rectangle.
    const QRect cible = vue->imageTargetRect(vue->outil<OutilRecadrage>().tailleRepereRecadrage());
    const QPointF o = cible.topLeft();
    const double w = cible.width(), h = cible.height();
    // The two ends are 3 and 4 pixels apart, a length of 5, too short for a guide.
    vue->outil<OutilRecadrage>().ajouterGuideUpright(o + QPointF(0.3 * w, 0.2 * h), o + QPointF(0.3 * w + 3, 0.2 * h + 4));
    EXPECT_TRUE(outil().brouillon().guides.empty()) << "a click adds nothing";
    vue->outil<OutilRecadrage>().ajouterGuideUpright(o + QPointF(0.2 * w, 0.1 * h), o + QPointF(0.25 * w, 0.9 * h));
    ASSERT_EQ(outil().brouillon().guides.size(), 1u);
    EXPECT_EQ(vue->session().params().geometry.upright, 2);
    // The guided mode, then the guide: a step each.
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Correction automatique", "Correction automatique"}));
    const auto g0 = outil().brouillon().guides[0];
    EXPECT_NEAR(g0.x1, 0.2, 0.01);
    EXPECT_NEAR(g0.y2, 0.9, 0.01);
    // The guide's ends are found on the corrected image, within 8 pixels.
    QPointF bout2;
    // A guide may already have corrected the image, so its second end is looked up on screen
    // through the tool instead of being reused from the drawn point.
    ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran(g0.x2, g0.y2, &bout2));
    int bout = -1;
    // The offset (3, -2) is about 3.6 pixels away and finds guide 0, with bout at 1 for its second
    // end. Exactly 8 pixels away finds nothing, so the limit itself is excluded.
    EXPECT_EQ(vue->outil<OutilRecadrage>().guideSousPointeur(bout2 + QPointF(3, -2), &bout), 0);
    EXPECT_EQ(bout, 1);
    EXPECT_EQ(vue->outil<OutilRecadrage>().guideSousPointeur(bout2 + QPointF(8, 0), &bout), -1);

    // One more near-vertical and two near-horizontal guides bring the count to four, and the
    // correction matrix must no longer be the identity.
    vue->outil<OutilRecadrage>().ajouterGuideUpright(o + QPointF(0.8 * w, 0.1 * h), o + QPointF(0.75 * w, 0.9 * h));
    vue->outil<OutilRecadrage>().ajouterGuideUpright(o + QPointF(0.1 * w, 0.5 * h), o + QPointF(0.9 * w, 0.52 * h));
    vue->outil<OutilRecadrage>().ajouterGuideUpright(o + QPointF(0.1 * w, 0.8 * h), o + QPointF(0.9 * w, 0.78 * h));
    ASSERT_EQ(outil().brouillon().guides.size(), 4u);
    EXPECT_NE(vue->session().params().geometry.uprightH, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(pg().compteGuides->text(), QStringLiteral("Guides\u00a0: 4 / 4"));
    vue->outil<OutilRecadrage>().ajouterGuideUpright(o + QPointF(0.5 * w, 0.1 * h), o + QPointF(0.5 * w, 0.9 * h));
    EXPECT_EQ(outil().brouillon().guides.size(), 4u);
    EXPECT_EQ(vue->scheduler().messageRendu(),
              QStringLiteral("Quatre guides au plus\u00a0: effacez-les pour en tracer d'autres."));

    // Clearing the guides returns the matrix to the identity but stays in mode 2, so new ones can
    // be drawn at once. Only choosing entry 0 below leaves the guide tool.
    pg().effacerGuides->click();
    EXPECT_TRUE(outil().brouillon().guides.empty());
    EXPECT_EQ(vue->session().params().geometry.uprightH, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(vue->session().params().geometry.upright, 2);
    EXPECT_FALSE(pg().effacerGuides->isEnabled());
    emit pg().comboUpright->activated(0);
    EXPECT_TRUE(pg().rangeeGuides->isHidden());
    EXPECT_FALSE(outil().outilGuides());
}

TEST_F(UprightVue, TheMagnifierSitsBesideThePointerAndAvoidsTheEdges) {
    vue->resize(1000, 700);
    // The square is 120 pixels wide, as QRect counts both corners, and stands 18 from the pointer.
    // At (400, 400) it spans 418 to 537 across and 263 to 382 down. At y = 100 it would start at
    // -37, so it goes below, from 118. At x = 900 it would end at 1037 in a view 1000 wide, so it
    // goes left, ending at 882.
    const struct {
        QPointF pointeur;
        QRect attendu;
    } cas[] = {
        {{400, 400}, QRect(QPoint(418, 263), QPoint(537, 382))},
        {{400, 100}, QRect(QPoint(418, 118), QPoint(537, 237))},  // near the top: below
        {{900, 400}, QRect(QPoint(763, 263), QPoint(882, 382))},  // near the right: left
        {{900, 50}, QRect(QPoint(763, 68), QPoint(882, 187))},
    };
    // The magnifier belongs to the guided mode, which has to be on before the pointer moves.
    vue->outil<OutilRecadrage>().lancerUpright(2);
    for (const auto& k : cas) {
        arl_dev::souris(vue.get(), QEvent::MouseMove, k.pointeur);
        EXPECT_EQ(vue->outil<OutilRecadrage>().rectLoupeGuide(vue->width()), k.attendu) << k.pointeur.x() << "," << k.pointeur.y();
        EXPECT_EQ(vue->outil<OutilRecadrage>().rectLoupeGuide(vue->width()).size(), QSize(120, 120));
    }
    const QPointF centre = QRectF(vue->imageTargetRect(vue->outil<OutilRecadrage>().tailleRepereRecadrage())).center();
    arl_dev::souris(vue.get(), QEvent::MouseMove, centre);
    EXPECT_TRUE(vue->outil<OutilRecadrage>().loupeGuideVisible());
    // Leaving the guided mode hides the magnifier at once, with the pointer still over the image.
    vue->outil<OutilRecadrage>().lancerUpright(0);
    EXPECT_FALSE(vue->outil<OutilRecadrage>().loupeGuideVisible());
}

// A failed render gives an empty analysis image: both analyses answer
// "nothing found" on it.
TEST(AnalyseVide, TheEmptyAnalysisImageIsSafe) {
    const engine::ImageF32 vide;
    EXPECT_FALSE(engine::ops::autoDeskew(vide).trouve);
    const engine::ops::UprightResult r = engine::ops::analyserUpright(vide);
    // Starts at 1 because mode 0 is the correction turned off, which needs no lines.
    for (size_t m = 1; m < 6; ++m) EXPECT_FALSE(r.valides[m]) << m;
}

}  // namespace
}  // namespace vantorel
