// The canvas's loading stages on their own: the final stage a base or master
// load ends on, and what the indicator and the canvas's loading text show.

#include <QWidget>

#include <memory>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/chargement_toile.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_textes.h"
#include "ui/develop/zoom_toile.h"

namespace vantorel {
namespace {

// Members are built in declaration order, so vue_, session_, toile_, rendus_ and dispo_ must stay
// above zoom_ and chargement_, which receive references to them. The indicator is made in SetUp,
// once the objects it is wired to exist, and no test deletes it.
class ChargementToileTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        vue_.resize(900, 600);
        indicateur_ = new IndicateurChargement(&vue_);
        // The third argument is a callback, and restacks_ counts how often the loader asks for it,
        // so a test can tell that the indicator was put back over the canvas.
        chargement_.poserOutils(indicateur_, nullptr, [this] { ++restacks_; });
        vue_.show();
    }
    // Gives the session a photo record and the canvas a fresh stage record. Stages are published
    // into the second one, so a test that skips this call checks the case with no record.
    void ouvrir() {
        PhotoRecord r;
        r.id = 7;
        r.file_path = std::string("/absente/b.dng");
        session_.photo() = r;
        toile_.poserChargement(std::make_shared<EtatChargement>());
    }

    QWidget vue_;
    DevelopSession session_;
    DevelopCanvas toile_;
    RenderScheduler rendus_;
    DispositionDeveloppement dispo_;
    ZoomToile zoom_{&vue_, toile_, rendus_, dispo_};
    ChargementToile chargement_{&vue_, session_, toile_, rendus_, zoom_, dispo_};
    IndicateurChargement* indicateur_ = nullptr;
    int restacks_ = 0;
};

// Each row puts the preview at some stage, ends the base load, and compares the stage left behind.
// A stage of decoding or opening with no base becomes a failure, a stopped download gets its own
// ending, and a preview or an arrived base leaves the stage alone.
TEST_F(ChargementToileTest, ABaseLoadEndsOnItsFinalStage) {
    struct Cas {
        const char* nom;
        bool photo;
        int etape;  // the preview's stage when the load ends
        bool arret, base;
        int attendue;  // -1: no record
    };
    const Cas cas[] = {
        {"no photo", false, toile::EtapeDecodage, false, false, -1},
        {"decoding never reached a render", true, toile::EtapeDecodage, false, false, toile::EtapeDecodageImpossible},
        {"opening never reached a render", true, toile::EtapeOuverture, false, false, toile::EtapeDecodageImpossible},
        {"a stopped download", true, toile::EtapeNuage, true, false, toile::EtapeTelechargementArrete},
        {"a late completion after a preview", true, toile::EtapeApercu, false, false, toile::EtapeApercu},
        {"the base arrived", true, toile::EtapeDecodage, false, true, toile::EtapeDecodage},
    };
    // The fixture is shared by the rows, so photo, stage record and base are dropped first; a base
    // left from one row would turn the next failure into a success.
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        session_.photo().reset();
        toile_.poserChargement(nullptr);
        rendus_.base().reset();
        if (k.photo) {
            ouvrir();
            // Track 0 is the preview's, read back below through etapeApercu; track 1 is the full
            // resolution's, read through etapePleineRes.
            toile_.chargement()->publier(0, k.etape);
            toile_.chargement()->arretDemande = k.arret;
        }
        // A default-constructed buffer is enough here, as the row is about a base being present
        // and not about its pixels.
        if (k.base) rendus_.base() = std::make_shared<ImageBuffer>();
        rendus_.messageRendu() = QStringLiteral("Décodage…");
        chargement_.publierEtapeBase();
        if (k.attendue < 0) {
            EXPECT_TRUE(toile_.etapesPubliees().isEmpty());
            continue;
        }
        EXPECT_EQ(toile_.chargement()->etapeApercu.load(), k.attendue);
        // A failure takes the place of the render's own message.
        EXPECT_EQ(rendus_.messageRendu().isEmpty(), k.attendue != k.etape);
    }
}

// Runs the same track through both endings: without an image it ends on EtapePleinImpossible, with
// one it goes back to EtapeAucune.
TEST_F(ChargementToileTest, AMasterLoadEndsTheFullResolutionTrack) {
    ouvrir();
    ASSERT_TRUE(rendus_.maitreDeLaPhoto());
    toile_.chargement()->publier(1, toile::EtapeDecodagePlein);
    rendus_.messageRendu() = QStringLiteral("Décodage 1:1…");
    chargement_.publierEtapeMaster();  // no master image: it failed
    EXPECT_EQ(toile_.chargement()->etapePleineRes.load(), toile::EtapePleinImpossible);
    EXPECT_TRUE(rendus_.messageRendu().isEmpty());

    // The failure above moved the track, so the decoding stage is published again before the
    // successful ending is tried.
    toile_.chargement()->publier(1, toile::EtapeDecodagePlein);
    rendus_.maitre().image = std::make_shared<ImageBuffer>();
    chargement_.publierEtapeMaster();  // loaded while fitted: the track is done
    EXPECT_EQ(toile_.chargement()->etapePleineRes.load(), toile::EtapeAucune);
}

// Follows one load from no record, through a stage in progress, to its end, and checks that the
// indicator, the canvas's text and the timer agree at each point.
TEST_F(ChargementToileTest, TheIndicatorShowsAStageInProgressOnly) {
    chargement_.publier(0, toile::EtapeDecodage);  // no record: nothing
    EXPECT_FALSE(chargement_.enCours());
    EXPECT_TRUE(indicateur_->isHidden());

    ouvrir();
    // The timer is armed by hand before the stage is published; it must still run during the stage
    // and be stopped by EtapeTermine.
    indicateur_->armerMinuteur();
    chargement_.publier(0, toile::EtapeDecodage);
    EXPECT_TRUE(chargement_.enCours());
    EXPECT_FALSE(indicateur_->isHidden());
    EXPECT_FALSE(toile_.texteChargement().isEmpty());
    QString montre = toile_.texteChargement();
    // The indicator's accessible name is the canvas's text with a capital first letter, so the
    // copy is changed the same way before the comparison.
    montre[0] = montre[0].toUpper();
    EXPECT_EQ(indicateur_->rond()->accessibleName(), montre);
    EXPECT_GT(restacks_, 0);  // placed, then kept over the canvas
    EXPECT_TRUE(indicateur_->minuteurActif());

    chargement_.publier(0, toile::EtapeTermine);
    EXPECT_FALSE(chargement_.enCours());
    EXPECT_TRUE(indicateur_->isHidden());
    EXPECT_TRUE(toile_.texteChargement().isEmpty());
    EXPECT_FALSE(indicateur_->minuteurActif());

    // The full resolution's stage counts only when zoomed beyond fit.
    chargement_.publier(1, toile::EtapeDecodagePlein);
    // The view was not zoomed in this test, so a decoding stage on track 1 leaves the loader idle
    // and the indicator hidden.
    EXPECT_FALSE(chargement_.enCours());
    EXPECT_TRUE(indicateur_->isHidden());
}

}  // namespace
}  // namespace vantorel
