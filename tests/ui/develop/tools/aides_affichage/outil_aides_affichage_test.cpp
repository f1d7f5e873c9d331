// The display aids on a session, a scheduler and a canvas, without the view:
// the clipping overlay computed on the displayed render and announced, the
// threshold view of a slider drag, and the EDR switch's refusal with what it
// asks of the view.

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>

#include "tests/ui/develop/attente_support.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

QImage uni(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

class OutilAidesAffichageTest : public arl_dev::DevTest {
protected:
    void TearDown() override { taches::attendreTout(); }

    DevelopSession session;
    RenderScheduler rendus;
    DevelopCanvas toile;
    int repeints = 0;
    CalquesDeveloppement calques{toile, rendus, [this] { ++repeints; }};
    OutilAidesAffichage outil{{session, &rendus, &toile}, calques};
};

TEST_F(OutilAidesAffichageTest, ClippingIsComputedOnTheDisplayedRenderAndAnnounced) {
    rendus.image() = uni(40, 30, qRgb(255, 255, 255));
    QSignalSpy annonces(&outil, &OutilAidesAffichage::ecretageChange);
    outil.basculerEcretage();
    ASSERT_EQ(annonces.size(), 1);
    EXPECT_TRUE(annonces.at(0).at(0).toBool());
    EXPECT_TRUE(QSettings().value(QStringLiteral("affichage/ecretage")).toBool());
    ASSERT_TRUE(arl_dev::attendre([&] { return !toile.masqueEcretage().isNull(); }));
    EXPECT_EQ(toile.masqueEcretage().size(), QSize(40, 30));
    EXPECT_GT(repeints, 0);

    outil.basculerEcretage();
    ASSERT_EQ(annonces.size(), 2);
    EXPECT_FALSE(annonces.at(1).at(0).toBool());
    EXPECT_FALSE(outil.ecretageActif());
    outil.lancerEcretage();
    EXPECT_TRUE(toile.masqueEcretage().isNull()) << "off, a new request clears the overlay";
}

TEST_F(OutilAidesAffichageTest, TheThresholdViewFollowsTheSideAndTheDisplayedRender) {
    EXPECT_TRUE(outil.masqueGeste().isNull()) << "no side";
    outil.poserCoteGeste(ecretage::HautesLumieres);
    EXPECT_TRUE(outil.masqueGeste().isNull()) << "no render on display";
    rendus.image() = uni(8, 8, qRgb(255, 255, 255));
    const QImage& vue = outil.masqueGeste();
    ASSERT_FALSE(vue.isNull());
    EXPECT_EQ(vue.size(), QSize(8, 8));

    // Without a scheduler the tool has no render to show.
    OutilAidesAffichage seul({session}, calques);
    EXPECT_TRUE(seul.masqueGeste().isNull());
}

// A toggle of the EDR box: refused again at once, with a new preview and,
// zoomed outside crop mode, a new 1:1 render; nothing while the view writes
// its controls.
TEST_F(OutilAidesAffichageTest, TheEdrToggleIsRefusedAndAsksTheViewForRenders) {
    struct Cas {
        const char* nom;
        bool synchronisation;
        bool zoome;
        int rendus;
        int pleinesRes;
        bool caseCochee;
    };
    const Cas cas[] = {
        {"the user's toggle, fitted", false, false, 1, 0, false},
        {"the user's toggle, zoomed", false, true, 1, 1, false},
        {"the view writing its controls", true, true, 0, 0, true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        int demandesRendu = 0, demandesPleineRes = 0;
        OutilAidesAffichage aides({session, &rendus, &toile}, calques);
        aides.poserLiens({.synchronisation = [&] { return k.synchronisation; },
                          .fenetre = [] { return nullptr; },
                          .rendre = [&] { ++demandesRendu; },
                          .zoomHorsRecadrage = [&] { return k.zoome; },
                          .demanderPleineResolution = [&] { ++demandesPleineRes; }});
        QCheckBox caseEdr;
        QLabel note;
        aides.poserControles(&caseEdr, &note);
        EXPECT_FALSE(caseEdr.isEnabled());
        EXPECT_FALSE(note.text().isEmpty());
        caseEdr.setChecked(true);
        EXPECT_EQ(demandesRendu, k.rendus);
        EXPECT_EQ(demandesPleineRes, k.pleinesRes);
        EXPECT_EQ(caseEdr.isChecked(), k.caseCochee);
        EXPECT_FALSE(aides.edr().actif());
        EXPECT_FALSE(aides.edrActif());
    }
}

}  // namespace
}  // namespace vantorel
