// The generative fill tool on a session, without the view: its strokes in
// the target rectangle, the thinning of a stroke, the brush radius and its
// wheel steps, the zone frozen while a fill computes, and the overlay.

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

class OutilRemplissageTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        outil.poserCible([this] { return cible; });
        outil.poserCalcul([this] { return calcul; });
        outil.poserActif(true);
    }
    DevelopSession session;
    OutilRemplissageGeneratif outil{session};
    QRectF cible{100, 50, 200, 100};
    bool calcul = false;
};

TEST_F(OutilRemplissageTest, StrokesAreNormalisedAndThinnedByAThirdOfTheirRadius) {
    QSignalSpy etat(&outil, &OutilRemplissageGeneratif::etatChange);
    outil.appuyer(QPointF(50, 40));  // outside the photo: kept as it lies
    ASSERT_EQ(outil.traits().size(), 1);
    EXPECT_EQ(outil.traits()[0].points.front(), QPointF(-0.25, -0.1));
    EXPECT_DOUBLE_EQ(outil.traits()[0].rayon, 0.02);
    EXPECT_TRUE(outil.masquePeint());
    // 0.02 / 3 = 0.00667 of the normalised width: 1.3 px here.
    outil.survoler(QPointF(51, 40));  // 0.005: dropped
    outil.survoler(QPointF(52, 40));  // 0.01: kept
    EXPECT_FALSE(outil.survolDedans());
    EXPECT_TRUE(outil.relacher());
    EXPECT_FALSE(outil.relacher());
    EXPECT_EQ(outil.traits()[0].points.size(), 2);
    EXPECT_EQ(etat.count(), 2);  // begin and end; moves repaint only
    outil.survoler(QPointF(200, 100));
    EXPECT_TRUE(outil.survolDedans());
    EXPECT_EQ(outil.survol(), QPointF(0.5, 0.5));
    EXPECT_EQ(outil.traits()[0].points.size(), 2);  // no stroke in progress

    // A new radius applies to the next stroke only.
    outil.molette(1);
    outil.appuyer(QPointF(200, 100));
    outil.relacher();
    EXPECT_DOUBLE_EQ(outil.traits()[0].rayon, 0.02);
    EXPECT_NEAR(outil.traits()[1].rayon, 0.0224, 1e-12);
}

TEST_F(OutilRemplissageTest, WheelStepsScaleTheRadiusWithinItsBounds) {
    QSignalSpy rayons(&outil, &OutilRemplissageGeneratif::rayonChange);
    struct Cas {
        int pas;
        double attendu;
    };
    const Cas cas[] = {{4, 0.02 * std::pow(1.12, 4)}, {-4, 0.02}, {60, 0.12}, {-200, 0.004}, {1, 0.004 * 1.12}};
    for (const Cas& k : cas) {
        for (int i = 0; i < std::abs(k.pas); ++i) outil.molette(k.pas > 0 ? 1 : -1);
        EXPECT_NEAR(outil.rayon(), k.attendu, 1e-12) << k.pas;
    }
    EXPECT_NEAR(0.02 * std::pow(1.12, 4), 0.0315, 1e-4);
    EXPECT_NEAR(rayons.last().at(0).toDouble(), outil.rayon(), 1e-12);
    outil.poserRayon(5);
    EXPECT_DOUBLE_EQ(outil.rayon(), 0.12);
    outil.poserRayon(std::nan(""));
    EXPECT_DOUBLE_EQ(outil.rayon(), 0.02);
}

TEST_F(OutilRemplissageTest, TheZoneIsFrozenWhileAFillComputes) {
    outil.appuyer(QPointF(150, 80));
    outil.relacher();
    calcul = true;
    outil.appuyer(QPointF(160, 90));
    EXPECT_FALSE(outil.traitEnCours());
    outil.effacerMasque();
    EXPECT_EQ(outil.traits().size(), 1);
    outil.quitterMode();  // leaving keeps the zone of a computing fill
    EXPECT_FALSE(outil.actif());
    EXPECT_EQ(outil.traits().size(), 1);
    calcul = false;
    outil.poserActif(true);
    outil.quitterMode();  // and drops it when idle
    EXPECT_TRUE(outil.traits().isEmpty());

    outil.poserActif(true);
    outil.appuyer(QPointF(150, 80));
    outil.effacerMasque();
    EXPECT_FALSE(outil.masquePeint());
    EXPECT_FALSE(outil.traitEnCours());
    outil.appuyer(QPointF(150, 80));
    outil.oublierPhoto();
    EXPECT_FALSE(outil.actif());
    EXPECT_TRUE(outil.traits().isEmpty());

    cible = QRectF();
    outil.poserActif(true);
    outil.appuyer(QPointF(20, 20));
    EXPECT_TRUE(outil.traits().isEmpty());
}

TEST_F(OutilRemplissageTest, OverlayPaintsTheZoneInRedAndTheRingOnlyWhenIdle) {
    QImage toile(400, 200, QImage::Format_ARGB32_Premultiplied);
    const auto peindre = [&] {
        toile.fill(Qt::black);
        QPainter p(&toile);
        outil.dessiner(p, cible.toRect());
    };
    outil.appuyer(QPointF(200, 100));
    outil.relacher();
    outil.survoler(QPointF(250, 100));
    peindre();
    const QColor zone = toile.pixelColor(200, 100);
    EXPECT_GT(zone.red(), 80);
    EXPECT_LT(zone.green(), 40);
    // The ring: radius 0.02 x 200 = 4 px around (250, 100), white.
    const auto anneau = [&] {
        int g = 0;
        for (int x = 252; x <= 256; ++x) g = std::max(g, toile.pixelColor(x, 100).green());
        return g;
    };
    EXPECT_GT(anneau(), 100);
    EXPECT_EQ(toile.pixelColor(250, 100), QColor(Qt::black));  // the ring has no fill
    calcul = true;
    peindre();
    EXPECT_LT(anneau(), 40);
    EXPECT_GT(toile.pixelColor(200, 100).red(), 80);  // the zone stays
    toile.fill(Qt::black);
    {
        QPainter p(&toile);
        outil.dessiner(p, QRect());
    }
    EXPECT_EQ(toile.pixelColor(200, 100), QColor(Qt::black));
}

}  // namespace
}  // namespace vantorel
