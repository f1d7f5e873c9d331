// The masks tool on a session, without the view: its mode and the pages it
// asks for, the selection checked against the session's masks, the overlay,
// and the presses that refuse until the shapes exist.

#include <QSignalSpy>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {
namespace {

class OutilMasquesTest : public arl_dev::DevTest {
protected:
    void masques(int n) { session.params().masks.assign(size_t(n), engine::LocalMask()); }

    DevelopSession session;
    OutilMasques outil{session};
};

TEST_F(OutilMasquesTest, ModeAsksForItsPageAndLeavingDropsTheOverlayAndPress) {
    QSignalSpy pages(&outil, &OutilMasques::pageDemandee);
    QSignalSpy ouvert(&outil, &OutilMasques::modeOuvert);
    QSignalSpy repeint(&outil, &OutilMasques::repeindre);
    bool actifALOuverture = false;
    QObject::connect(&outil, &OutilMasques::modeOuvert, &outil, [&] { actifALOuverture = outil.modeActif(); });

    outil.basculerMode();
    EXPECT_TRUE(outil.modeActif());
    EXPECT_TRUE(actifALOuverture) << "the owner leaves the other modes once this one is on";
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("masks"));
    EXPECT_EQ(ouvert.count(), 1);
    EXPECT_EQ(repeint.count(), 1);

    masques(1);
    outil.selectionner(0);
    ASSERT_TRUE(outil.basculerSuperposition());
    EXPECT_TRUE(outil.superposition());

    outil.basculerMode();
    EXPECT_FALSE(outil.modeActif());
    EXPECT_FALSE(outil.superposition());
    EXPECT_EQ(outil.partie(), OutilMasques::Aucune);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.at(1).at(0).toString(), QStringLiteral("edit"));
    EXPECT_EQ(ouvert.count(), 1);
    EXPECT_EQ(outil.selectionne(), 0) << "leaving the mode keeps the selection";

    // Leaving again still shows the edit page, as the window's Escape expects.
    outil.quitterMode();
    EXPECT_EQ(pages.count(), 3);
    EXPECT_EQ(pages.at(2).at(0).toString(), QStringLiteral("edit"));
}

TEST_F(OutilMasquesTest, AValidSelectionNeedsTheModeAndAMaskOfTheSession) {
    struct Cas {
        bool mode;
        int masques;
        int index;
        bool valide;
    };
    const Cas cas[] = {
        {true, 2, 0, true},  {true, 2, 1, true},   {true, 2, 2, false},
        {true, 2, -1, false}, {false, 2, 0, false}, {true, 0, 0, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.masques << " " << c.index);
        masques(c.masques);
        outil.poserModeActif(c.mode);
        outil.selectionner(c.index);
        EXPECT_EQ(outil.masqueValideSelectionne(), c.valide);
        const bool avant = outil.superposition();
        EXPECT_EQ(outil.basculerSuperposition(), c.valide);
        EXPECT_EQ(outil.superposition(), c.valide ? !avant : avant);
    }
}

TEST_F(OutilMasquesTest, EndingPointingThatIsNotOnOnlyRefreshesItsCheckBox) {
    QSignalSpy repeint(&outil, &OutilMasques::repeindre);
    QSignalSpy termine(&outil, &OutilMasques::pointageTermine);
    outil.annulerPointage();
    EXPECT_EQ(termine.count(), 0);
    EXPECT_EQ(repeint.count(), 0);
}

TEST_F(OutilMasquesTest, AnotherPhotoForgetsTheSelectionButNotTheMode) {
    masques(2);
    outil.poserModeActif(true);
    outil.selectionner(1);
    outil.selectionnerComposant(1);
    outil.poserGlissement(9);
    outil.poserPartie(5);
    ASSERT_TRUE(outil.basculerSuperposition());

    outil.oublierPhoto();
    EXPECT_EQ(outil.selectionne(), -1);
    EXPECT_EQ(outil.glissement(), 0);
    EXPECT_EQ(outil.outil(), 0);
    EXPECT_FALSE(outil.superposition());
    EXPECT_EQ(outil.partie(), OutilMasques::Aucune);
    EXPECT_TRUE(outil.modeActif());
    EXPECT_EQ(outil.composantSelectionne(), 1);
}

}  // namespace
}  // namespace vantorel
