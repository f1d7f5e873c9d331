// A model download's progress bar as the loading indicator sets it, the
// canvas's stop request of a download with and without an open photo, and
// which stage the status bar counts as in progress.

#include <QProgressBar>

#include <memory>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/toile_textes.h"

namespace vantorel {
namespace {

class IndicateurChargementTest : public arl_dev::DevTest {};

TEST_F(IndicateurChargementTest, TheProgressBarFollowsTheDownload) {
    struct Cas {
        qint64 recus, total;
        int maximum, valeur;
    };
    // A known total gives per mille, clamped; an unknown one makes the bar busy.
    const Cas cas[] = {{0, 1000, 1000, 0},         {1000000, 4000000, 1000, 250}, {92000000, 92000000, 1000, 1000},
                       {5000000, 2000000, 1000, 1000}, {1000000, 0, 0, -1}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.recus);
        QProgressBar barre;
        barre.setRange(0, 10);
        barre.setValue(3);
        IndicateurChargement::poserAvancement(&barre, k.recus, k.total);
        EXPECT_EQ(barre.minimum(), 0);
        EXPECT_EQ(barre.maximum(), k.maximum);
        if (k.valeur >= 0) EXPECT_EQ(barre.value(), k.valeur);
        EXPECT_EQ(barre.accessibleName(), toile::texteInstallation(QString(), k.recus, k.total));
        if (k.total == 0) EXPECT_TRUE(barre.accessibleName().endsWith(QStringLiteral("reçus")));
    }
    IndicateurChargement::poserAvancement(nullptr, 1, 2);  // no bar: nothing
}

TEST_F(IndicateurChargementTest, AStopIsAskedOnlyOfAnOpenPhotosJobs) {
    DevelopCanvas toile;
    EXPECT_FALSE(toile.demanderArretChargement()) << "no photo";
    auto etat = std::make_shared<EtatChargement>();
    toile.poserChargement(etat);
    ASSERT_FALSE(etat->arretDemande.load());
    EXPECT_TRUE(toile.demanderArretChargement());
    EXPECT_TRUE(etat->arretDemande.load());
}

// The preview's stage always counts; the 1:1 render's only zoomed beyond fit.
TEST_F(IndicateurChargementTest, TheStatusBarsStageInProgressDependsOnTheZoom) {
    struct Cas {
        int apercu, pleine;
        bool auDela, enCours;
    };
    const Cas cas[] = {{3, 0, false, true}, {8, 3, false, false}, {8, 3, true, true},
                       {8, 9, true, false}, {0, 0, true, false},  {9, 2, true, true}};
    DevelopCanvas toile;
    EXPECT_FALSE(toile.etapeStatutEnCours(true)) << "no photo";
    auto etat = std::make_shared<EtatChargement>();
    toile.poserChargement(etat);
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.apercu << "/" << k.pleine << (k.auDela ? " zoomed" : ""));
        etat->etapeApercu.store(k.apercu);
        etat->etapePleineRes.store(k.pleine);
        EXPECT_EQ(toile.etapeStatutEnCours(k.auDela), k.enCours);
    }
}

}  // namespace
}  // namespace vantorel
