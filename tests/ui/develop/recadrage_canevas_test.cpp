// The crop frame driven by pointer, wheel and key events sent to the view:
// which handle a point takes, the edges' limit, ratios kept by corners only
// (their portrait form, and the width giving way at the frame's edge), the
// image following the pointer under the fixed frame in an inside drag, the
// fitted formats, the ruler, the overlay and format cycles, the wheel's one
// pending step, and the reset.

#include "tests/ui/develop/panneau_edition_support.h"
#include "ui/develop/outils_curseur.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ui/develop/tools/recadrage/etat_geometrie.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "tests/support/ecart_images.h"

namespace vantorel {
namespace {

using Geometrie = engine::DevelopParams::Geometry;

class RecadrageCanevas : public arl_dev::PanneauTest {
protected:
    void SetUp() override {
        PanneauTest::SetUp();
        PhotoRecord p = r;
        p.width = 3000;
        p.height = 2000;
        vue->resize(1400, 900);
        vue->show();
        vue->setPhoto(p);
        QCoreApplication::processEvents();
        vue->outilsCurseur().entrerRecadrage();
        ASSERT_TRUE(outil().actif());
        cadre = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen();
        ASSERT_GT(cadre.width(), 100);
        ASSERT_GT(cadre.height(), 100);
    }
    // The crop page's controls, the tool pages made first.
    ControlesRecadrage& pg() {
        vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        return vue->outil<OutilRecadrage>().page();
    }
    OutilRecadrage& outil() { return vue->outil<OutilRecadrage>(); }
    Geometrie& brouillon() { return outil().brouillon(); }
    // How far an inside drag moved the image from under the frame.
    QPoint decalageImage() {
        return outil().decalageImageGlisser(vue->imageTargetRect(outil().tailleRepereRecadrage()));
    }
    void poserCrop(double l, double t, double r, double b) {
        brouillon().cropLeft = l;
        brouillon().cropTop = t;
        brouillon().cropRight = r;
        brouillon().cropBottom = b;
    }
    // Press at a, moves in four steps to b; released unless `tenir`.
    void glisser(QPointF a, QPointF b, bool tenir = false) {
        arl_dev::souris(vue.get(), QEvent::MouseButtonPress, a);
        for (int i = 1; i <= 4; ++i) arl_dev::souris(vue.get(), QEvent::MouseMove, a + (b - a) * (i / 4.0));
        if (!tenir) arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, b);
    }
    void touche(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(vue.get(), &e);
    }
    void molette(QPointF p, int angle, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWheelEvent e(p, vue->mapToGlobal(p), QPoint(), QPoint(0, angle), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vue.get(), &e);
    }
    // The draft's corners on the canvas.
    QPointF coin(double u, double v) const { return {cadre.left() + u * cadre.width(), cadre.top() + v * cadre.height()}; }

    QRectF cadre;  // the whole frame on the canvas
};

TEST_F(RecadrageCanevas, HandlesAreTestedCornersFirstThenEdgesThenInside) {
    poserCrop(0.2, 0.2, 0.8, 0.8);
    const QRectF c = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen();
    const double L = c.left(), T = c.top(), R = c.right(), B = c.bottom(), X = c.center().x(), Y = c.center().y();
    const struct {
        QPointF p;
        int partie;
    } cas[] = {
        {{L + 8, T - 8}, 6}, {{R - 3, T + 5}, 7}, {{L, B}, 8},          {{R + 8, B + 8}, 9},
        {{L - 8, Y}, 2},     {{R + 4, Y}, 3},     {{X, T + 8}, 4},      {{X, B - 6}, 5},
        {{X, Y}, 1},         {{L + 9, T + 9}, 1}, {{L - 9, Y}, 0},      {{X, T - 8.5}, 0},
        {{L - 8, T - 9}, 0},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(testing::Message() << k.p.x() << "," << k.p.y());
        EXPECT_EQ(vue->outil<OutilRecadrage>().hitTestCrop(k.p), k.partie);
    }
    // A 10-pixel frame: every handle is within reach of its centre; the
    // top-left corner wins.
    const double w = 10.0 / cadre.width(), h = 10.0 / cadre.height();
    poserCrop(0.5, 0.5, 0.5 + w, 0.5 + h);
    EXPECT_EQ(vue->outil<OutilRecadrage>().hitTestCrop(vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center()), 6);
}

TEST_F(RecadrageCanevas, AnEdgeDraggedPastItsOppositeStopsAtTheSmallestSide) {
    const struct {
        QPointF depuis, vers;  // normalised over the frame
        double Geometrie::*champ;
        double attendu;
    } cas[] = {
        {{0.2, 0.5}, {1.2, 0.5}, &Geometrie::cropLeft, 0.75},
        {{0.8, 0.5}, {-0.5, 0.5}, &Geometrie::cropRight, 0.25},
        {{0.5, 0.2}, {0.5, 1.3}, &Geometrie::cropTop, 0.75},
        {{0.5, 0.8}, {0.5, 0.0}, &Geometrie::cropBottom, 0.25},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.attendu);
        poserCrop(0.2, 0.2, 0.8, 0.8);
        vue->outil<OutilRecadrage>().validerGesteGeometrie(QStringLiteral("départ"));
        const size_t avant = etapes().size();
        glisser(coin(k.depuis.x(), k.depuis.y()), coin(k.vers.x(), k.vers.y()), true);
        EXPECT_NEAR(brouillon().*k.champ, k.attendu, 1e-9);
        EXPECT_EQ(etapes().size(), avant) << "nothing is stored during the drag";
        arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, coin(k.vers.x(), k.vers.y()));
        ASSERT_EQ(etapes().size(), avant + 1);
        EXPECT_EQ(etapes().back(), "Recadrage");
        EXPECT_NEAR(stockes().geometry.*k.champ, k.attendu, 1e-9);
    }
}

// With a format, corners keep its ratio and edges do not; on a portrait
// frame the format is read the other way round; where the frame's edge stops
// the height, the width gives way.
TEST_F(RecadrageCanevas, CornersKeepTheFormatsRatioAndEdgesDoNot) {
    const struct {
        int format;
        Geometrie depart;
        QPointF depuis, vers;  // normalised over the frame
        double attendu;        // the draft's ratio after the drag; 0: not the format's
    } cas[] = {
        // 16:9 on the landscape frame: the bottom-right corner pulled in.
        {3, {}, {1.0, 1.0}, {0.7, 0.9}, 16.0 / 9.0},
        // The top-left corner pulled down and right.
        {3, {}, {0.0, 0.0}, {0.3, 0.4}, 16.0 / 9.0},
        // A portrait frame: 9:16.
        {3, {.cropLeft = 0.3, .cropTop = 0.0, .cropRight = 0.6, .cropBottom = 1.0}, {0.6, 1.0}, {0.55, 0.9},
         9.0 / 16.0},
        // 1:1 at full height pulled right past the frame's bottom: still square.
        {4, {}, {5.0 / 6.0, 1.0}, {1.0, 1.0}, 1.0},
        // The top-right corner of a square pulled up and right past the top.
        {4, {.cropLeft = 0.2, .cropTop = 0.3, .cropRight = 0.6, .cropBottom = 0.9}, {0.6, 0.3}, {0.95, -0.2},
         1.0},
        // An edge of a 16:9 frame: the ratio goes.
        {3, {}, {1.0, 0.5}, {0.6, 0.5}, 0.0},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(testing::Message() << k.format << " " << k.vers.x() << "," << k.vers.y());
        brouillon() = k.depart;
        vue->outil<OutilRecadrage>().validerGesteGeometrie(QStringLiteral("départ"));
        if (k.depart == Geometrie()) {
            emit pg().comboRapport->activated(k.format);  // fitted from the whole frame
        } else {
            pg().choixRapport = k.format;
        }
        const double debut = vue->outil<OutilRecadrage>().rapportDuCadre();
        QPointF depuis = k.depuis;
        if (k.depart == Geometrie()) {
            // The handle of the fitted frame.
            const Geometrie& g = brouillon();
            depuis = QPointF(k.depuis.x() > 0.5 ? g.cropRight : g.cropLeft, k.depuis.y() > 0.5 ? g.cropBottom : g.cropTop);
            if (k.depuis.y() == 0.5) depuis.setY((g.cropTop + g.cropBottom) / 2);
        }
        glisser(coin(depuis.x(), depuis.y()), coin(k.vers.x(), k.vers.y()));
        const Geometrie g = stockes().geometry;
        EXPECT_GE(g.cropLeft, -1e-12);
        EXPECT_GE(g.cropTop, -1e-12);
        EXPECT_LE(g.cropRight, 1 + 1e-12);
        EXPECT_LE(g.cropBottom, 1 + 1e-12);
        if (k.attendu > 0.0) {
            EXPECT_NEAR(vue->outil<OutilRecadrage>().rapportDuCadre(), k.attendu, 1e-9);
            EXPECT_LT(g.cropRight - g.cropLeft, 1.0) << "it moved";
        } else {
            EXPECT_NEAR(debut, 16.0 / 9.0, 1e-9);
            EXPECT_LT(vue->outil<OutilRecadrage>().rapportDuCadre(), 1.5);
        }
    }
}

TEST_F(RecadrageCanevas, AFormatIsFittedCentredAndPortraitFramesTakeItsInverse) {
    const struct {
        int format;
        Geometrie depart;
        double rapport;
        const char* texte;  // the format's item on the page
    } cas[] = {
        {1, {}, 1.5, "3:2"},
        {4, {}, 1.0, "1:1"},
        {3, {}, 16.0 / 9.0, "16:9"},
        // 600 x 1800 pixels: "3:2" becomes 2:3, as tall as the image allows.
        {1, {.cropLeft = 0.4, .cropTop = 0.05, .cropRight = 0.6, .cropBottom = 0.95}, 2.0 / 3.0, "2:3"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.texte);
        brouillon() = k.depart;
        const double cx = (k.depart.cropLeft + k.depart.cropRight) / 2;
        pg().choixRapport = k.format;
        vue->outil<OutilRecadrage>().appliquerRapportAuCadre();
        const Geometrie& g = brouillon();
        EXPECT_NEAR(vue->outil<OutilRecadrage>().rapportDuCadre(), k.rapport, 1e-9);
        EXPECT_NEAR((g.cropLeft + g.cropRight) / 2, cx, 1e-9) << "centred on the draft";
        EXPECT_TRUE(std::abs(g.cropRight - g.cropLeft - 1) < 1e-9 || std::abs(g.cropBottom - g.cropTop - 1) < 1e-9)
            << "the largest that fits";
        EXPECT_EQ(pg().comboRapport->itemText(k.format), QString::fromUtf8(k.texte));
    }
    // "Libre" without the lock fits nothing.
    poserCrop(0.1, 0.1, 0.3, 0.9);
    pg().choixRapport = 0;
    vue->outil<OutilRecadrage>().appliquerRapportAuCadre();
    EXPECT_DOUBLE_EQ(brouillon().cropRight, 0.3);
    // X goes to the next format and stores it as one step.
    touche(Qt::Key_X);
    EXPECT_EQ(pg().comboRapport->currentIndex(), 1);
    EXPECT_NEAR(vue->outil<OutilRecadrage>().rapportDuCadre(), 2.0 / 3.0, 1e-9);
    ASSERT_FALSE(etapes().empty());
    EXPECT_EQ(etapes().back(), "Format");
}

// An inside drag: the frame stays where it is, the image follows the
// pointer, and what the frame showed is the crop stored at the release.
TEST_F(RecadrageCanevas, AnInsideDragMovesTheImageUnderTheFixedFrame) {
    // An image whose red channel is its column (0..255 over 3000 px).
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) ligne[x] = qRgb(x * 255 / 2999, 128, 0);
    }
    arl_dev::poserImageEcran(*vue, image, 0, 0);
    poserCrop(0.3, 0.3, 0.7, 0.7);
    const QRectF fixe = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen();
    const QPointF a = fixe.center();
    glisser(a, a + QPointF(40, 0), true);
    EXPECT_EQ(decalageImage(), QPoint(40, 0));
    EXPECT_NEAR(brouillon().cropLeft, 0.3 - 40.0 / cadre.width(), 1e-9) << "the crop moves against the pointer";
    EXPECT_NEAR(brouillon().cropRight - brouillon().cropLeft, 0.4, 1e-9);
    EXPECT_NEAR(vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().translated(decalageImage()).left(), fixe.left(), 0.5)
        << "the frame is drawn where it was";

    // On screen, the column under the fixed frame's left edge is the crop's.
    const QImage ecran = vue->grab().toImage();
    const double dpr = ecran.devicePixelRatio();
    const auto rouge = [&](QPointF p) { return qRed(ecran.pixel(int((p.x()) * dpr), int(p.y() * dpr))); };
    const QPointF sonde(fixe.left() + 20, fixe.center().y());
    const double colonne = (sonde.x() - 40 - cadre.left()) / cadre.width();
    EXPECT_NEAR(rouge(sonde), colonne * 255, 3) << "the image is drawn 40 px to the right";
    const QPointF dehors(fixe.left() - 20, fixe.center().y());
    const double voilee = (dehors.x() - 40 - cadre.left()) / cadre.width() * 255 * (255 - 150) / 255.0;
    EXPECT_NEAR(rouge(dehors), voilee, 3) << "veiled outside the frame";

    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, a + QPointF(40, 0));
    const Geometrie g = stockes().geometry;
    EXPECT_NEAR(g.cropLeft, (sonde.x() - 20 - 40 - cadre.left()) / cadre.width(), 1e-9)
        << "what the frame showed is stored";
    EXPECT_EQ(decalageImage(), QPoint()) << "the image is back under its crop";

    // Against the image's edge the crop stops, and so does the image.
    glisser(a, a + QPointF(-cadre.width(), 0), true);
    EXPECT_NEAR(brouillon().cropRight, 1.0, 1e-12);
    EXPECT_EQ(decalageImage().x(), -int(std::lround((1.0 - 0.4 - g.cropLeft) * cadre.width())));
    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, a);
}

// The frame, its guides and handles, unchanged, are drawn once and then only
// blended through the cells along them: the same screen as drawn straight,
// for every guide and through an inside drag, which keeps the frame still.
TEST_F(RecadrageCanevas, TheKeptFrameLayerPaintsTheScreenDrawnStraight) {
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) ligne[x] = qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255);
    }
    arl_dev::poserImageEcran(*vue, image, 0, 0);
    const auto ecart = tests::ecartCanaux;
    const double aire = double(vue->width()) * vue->height() * vue->devicePixelRatioF() * vue->devicePixelRatioF();
    for (int guide = 0; guide <= 4; ++guide) {
        pg().choixSuperposition = guide;
        poserCrop(0.15 + 0.01 * guide, 0.2, 0.8, 0.85 - 0.02 * guide);
        const QImage droit = vue->grab().toImage();
        EXPECT_EQ(outil().pixelsCadreGardes(), 0) << "a new frame is drawn straight";
        const QImage garde = vue->grab().toImage();
        const std::int64_t gardes = outil().pixelsCadreGardes();
        EXPECT_GT(gardes, 0) << guide;
        EXPECT_LT(double(gardes), 0.2 * aire) << guide;
        EXPECT_LE(ecart(garde, droit), 1) << guide;
    }
    // An inside drag moves the image, not the frame: the layer stays.
    pg().choixSuperposition = 0;
    poserCrop(0.3, 0.3, 0.7, 0.7);
    vue->grab();
    vue->grab();
    const QPointF a = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().center();
    glisser(a, a + QPointF(30, 10), true);
    const QImage pendant = vue->grab().toImage();
    EXPECT_GT(outil().pixelsCadreGardes(), 0) << "kept through the drag";
    EXPECT_EQ(decalageImage(), QPoint(30, 10));
    // The same step with the layer drawn straight (a guide change and back).
    pg().choixSuperposition = 1;
    vue->grab();
    pg().choixSuperposition = 0;
    const QImage droit = vue->grab().toImage();
    EXPECT_EQ(outil().pixelsCadreGardes(), 0);
    EXPECT_LE(ecart(pendant, droit), 1);
    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, a + QPointF(30, 10));
}

// The ruler: a line's angle folded into -90..90 asks for the correction that
// levels it (near horizontal) or stands it up (near vertical).
TEST_F(RecadrageCanevas, TheRulerStraightensFromTheLineDrawn) {
    const struct {
        double angle;  // degrees on screen, y downwards
        double longueur;
        double correction;  // expected change of the angle; NaN: none
    } cas[] = {
        {30, 200, -30}, {80, 200, 10}, {-100, 200, 10}, {170, 150, 10}, {-40, 150, 40}, {20, 7.5, NAN},
    };
    QImage gris(3000, 2000, QImage::Format_RGB32);
    gris.fill(qRgb(60, 60, 60));
    arl_dev::poserImageEcran(*vue, gris, 0, 0);
    const QPointF centre = cadre.center();
    for (const auto& k : cas) {
        SCOPED_TRACE(k.angle);
        brouillon().angleDeg = 0;
        vue->outil<OutilRecadrage>().validerGesteGeometrie(QStringLiteral("départ"));
        const size_t avant = etapes().size();
        pg().boutonRedresser->click();
        ASSERT_TRUE(outil().regleArmee());
        const double t = k.angle * std::numbers::pi / 180;
        const QPointF b = centre + QPointF(std::cos(t), std::sin(t)) * k.longueur;
        glisser(centre, b, true);
        // The line is drawn while it is traced.
        const QImage ecran = vue->grab().toImage();
        const QPoint milieu = ((centre + b) / 2 * ecran.devicePixelRatio()).toPoint();
        int clair = 0;  // the lightest pixel around the line's middle, over a mid-grey image
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) clair = std::max(clair, qGray(ecran.pixel(milieu + QPoint(dx, dy))));
        EXPECT_GT(clair, 150);
        arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, b);
        EXPECT_FALSE(outil().regleArmee()) << "one line per arming";
        EXPECT_FALSE(pg().boutonRedresser->isChecked());
        if (std::isnan(k.correction)) {
            EXPECT_EQ(etapes().size(), avant);
            EXPECT_DOUBLE_EQ(brouillon().angleDeg, 0);
            continue;
        }
        EXPECT_NEAR(stockes().geometry.angleDeg, k.correction, 1e-9);
        EXPECT_NEAR(pg().redressement->value(), k.correction, 0.05);
        ASSERT_EQ(etapes().size(), avant + 1);
        EXPECT_EQ(etapes().back(), "Redressement");
    }
}

// A line of the photo traced with the ruler comes out level on the canvas.
TEST_F(RecadrageCanevas, ALineTracedWithTheRulerIsLevelAfterwards) {
    for (const double pente : {0.05, -0.08}) {
        SCOPED_TRACE(pente);
        brouillon().angleDeg = 0;
        vue->outil<OutilRecadrage>().validerGesteGeometrie(QStringLiteral("départ"));
        // Two source points on a tilted horizon, and where they are drawn.
        QPointF a, b;
        ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran(0.2, 0.5, &a));
        ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran(0.8, 0.5 + pente, &b));
        pg().boutonRedresser->click();
        glisser(a, b);
        ASSERT_NE(stockes().geometry.angleDeg, 0.0);
        ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran(0.2, 0.5, &a));
        ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran(0.8, 0.5 + pente, &b));
        EXPECT_NEAR(std::atan2(b.y() - a.y(), b.x() - a.x()), 0.0, 1e-3);  // a wrong sign leaves twice the tilt
    }
}

TEST_F(RecadrageCanevas, FiveOverlayPressesComeBackAndTheSettingHoldsTheLast) {
    const int depart = pg().choixSuperposition;
    for (int i = 1; i <= 5; ++i) {
        touche(Qt::Key_O);
        const int attendu = (depart + i) % 5;
        EXPECT_EQ(pg().choixSuperposition, attendu) << i;
        EXPECT_EQ(pg().comboSuperposition->currentIndex(), attendu) << i;
        EXPECT_EQ(QSettings().value(QStringLiteral("recadrage/superposition")).toInt(), attendu) << i;
    }
    EXPECT_EQ(pg().choixSuperposition, depart);
    EXPECT_TRUE(etapes().empty()) << "an overlay is no edit";
}

// Notches in quick succession make one step, after the pause; Alt gives
// the fine step; a press on a handle stores the pending notches at once.
TEST_F(RecadrageCanevas, WheelNotchesMakeOneStraighteningStepAfterThePause) {
    const QPointF p = cadre.center();
    for (int i = 0; i < 5; ++i) molette(p, 120);
    molette(p, -120, Qt::AltModifier);
    EXPECT_NEAR(brouillon().angleDeg, 1.2, 1e-12);
    EXPECT_TRUE(etapes().empty()) << "the pause has not run";
    ASSERT_TRUE(arl_dev::attendre([&] { return !etapes().empty(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(etapes(), std::vector<std::string>{"Redressement"});
    EXPECT_NEAR(stockes().geometry.angleDeg, 1.2, 1e-12);

    for (int i = 0; i < 3; ++i) molette(p, -120);
    arl_dev::souris(vue.get(), QEvent::MouseButtonPress, vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().bottomRight());
    EXPECT_EQ(etapes().size(), 2u) << "the press stored the notches";
    EXPECT_NEAR(stockes().geometry.angleDeg, 0.45, 1e-12);
    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().bottomRight());
    EXPECT_EQ(etapes().size(), 2u) << "a release that moved nothing stores nothing";
}

TEST_F(RecadrageCanevas, ResettingKeepsTheFrameLimitAndStoresOneStep) {
    for (const bool limiter : {true, false}) {
        SCOPED_TRACE(limiter);
        Geometrie& g = brouillon();
        g.cropLeft = 0.2;
        g.angleDeg = 6;
        g.quarterTurns = 1;
        g.flipV = true;
        g.perspVert = 30;
        g.upright = 4;
        g.uprightH = {1.1, 0, 0, 0, 1, 0, 0, 0, 1};
        g.guides = {{0.1, 0.1, 0.1, 0.9}};
        g.echelle = 120;
        g.decalageY = 9;
        g.limiterCadre = limiter;
        vue->outil<OutilRecadrage>().validerGesteGeometrie(QStringLiteral("départ"));
        pg().messageUpright = QStringLiteral("Analyse des lignes de la photo…");
        touche(Qt::Key_Backspace);
        Geometrie attendu;
        attendu.limiterCadre = limiter;
        EXPECT_TRUE(stockes().geometry == attendu);
        EXPECT_EQ(etapes().back(), "Réinitialiser le recadrage");
        EXPECT_TRUE(pg().messageUpright.isEmpty());
        EXPECT_DOUBLE_EQ(pg().redressement->value(), 0);
        EXPECT_EQ(pg().limiterImage->isChecked(), limiter);
    }
    const size_t avant = etapes().size();
    touche(Qt::Key_Backspace);
    EXPECT_EQ(etapes().size(), avant) << "nothing to reset";
}

// Decoded photos: colorchart.dng for a frame gesture, and a synthetic
// photo of level floors turned by 3 degrees for the automatic straightening
// and an upright mode chosen on the crop page.
constexpr double kInclinaison = 3.0;

std::string ecrireEtages(const std::string& chemin) {
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(220, 218, 212));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(600, 400);
    p.rotate(kInclinaison);
    p.setPen(QPen(QColor(35, 32, 30), 8));
    for (int j = -4; j <= 4; ++j) p.drawLine(QPointF(-700, j * 90.0), QPointF(700, j * 90.0));
    p.setPen(QPen(QColor(60, 55, 50), 6));
    for (int i = -6; i <= 6; ++i) p.drawLine(QPointF(i * 90.0, -500), QPointF(i * 90.0, 500));
    p.end();
    EXPECT_TRUE(image.save(QString::fromStdString(chemin), "JPEG", 95));
    return chemin;
}

class RecadragePhotos : public arl_dev::PanneauTest {
protected:
    void SetUp() override {
        PanneauTest::SetUp();
        vue->resize(1400, 900);
        vue->show();
    }
    bool ouvrir(const PhotoRecord& p) {
        vue->setPhoto(p);
        return arl_dev::attendre([&] { return vue->scheduler().base() != nullptr; }, 60000);
    }
    std::vector<std::string> libelles() {
        std::vector<std::string> l;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        for (const auto& e : c->developHistory(vue->session().photo()->id, 100)) l.insert(l.begin(), e.label);
        return l;
    }
    Geometrie& brouillon() { return vue->outil<OutilRecadrage>().brouillon(); }
};

TEST_F(RecadragePhotos, ACornerDragAtSixteenNinthsOnTheColourChart) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "colorchart.dng absent";
    ASSERT_TRUE(ouvrir(photo(*c, colorchart)));
    vue->outilsCurseur().entrerRecadrage();
    auto* combo = vue->outil<OutilRecadrage>().page().comboRapport;
    emit combo->activated(3);
    const QRectF avant = vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen();
    ASSERT_GT(avant.width(), 100);
    const QPointF coin = avant.bottomRight(), vers = avant.bottomRight() - QPointF(avant.width() * 0.3, 10);
    arl_dev::souris(vue.get(), QEvent::MouseButtonPress, coin);
    for (int i = 1; i <= 4; ++i) arl_dev::souris(vue.get(), QEvent::MouseMove, coin + (vers - coin) * (i / 4.0));
    arl_dev::souris(vue.get(), QEvent::MouseButtonRelease, vers);
    EXPECT_NEAR(vue->outil<OutilRecadrage>().rapportDuCadre(), 16.0 / 9.0, 1e-9);
    EXPECT_NEAR(vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().right(), vers.x(), 1.0);
    EXPECT_NEAR(vue->outil<vantorel::OutilRecadrage>().cropRectOnScreen().top(), avant.top(), 1e-6) << "the opposite corner stays";
    EXPECT_EQ(libelles(), (std::vector<std::string>{"Format", "Recadrage"}));
}

TEST_F(RecadragePhotos, DeskewAndAnUprightModeFromTheCropPage) {
    const PhotoRecord etages = photo(*c, ecrireEtages(dossier.file("etages.jpg")));
    ASSERT_TRUE(ouvrir(etages));
    vue->construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
    ControlesRecadrage& pg = vue->outil<OutilRecadrage>().page();
    auto* bouton = vue->findChild<QPushButton*>(QStringLiteral("cropDesinclinerAuto"));
    ASSERT_NE(bouton, nullptr);
    bouton->click();
    EXPECT_TRUE(vue->outil<OutilRecadrage>().actif()) << "the straightening opens the crop tool";
    EXPECT_FALSE(bouton->isEnabled()) << "one straightening at a time";
    EXPECT_EQ(vue->scheduler().messageRendu(), QStringLiteral("Redressement automatique…"));
    ASSERT_TRUE(arl_dev::attendre([&] { return bouton->isEnabled(); }, 60000));
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());
    ASSERT_EQ(libelles(), std::vector<std::string>{"Redressement automatique"});
    EXPECT_NEAR(std::abs(vue->session().params().geometry.angleDeg), kInclinaison, 0.5);
    EXPECT_NEAR(pg.redressement->value(), vue->session().params().geometry.angleDeg, 0.05);
    // A floor of the photo is level on the canvas afterwards.
    const double t = kInclinaison * std::numbers::pi / 180;
    QPointF a, b;
    ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran((600 - 400 * std::cos(t)) / 1200, (400 - 400 * std::sin(t)) / 800, &a));
    ASSERT_TRUE(vue->outil<OutilRecadrage>().pointSourceVersEcran((600 + 400 * std::cos(t)) / 1200, (400 + 400 * std::sin(t)) / 800, &b));
    EXPECT_NEAR(std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / std::numbers::pi, 0.0, 0.5);

    // "Niveau" chosen on the page: one analysis, then "Vertical" at once.
    emit pg.comboUpright->activated(3);
    ASSERT_TRUE(arl_dev::attendre([&] { return !pg.uprightEnCours; }, 60000));
    const EtatGeometrie& e = vue->outil<OutilRecadrage>().etatGeometrie();
    EXPECT_EQ(e.analysesUpright, 1);
    ASSERT_TRUE(e.analyseUprightValide);
    ASSERT_TRUE(e.analyseUpright.valides[3]) << "level floors are found";
    EXPECT_EQ(vue->session().params().geometry.upright, 3);
    EXPECT_EQ(libelles().back(), "Correction automatique");
    emit pg.comboUpright->activated(4);
    EXPECT_FALSE(pg.uprightEnCours) << "the held analysis is applied without a task";
    EXPECT_EQ(e.analysesUpright, 1);
    if (e.analyseUpright.valides[4]) EXPECT_EQ(vue->session().params().geometry.upright, 4);
}

}  // namespace
}  // namespace vantorel
