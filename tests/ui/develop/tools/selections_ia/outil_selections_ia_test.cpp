// The AI selections tool on a session, without the view: the designation
// tells its owner only when it was armed, the status timers tick once a
// second and stop with the photo, and a photo change leaves nothing
// designated.

#include <QSignalSpy>
#include <QTimer>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {
namespace {

// Calls the tool directly, without a view. Two of the tests start from the tool as constructed and
// give the session no photo. The third sets a catalog and a photo, hands the tool its callbacks
// through poserLiens, arms it, then feeds it presses and keys and reads what the callbacks
// recorded. The session is declared before the tool because the tool is built from it and must be
// destroyed first.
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
    // Starting with 1 replaces the 1000 ms interval checked above, so two ticks of each counter
    // need a few milliseconds instead of two seconds. The 5000 ms is only the limit of the wait.
    outil.minuteurSemantique()->start(1);
    outil.minuteurVisage()->start(1);
    ASSERT_TRUE(arl_dev::attendre([&] { return outil.ticsSemantique() >= 2 && outil.ticsVisage() >= 2; }, 5000));
    outil.arreterSelections();
    EXPECT_FALSE(outil.minuteurVisage()->isActive());
    EXPECT_TRUE(outil.minuteurSemantique()->isActive()) << "a photo change leaves the landscape timer";
    // arreterSelections left this timer running, so the test stops it itself.
    outil.minuteurSemantique()->stop();
}

TEST_F(OutilSelectionsIATest, APhotoChangeLeavesNothingDesignated) {
    QSignalSpy desarmee(&outil, &OutilSelectionsIA::designationDesarmee);
    outil.desarmerDesignation();
    EXPECT_EQ(desarmee.count(), 0) << "it was not armed";

    // The tool was never armed and has shown no zone, so these calls have nothing to undo. They
    // must still end in the empty state, where -1 is the index for no target.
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

// The armed designation on the canvas: which presses it takes (the point in
// the masks' frame goes to the click) and Escape disarming it.
TEST_F(OutilSelectionsIATest, TheArmedDesignationTakesALeftPressOutsideCropAndHealAndEscapeDisarmsIt) {
    auto c = catalogue();
    session.setCatalog(c);
    session.setPhoto(photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams())));
    bool recadrage = false, correcteur = false;
    int annonces = 0;
    QList<QPointF> pointes;
    OutilSelectionsIA::Liens l;
    l.recadrageActif = [&] { return recadrage; };
    l.correcteurActif = [&] { return correcteur; };
    l.annoncerCurseur = [&] { ++annonces; };
    // Records the point and returns it unchanged, so the size of the list tells whether a press
    // got as far as the click.
    l.versRepereMasques = [&](const QPointF& p) {
        pointes.append(p);
        return p;
    };
    l.cadreMasques = [] { return QRect(); };  // the click stops there
    outil.poserLiens(std::move(l));
    const auto appui = [](Qt::MouseButton b) { return GesteToile{{12, 34}, b, b, Qt::NoModifier}; };

    EXPECT_FALSE(outil.appuyerToile(appui(Qt::LeftButton))) << "not armed";
    EXPECT_FALSE(outil.toucheToile(Qt::Key_Escape, Qt::NoModifier));
    outil.armerDesignation();
    struct Cas {
        const char* quoi;
        Qt::MouseButton bouton;
        bool recadrage, correcteur, prise;
    } const cas[] = {
        {"right button", Qt::RightButton, false, false, false},
        {"crop mode", Qt::LeftButton, true, false, false},
        {"heal mode", Qt::LeftButton, false, true, false},
        {"left press", Qt::LeftButton, false, false, true},
    };
    // The tool stays armed through all the rows. The two mode flags are read through the callbacks
    // set above, so assigning the locals is enough to change mode between presses.
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        recadrage = k.recadrage;
        correcteur = k.correcteur;
        pointes.clear();
        EXPECT_EQ(outil.appuyerToile(appui(k.bouton)), k.prise);
        EXPECT_EQ(pointes.size(), k.prise ? 1 : 0);
    }
    EXPECT_TRUE(outil.designationArmee()) << "a click keeps it armed";

    // Watching starts after the arming and the presses, so the one signal counted comes from the
    // keys. annonces has counted since the callbacks were set: arming, four presses and two keys
    // give a single announcement in all.
    QSignalSpy desarmee(&outil, &OutilSelectionsIA::designationDesarmee);
    EXPECT_FALSE(outil.toucheToile(Qt::Key_Space, Qt::NoModifier));
    EXPECT_TRUE(outil.toucheToile(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(outil.designationArmee());
    EXPECT_EQ(desarmee.count(), 1);
    EXPECT_EQ(annonces, 1);
}

}  // namespace
}  // namespace vantorel
