// The generative fill tool on a session, without the view: its mode needs
// an open photo, asks its owner to leave the other modes first and to
// render again; its strokes refuse until the fill's panel exists.

#include <QSignalSpy>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

class OutilRemplissageTest : public arl_dev::DevTest {
protected:
    void ouvrir() {
        PhotoRecord r;
        r.id = 7;
        r.file_path = std::string("/absente/a.dng");
        session.photo() = r;
    }

    DevelopSession session;
    OutilRemplissageGeneratif outil{session};
};

TEST_F(OutilRemplissageTest, ModeNeedsAPhotoAndAsksForARenderEachWay) {
    QSignalSpy ouvert(&outil, &OutilRemplissageGeneratif::modeOuvert);
    QSignalSpy rendus(&outil, &OutilRemplissageGeneratif::renduDemande);
    QSignalSpy repeint(&outil, &OutilRemplissageGeneratif::repeindre);

    outil.basculerMode();
    EXPECT_FALSE(outil.actif());
    EXPECT_EQ(ouvert.count() + rendus.count() + repeint.count(), 0) << "refused without a photo";

    ouvrir();
    bool actifALOuverture = true;
    QObject::connect(&outil, &OutilRemplissageGeneratif::modeOuvert, &outil, [&] { actifALOuverture = outil.actif(); });
    outil.basculerMode();
    EXPECT_TRUE(outil.actif());
    EXPECT_FALSE(actifALOuverture) << "the other modes are left before this one starts";
    EXPECT_EQ(ouvert.count(), 1);
    EXPECT_EQ(rendus.count(), 1);
    EXPECT_EQ(repeint.count(), 1);

    outil.basculerMode();
    EXPECT_FALSE(outil.actif());
    EXPECT_EQ(ouvert.count(), 1);
    EXPECT_EQ(rendus.count(), 2);
    outil.quitterMode();
    EXPECT_EQ(rendus.count(), 2) << "leaving a mode that is off does nothing";

    // The bare flag, as a scenario sets it, asks for nothing.
    outil.poserActif(true);
    EXPECT_TRUE(outil.actif());
    EXPECT_EQ(rendus.count(), 2);
}

TEST_F(OutilRemplissageTest, StrokesRefuseWithoutATarget) {
    ouvrir();
    outil.basculerMode();
    ASSERT_TRUE(outil.rectCible().isEmpty());
    outil.appuyer(QPointF(20, 20));
    EXPECT_FALSE(outil.traitEnCours());
    outil.survoler(QPointF(30, 25));
    EXPECT_EQ(outil.survol(), QPointF());
    EXPECT_FALSE(outil.survolDedans());
    EXPECT_FALSE(outil.relacher());
    EXPECT_FALSE(outil.masquePeint());
    EXPECT_FALSE(outil.calculVisible());
    EXPECT_TRUE(outil.traits().isEmpty());
}

}  // namespace
}  // namespace vantorel
