// The annotation tool on a session, without the view: its mode, strokes
// drawn in the target's normalised coordinates, the eraser, and what a photo
// change clears.

#include <QSignalSpy>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/outil_annotations.h"

namespace vantorel {
namespace {

class OutilAnnotationsTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        session.setPhoto(photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams())));
    }

    std::shared_ptr<Catalog> c;
    DevelopSession session;
    OutilAnnotations outil{session};
    // Deliberately off the origin and not square, so that a missed offset or swapped sides shows.
    // A position becomes ((x - 100) / 400, (y - 50) / 200): the centre (300, 150) gives (0.5,
    // 0.5).
    const QRect cible{100, 50, 400, 200};
};

TEST_F(OutilAnnotationsTest, AStrokeTakesAPointEveryThreePixelsClampedToTheTarget) {
    EXPECT_FALSE(outil.appuyer(QPointF(300, 150), cible)) << "not in annotation mode";
    // The spy is connected before entrer, since a signal emitted earlier would be lost.
    QSignalSpy pages(&outil, &OutilAnnotations::pageDemandee);
    outil.entrer();
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("export"));
    EXPECT_FALSE(outil.appuyer(QPointF(90, 150), cible)) << "outside the target";
    EXPECT_FALSE(outil.appuyer(QPointF(300, 150), QRect())) << "no target";
    EXPECT_FALSE(outil.deplacer(QPointF(300, 150), cible)) << "no stroke";

    ASSERT_TRUE(outil.appuyer(QPointF(300, 150), cible));
    EXPECT_TRUE(outil.enTrace());
    // The move is taken, hence true, but at 2 pixels from the last point it stores nothing.
    EXPECT_TRUE(outil.deplacer(QPointF(302, 150), cible));
    EXPECT_EQ(outil.traitEnCours().size(), 1) << "under 3 pixels";
    EXPECT_TRUE(outil.deplacer(QPointF(340, 190), cible));
    // Beyond the right and top edges: 600 / 400 = 1.5 is brought back to 1 and -40 / 200 = -0.2 to
    // 0. A stroke already begun goes on outside the target, although a press there is refused.
    EXPECT_TRUE(outil.deplacer(QPointF(700, 10), cible));
    ASSERT_EQ(outil.traitEnCours().size(), 3);
    EXPECT_EQ(outil.traitEnCours()[0], QPointF(0.5, 0.5));
    EXPECT_EQ(outil.traitEnCours()[1], QPointF(0.6, 0.7));
    EXPECT_EQ(outil.traitEnCours()[2], QPointF(1.0, 0.0));
    // Releasing moves the stroke into the layer, so a second release finds nothing and returns
    // false.
    EXPECT_TRUE(outil.relacher());
    EXPECT_FALSE(outil.enTrace());
    ASSERT_EQ(outil.calque().size(), 1);
    EXPECT_EQ(outil.calque()[0].size(), 3);
    EXPECT_FALSE(outil.relacher()) << "no stroke left";

    // The result tells whether the mode was on, so the second call returns false.
    EXPECT_TRUE(outil.quitter(true));
    EXPECT_FALSE(outil.actif());
    EXPECT_FALSE(outil.quitter(true));
    EXPECT_EQ(outil.calque().size(), 1) << "leaving keeps the layer";
}

TEST_F(OutilAnnotationsTest, TheEraserRemovesTheFirstStrokeWithinOnePercent) {
    outil.entrer();
    outil.poserCalque({{{0.1, 0.1}, {0.2, 0.2}}, {{0.5, 0.5}, {0.6, 0.5}}, {{0.5, 0.505}}});
    outil.poserGomme(true);
    // The point (0.3, 0.3) is about 0.14 from the nearest stroke end. The press is still taken, as
    // the eraser keeps the input even when it removes nothing.
    EXPECT_TRUE(outil.appuyer(QPointF(100 + 0.3 * 400, 50 + 0.3 * 200), cible)) << "far from any stroke";
    EXPECT_EQ(outil.calque().size(), 3);
    // The point (0.504, 0.5) lies within 0.01 of both the second stroke (0.004 at most) and the
    // third (about 0.0064). Just one goes, the earlier in the layer.
    EXPECT_TRUE(outil.appuyer(QPointF(100 + 0.504 * 400, 50 + 0.5 * 200), cible));
    ASSERT_EQ(outil.calque().size(), 2);
    EXPECT_EQ(outil.calque()[1].front(), QPointF(0.5, 0.505)) << "the second stroke went, the third stays";
    EXPECT_FALSE(outil.enTrace()) << "the eraser draws nothing";
}

TEST_F(OutilAnnotationsTest, APhotoChangeClearsTheLayerAndTheStrokeButKeepsTheMode) {
    outil.entrer();
    outil.poserCalque({{{0.1, 0.1}}});
    // A stroke is left open on purpose, so that the photo changes in the middle of it.
    ASSERT_TRUE(outil.appuyer(QPointF(300, 150), cible));
    session.setPhoto(photo(*c, dossier.file("b.dng"), engine::toJson(engine::DevelopParams())));
    EXPECT_TRUE(outil.calque().isEmpty());
    EXPECT_TRUE(outil.traitEnCours().isEmpty());
    EXPECT_FALSE(outil.enTrace());
    EXPECT_TRUE(outil.actif());
    // The release that ends the interrupted gesture must not add a stroke to the new photo's
    // layer.
    EXPECT_FALSE(outil.relacher());
}

}  // namespace
}  // namespace vantorel
