// The Auto review inside the window, offscreen, with the program's panel:
// the grid's selection tells the review which photo to detail, and a flag
// set from the window reaches the review's rows once stored.
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "auto/tri/culling.h"
#include "auto/vues/panneau_auto.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "tests/support/attente_gtest.h"
#include "tests/ui/shell/main_window/docks_auto_double.h"

#include <QItemSelectionModel>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace vantorel::revueautofenetre {
namespace {

// Runs the review in a real window, with the docks' double told to supply the real panel, so that
// selection and flags travel through the window's own connections.
class RevueAutoFenetreTest : public testsfusions::FenetreCatalogue {
protected:
    void SetUp() override {
        FenetreCatalogue::SetUp();
        double_ = std::make_shared<testsfenetre::DocksDouble>();
        double_->panneauReel = true;
        services.docksAuto = double_;
    }
    // The window is destroyed here, while the services and the double are still alive.
    void TearDown() override { f.reset(); }
    // Finds the row by the photo id kept in column 0 and returns the text of column 1; empty when
    // the tree or the row is missing.
    static QString verdict(PanneauAuto& p, qint64 id) {
        auto* a = p.findChild<QTreeWidget*>(QStringLiteral("autoRaisons"));
        for (int i = 0; a != nullptr && i < a->topLevelItemCount(); ++i)
            if (a->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id) return a->topLevelItem(i)->text(1);
        return QString();
    }
    std::shared_ptr<testsfenetre::DocksDouble> double_;
};

TEST_F(RevueAutoFenetreTest, TheReviewFollowsTheSelectionAndTheFlagsSetInTheWindow) {
    ouvrir(4);
    auto* panneau = f->findChild<PanneauAuto*>(QStringLiteral("dockAuto"));
    ASSERT_NE(panneau, nullptr);
    QTemporaryDir sansModeles;
    panneau->setRacineModeles(sansModeles.path());
    // Each photo gets the same checkerboard, so the result does not depend on image files.
    panneau->setChargeurImages([](const tri::PhotoATrier&, QString*, QString*) {
        return tri::ramenerPourAnalyse(essaisvues::damierContraste(1.0));
    });
    QJsonObject r = autotri::ReglagesCulling{}.versJson();
    r.insert(QStringLiteral("rafales"), false);
    panneau->poserReglages(PanneauAuto::Culling, r);
    panneau->choisirMode(PanneauAuto::Culling);
    const QList<qint64> ids{ligne(0).id, ligne(1).id, ligne(2).id, ligne(3).id};
    ASSERT_TRUE(panneau->appliquerA(ids));
    // The pass runs on after appliquerA returns, and the verdicts are read only once it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!panneau->passageEnCours(), 20000);
    ASSERT_TRUE(panneau->revueEnAttente());
    const qint64 id = ligne(1).id;
    ASSERT_EQ(verdict(*panneau, id), QStringLiteral("Retenue"));

    choisir({1});
    EXPECT_EQ(panneau->idDeRevue(), id);
    choisir({1, 2});
    // With two photos selected there is no single one to detail, and the id falls back to -1.
    EXPECT_EQ(panneau->idDeRevue(), -1);
    choisir({1});
    ASSERT_EQ(panneau->idDeRevue(), id);

    f->espaceBibliotheque().setFlagOnSelection(-1);
    // The verdict changes only after the flag is stored, hence the wait; the catalogue is then
    // checked as well.
    QTRY_COMPARE_WITH_TIMEOUT(verdict(*panneau, id), QStringLiteral("Rejetée"), 5000);
    EXPECT_EQ(cat().photoById(id)->flag, -1);
}

}  // namespace
}  // namespace vantorel::revueautofenetre
