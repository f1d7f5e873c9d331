/*
 * Runs the preparation indicator alone, with no parent window, against the service whose progress
 * it shows and the setting that keeps its folding. The first test feeds ServicePreparation a
 * preparation held back by a barrier, reads the indicator while the work is stuck at 3 of 9, then
 * lets it go and waits for the end. The second needs no service: it folds and unfolds the
 * indicator and counts its signals.
 */
#include "ui/shell/indicateur_preparation.h"

#include "ai/installation/service_preparation.h"
#include "tests/ai/installation/preparation_retenue.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/widgets/barre_chargement.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/attente_gtest.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(IndicateurPreparation, ThreeOfNineWithTheBarAtAThirdThenInactive) {
    testsfenetre::application();
    qputenv("ARL_PREPARATION", "1");
    Barriere b;
    b.prets = 3;
    b.aPreparer = 9;
    IndicateurPreparation indicateur(nullptr);
    EXPECT_EQ(indicateur.objectName(), QStringLiteral("indicateurPreparation"));
    EXPECT_EQ(indicateur.barre()->objectName(), QStringLiteral("indicateurPreparationBarre"));
    EXPECT_TRUE(indicateur.property("arPassagerCoin").toBool());
    EXPECT_FALSE(indicateur.actif());
    QSignalSpy changes(&indicateur, &IndicateurPreparation::etatChange);
    ServicePreparation* s = ServicePreparation::instance();
    s->demarrerAvec(std::make_unique<PreparationRetenue>(&b));
    // Waits for the count as well as the activity, so the exact texts below are not compared
    // during an intermediate state.
    QTRY_VERIFY(indicateur.actif() && indicateur.accessibleName().contains(QStringLiteral("3 sur 9")));
    EXPECT_EQ(indicateur.accessibleName(), QStringLiteral("Préparation des modèles d'IA · 3 sur 9"));
    EXPECT_EQ(indicateur.accessibleDescription(), QStringLiteral("Prêt dans 2 min"));
    EXPECT_GE(indicateur.barre()->plancher(), 1.0 / 3.0 - 1e-9);
    EXPECT_EQ(indicateur.toolTip(),
              QStringLiteral("Préparation des modèles d'IA · 3 sur 9. Ardelune prépare ses modèles d'IA pour le "
                             "processeur de cet ordinateur, une seule fois\u00a0; l'application reste utilisable."));
    EXPECT_GE(changes.count(), 1);
    // Set before the barrier opens, so the end cannot be missed.
    QSignalSpy fins(s, &ServicePreparation::terminee);
    {
        // The preparation shares b, hence the lock; the block releases it before the wait below.
        std::lock_guard v(b.m);
        b.libre = true;
    }
    QTRY_COMPARE(fins.count(), 1);
    EXPECT_FALSE(indicateur.actif());
    // Stopped while b, to which the preparation was given a pointer, still exists.
    s->arreter();
    qunsetenv("ARL_PREPARATION");
}

TEST(IndicateurPreparation, FoldingIsRememberedAndUnfoldingAsksForTheDetail) {
    testsfenetre::application();
    // Without a stored value the indicator counts as folded, whatever an earlier run left behind.
    QSettings().remove(QStringLiteral("preparation/indicateurReplie"));
    EXPECT_TRUE(IndicateurPreparation::replieRetenu());
    IndicateurPreparation indicateur(nullptr);
    QSignalSpy changes(&indicateur, &IndicateurPreparation::etatChange);
    QSignalSpy details(&indicateur, &IndicateurPreparation::detailDemande);
    indicateur.replier();  // folded from the start: nothing
    EXPECT_EQ(changes.count(), 0);
    indicateur.deplier();
    EXPECT_EQ(details.count(), 1);
    EXPECT_FALSE(IndicateurPreparation::replieRetenu());
    indicateur.deplier();
    EXPECT_EQ(details.count(), 2);
    indicateur.replier();
    indicateur.replier();
    // Two unfoldings and two foldings give one etatChange in total, while detailDemande came at
    // both unfoldings.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(IndicateurPreparation::replieRetenu());
}

}  // namespace
}  // namespace vantorel
