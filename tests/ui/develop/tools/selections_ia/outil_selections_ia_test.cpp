// The AI selections tool on a session, without the view: the designation
// tells its owner only when it was armed, the status timers tick once a
// second and stop with the photo, and a photo change leaves nothing
// designated.

#include <QSignalSpy>
#include <QTimer>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {
namespace {

class OutilSelectionsIATest : public arl_dev::DevTest {
protected:
    DevelopSession session;
    OutilSelectionsIA outil{session};
};

TEST_F(OutilSelectionsIATest, StatusTimersCountSecondsAndTheFaceOneStopsWithThePhoto) {
    for (QTimer* t : {outil.minuteurVisage(), outil.minuteurSemantique()}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->interval(), 1000);
        EXPECT_FALSE(t->isActive()) << "nothing runs before a selection job";
    }
    outil.minuteurSemantique()->start(1);
    outil.minuteurVisage()->start(1);
    ASSERT_TRUE(arl_dev::attendre([&] { return outil.ticsSemantique() >= 2 && outil.ticsVisage() >= 2; }, 5000));
    outil.arreterSelections();
    EXPECT_FALSE(outil.minuteurVisage()->isActive());
    EXPECT_TRUE(outil.minuteurSemantique()->isActive()) << "a photo change leaves the landscape timer";
    outil.minuteurSemantique()->stop();
}

TEST_F(OutilSelectionsIATest, APhotoChangeLeavesNothingDesignated) {
    QSignalSpy desarmee(&outil, &OutilSelectionsIA::designationDesarmee);
    outil.desarmerDesignation();
    EXPECT_EQ(desarmee.count(), 0) << "it was not armed";

    outil.oublierDesignation();
    outil.sortirDesignationDetourage();
    outil.oublierDetourage();
    outil.masquerZone();
    EXPECT_FALSE(outil.designationArmee());
    EXPECT_FALSE(outil.designationDetourage());
    EXPECT_EQ(outil.cibleIndex(), -1);
    EXPECT_FALSE(outil.occupe());
    EXPECT_TRUE(outil.masqueDesignation().isNull());
    EXPECT_FALSE(outil.zoneVisible());
    EXPECT_TRUE(outil.imageZone().isNull());
    EXPECT_TRUE(outil.texteZone().isEmpty());
}

}  // namespace
}  // namespace vantorel
