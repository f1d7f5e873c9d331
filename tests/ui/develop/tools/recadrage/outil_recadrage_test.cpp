// The crop tool on a session, without the view: crop mode and what it asks
// of its owner, the draft committed or dropped, undo and history
// replacements, the wheel's straightening, the refusals of the frame's
// gestures without an owner, the turns, mirrors, guided upright, formats,
// overlays, ruler and reset it does alone, leaving with the displayed render
// cropped, its keys, and what a photo change drops.

#include <QSettings>
#include <QSignalSpy>
#include <QImage>
#include <QPainter>

#include <functional>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/ops/geometry/upright.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {
namespace {

class OutilRecadrageTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
    }
    std::vector<std::string> libelles() const {
        std::vector<std::string> l;
        EXPECT_TRUE(arl_dev::ecrituresFaites(session));
        for (const auto& e : c->developHistory(r.id, 100)) l.push_back(e.label);
        return l;
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    OutilRecadrage outil{session};
};

TEST_F(OutilRecadrageTest, EnteringTakesTheDraftAndAsksForTheFitViewTheCropPageAndARender) {
    QSignalSpy ajuste(&outil, &OutilRecadrage::zoomAjusteDemande);
    QSignalSpy pages(&outil, &OutilRecadrage::pageDemandee);
    QSignalSpy rendus(&outil, &OutilRecadrage::renduDemande);
    QSignalSpy modes(&outil, &OutilRecadrage::modeChange);
    outil.entrer();
    EXPECT_FALSE(outil.actif()) << "no photo";
    EXPECT_EQ(modes.count(), 0);

    session.setPhoto(r);
    session.params().geometry.angleDeg = 3.0;
    outil.entrer();
    ASSERT_TRUE(outil.actif());
    EXPECT_DOUBLE_EQ(outil.brouillon().angleDeg, 3.0);
    EXPECT_EQ(ajuste.count(), 1);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("crop"));
    EXPECT_EQ(rendus.count(), 1);
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(modes.at(0).at(0).toBool());
    outil.entrer();
    EXPECT_EQ(modes.count(), 1) << "already on";
}

TEST_F(OutilRecadrageTest, LeavingCommitsADraftThatDiffersOnlyWhenApplied) {
    session.setPhoto(r);
    struct Cas {
        bool appliquer;
        bool modifie;
        double attendu;  // cropLeft of the settings afterwards
        size_t etapes;   // history steps added
    };
    const Cas cas[] = {{true, true, 0.2, 1}, {true, false, 0.2, 0}, {false, true, 0.2, 0}};
    QSignalSpy modes(&outil, &OutilRecadrage::modeChange);
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.appliquer << k.modifie);
        const size_t avant = libelles().size();
        outil.entrer();
        if (k.modifie) outil.brouillon().cropLeft = k.appliquer ? 0.2 : 0.4;
        outil.quitter(k.appliquer);
        EXPECT_FALSE(outil.actif());
        EXPECT_FALSE(modes.last().at(0).toBool());
        EXPECT_DOUBLE_EQ(session.params().geometry.cropLeft, k.attendu);
        EXPECT_DOUBLE_EQ(outil.brouillon().cropLeft, k.attendu) << "the draft follows the settings";
        EXPECT_EQ(libelles().size(), avant + k.etapes);
    }
    EXPECT_EQ(libelles().front(), "Recadrage");
}

TEST_F(OutilRecadrageTest, UndoResetsADifferingDraftAndAHistoryReplacementTakesTheSettings) {
    session.setPhoto(r);
    EXPECT_FALSE(outil.annulerBrouillon()) << "not in crop mode";
    outil.entrer();
    EXPECT_FALSE(outil.annulationLocaleEnAttente());
    EXPECT_FALSE(outil.annulerBrouillon());
    outil.brouillon().angleDeg = -4.0;
    ASSERT_TRUE(outil.annulationLocaleEnAttente());
    QSignalSpy rendus(&outil, &OutilRecadrage::renduDemande);
    EXPECT_TRUE(outil.annulerBrouillon());
    EXPECT_DOUBLE_EQ(outil.brouillon().angleDeg, 0.0);
    EXPECT_EQ(rendus.count(), 1);

    session.params().geometry.cropTop = 0.1;
    ASSERT_TRUE(session.commit(QStringLiteral("Recadrage")));
    outil.brouillon().cropTop = 0.3;
    ASSERT_TRUE(session.undo());
    EXPECT_DOUBLE_EQ(outil.brouillon().cropTop, 0.0) << "the draft of the restored settings";
}

// An undo state in crop mode replaces the draft; a held ratio turns with an
// odd number of quarter turns between the draft and the restored settings.
TEST_F(OutilRecadrageTest, AnUndoStateInCropModeTakesTheRestoredFrameAndTurnsAHeldRatio) {
    session.setPhoto(r);
    outil.entrer();
    ASSERT_TRUE(outil.actif());
    struct Cas {
        int quartsBrouillon;
        double fige, attendu;
    };
    double haut = 0.1;
    for (const Cas& k : {Cas{1, 1.5, 1.0 / 1.5}, Cas{2, 1.5, 1.5}, Cas{3, 0.0, 0.0}, Cas{0, 0.8, 0.8}}) {
        session.params().geometry.cropTop = haut;
        haut += 0.05;
        ASSERT_TRUE(session.commit(QStringLiteral("Recadrage")));
        outil.brouillon().quarterTurns = k.quartsBrouillon;
        outil.brouillon().cropTop = 0.4;
        outil.page().rapportFige = k.fige;
        ASSERT_TRUE(session.undo());
        EXPECT_NEAR(outil.page().rapportFige, k.attendu, 1e-12) << k.quartsBrouillon;
        EXPECT_TRUE(outil.brouillon() == session.params().geometry) << k.quartsBrouillon;
        EXPECT_DOUBLE_EQ(outil.brouillon().cropTop, 0.0) << k.quartsBrouillon;
    }
    // Outside crop mode the held ratio stays.
    outil.sortirMode(false);
    ASSERT_FALSE(outil.actif());
    session.params().geometry.cropTop = 0.2;
    ASSERT_TRUE(session.commit(QStringLiteral("Recadrage")));
    outil.page().rapportFige = 1.5;
    outil.brouillon().quarterTurns = 1;
    ASSERT_TRUE(session.undo());
    EXPECT_DOUBLE_EQ(outil.page().rapportFige, 1.5);
}

TEST_F(OutilRecadrageTest, WheelNotchesStraightenTheDraftAndCommitOnceAfterAPause) {
    session.setPhoto(r);
    outil.entrer();
    QSignalSpy commits(&session, &DevelopSession::committed);
    QSignalSpy gestes(&outil, &OutilRecadrage::apercuGesteDemande);
    for (int i = 0; i < 10; ++i) outil.tournerMolette(1, false);
    EXPECT_DOUBLE_EQ(outil.brouillon().angleDeg, 2.5);
    EXPECT_EQ(gestes.count(), 10);
    EXPECT_EQ(commits.count(), 0);
    ASSERT_TRUE(commits.wait(3000));
    EXPECT_EQ(libelles().front(), "Redressement");
    EXPECT_DOUBLE_EQ(session.params().geometry.angleDeg, 2.5);

    outil.tournerMolette(-1, true);
    EXPECT_NEAR(outil.brouillon().angleDeg, 2.45, 1e-12);
    outil.poserRedressementEnAttente();  // a press commits the pending notches at once
    EXPECT_EQ(session.ecrituresEnAttente(), 1);
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(commits.count(), 2);
    EXPECT_NEAR(session.params().geometry.angleDeg, 2.45, 1e-12);
    for (int i = 0; i < 200; ++i) outil.tournerMolette(-1, false);
    EXPECT_DOUBLE_EQ(outil.brouillon().angleDeg, -45.0);

    // Opening another photo drops the pending straightening.
    session.setPhoto(photo(*c, dossier.file("b.dng"), engine::toJson(engine::DevelopParams())));
    outil.poserRedressementEnAttente();
    EXPECT_EQ(commits.count(), 2);
}

// The canvas-source mappings go through the image rectangle the owner
// gives: the corners of an unturned draft land on its corners, and under
// every turn and mirror each point comes back to itself; an empty rectangle
// refuses both ways.
TEST_F(OutilRecadrageTest, CanvasAndSourceMapThroughTheOwnersImageRectangle) {
    session.setPhoto(r);
    QRect rect(10, 20, 300, 200);
    OutilRecadrage::Liens liens;
    liens.rectImage = [&rect](QSize) { return rect; };
    outil.poserLiens(std::move(liens));
    outil.entrer();
    QPointF ecran;
    ASSERT_TRUE(outil.pointSourceVersEcran(0.0, 0.0, &ecran));
    EXPECT_NEAR(ecran.x(), 10.0, 1e-9);
    EXPECT_NEAR(ecran.y(), 20.0, 1e-9);
    ASSERT_TRUE(outil.pointSourceVersEcran(1.0, 1.0, &ecran));
    EXPECT_NEAR(ecran.x(), 310.0, 1e-9);
    EXPECT_NEAR(ecran.y(), 220.0, 1e-9);

    struct Cas {
        int tours;
        bool miroirH;
        bool miroirV;
    };
    for (const Cas& k : {Cas{0, false, false}, Cas{1, false, false}, Cas{2, true, false}, Cas{3, false, true},
                         Cas{1, true, true}}) {
        SCOPED_TRACE(k.tours * 4 + k.miroirH * 2 + k.miroirV);
        engine::DevelopParams::Geometry g = outil.brouillon();
        g.quarterTurns = k.tours;
        g.flipH = k.miroirH;
        g.flipV = k.miroirV;
        outil.poserEtat(true, g);
        for (const QPointF& source : {QPointF(0.25, 0.75), QPointF(0.9, 0.1), QPointF(0.5, 0.5)}) {
            ASSERT_TRUE(outil.pointSourceVersEcran(source.x(), source.y(), &ecran));
            EXPECT_TRUE(QRectF(rect).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(ecran));
            double sx = -1.0, sy = -1.0;
            ASSERT_TRUE(outil.pointEcranVersSource(ecran, &sx, &sy));
            EXPECT_NEAR(sx, source.x(), 1e-9);
            EXPECT_NEAR(sy, source.y(), 1e-9);
        }
    }
    rect = QRect();
    double sx = 0.0, sy = 0.0;
    EXPECT_FALSE(outil.pointSourceVersEcran(0.5, 0.5, &ecran));
    EXPECT_FALSE(outil.pointEcranVersSource(QPointF(50, 50), &sx, &sy));
}

// The pointer's place is asked of the owner; without one, the frame's
// gestures and the guides refuse and change nothing.
TEST_F(OutilRecadrageTest, WithoutAnOwnerThePointersPlaceAndTheFrameGesturesRefuse) {
    session.setPhoto(r);
    outil.entrer();
    const engine::DevelopParams::Geometry avant = outil.brouillon();
    const QPointF p(120, 80);
    EXPECT_TRUE(outil.pivotMiroirDisponible());
    double sx = 0.0, sy = 0.0;
    EXPECT_FALSE(outil.pointEcranVersSource(p, &sx, &sy)) << "no owner: no place";

    EXPECT_EQ(outil.hitTestCrop(p), 0);
    int extremite = 7;
    EXPECT_EQ(outil.guideSousPointeur(p, &extremite), -1);
    EXPECT_EQ(extremite, 0);
    EXPECT_FALSE(outil.appuyer(p, true)) << "no frame part: the press goes on";
    EXPECT_FALSE(outil.appuyer(p, false));
    EXPECT_FALSE(outil.deplacer(p, true));
    EXPECT_FALSE(outil.relacher(true));
    outil.ajouterGuideUpright(p, p + QPointF(0, 100));
    outil.dragCropTo(p);
    outil.limiterCadreSiDemande();
    EXPECT_TRUE(outil.brouillon() == avant);
    EXPECT_TRUE(outil.actif());
}

// Turns and mirrors are the tool's: each enters crop mode, edits the draft
// (a locked ratio turns with the frame) and is one history step.
TEST_F(OutilRecadrageTest, TurnsAndMirrorsEditTheDraftAsOneStepEach) {
    session.setPhoto(r);
    outil.rotateCrop(1);
    ASSERT_TRUE(outil.actif()) << "a turn enters crop mode";
    EXPECT_EQ(outil.brouillon().quarterTurns, 1);
    outil.page().rapportVerrouille = true;
    outil.page().rapportFige = 1.5;
    outil.rotateCrop(-1);
    EXPECT_EQ(outil.brouillon().quarterTurns, 0);
    EXPECT_DOUBLE_EQ(outil.page().rapportFige, 1.0 / 1.5);
    outil.flipCropAxis(false);
    EXPECT_TRUE(outil.brouillon().flipH);
    EXPECT_FALSE(outil.brouillon().flipV);
    outil.flipCropAxis(true);
    EXPECT_TRUE(outil.brouillon().flipV);
    EXPECT_TRUE(session.params().geometry == outil.brouillon());
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Retourner verticalement", "Retourner horizontalement",
                                                    "Pivoter à gauche", "Pivoter à droite"}));
}

// Leaving crop mode crops the displayed render to the settings' frame at
// once, only when it is the crop mode's render; validating commits the draft.
TEST_F(OutilRecadrageTest, LeavingCropsTheDisplayedRenderAtOnce) {
    RenderScheduler rendus;
    OutilRecadrage avecRendus(ContexteOutil{session, &rendus});
    session.setPhoto(r);
    avecRendus.entrer();
    ASSERT_TRUE(avecRendus.actif());
    engine::DevelopParams::Geometry& b = avecRendus.brouillon();
    b.cropLeft = 0.1;
    b.cropTop = 0.25;
    b.cropRight = 0.9;
    b.cropBottom = 0.75;
    avecRendus.page().serieEntreeRecadrage = 4;
    avecRendus.sortirMode(true);
    EXPECT_FALSE(avecRendus.actif());
    EXPECT_TRUE(session.params().geometry == b);
    ASSERT_FALSE(libelles().empty());
    EXPECT_EQ(libelles().front(), "Recadrage");

    const struct {
        const char* nom;
        quint64 affichee;
        bool rognee;
        QSize taille;
    } cas[] = {{"a render older than crop mode", 3, false, QSize(300, 200)},
               {"the crop mode's render", 4, true, QSize(240, 100)}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        rendus.image() = QImage(300, 200, QImage::Format_RGB32);
        rendus.image().fill(Qt::gray);
        rendus.apercuRapide() = QImage(30, 20, QImage::Format_RGB32);
        rendus.revisions().affichee = k.affichee;
        EXPECT_EQ(avecRendus.rognerImageAffichee(), k.rognee);
        EXPECT_EQ(rendus.image().size(), k.taille);
        EXPECT_EQ(rendus.apercuRapide().isNull(), k.rognee);
    }
    session.params().geometry = engine::DevelopParams::Geometry();
    rendus.image() = QImage(300, 200, QImage::Format_RGB32);
    EXPECT_FALSE(avecRendus.rognerImageAffichee()) << "no crop in the settings";
    EXPECT_EQ(rendus.image().size(), QSize(300, 200));
}

// The guided upright is computed from the draft's guides on the oriented
// size and committed; an automatic mode without a held analysis says so and
// changes nothing; without a render scheduler no analysis starts.
TEST_F(OutilRecadrageTest, TheGuidedUprightIsTheToolsAndTheAnalysesWaitForADecodedImage) {
    session.setPhoto(r);
    outil.entrer();
    QSignalSpy rendusDemandes(&outil, &OutilRecadrage::renduDemande);
    engine::DevelopParams::Geometry& b = outil.brouillon();
    b.guides = {{0.2, 0.1, 0.25, 0.9}, {0.8, 0.1, 0.75, 0.9}};
    outil.recalculerUprightGuide(true);
    std::array<double, 9> attendue{};
    const QSizeF taille = outil.tailleOrienteeCadre();
    ASSERT_TRUE(engine::ops::uprightDepuisGuides(b.guides, taille.width(), taille.height(), &attendue));
    EXPECT_EQ(b.upright, 2);
    EXPECT_EQ(b.uprightH, attendue);
    EXPECT_NE(b.uprightH, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(rendusDemandes.count(), 1);
    ASSERT_FALSE(libelles().empty());
    EXPECT_EQ(libelles().front(), "Correction automatique");
    EXPECT_EQ(session.params().geometry.uprightH, attendue);

    // The guides cleared: the identity.
    b.guides.clear();
    outil.recalculerUprightGuide(false);
    EXPECT_EQ(b.upright, 2);
    EXPECT_EQ(b.uprightH, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    const engine::DevelopParams::Geometry avant = outil.brouillon();
    outil.appliquerUpright(4);
    EXPECT_TRUE(outil.brouillon() == avant);
    EXPECT_TRUE(outil.page().messageUpright.startsWith(QStringLiteral("Aucune ligne franche")));
    outil.lancerUpright(3);
    outil.runAutoDeskew();
    EXPECT_EQ(outil.etatGeometrie().analysesUpright, 0);
    EXPECT_FALSE(outil.page().uprightEnCours);
    EXPECT_TRUE(outil.brouillon() == avant);
}

// The format and overlay cycles, the ruler's straightening and the reset
// are the tool's own: each edits the draft and commits it under its label.
TEST_F(OutilRecadrageTest, FormatsOverlaysTheRulerAndTheResetWorkWithoutAnOwner) {
    session.setPhoto(r);
    outil.entrer();
    ASSERT_TRUE(outil.actif());
    QSignalSpy vues(&outil, &OutilRecadrage::vueARepeindre);

    outil.page().choixSuperposition = 4;
    outil.cycleCropOverlay();
    EXPECT_EQ(outil.page().choixSuperposition, 0) << "after the last overlay, the first";
    EXPECT_EQ(QSettings().value(QStringLiteral("recadrage/superposition")).toInt(), 0);
    EXPECT_EQ(vues.count(), 1);

    // From "16:9" the next format is "1:1": the frame is fitted to it.
    outil.page().choixRapport = 3;
    outil.cyclerFormatRecadrage();
    EXPECT_EQ(outil.page().choixRapport, 4);
    EXPECT_NEAR(outil.rapportDuCadre(), 1.0, 1e-9);
    EXPECT_NEAR(outil.lockedCropRatio(), 1.0, 1e-12);
    EXPECT_TRUE(outil.brouillon() == session.params().geometry) << "committed";

    // A line shorter than 8 pixels does nothing; a longer one is levelled.
    const QPointF p(120, 80);
    outil.applyRulerSegment(p, p + QPointF(5, 3));
    EXPECT_DOUBLE_EQ(outil.brouillon().angleDeg, 0.0);
    outil.applyRulerSegment(p, p + QPointF(100, 10));
    EXPECT_NEAR(outil.brouillon().angleDeg, -std::atan2(10.0, 100.0) * 180.0 / std::numbers::pi, 1e-9);
    EXPECT_DOUBLE_EQ(session.params().geometry.angleDeg, outil.brouillon().angleDeg);

    // The reset keeps the frame limit only.
    outil.brouillon().limiterCadre = true;
    outil.reinitialiserGeometrie();
    engine::DevelopParams::Geometry attendue;
    attendue.limiterCadre = true;
    EXPECT_TRUE(outil.brouillon() == attendue);
    EXPECT_TRUE(session.params().geometry == attendue);

    const std::vector<std::string> l = libelles();
    for (const char* libelle : {"Format", "Redressement", "Réinitialiser le recadrage"})
        EXPECT_EQ(std::count(l.begin(), l.end(), std::string(libelle)), 1) << libelle;
}

TEST_F(OutilRecadrageTest, KeysInCropMode) {
    session.setPhoto(r);
    outil.entrer();
    using T = OutilRecadrage::Touche;
    const std::pair<int, T> cas[] = {{Qt::Key_M, T::Prise},         {Qt::Key_O, T::Prise},
                                     {Qt::Key_X, T::Prise},         {Qt::Key_BracketLeft, T::Prise},
                                     {Qt::Key_Backspace, T::Prise}, {Qt::Key_Delete, T::Ordinaire},
                                     {Qt::Key_Z, T::Ignoree}};
    for (const auto& [touche, attendu] : cas) {
        EXPECT_EQ(outil.touche(touche, false), attendu) << touche;
        EXPECT_TRUE(outil.actif()) << touche;
    }
    outil.brouillon().cropRight = 0.7;
    EXPECT_EQ(outil.touche(Qt::Key_Escape, false), T::Prise);
    EXPECT_FALSE(outil.actif());
    EXPECT_DOUBLE_EQ(session.params().geometry.cropRight, 1.0) << "Escape drops the draft";
    outil.entrer();
    outil.brouillon().cropRight = 0.7;
    EXPECT_EQ(outil.touche(Qt::Key_Return, false), T::Prise);
    EXPECT_FALSE(outil.actif());
    EXPECT_DOUBLE_EQ(session.params().geometry.cropRight, 0.7) << "Return commits it";
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

// The frame is painted over the picture the owner says it drew this paint:
// the veil around it unless the picture came veiled, nothing once forgotten
// or out of crop mode; canvas input is the tool's only in crop mode.
TEST_F(OutilRecadrageTest, TheFramePaintsOverThePictureItWasGivenOnly) {
    session.setPhoto(r);
    OutilRecadrage::Liens liens;
    liens.cadre = [] { return QRect(0, 0, 200, 100); };
    outil.poserLiens(std::move(liens));
    GesteToile appui;
    appui.position = QPointF(100, 50);
    appui.bouton = Qt::LeftButton;
    appui.boutons = Qt::LeftButton;
    EXPECT_FALSE(outil.appuyerToile(appui)) << "not in crop mode";
    outil.entrer();
    ASSERT_TRUE(outil.actif());
    outil.brouillon().cropLeft = 0.25;
    outil.brouillon().cropRight = 0.75;
    outil.brouillon().cropTop = 0.25;
    outil.brouillon().cropBottom = 0.75;

    const auto peindre = [&] {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        outil.peindreSurcouche(p);
        return image;
    };
    const QColor blanc(Qt::white);
    struct Cas {
        const char* quoi;
        std::function<void()> poser;
        bool voileAutour;
    };
    const Cas cas[] = {
        {"no picture drawn yet", [] {}, false},
        {"the picture drawn plain", [&] { outil.poserImagePeinte(QRect(0, 0, 200, 100), false); }, true},
        {"the picture drawn veiled", [&] { outil.poserImagePeinte(QRect(0, 0, 200, 100), true); }, false},
        {"forgotten as a paint starts", [&] { outil.oublierImagePeinte(); }, false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        k.poser();
        const QImage image = peindre();
        EXPECT_EQ(image.pixelColor(100, 50), blanc) << "inside the frame";
        EXPECT_EQ(image.pixelColor(5, 50) != blanc, k.voileAutour);
        EXPECT_EQ(image.pixelColor(195, 95) != blanc, k.voileAutour);
    }
    outil.poserImagePeinte(QRect(0, 0, 200, 100), false);
    EXPECT_NE(peindre().pixelColor(50, 50), blanc) << "the frame's edge";
    EXPECT_TRUE(outil.appuyerToile(appui)) << "an inside press grabs the frame";
    EXPECT_TRUE(outil.relacherToile(appui));
    outil.quitter(false);
    EXPECT_EQ(peindre().pixelColor(5, 50), blanc) << "out of crop mode";
    EXPECT_FALSE(outil.appuyerToile(appui));
}

}  // namespace
}  // namespace vantorel
