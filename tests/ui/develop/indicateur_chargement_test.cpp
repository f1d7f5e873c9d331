// A model download's progress bar as the loading indicator sets it, and the
// canvas's stop request of a download with and without an open photo.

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

}  // namespace
}  // namespace vantorel
